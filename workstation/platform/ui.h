// Everything the workstation asks of the user or the desktop goes through
// this one interface: message boxes, file dialogs, the busy pointer and
// ending the program. The program installs QtUi; tests install a scripted
// fake that records what was shown and returns queued answers.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace ws {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Exclamation, Critical, Question };
enum class Answer { Ok, Cancel, Yes, No, Retry };

struct FileDialogRequest {
    QString title;
    QString filter;          // "QDF Files (*.qdf);;All Files (*.*)"
    int filterIndex = 1;     // 1-based, as preselected
    QString initialDir;
    QString defaultExt;      // without the dot
    QString fileName;        // preset name
    bool overwritePrompt = false;
    bool fileMustExist = false;
};

class Ui {
public:
    virtual ~Ui() = default;
    // title empty means "Kestrava".
    virtual Answer message(const QString &text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                           const QString &title = QString(), Answer defaultAnswer = Answer::Ok) = 0;
    // nullopt when the user cancels.
    virtual std::optional<QString> saveFileName(const FileDialogRequest &request) = 0;
    virtual std::optional<QString> openFileName(const FileDialogRequest &request) = 0;
    virtual void setBusy(bool busy) = 0;
    // Ends the program at once, without any window's unload handling.
    virtual void endProgram() = 0;
};

Ui &ui();
// Installs another implementation (tests); nullptr restores the Qt one.
void setUi(Ui *ui);

// The default title of the workstation's message boxes.
inline QString KestravaTitle() { return QStringLiteral("Kestrava"); }

// Shorthand for a message with the OK button and title "Kestrava".
void MsgBox(const QString &text, Icon icon = Icon::None);

} // namespace ws
