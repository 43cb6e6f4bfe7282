/*
 * Acts as the program's UI for as long as the object lives: the constructor registers it through
 * ws::setUi and the destructor clears the registration, so every message box and file dialog the
 * program raises lands here. Each box is recorded, onMessage runs, and then the oldest queued
 * answer or the box's default is returned. Each file dialog is recorded with its kind and takes
 * the next queued file name.
 */
#include "fake_ui.h"

namespace testsupport {

FakeUi::FakeUi() { ws::setUi(this); }
FakeUi::~FakeUi() { ws::setUi(nullptr); }

ws::Answer FakeUi::message(const QString &text, ws::Buttons buttons, ws::Icon icon, const QString &title,
                           ws::Answer defaultAnswer)
{
    // An empty title is recorded as ws::KestravaTitle(), so tests can compare against that caption
    // rather than an empty string.
    messages.push_back({text, buttons, icon, title.isEmpty() ? ws::KestravaTitle() : title, defaultAnswer});
    // The handler runs after recording and before the answer queue is read, so it sees this box as
    // messages.back() and can still queue the answer this very box gets.
    if (onMessage)
        onMessage(messages.back());
    if (answers.empty())
        return defaultAnswer;
    const ws::Answer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> FakeUi::saveFileName(const ws::FileDialogRequest &request)
{
    dialogs.push_back({true, request});
    return nextFile();
}

std::optional<QString> FakeUi::openFileName(const ws::FileDialogRequest &request)
{
    dialogs.push_back({false, request});
    return nextFile();
}

std::optional<QString> FakeUi::nextFile()
{
    std::optional<QString> next;
    if (!files.empty()) {
        // A queued nullopt is popped just as a name is, so it answers exactly one dialog as
        // Cancel.
        if (files.front())
            next.emplace(std::move(*files.front())); // never a copy of an empty optional
        files.pop_front();
    }
    return next;
}

QStringList FakeUi::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

bool FakeUi::shown(const QString &text) const
{
    for (const auto &m : messages)
        if (m.text == text)
            return true;
    return false;
}

} // namespace testsupport
