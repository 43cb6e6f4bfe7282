// The current HEX file and the four recent files of the File menu.
#include "loader/ui/main_form.h"

#include "loader/engine/hex_file.h"
#include "loader/platform/loader_report.h"
#include "loader/rules/command_line.h"
#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"
#include "loader/rules/recent_files.h"
#include "loader/ui/code_form.h"
#include "loader/ui/data_form.h"

#include <QAction>

namespace pintra {

QStringList TMainForm::recentFiles() const
{
    QStringList names;
    // Hidden items are skipped; each item's data holds the full name, while its text holds
    // RecentFileCaption's caption.
    for (QAction *item : {FileName1, FileName2, FileName3, FileName4})
        if (item->isVisible()) names << item->data().toString();
    return names;
}

void TMainForm::setRecentFiles(const QStringList &names)
{
    QAction *items[RecentFileCount] = {FileName1, FileName2, FileName3, FileName4};
    // Names past RecentFileCount are ignored, and slots past the end of the list are emptied and
    // hidden.
    for (int i = 0; i < RecentFileCount; ++i) {
        const bool shown = i < names.size();
        items[i]->setData(shown ? names[i] : QString());
        items[i]->setText(shown ? RecentFileCaption(names[i]) : QString());
        items[i]->setVisible(shown);
    }
    FileSeparator->setVisible(!names.isEmpty());
}

void TMainForm::openRecent(QAction *item) { OpenHexFile(item->data().toString()); }
void TMainForm::FileName1Click() { openRecent(FileName1); }
void TMainForm::FileName2Click() { openRecent(FileName2); }
void TMainForm::FileName3Click() { openRecent(FileName3); }
void TMainForm::FileName4Click() { openRecent(FileName4); }

void TMainForm::FileOpen()
{
    if (const std::optional<QString> name = OpenDialogExecute()) OpenHexFile(*name);
}

bool TMainForm::OpenHexFile(QString name)
{
    // The whole name is checked, so "prog" becomes "prog.hex", but a dot anywhere, even in a
    // folder name, means no extension is added.
    if (!name.contains(QLatin1Char('.'))) name += QStringLiteral(".hex");
    // Names longer than the loader takes are refused like a file that can't
    // be opened: the images and the current file stay as they were.
    if (std::size_t(name.size()) > MaxArgumentLength) {
        Report(LoaderMessage::UnableToOpenFile);
        return false;
    }
    // ReadHexFile calls these hooks to clear the current file and to redraw the views.
    HexFileHooks hooks;
    hooks.ResetFile = [this] { ResetFile(); };
    hooks.UpdateViews = [this] { rebuildViews(); };
    if (!ReadHexFile(name, hooks)) return false;

    // Only a read that succeeds changes the current file, the title and the recent list.
    OpenDialogFileName = name;
    setWindowTitle(name);
    setRecentFiles(WithRecentFile(recentFiles(), name));
    return true;
}

void TMainForm::ResetFile()
{
    // Back to no file: default title, empty current name, cleared images and redrawn views.
    setWindowTitle(LoaderTitle);
    OpenDialogFileName.clear();
    ClearImages();
    rebuildViews();
}

} // namespace pintra
