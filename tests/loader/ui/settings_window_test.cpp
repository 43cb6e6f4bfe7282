// The settings file as the main window reads, applies and writes it, and the
// first activation around it.
#include "shell_fixture.h"

#include "loader/rules/loader_state.h"
#include "loader/ui/code_form.h"
#include "loader/ui/data_form.h"
#include "loader/ui/main_form.h"
#include "wait.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QSignalSpy>
#include <unistd.h>

using namespace pintra;
using namespace shelltest;

namespace {

// Each case starts without pintra.ini in its fresh program folder, so a test that expects settings
// to be read must write the file first.
class ShellSettings : public ShellTest {
protected:
    // Returns what ReadSettings returns, which is true whenever the file opens, even with damaged
    // keys.
    bool read(const QString &text)
    {
        writeFile(QStringLiteral("pintra.ini"), text);
        return MainForm->ReadSettings();
    }
};

} // namespace

TEST_F(ShellSettings, MissingFileWarnsAndPlacesTheWindowsAtTheirDefaults)
{
    // The main window is moved away from its default first, so that the (0,0) check shows
    // ReadSettings placing it rather than a left-over position.
    MainForm->move(300, 300);
    EXPECT_FALSE(MainForm->ReadSettings());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, LoaderTitle);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Unable to open PINTRA.INI.\nUsing defaults."));
    EXPECT_EQ(ui.boxes[0].icon, ReportIcon::Warning);
    EXPECT_EQ(MainForm->pos(), QPoint(0, 0));
    EXPECT_EQ(CodeForm->pos(), QPoint(0, 100));
    EXPECT_EQ(DataForm->pos(), QPoint(0, 200));
    EXPECT_EQ(state().PortIndex, 0);
    EXPECT_TRUE(MainForm->OptionsVerifyAfterProgrammingItem->isChecked());
}

TEST_F(ShellSettings, MissingFileIsNotAskedAboutInRunsThatEndByThemselves)
{
    // The silent run with a file, -i and /? end by themselves and must raise no warning; /P and an
    // empty command line must raise it.
    struct Case { QStringList args; bool box; };
    const Case cases[] = {
        {{QStringLiteral("/S"), QStringLiteral("x.hex")}, false},
        {{QStringLiteral("-i")}, false},
        {{QStringLiteral("/?")}, false},
        {{QStringLiteral("/P")}, true},
        {{}, true},
    };
    for (const Case &c : cases) {
        // Cleared on each pass so that the count covers only this call.
        ui.boxes.clear();
        MainForm->Arguments = c.args;
        EXPECT_FALSE(MainForm->ReadSettings());
        // The joined arguments name the failing case.
        EXPECT_EQ(ui.boxes.size(), c.box ? 1u : 0u) << c.args.join(QLatin1Char(' ')).toStdString();
    }
    // A folder where the file should be can't be read either.
    QDir().mkpath(path(QStringLiteral("pintra.ini")));
    MainForm->Arguments.clear();
    ui.boxes.clear();
    // With the arguments cleared, a folder named pintra.ini fails to read just as a missing file
    // does, and warns once.
    EXPECT_FALSE(MainForm->ReadSettings());
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(ShellSettings, KeysAreAppliedToTheWindows)
{
    // Left=$64, Top=64h and Left=0x64 all read as 100, so three hex notations are accepted; the
    // lower-case port key is still found; Baud=9600 ends at 19200; Ascii=7 counts as on.
    ASSERT_TRUE(read(QStringLiteral("[Main]\nLeft=$64\nTop=64h\n\n"
                                    "[Code]\nHeight=300\nLeft=0x64\nTop=150\nWidth=400\nAscii=1\nVisible=1\n\n"
                                    "[Data]\nAscii=7\nVisible=0\n\n"
                                    "[Options]\nProgramData=0\nRereadFile=1\nEraseBeforeProgramming=0\n"
                                    "VerifyAfterProgramming=0\nGoAfterProgramming=1\nDisableCompletion=1\n"
                                    "port=2\nBaud=9600\nStayOnTop=0\n\n"
                                    "[Files]\n/fw/one.hex\n/fw/two.hex\n\n")));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(MainForm->pos(), QPoint(100, 100));
    EXPECT_EQ(CodeForm->pos(), QPoint(100, 150));
    EXPECT_EQ(CodeForm->size(), QSize(400, 300));
    EXPECT_TRUE(CodeForm->isVisible());
    // Visible=1 in [Code] also checks the View Code menu item.
    EXPECT_TRUE(MainForm->ViewCodeItem->isChecked());
    EXPECT_TRUE(CodeForm->AsciiButton->isChecked());
    EXPECT_TRUE(DataForm->AsciiButton->isChecked());
    EXPECT_FALSE(DataForm->isVisible());
    EXPECT_EQ(DataForm->pos(), QPoint(0, 200)); // keys missing: the defaults stay
    // ProgramCode is absent from [Options], so its item keeps its checked default.
    EXPECT_TRUE(MainForm->OptionsProgramCodeItem->isChecked());
    EXPECT_FALSE(MainForm->OptionsProgramDataItem->isChecked());
    EXPECT_TRUE(MainForm->OptionsRereadFileItem->isChecked());
    EXPECT_FALSE(MainForm->OptionsEraseBeforeProgrammingItem->isChecked());
    EXPECT_FALSE(MainForm->OptionsVerifyAfterProgrammingItem->isChecked());
    EXPECT_TRUE(MainForm->OptionsGoAfterProgrammingItem->isChecked());
    EXPECT_TRUE(MainForm->OptionsDisableCompletionItem->isChecked());
    EXPECT_EQ(state().PortIndex, 2);
    // Port index 2 counts from 0, so its menu item is COM3.
    EXPECT_TRUE(MainForm->FileCOM3->isChecked());
    EXPECT_EQ(state().BaudRate, 19200);
    EXPECT_EQ(state().StayOnTop, 0);
    // Stay On Top is applied by the start-up one-shot, not here.
    EXPECT_TRUE(MainForm->ViewStayOnTopItem->isChecked());
    // Recent files keep the order of the [Files] lines; with two entries the separator shows and
    // the third slot stays hidden.
    EXPECT_EQ(MainForm->recentFiles(), (QStringList{QStringLiteral("/fw/one.hex"), QStringLiteral("/fw/two.hex")}));
    EXPECT_TRUE(MainForm->FileSeparator->isVisible());
    EXPECT_FALSE(MainForm->FileName3->isVisible());
}

TEST_F(ShellSettings, PortAndRateValues)
{
    struct Case { const char *text; int port, baud; };
    // Port=6 and Port=-1 both leave index 0, while $3 gives 3; 1C200h and 0x1C200 are both 115200,
    // and 57600 ends at 19200.
    const Case cases[] = {
        {"[Options]\nPort=5\nBaud=115200\n", 5, 115200},
        {"[Options]\nPort=6\nBaud=1C200h\n", 0, 115200},
        {"[Options]\nPort=-1\nBaud=0x1C200\n", 0, 115200},
        {"[Options]\nPort=$3\nBaud=57600\n", 3, 19200},
    };
    for (const Case &c : cases) {
        // Every case sets both keys, so a value left over from the previous pass can't pass for
        // this one.
        ASSERT_TRUE(read(QString::fromLatin1(c.text)));
        EXPECT_EQ(state().PortIndex, c.port) << c.text;
        EXPECT_EQ(state().BaudRate, c.baud) << c.text;
    }
}

TEST_F(ShellSettings, DamagedValuesKeepTheWindowsUsable)
{
    // Values far beyond int range, a negative width, a $7FFFFFFF height, a 100000-character line
    // and control bytes ending in a NUL.
    QByteArray junk("[Main]\nLeft=99999999999\nTop=-99999999999\n[Code]\nWidth=-5\nHeight=$7FFFFFFF\n");
    junk += QByteArray(100000, 'A') + "\n\x01\xff\x00[Files]\n";
    junk.append('\0');
    writeFile(QStringLiteral("pintra.ini"), QString::fromLatin1(junk));
    // The file opens, so success is reported; after that the test only demands positions within
    // ±16384, a width of at least 1 and a height of at most 16384.
    ASSERT_TRUE(MainForm->ReadSettings());
    EXPECT_LE(std::abs(MainForm->x()), 16384);
    EXPECT_LE(std::abs(MainForm->y()), 16384);
    EXPECT_GE(CodeForm->width(), 1);
    EXPECT_LE(CodeForm->height(), 16384);
}

TEST_F(ShellSettings, WrittenFileRestoresTheSameStateInTheNextRun)
{
    // Every setting is moved off its default, so that a round trip that lost one would show.
    MainForm->move(40, 50);
    CodeForm->move(60, 70);
    CodeForm->resize(520, 280);
    CodeForm->show();
    CodeForm->setAscii(true);
    DataForm->move(80, 90);
    // Each click toggles: Program Code goes from checked to unchecked, Go After Programming
    // becomes checked and Stay On Top turns off, as the reads after the restart expect.
    MainForm->OptionsProgramCodeItemClick();
    MainForm->OptionsGoAfterProgrammingItemClick();
    MainForm->ViewStayOnTopItemClick();
    MainForm->SelectCommPort(4);
    MainForm->SelectBaudRate(115200);
    const QString a = writeFile(QStringLiteral("a.hex"), hexFile({{0, 1}}));
    const QString b = writeFile(QStringLiteral("b.hex"), hexFile({{0, 2}}));
    ASSERT_TRUE(MainForm->OpenHexFile(a));
    // Opening b after a makes b the most recent file, first in the list read back.
    ASSERT_TRUE(MainForm->OpenHexFile(b));
    MainForm->WriteSettings();
    const QString written = readFile(QStringLiteral("pintra.ini"));
    // Only the start of the file is pinned: [Main] comes first, followed by a blank line, and
    // [Code] lists Height before Left.
    EXPECT_TRUE(written.startsWith(QStringLiteral("[Main]\nLeft=40\nTop=50\n\n[Code]\nHeight=280\nLeft=60\n")));

    // Destroying and recreating the forms with the state reset acts as the next run; ProgramDir is
    // set again so that the same file is found.
    DestroyLoaderForms();
    resetState();
    state().ProgramDir = dir.path() + QLatin1Char('/');
    CreateLoaderForms();
    ASSERT_TRUE(MainForm->ReadSettings());
    EXPECT_EQ(MainForm->pos(), QPoint(40, 50));
    EXPECT_EQ(CodeForm->pos(), QPoint(60, 70));
    EXPECT_EQ(CodeForm->size(), QSize(520, 280));
    EXPECT_TRUE(CodeForm->isVisible());
    EXPECT_TRUE(CodeForm->AsciiButton->isChecked());
    EXPECT_EQ(DataForm->pos(), QPoint(80, 90));
    // The data window was never shown, so it reads back hidden.
    EXPECT_FALSE(DataForm->isVisible());
    EXPECT_FALSE(MainForm->OptionsProgramCodeItem->isChecked());
    EXPECT_TRUE(MainForm->OptionsGoAfterProgrammingItem->isChecked());
    EXPECT_EQ(state().StayOnTop, 0);
    EXPECT_EQ(state().PortIndex, 4);
    EXPECT_EQ(state().BaudRate, 115200);
    EXPECT_EQ(MainForm->recentFiles(), (QStringList{b, a}));
    // Written again before the start-up one-shot has applied Stay On Top to
    // its mark, the file is the same.
    MainForm->WriteSettings();
    // The second write is compared in full with the first.
    EXPECT_EQ(readFile(QStringLiteral("pintra.ini")), written);
}

TEST_F(ShellSettings, ClosingWritesTheFileExceptInSilentMode)
{
    MainForm->SelectCommPort(3);
    state().SilentMode = 1;
    // In silent mode, closing writes no file at all.
    MainForm->close();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("pintra.ini"))));
    state().SilentMode = 0;
    // File Exit must emit closed exactly once, and that close writes the file with the port chosen
    // above.
    QSignalSpy closed(MainForm, &TMainForm::closed);
    MainForm->FileExitItem->trigger();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(readFile(QStringLiteral("pintra.ini")).contains(QStringLiteral("\nPort=3\n")));
}

TEST_F(ShellSettings, UnwritableProgramFolderKeepsTheFileInTheUsersConfiguration)
{
    // SetUp pointed XDG_CONFIG_HOME at dir/config, so the fallback file is expected here.
    const QString userFile = path(QStringLiteral("config/pintra/pintra.ini"));
    struct Case { const char *name; QString programDir; };
    std::vector<Case> cases{
        {"no such folder", path(QStringLiteral("no/such/folder/"))},
        {"a folder in the way of the file", path(QStringLiteral("inway/"))},
    };
    // A folder named pintra.ini blocks the file even though its parent folder is writable.
    QDir().mkpath(path(QStringLiteral("inway/pintra.ini")));
    // The read-only case is added only for a non-root user.
    if (::geteuid() != 0) { // permissions do not stop root
        QDir().mkpath(path(QStringLiteral("readonly")));
        QFile::setPermissions(path(QStringLiteral("readonly")), QFile::ReadOwner | QFile::ExeOwner);
        cases.push_back({"a read-only folder", path(QStringLiteral("readonly/"))});
    }
    for (const Case &c : cases) {
        // The file is removed first, so the checks see this pass's write and not the previous
        // one's.
        QFile::remove(userFile);
        state().ProgramDir = c.programDir;
        MainForm->SelectCommPort(3);
        MainForm->WriteSettings();
        EXPECT_TRUE(ui.boxes.empty()) << c.name;
        // Nothing is left in the program folder: pintra.ini is either still the blocking folder or
        // absent.
        EXPECT_TRUE(QFileInfo(c.programDir + QStringLiteral("pintra.ini")).isDir() ||
                    !QFile::exists(c.programDir + QStringLiteral("pintra.ini")))
            << c.name;
        QFile written(userFile);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(written.readAll().contains("\nPort=3\n")) << c.name;

        // Read back from there in the next run.
        MainForm->SelectCommPort(0);
        // With the port set back to 0, reading must restore 3 from the user's file without a
        // warning.
        EXPECT_TRUE(MainForm->ReadSettings()) << c.name;
        EXPECT_EQ(state().PortIndex, 3) << c.name;
        EXPECT_TRUE(ui.boxes.empty()) << c.name;
    }
    // A writable program folder keeps the file beside the program.
    state().ProgramDir = dir.path() + QLatin1Char('/');
    // Once the program folder is writable again, the file goes there.
    MainForm->SelectCommPort(2);
    MainForm->WriteSettings();
    EXPECT_TRUE(readFile(QStringLiteral("pintra.ini")).contains(QStringLiteral("\nPort=2\n")));
}

TEST_F(ShellSettings, FirstActivationPrintsTheBannerReadsTheFileAndAppliesStayOnTopLater)
{
    // The program file sits in sub/, so the settings must be found beside it and not in the
    // fixture's ProgramDir.
    writeFile(QStringLiteral("sub/pintra.ini"), QStringLiteral("[Options]\nPort=1\nStayOnTop=0\n"));
    MainForm->ProgramFile = path(QStringLiteral("sub/pintra"));
    // The first activation prints the banner, takes ProgramDir from ProgramFile, reads the file
    // and clears FirstActivation; Stay On Top follows later through the start-up one-shot, hence
    // the wait.
    MainForm->FormActivate();
    EXPECT_EQ(ui.out, QStringLiteral("Vendrik Loader 2.01\n"));
    EXPECT_EQ(state().ProgramDir, path(QStringLiteral("sub/")));
    EXPECT_EQ(state().PortIndex, 1);
    EXPECT_EQ(state().FirstActivation, 0);
    EXPECT_TRUE(testsupport::waitUntil([] { return !MainForm->ViewStayOnTopItem->isChecked(); }));
    EXPECT_FALSE(MainForm->windowFlags() & Qt::WindowStaysOnTopHint);
    // Later activations do nothing.
    MainForm->FormActivate();
    // A later activation adds nothing to the output.
    EXPECT_EQ(ui.out, QStringLiteral("Vendrik Loader 2.01\n"));
}
