// Pintra, the firmware loader: one instance at a time, six forms created at
// start-up, the main window's first activation does the rest (settings file,
// command line). The exit status is 0 in every case.
#include "common/file_size_signal.h"
#include "loader/platform/loader_application.h"
#include "loader/platform/loader_report.h"
#include "loader/platform/single_instance.h"
#include "loader/rules/command_line_plan.h"
#include "loader/rules/loader_state.h"
#include "loader/ui/main_form.h"

#include <QTimer>

#include <exception>

namespace {

// Silent and information runs are made for batch files on machines that may
// have no display: without one, the program draws off screen.
void chooseOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int run(int argc, char **argv)
{
    chooseOffscreenWithoutDisplay();
    pintra::LoaderApplication app(argc, argv);
    QApplication::setApplicationName(pintra::LoaderTitle);
    const bool endsByItself = pintra::SummariseArguments(QCoreApplication::arguments().mid(1)).endsByItself();

    // A window run that nobody can see would never end.
    if (!pintra::loaderUi().canAsk() && !endsByItself) {
        pintra::loaderUi().writeStdout(QString::fromLatin1(pintra::BannerText) +
                                       QString::fromLatin1(pintra::NeedsDisplayText) +
                                       QString::fromLatin1(pintra::ExitingText));
        return 0;
    }

    pintra::SingleInstance instance;
    switch (instance.acquire()) {
    case common::InstanceLock::Outcome::Held:
        break;
    case common::InstanceLock::Outcome::Running:
        // Nobody may be there to close a box in a batch run: it is told on
        // standard output instead.
        if (endsByItself) {
            pintra::loaderUi().writeStdout(QString::fromLatin1(pintra::AlreadyRunningText) + QLatin1Char('\n'));
            return 0;
        }
        pintra::loaderUi().messageBox(QString::fromLatin1(pintra::AlreadyRunningTitle),
                                      QString::fromLatin1(pintra::AlreadyRunningText), pintra::ReportButtons::Ok,
                                      pintra::ReportIcon::Error);
        return 0;
    case common::InstanceLock::Outcome::NotMade:
        // No lock could be made at all: in a batch run one line, then
        // "Exiting.", as for an error before the window is up.
        if (endsByItself) {
            pintra::loaderUi().writeStdout(instance.failureText() + QLatin1Char('\n') +
                                           QString::fromLatin1(pintra::ExitingText));
            return 0;
        }
        pintra::loaderUi().messageBox(pintra::LoaderTitle, instance.failureText(),
                                      pintra::ReportButtons::Ok, pintra::ReportIcon::Error);
        return 0;
    }

    pintra::CreateLoaderForms();
    QObject::connect(pintra::MainForm, &pintra::TMainForm::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    pintra::MainForm->show();
    QTimer::singleShot(0, pintra::MainForm, &pintra::TMainForm::FormActivate);
    app.exec();
    pintra::DestroyLoaderForms();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    common::IgnoreFileSizeSignal();
    try {
        run(argc, argv);
    } catch (...) {
        pintra::PrintUncaughtException(std::current_exception());
    }
    return 0;
}
