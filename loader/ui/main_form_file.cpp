// The current HEX file and the four recent files of the File menu.
#include "main_form.h"

#include "code_form.h"
#include "data_form.h"
#include "command_line.h"
#include "hex_file.h"
#include "images.h"
#include "loader_report.h"
#include "loader_state.h"

#include <QAction>

namespace pintra {

namespace {

// Recent-file captions are plain names: '&' must not become a mnemonic.
QString menuCaption(const QString &name)
{
    QString caption = name;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The name moves to the top. Found in the first three places, only the names
// above it move down one; otherwise every name moves down and the fourth is
// dropped. Letter case counts.
QStringList withRecentFile(QStringList names, const QString &name)
{
    const int found = names.mid(0, 3).indexOf(name);
    if (found < 0) {
        names.prepend(name);
        return names.mid(0, 4);
    }
    for (int i = found; i > 0; --i) names[i] = names[i - 1];
    names[0] = name;
    return names;
}

} // namespace

QStringList TMainForm::recentFiles() const
{
    QStringList names;
    for (QAction *item : {FileName1, FileName2, FileName3, FileName4})
        if (item->isVisible()) names << item->data().toString();
    return names;
}

void TMainForm::setRecentFiles(const QStringList &names)
{
    QAction *items[4] = {FileName1, FileName2, FileName3, FileName4};
    for (int i = 0; i < 4; ++i) {
        const bool shown = i < names.size();
        items[i]->setData(shown ? names[i] : QString());
        items[i]->setText(shown ? menuCaption(names[i]) : QString());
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
    if (!name.contains(QLatin1Char('.'))) name += QStringLiteral(".hex");
    // Names longer than the loader takes are refused like a file that can't
    // be opened: the images and the current file stay as they were.
    if (std::size_t(name.size()) > MaxArgumentLength) {
        Report(LoaderMessage::UnableToOpenFile);
        return false;
    }
    HexFileHooks hooks;
    hooks.ResetFile = [this] { ResetFile(); };
    hooks.UpdateViews = [this] { rebuildViews(); };
    if (!ReadHexFile(name, hooks)) return false;

    OpenDialogFileName = name;
    setWindowTitle(name);
    setRecentFiles(withRecentFile(recentFiles(), name));
    return true;
}

void TMainForm::ResetFile()
{
    setWindowTitle(LoaderTitle);
    OpenDialogFileName.clear();
    ClearImages();
    rebuildViews();
}

} // namespace pintra
