// Every message of the loader goes through here: a message box titled with
// the loader's title (task-modal), or, in silent mode, the line-feed form of
// the same text on standard output; plus the system beeps. Tests replace the
// user interface behind it with a scripted fake.
#pragma once

#include <QString>

namespace pintra {

enum class ReportIcon { None, Information, Warning, Error, Question };
enum class ReportButtons { Ok, OkCancel };
enum class ReportAnswer { Ok, Cancel };
enum class BeepKind { Information, Exclamation };

// What the user sees and hears. The Qt implementation shows QMessageBoxes,
// writes to stdout and beeps; tests install a fake that records and answers.
class LoaderUi {
public:
    virtual ~LoaderUi() = default;
    virtual ReportAnswer messageBox(const QString &title, const QString &text, ReportButtons buttons,
                                    ReportIcon icon) = 0;
    virtual void writeStdout(const QString &text) = 0;
    virtual void beep(BeepKind kind) = 0;
    // False when no one can answer a box (no display, the offscreen
    // platform): questions then take the silent runs' answer and their text
    // goes to standard output.
    virtual bool canAsk() const { return true; }
};

// The interface in use; the Qt one unless a test installed another.
LoaderUi &loaderUi();
// Installs ui (not owned); nullptr goes back to the Qt implementation.
void setLoaderUi(LoaderUi *ui);

// The loader's fixed messages. Each has a box form and a standard-output form.
enum class LoaderMessage {
    UnableToOpenPort,        // arg: port number (1-based)
    LostCommunications,
    BadAcknowledge,
    InvalidResponse,
    OperationCancelled,
    TargetNotResponding,
    UnknownTargetDevice,
    CannotProgramUserStatus,
    CodeProgrammingError,    // arg: word address
    CodeBlockProgrammingError, // arg: block address
    DataProgrammingError,    // arg: data address
    CodeVerifyError,         // args: address, target word, image word
    DataVerifyError,         // args: address, target byte, image byte
    UnableToOpenFile,
    FileChecksumError,
    ProgrammingComplete,
    ProgramVerifyComplete,
    VerifyComplete,
};

struct MessageForm {
    const char *box;     // printf format of the box text
    const char *line;    // printf format printed on standard output in silent mode
    ReportIcon icon;
    ReportButtons buttons;
};

// The one table of texts.
const MessageForm &messageForm(LoaderMessage m);

// The box text and the standard-output text of a message with its numbers.
QString boxText(LoaderMessage m, long a = 0, long b = 0, long c = 0);
QString lineText(LoaderMessage m, long a = 0, long b = 0, long c = 0);

// Reports a message: printed in silent mode or when no one can answer a box,
// else a box with the loader's title. Returns the user's answer: Ok for a box
// with only OK; a question printed answers Cancel (nobody can go on past it).
ReportAnswer Report(LoaderMessage m, long a = 0, long b = 0, long c = 0);

// A box with any text and title (for texts built at run time), or the text
// printed unchanged where Report prints.
ReportAnswer ReportText(const QString &title, const QString &text, ReportIcon icon,
                        ReportButtons buttons = ReportButtons::Ok);

void InformationBeep();
void ExclamationBeep();

// printf-style formatting of the loader's texts.
QString formatText(const char *fmt, long a = 0, long b = 0, long c = 0);

} // namespace pintra
