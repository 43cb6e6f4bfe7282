/*
 * Formats an error entry, appends it to error.log between hyphen lines, then asks the user whether
 * to carry on or end the program. The handler is installed as the error trap's reporter during
 * static initialisation. ErrorEntryText builds the entry from the build info and a C-locale date.
 * When the path is empty or any open, write or close step fails, SimpleErrorHandler shows one
 * plain box holding the entry instead of the question. ActiveScreen picks the caption that names
 * the screen: a modal dialog first, then the frame's active child window.
 */
#include "workstation/platform/error_log.h"

#include "workstation/platform/program_folders.h"
#include "workstation/platform/ui.h"
#include "workstation/rules/build_info.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace ws {

namespace {
const QString CRLF = QStringLiteral("\r\n");
const QString Hyphens = QStringLiteral("----------");

// Every trapped error of a program that links the error log comes here.
[[maybe_unused]] const bool g_reporterInstalled = (InstallErrorReporter(SimpleErrorHandler), true);
} // namespace

QString LogDateText(const QDateTime &when)
{
    // The C locale keeps day-month order and the am/pm text the same on every machine, so 14:07:09
    // shows as 02:07:09 pm.
    return QLocale::c().toString(when, QStringLiteral("dd/MM/yyyy hh:mm:ss ap"));
}

QString ErrorEntryText(int number, const QString &source, const QString &screen, const QString &description,
                       const QDateTime &when)
{
    const BuildInfo &b = CurrentBuild();
    QStringList lines;
    lines << QStringLiteral("Date: ") + LogDateText(when) << QStringLiteral("Number: ") + QString::number(number)
          << QStringLiteral("Source: ") + source << QStringLiteral("Screen: ") + screen
          << QStringLiteral("Description: ") + description << QStringLiteral("Application: ") + b.title
          << QStringLiteral("Version: ") + QStringLiteral("%1.%2.%3").arg(b.major).arg(b.minor).arg(b.revision);
    // CR LF goes between lines but not after the last, and SimpleErrorHandler adds the framing.
    return lines.join(CRLF);
}

QString ErrorLogPath()
{
    const QString folder = LogsFolder();
    // An empty path means there is no writable Logs folder, and the handler counts it as a failed
    // write.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("error.log"));
}

void SimpleErrorHandler(int Number, const QString &Source, const QString &Screen, const QString &Description)
{
    const QString entry = ErrorEntryText(Number, Source, Screen, Description, QDateTime::currentDateTime());
    const QString path = ErrorLogPath();
    QFile log(path);
    // Append keeps earlier entries and creates the file when it is absent.
    bool written = !path.isEmpty() && log.open(QIODevice::Append);
    if (written) {
        const QByteArray text = (Hyphens + CRLF + entry + CRLF + Hyphens + CRLF + CRLF).toUtf8();
        written = log.write(text) == text.size();
        log.close();
        // A short write, or an error that only shows up when close flushes the buffer, both count
        // as failure.
        written = written && log.error() == QFileDevice::NoError;
    }
    if (!written) {
        // The error it was reporting is not lost with the log.
        MsgBox(QStringLiteral("The SimpleErrorHandler sub routine has errored!") + CRLF + CRLF + entry);
        return;
    }
    QStringList msg;
    msg << QStringLiteral("The error shown below has occurred!")
        << QStringLiteral("The data being generated at this time may have been corrupted.")
        << QStringLiteral("Please correct the error or contact Brelton for customer support.") << QString() << entry
        << QString() << QStringLiteral("RETRY will allow application to continue.")
        << QStringLiteral("CANCEL will terminate application.");
    const QString text = msg.join(CRLF) + CRLF;
    // Retry is the default button, and only Cancel ends the program, after a second box says so.
    if (ui().message(text, Buttons::RetryCancel, Icon::None, KestravaTitle(), Answer::Retry) == Answer::Cancel) {
        MsgBox(QStringLiteral("Application will terminate; correct error cause and run application again!"));
        ui().endProgram();
    }
}

QString ActiveScreen()
{
    // A modal dialog blocks the other windows, so its caption names the screen in use.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal->windowTitle();
    QWidget *active = QApplication::activeWindow();
    if (!active) {
        // Offscreen and in tests there may be no active top-level window:
        // fall back to the frame, whatever its activation state.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->findChild<QMdiArea *>()) {
                active = w;
                break;
            }
    }
    if (!active)
        return QString();
    if (auto *area = active->findChild<QMdiArea *>()) {
        QMdiSubWindow *sub = area->activeSubWindow();
        // With no active child, the last child in activation-history order is the one used most
        // recently.
        if (!sub && !area->subWindowList().isEmpty())
            sub = area->subWindowList(QMdiArea::ActivationHistoryOrder).last();
        if (sub && sub->widget())
            return sub->widget()->windowTitle();
    }
    // With no MDI area, or no child with a widget, the top-level window's own caption is used.
    return active->windowTitle();
}

// Passes ActiveScreen as a function rather than a caption taken now.
bool Trap(const QString &source, const std::function<void()> &body) { return Trap(source, ActiveScreen, body); }

} // namespace ws
