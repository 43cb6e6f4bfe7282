// The main window without a target: loading files, the recent files, port
// and rate, the views, Stay On Top, Help and the About box.
#include "shell_fixture.h"

#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"
#include "loader/ui/about_form.h"
#include "loader/ui/code_form.h"
#include "loader/ui/data_form.h"
#include "loader/ui/main_form.h"

#include <QAction>
#include <QDir>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>

using namespace pintra;
using namespace shelltest;

namespace {

// Fixture for the main window tests with no target attached; it adds nothing to ShellTest, whose
// `MainForm`, `ui` fake and temporary folder each test uses.
class ShellWindow : public ShellTest {};

} // namespace

// The name `firmware` holds no dot, so the loader appends `.hex` before opening. Both the window
// title and the single recent entry then show `firmware.hex` as it was resolved against the
// current folder.
TEST_F(ShellWindow, NameWithoutAnyDotGetsHexAppended)
{
    // Relative to a folder without a dot, so that the name holds none.
    writeFile(QStringLiteral("nodot/firmware.hex"), hexFile({{1, 0x3FFF}}));
    // A relative name is resolved against the process's current folder, so changing into `nodot`
    // lets the dot-free name find `nodot/firmware.hex`.
    QDir::setCurrent(path(QStringLiteral("nodot")));
    EXPECT_TRUE(MainForm->OpenHexFile(QStringLiteral("firmware")));
    EXPECT_EQ(MainForm->OpenDialogFileName, QStringLiteral("firmware.hex"));
    EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("firmware.hex"));
    EXPECT_EQ(MainForm->recentFiles(), QStringList{QStringLiteral("firmware.hex")});
    EXPECT_EQ(CodeImage[1], 0x3FFF);
}

// Here the dot in the folder `v1.2` counts as an extension, so nothing is appended.
// `v1.2/firmware` does not exist, so the load fails with one warning box, no recent entry and the
// plain loader title.
TEST_F(ShellWindow, NameWithoutExtensionInADottedFolderIsUsedUnchanged)
{
    writeFile(QStringLiteral("v1.2/firmware.hex"), hexFile({{0, 0x2805}}));
    // Clears boxes from earlier steps so that the size check counts only this load's report.
    ui.boxes.clear();
    EXPECT_FALSE(MainForm->OpenHexFile(path(QStringLiteral("v1.2/firmware"))));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Unable to open file."));
    EXPECT_EQ(ui.boxes[0].icon, ReportIcon::Warning);
    EXPECT_TRUE(MainForm->recentFiles().isEmpty());
    EXPECT_EQ(MainForm->windowTitle(), LoaderTitle);
}

// Five files with the same content differ only by name, so the recent list is what the test
// tracks. The list holds four names, newest first.
TEST_F(ShellWindow, RecentFilesMoveAsTheyAreLoaded)
{
    QStringList names;
    for (const char *n : {"a.hex", "b.hex", "c.hex", "d.hex", "e.hex"})
        names << writeFile(QString::fromLatin1(n), hexFile({{0, 0x2805}}));
    // After a, b, c and d load in turn, the list reads d, c, b, a.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(MainForm->OpenHexFile(names[i]));
    EXPECT_EQ(MainForm->recentFiles(), (QStringList{names[3], names[2], names[1], names[0]}));
    // The separator before the recent entries is expected to show once the list is non-empty.
    EXPECT_TRUE(MainForm->FileSeparator->isVisible());

    // The third moves to the top; only the first two move down.
    MainForm->FileName3->trigger();
    // Trace: the list d, c, b, a has b third. Choosing it puts b on top and pushes d and c down
    // one, giving b, d, c, a with a untouched.
    EXPECT_EQ(MainForm->recentFiles(), (QStringList{names[1], names[3], names[2], names[0]}));
    // The first stays where it is.
    MainForm->FileName1Click();
    EXPECT_EQ(MainForm->recentFiles(), (QStringList{names[1], names[3], names[2], names[0]}));
    // The second swaps with the first.
    MainForm->FileName2Click();
    // The list b, d, c, a has d second; choosing it swaps the first two, giving d, b, c, a.
    EXPECT_EQ(MainForm->recentFiles(), (QStringList{names[3], names[1], names[2], names[0]}));
    // A fifth file drops the fourth.
    ASSERT_TRUE(MainForm->OpenHexFile(names[4]));
    // Loading e onto d, b, c, a puts e first and pushes a, the fourth entry, off the end.
    EXPECT_EQ(MainForm->recentFiles(), (QStringList{names[4], names[3], names[1], names[2]}));
    // Letter case counts: another spelling is another entry.
    const QString upper = writeFile(QStringLiteral("E.hex"), hexFile({{0, 1}}));
    ASSERT_TRUE(MainForm->OpenHexFile(upper));
    EXPECT_EQ(MainForm->recentFiles().first(), upper);
    // E.hex is added on top as a new name beside e.hex rather than replacing it, and the list
    // stays capped at four.
    EXPECT_EQ(MainForm->recentFiles().size(), 4);
}

// This test contrasts two failures. A missing file leaves the current file and the images as they
// were. A damaged file the user refuses clears both. Neither failed name enters the recent list.
TEST_F(ShellWindow, FailedLoadKeepsTheRecentFilesAndARejectedOneTheCurrentFileGone)
{
    const QString good = writeFile(QStringLiteral("good.hex"), hexFile({{0, 0x2805}}));
    ASSERT_TRUE(MainForm->OpenHexFile(good));
    // Missing: the current file and the images stay.
    EXPECT_FALSE(MainForm->OpenHexFile(path(QStringLiteral("missing.hex"))));
    EXPECT_EQ(MainForm->OpenDialogFileName, good);
    EXPECT_EQ(CodeImage[0], 0x2805);
    // Damaged and refused: no current file, the images empty.
    const QString bad = writeFile(QStringLiteral("bad.hex"), QStringLiteral(":020000000528D2\n"));
    // The fake UI answers the next question with Cancel, so the user declines to keep the damaged
    // file.
    ui.answers = {ReportAnswer::Cancel};
    EXPECT_FALSE(MainForm->OpenHexFile(bad));
    EXPECT_TRUE(MainForm->OpenDialogFileName.isEmpty());
    EXPECT_EQ(MainForm->windowTitle(), LoaderTitle);
    // `EmptyEntry` in word 0 shows the code image was cleared, not just left unchanged.
    EXPECT_EQ(CodeImage[0], EmptyEntry);
    EXPECT_EQ(MainForm->recentFiles(), QStringList{good});
}

TEST_F(ShellWindow, OverLongNamesAreRefusedLikeAFileThatCannotBeOpened)
{
    const QString good = writeFile(QStringLiteral("good.hex"), hexFile({{0, 0x2805}}));
    ASSERT_TRUE(MainForm->OpenHexFile(good));
    ui.boxes.clear();
    // A 300-character name gets the same single "Unable to open file." report as an unopenable
    // file, and the previously loaded file and its image survive.
    EXPECT_FALSE(MainForm->OpenHexFile(QString(300, QLatin1Char('x'))));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Unable to open file.")});
    EXPECT_EQ(MainForm->OpenDialogFileName, good);
    EXPECT_EQ(CodeImage[0], 0x2805);
}

TEST_F(ShellWindow, RecentFileCaptionsShowNamesAsTheyAre)
{
    const QString name = writeFile(QStringLiteral("R&D.hex"), hexFile({{0, 1}}));
    ASSERT_TRUE(MainForm->OpenHexFile(name));
    // Qt treats `&` in an action's text as a mnemonic marker, so the caption doubles it to show
    // `R&D` literally. The file name itself stays unchanged, as the click that follows shows.
    EXPECT_EQ(MainForm->FileName1->text(), QString(name).replace(QStringLiteral("&"), QStringLiteral("&&")));
    MainForm->FileName1Click();
    EXPECT_EQ(MainForm->OpenDialogFileName, name);
}

TEST_F(ShellWindow, OpenDialogLoadsTheChosenFileAndCancelDoesNothing)
{
    const QString name = writeFile(QStringLiteral("chosen.hex"), hexFile({{2, 0x1234}}));
    // The dialog is replaced by a lambda; a filled optional means the user chose that file, and an
    // empty one means Cancel.
    MainForm->OpenDialogExecute = [&] { return std::optional<QString>(name); };
    MainForm->FileOpenItem->trigger();
    EXPECT_EQ(MainForm->OpenDialogFileName, name);
    MainForm->OpenDialogExecute = [] { return std::optional<QString>(); };
    // Clears the current file first, so an empty name afterwards shows that Cancel loaded nothing
    // rather than keeping the earlier file.
    MainForm->ResetFile();
    MainForm->OpenButton->click();
    EXPECT_TRUE(MainForm->OpenDialogFileName.isEmpty());
}

TEST_F(ShellWindow, PortAndRateSelection)
{
    struct Case { int n; int index; };
    // Port numbers 0 to 5 select the item of the same index. Anything outside that range, such as
    // 6, -1 or 100, falls back to index 0, which is COM1.
    const Case ports[] = {{0, 0}, {1, 1}, {2, 2}, {5, 5}, {6, 0}, {-1, 0}, {100, 0}};
    QAction *items[6] = {MainForm->FileCOM1, MainForm->FileCOM2, MainForm->FileCOM3,
                         MainForm->FileCOM4, MainForm->FileCOM5, MainForm->FileCOM6};
    for (const Case &c : ports) {
        MainForm->SelectCommPort(c.n);
        EXPECT_EQ(state().PortIndex, c.index) << c.n;
        // Exactly one of the six COM items is expected to be checked, the one at the chosen index.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(items[i]->isChecked(), i == c.index) << c.n;
    }
    MainForm->FileCOM4->trigger();
    EXPECT_EQ(state().PortIndex, 3);

    // Only 115200 is kept as given; any other rate, including 9600 and 0, ends as 19200, and the
    // 115200 item's check follows the result.
    const std::pair<int, int> rates[] = {{115200, 115200}, {9600, 19200}, {19200, 19200}, {0, 19200}};
    for (auto [rate, expected] : rates) {
        MainForm->SelectBaudRate(rate);
        EXPECT_EQ(state().BaudRate, expected) << rate;
        EXPECT_EQ(MainForm->FileBaud115200->isChecked(), expected == 115200);
    }
}

// Erase Before Programming starts checked. A single trigger must leave it unchecked, so the toggle
// happens once and not both by the checkable action and by its handler. The Reread option starts
// unchecked and its Click method checks it.
TEST_F(ShellWindow, OptionItemsFlipTheirMarkOnce)
{
    EXPECT_TRUE(MainForm->OptionsEraseBeforeProgrammingItem->isChecked());
    MainForm->OptionsEraseBeforeProgrammingItem->trigger();
    EXPECT_FALSE(MainForm->OptionsEraseBeforeProgrammingItem->isChecked());
    MainForm->OptionsRereadFileItemClick();
    EXPECT_TRUE(MainForm->OptionsRereadFileItem->isChecked());
}

TEST_F(ShellWindow, ViewsFollowTheirMenuItemsAndRebuildWhenShown)
{
    // `hexFile` takes code words, then data bytes, so this file has code word 0x3132 and data byte
    // 'z' at address 0.
    const QString file = writeFile(QStringLiteral("fw.hex"), hexFile({{0, 0x3132}}, {{0, 'z'}}));
    // The closed code view is not rebuilt by a load; the data view is.
    ASSERT_TRUE(MainForm->OpenHexFile(file));
    // The code view is expected to be empty after the load because it is closed, while the data
    // view shows the byte as `7a`.
    EXPECT_TRUE(CodeForm->RichEdit->toPlainText().isEmpty());
    EXPECT_EQ(DataForm->RichEdit->toPlainText(), QStringLiteral("0000- 7a \n"));

    MainForm->ViewCodeItem->trigger();
    EXPECT_TRUE(CodeForm->isVisible());
    EXPECT_TRUE(MainForm->ViewCodeItem->isChecked());
    EXPECT_EQ(CodeForm->RichEdit->toPlainText(), QStringLiteral("0000- 3132 \n"));

    // Hex and Ascii rebuild at once.
    CodeForm->AsciiButton->click();
    // In Ascii mode the word 0x3132 appears as the characters of its two bytes, `1` then `2`.
    EXPECT_EQ(CodeForm->RichEdit->toPlainText(), QStringLiteral("0000- 12 \n"));
    CodeForm->HexButton->click();
    EXPECT_EQ(CodeForm->RichEdit->toPlainText(), QStringLiteral("0000- 3132 \n"));

    MainForm->ViewDataItem->trigger();
    EXPECT_TRUE(DataForm->isVisible());
    EXPECT_TRUE(MainForm->ViewDataItem->isChecked());

    // Closing the window by itself clears the mark.
    CodeForm->close();
    EXPECT_FALSE(MainForm->ViewCodeItem->isChecked());
    MainForm->ViewCloseAllItem->trigger();
    EXPECT_FALSE(DataForm->isVisible());
    EXPECT_FALSE(MainForm->ViewDataItem->isChecked());

    // A load while closed; showing again rebuilds.
    ASSERT_TRUE(MainForm->OpenHexFile(writeFile(QStringLiteral("two.hex"), hexFile({{8, 0x0001}}))));
    // The code view is still closed, so it keeps the old text; showing it through the menu
    // rebuilds it from the new word at address 8.
    EXPECT_EQ(CodeForm->RichEdit->toPlainText(), QStringLiteral("0000- 3132 \n"));
    MainForm->ViewCodeItemClick();
    EXPECT_EQ(CodeForm->RichEdit->toPlainText(), QStringLiteral("0008- 0001 \n"));
}

// The window starts on top. The menu item and the `Qt::WindowStaysOnTopHint` flag move together,
// and `StayOnTop` in the shared state records 1 or 0.
TEST_F(ShellWindow, StayOnTopFlipsTheStyleAndTheState)
{
    EXPECT_TRUE(MainForm->ViewStayOnTopItem->isChecked());
    EXPECT_TRUE(MainForm->windowFlags() & Qt::WindowStaysOnTopHint);
    MainForm->ViewStayOnTopItem->trigger();
    EXPECT_FALSE(MainForm->ViewStayOnTopItem->isChecked());
    EXPECT_FALSE(MainForm->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(state().StayOnTop, 0);
    MainForm->ViewStayOnTopItemClick();
    EXPECT_TRUE(MainForm->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(state().StayOnTop, 1);
}

namespace {

// Receives file URLs in place of the desktop, so the tests can see what Help would open without
// opening it. `QDesktopServices` calls the handler's slot by name, which needs `Q_OBJECT` and the
// moc output included at the end of the file.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

TEST_F(ShellWindow, HelpAndReadmeOpenTheDocumentsBesideTheProgram)
{
    UrlRecorder recorder;
    // `open` is looked up by name as a slot taking a `QUrl`; until it is unset, every `file` URL
    // goes to the recorder.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    MainForm->HelpHelpItem->trigger();
    MainForm->HelpReadmeItem->trigger();
    // The recorder is a local, so the handler is removed before it goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.urls.size(), 2);
    // Help is expected to open `pintra.htm` in the fixture's folder, and Readme `readme.txt`
    // beside it, in that order.
    EXPECT_EQ(recorder.urls[0].toLocalFile(), path(QStringLiteral("pintra.htm")));
    EXPECT_EQ(recorder.urls[1].toLocalFile(), path(QStringLiteral("readme.txt")));
    EXPECT_TRUE(ui.boxes.empty()); // a missing document is not reported
}

TEST_F(ShellWindow, AboutBoxTellsNameAndVersion)
{
    EXPECT_EQ(AboutForm->windowTitle(), QStringLiteral("About Vendrik Loader"));
    EXPECT_EQ(AboutForm->ProductName->text(), QStringLiteral("Vendrik Loader"));
    EXPECT_EQ(AboutForm->Version->text(), QStringLiteral("Version 2.10"));
}

TEST_F(ShellWindow, MenusCarryTheirShortcuts)
{
    // Each action paired with the key sequence it must carry; the sequences are parsed from text
    // so they compare as `QKeySequence` values.
    const std::pair<QAction *, const char *> items[] = {
        {MainForm->FileOpenItem, "Ctrl+O"},    {MainForm->FileExitItem, "Ctrl+Q"},
        {MainForm->ViewCloseAllItem, "Ctrl+W"}, {MainForm->LoadProgramItem, "Ctrl+P"},
        {MainForm->LoadVerifyItem, "Ctrl+V"},  {MainForm->LoadReadItem, "Ctrl+R"},
        {MainForm->LoadEraseItem, "Ctrl+E"},   {MainForm->LoadGoItem, "Ctrl+G"},
        {MainForm->LoadGetTargetInfoItem, "Ctrl+I"},
    };
    for (auto [item, keys] : items)
        EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromLatin1(keys))) << keys;
    // The caption is compared letter for letter as it stands, `&` mnemonic included.
    EXPECT_EQ(MainForm->OptionsEraseBeforeProgrammingItem->text(), QStringLiteral("&Erase Before Progamming"));
}

#include "main_window_test.moc"
