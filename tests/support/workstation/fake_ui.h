// A scripted stand-in for every message box, file dialog, busy pointer and
// "end the program": records what was shown, answers from a queue.
#pragma once

#include "workstation/platform/ui.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

struct ShownMessage {
    QString text;
    ws::Buttons buttons;
    ws::Icon icon;
    QString title;
    ws::Answer defaultAnswer;
};

struct ShownDialog {
    bool save;
    ws::FileDialogRequest request;
};

class FakeUi : public ws::Ui {
public:
    FakeUi();
    ~FakeUi() override;

    // Answers for the next message boxes, in order; when none is queued a box
    // is answered with its default button.
    void queueAnswer(ws::Answer a) { answers.push_back(a); }
    // File names for the next file dialogs (nullopt = Cancel).
    void queueFile(std::optional<QString> name) { files.push_back(std::move(name)); }
    // Called while a box is "open" (to do things a user could do meanwhile).
    std::function<void(const ShownMessage &)> onMessage;

    ws::Answer message(const QString &text, ws::Buttons buttons, ws::Icon icon, const QString &title,
                       ws::Answer defaultAnswer) override;
    std::optional<QString> saveFileName(const ws::FileDialogRequest &request) override;
    std::optional<QString> openFileName(const ws::FileDialogRequest &request) override;
    void setBusy(bool busy) override { this->busy = busy; busyChanges.push_back(busy); }
    void endProgram() override { ++programEnded; }

    QStringList texts() const;
    bool shown(const QString &text) const;
    const ShownMessage &last() const { return messages.back(); }

    std::vector<ShownMessage> messages;
    std::vector<ShownDialog> dialogs;
    std::deque<ws::Answer> answers;
    std::deque<std::optional<QString>> files;
    bool busy = false;
    std::vector<bool> busyChanges;
    int programEnded = 0;

private:
    // The next queued file name, taken off the queue (nullopt: Cancel, or none queued).
    std::optional<QString> nextFile();
};

} // namespace testsupport
