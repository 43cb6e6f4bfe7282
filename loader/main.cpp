// Pintra, the firmware loader: one instance at a time, six forms created at
// start-up, the main window's first activation does the rest (settings file,
// command line). The exit status is 0 in every case.
#include "command_line.h"
#include "loader_report.h"
#include "loader_state.h"
#include "main_form.h"
#include "single_instance.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(pintra::LoaderTitle);

    pintra::SingleInstance instance;
    if (!instance.acquire()) {
        // Nobody may be there to close a box in a batch run: it is told on
        // standard output instead.
        if (pintra::SummariseArguments(QCoreApplication::arguments().mid(1)).endsByItself()) {
            pintra::loaderUi().writeStdout(QString::fromLatin1(pintra::AlreadyRunningText) + QLatin1Char('\n'));
            return 0;
        }
        pintra::loaderUi().messageBox(QString::fromLatin1(pintra::AlreadyRunningTitle),
                                      QString::fromLatin1(pintra::AlreadyRunningText), pintra::ReportButtons::Ok,
                                      pintra::ReportIcon::Error);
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
    try {
        run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 0;
}
