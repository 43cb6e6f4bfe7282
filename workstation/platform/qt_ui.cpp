/*
 * Implements the Ui interface with Qt widgets: message boxes, open and save dialogs, the busy
 * pointer and ending the program. Everything else reaches it through ui(), which returns whichever
 * Ui is installed, so another implementation put in with setUi receives every message and dialog,
 * MsgBox included. Both modal paths swap a busy pointer for the arrow while they are shown and put
 * it back after.
 */
#include "workstation/platform/ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

namespace ws {

namespace {

// Maps an Answer to the button a box starts with; a value outside the enum falls back to Ok.
QMessageBox::StandardButton toStandard(Answer a)
{
    switch (a) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Retry: return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

class QtUi final : public Ui {
public:
    Answer message(const QString &text, Buttons buttons, Icon icon, const QString &title,
                   Answer defaultAnswer) override
    {
        // The box is parented to the active window, which may be null when no window of the
        // program has focus.
        QMessageBox box(QApplication::activeWindow());
        // An empty title falls back to the program's own title.
        box.setWindowTitle(title.isEmpty() ? KestravaTitle() : title);
        box.setText(text);
        switch (icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
        case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case Buttons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
        }
        box.setDefaultButton(toStandard(defaultAnswer));
        // The busy pointer must not hide the box.
        const bool busy = QApplication::overrideCursor() != nullptr;
        if (busy)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        // exec blocks in a nested event loop until the box closes and returns the StandardButton
        // that closed it.
        const int r = box.exec();
        if (busy)
            QApplication::restoreOverrideCursor();
        switch (r) {
        case QMessageBox::Cancel: return Answer::Cancel;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Retry: return Answer::Retry;
        case QMessageBox::Ok: return Answer::Ok;
        default:
            // Closed with Escape or the close box.
            return buttons == Buttons::Ok ? Answer::Ok : (buttons == Buttons::YesNo ? Answer::No : Answer::Cancel);
        }
    }

    // Shared by save and open: an open dialog accepts only an existing file, a save dialog any
    // name.
    std::optional<QString> runDialog(const FileDialogRequest &r, QFileDialog::AcceptMode mode)
    {
        QFileDialog dlg(QApplication::activeWindow(), r.title, r.initialDir, r.filter);
        dlg.setAcceptMode(mode);
        dlg.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!r.defaultExt.isEmpty())
            dlg.setDefaultSuffix(r.defaultExt);
        // The filter index is 1-based: with "A (*.a);;B (*.b)" an index of 2 selects "B (*.b)"; an
        // index out of range keeps the dialog's own choice.
        const QStringList filters = r.filter.split(QStringLiteral(";;"));
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
            dlg.selectNameFilter(filters.at(r.filterIndex - 1));
        if (!r.fileName.isEmpty())
            dlg.selectFile(r.fileName);
        if (!r.overwritePrompt)
            dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        const bool busy = QApplication::overrideCursor() != nullptr;
        if (busy)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        const int result = dlg.exec();
        if (busy)
            QApplication::restoreOverrideCursor();
        // Cancel, or an accept with nothing chosen, gives nullopt; otherwise the first chosen
        // path.
        if (result != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return std::nullopt;
        return dlg.selectedFiles().first();
    }

    std::optional<QString> saveFileName(const FileDialogRequest &r) override
    {
        return runDialog(r, QFileDialog::AcceptSave);
    }
    std::optional<QString> openFileName(const FileDialogRequest &r) override
    {
        return runDialog(r, QFileDialog::AcceptOpen);
    }

    void setBusy(bool busy) override
    {
        // Unwinds every stacked override pointer first, so repeated calls never pile up and at
        // most one wait pointer stays.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }

    void endProgram() override
    {
        // _Exit skips atexit handlers, static destructors and stream flushing, so all C streams
        // are flushed by hand first.
        std::fflush(nullptr);
        std::_Exit(0);
    }
};

QtUi g_qtUi;
// Starts at the Qt implementation, which lives for the whole program.
Ui *g_ui = &g_qtUi;

} // namespace

Ui &ui() { return *g_ui; }
// A null pointer puts the Qt implementation back.
void setUi(Ui *u) { g_ui = u ? u : &g_qtUi; }

void MsgBox(const QString &text, Icon icon) { ui().message(text, Buttons::Ok, icon, KestravaTitle()); }

} // namespace ws
