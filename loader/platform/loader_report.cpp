/*
 * Sends each loader message either to a Qt message box or to standard output. Report looks up a
 * message's box form and line form (printf formats) in a table indexed by LoaderMessage, and
 * formats both with up to three long numbers. askOrPrint then shows the box only outside silent
 * mode and only when the interface in use can ask. That interface is the file's Qt implementation
 * unless setLoaderUi installed another. A box nobody can answer gives OK for a notice and Cancel
 * for a question.
 */
#include "loader/platform/loader_report.h"

#include "loader/rules/loader_state.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

namespace pintra {

namespace {

// What a box that nobody answers answers: OK to a notice, Cancel to a
// question (nobody can go on past it).
ReportAnswer unanswered(ReportButtons buttons)
{
    // Example: FileChecksumError has OkCancel, so unanswered it gives Cancel and ReadHexFile's
    // checksum callback sees false.
    return buttons == ReportButtons::OkCancel ? ReportAnswer::Cancel : ReportAnswer::Ok;
}

class QtLoaderUi final : public LoaderUi {
public:
    ReportAnswer messageBox(const QString &title, const QString &text, ReportButtons buttons,
                            ReportIcon icon) override
    {
        // This guard also covers callers that call messageBox directly, such as main's
        // already-running box: on an offscreen or minimal platform the text is printed instead.
        if (!canAsk()) { // a box nobody sees would wait for ever
            // A line feed is added only when the text lacks one, so it is never doubled.
            writeStdout(text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
            return unanswered(buttons);
        }
        QMessageBox box;
        box.setWindowTitle(title);
        box.setText(text);
        box.setIcon(toQt(icon));
        box.setWindowModality(Qt::ApplicationModal);
        if (buttons == ReportButtons::OkCancel) {
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
        } else {
            box.setStandardButtons(QMessageBox::Ok);
        }
        // exec returns the standard button pressed; every value other than OK maps to Cancel.
        return box.exec() == QMessageBox::Ok ? ReportAnswer::Ok : ReportAnswer::Cancel;
    }

    void writeStdout(const QString &text) override
    {
        // The text is encoded in the locale's 8-bit form and flushed at once, so it keeps its
        // order with other writes to stdout.
        const QByteArray bytes = text.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    }

    // Both beep kinds give the same system beep.
    void beep(BeepKind) override { QApplication::beep(); }

    bool canAsk() const override
    {
        const QString platform = QGuiApplication::platformName();
        // offscreen is the platform main picks when no display is set; minimal also shows no
        // windows.
        return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    }

private:
    static QMessageBox::Icon toQt(ReportIcon icon)
    {
        switch (icon) {
        case ReportIcon::Information: return QMessageBox::Information;
        case ReportIcon::Warning: return QMessageBox::Warning;
        case ReportIcon::Error: return QMessageBox::Critical;
        case ReportIcon::Question: return QMessageBox::Question;
        case ReportIcon::None: break;
        }
        // None, and any value outside the enum, give no icon.
        return QMessageBox::NoIcon;
    }
};

QtLoaderUi g_qtUi;
// Null until a test installs its own interface, which is not owned; the fallback is g_qtUi.
LoaderUi *g_ui = nullptr;

using I = ReportIcon;
using B = ReportButtons;

// Indexed by LoaderMessage. Numbers are passed as long: %ld, %lX.
const MessageForm kMessages[] = {
    {"Unable to open serial port COM%ld.", "Unable to open serial port COM%ld.", I::Error, B::Ok},
    {"Lost communications with target.", "Lost communications with target.\n", I::Error, B::Ok},
    {"Bad acknowledge from target.", "Bad acknowledge from target.\n", I::Error, B::Ok},
    {"Invalid response from target.", "Invalid response from target.\n", I::Error, B::Ok},
    {"Operation cancelled.", "Operation cancelled.\n", I::Warning, B::Ok},
    {"Target not responding.", "Target not responding.\n", I::Error, B::Ok},
    {"Unknown target device.", "Unknown target device.\n", I::Error, B::Ok},
    {"Cannot program user status.", "Cannot program user status.\n", I::Error, B::Ok},
    {"Code programming error at %04lX.", "Code programming error at %04lX.", I::Error, B::Ok},
    {"Code programming error at block %04lX.", "Code programming error at block %04lX.", I::Error, B::Ok},
    {"Data programming error at %04lX.", "Data programming error at %04lX.", I::Error, B::Ok},
    {"Code verify error at %04lX.\n%04lX should be %04lX.\nContinue verifying?",
     "Code verify error at %04lX.\n%04lX should be %04lX.\nContinue verifying?", I::Question, B::OkCancel},
    {"Data verify error at %04lX.\n%02lX should be %02lX.\nContinue verifying?",
     "Data verify error at %04lX.\n%02lX should be %02lX.\nContinue verifying?", I::Question, B::OkCancel},
    {"Unable to open file.", "Unable to open file.\n", I::Warning, B::Ok},
    {"File checksum error.\nContinue anyway?", "File checksum error.\n", I::Error, B::OkCancel},
    {"Programming complete.", "Programming complete.\n", I::Information, B::Ok},
    {"Program/Verify complete.", "Program/Verify complete.\n", I::Information, B::Ok},
    {"Verify complete.", "Verify complete.\n", I::Information, B::Ok},
};

// Catches a missing or extra row at compile time, but not a reordered one. Rows must follow the
// enumerators' order, or every message shifts.
static_assert(sizeof(kMessages) / sizeof(kMessages[0]) == size_t(LoaderMessage::VerifyComplete) + 1);

} // namespace

LoaderUi &loaderUi() { return g_ui ? *g_ui : g_qtUi; }

void setLoaderUi(LoaderUi *ui) { g_ui = ui; }

// There is no range check, so m must be a declared enumerator.
const MessageForm &messageForm(LoaderMessage m) { return kMessages[size_t(m)]; }

QString formatText(const char *fmt, long a, long b, long c)
{
    char buffer[512];
    // snprintf cuts text past 511 characters and always ends the buffer with a null. All three
    // numbers are passed even when the format uses fewer. Example: the code-verify form with
    // a=0x1A, b=0x3FFF, c=0x0123 reads "Code verify error at 001A.\n3FFF should be 0123.".
    std::snprintf(buffer, sizeof buffer, fmt, a, b, c);
    // Latin-1 decoding turns each byte into one character.
    return QString::fromLatin1(buffer);
}

QString boxText(LoaderMessage m, long a, long b, long c) { return formatText(messageForm(m).box, a, b, c); }

QString lineText(LoaderMessage m, long a, long b, long c) { return formatText(messageForm(m).line, a, b, c); }

namespace {

// Where nobody answers, the text is printed and the question takes the
// silent runs' answer.
ReportAnswer askOrPrint(const QString &title, const QString &box, const QString &line, ReportIcon icon,
                        ReportButtons buttons)
{
    // Silent mode wins even where a display could show the box.
    if (state().SilentMode || !loaderUi().canAsk()) {
        loaderUi().writeStdout(line);
        return unanswered(buttons);
    }
    return loaderUi().messageBox(title, box, buttons, icon);
}

} // namespace

ReportAnswer Report(LoaderMessage m, long a, long b, long c)
{
    const MessageForm &form = messageForm(m);
    // Both forms take the same numbers. They may still differ in the trailing line feed, as with
    // ProgrammingComplete.
    return askOrPrint(LoaderTitle, boxText(m, a, b, c), lineText(m, a, b, c), form.icon, form.buttons);
}

ReportAnswer ReportText(const QString &title, const QString &text, ReportIcon icon, ReportButtons buttons)
{
    // The same text serves as the box and the printed line, so a caller's text needs its own line
    // feed for output.
    return askOrPrint(title, text, text, icon, buttons);
}

void InformationBeep() { loaderUi().beep(BeepKind::Information); }

void ExclamationBeep() { loaderUi().beep(BeepKind::Exclamation); }

} // namespace pintra
