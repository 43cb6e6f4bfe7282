// The Load commands of the main window against the bootloader emulator on
// COM1: the Program sequence with its options, Verify, Read, Erase, Go and
// the target information, and the /P command line in window mode.
#include "shell_fixture.h"

#include "bootloader_emulator.h"
#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"
#include "loader/ui/device_ops.h"
#include "loader/ui/main_form.h"
#include "wait.h"

#include <QAction>
#include <QSignalSpy>
#include <QToolButton>
#include <algorithm>
#include <memory>

using namespace pintra;
using namespace shelltest;

namespace {

// Device codes the emulator reports for its target; the information box for code 25 is expected to
// name PIC16F819.
constexpr int PIC16F877 = 7, PIC16F877A = 15, PIC16F819 = 25;

class ShellProgram : public ShellTest {
protected:
    // Hides the base overload so tests pass only a device code; the other `Config` fields keep
    // their defaults.
    bootemu::BootloaderEmulator &startTarget(int deviceCode)
    {
        return ShellTest::startTarget({.deviceCode = deviceCode});
    }
    // Points COM1 at a path that does not exist, so opening the port fails with "Unable to open
    // serial port COM1."
    void noTarget() { qputenv("COM1", path(QStringLiteral("no-such-port")).toLocal8Bit()); }

    QString firmware()
    {
        // Words 3 and 4 are left out, and word 5 lies beyond them, so the tests can see gaps and a
        // word programmed past them.
        return writeFile(QStringLiteral("fw.hex"),
                         hexFile({{0, 0x2805}, {1, 0x3003}, {2, 0x0086}, {5, 0x2805}}, {{0, 0x41}, {1, 0x42}}));
    }
    bool sent(const std::string &command) const
    {
        // Searches the emulator's whole command log, so `clearLog` is needed before checking that
        // a later run did not send a command.
        const auto c = emulator->commands();
        return std::find(c.begin(), c.end(), command) != c.end();
    }
};

} // namespace

TEST_F(ShellProgram, ProgramWithTheDefaultOptionsProgramsVerifiesAndTellsSo)
{
    auto &target = startTarget(PIC16F877A);
    ASSERT_TRUE(MainForm->OpenHexFile(firmware()));
    MainForm->ProgramButtonClick();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Program/Verify complete.")});
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, ReportIcon::Information);
    EXPECT_EQ(ui.boxes[0].title, LoaderTitle);
    EXPECT_EQ(target.programWord(0), 0x2805);
    EXPECT_EQ(target.programWord(2), 0x0086);
    EXPECT_EQ(target.programWord(5), 0x2805);
    EXPECT_EQ(target.dataByte(1), 0x42);
    // Only the low byte of the emulator's status word is checked.
    EXPECT_EQ(target.statusWord() & 0xFF, 0x55);
    EXPECT_EQ(target.goCount(), 0);
    EXPECT_TRUE(MainForm->isEnabled());
}

TEST_F(ShellProgram, CompletionOptions)
{
    // `box` set to null means no box is expected. The table's rows show that with completion
    // disabled a verified run gives one beep instead of the "Program/Verify complete." box, and
    // that Go adds one Go command.
    struct Case { bool verify, disable, go; const char *box; int beeps, goes; };
    const Case cases[] = {
        {false, false, false, "Programming complete.", 0, 0},
        {true, true, false, nullptr, 1, 0},
        {true, true, true, nullptr, 1, 1},
        {false, false, true, "Programming complete.", 0, 1},
    };
    auto &target = startTarget(PIC16F877);
    ASSERT_TRUE(MainForm->OpenHexFile(firmware()));
    for (const Case &c : cases) {
        // The fake UI and the Go count start afresh for each row, because the four runs share one
        // target.
        ui = FakeUi{};
        const int goesBefore = target.goCount();
        MainForm->OptionsVerifyAfterProgrammingItem->setChecked(c.verify);
        MainForm->OptionsDisableCompletionItem->setChecked(c.disable);
        MainForm->OptionsGoAfterProgrammingItem->setChecked(c.go);
        MainForm->LoadProgramItem->trigger();
        EXPECT_EQ(ui.texts(), c.box ? QStringList{QString::fromLatin1(c.box)} : QStringList{}) << c.verify << c.disable << c.go;
        EXPECT_EQ(int(ui.beeps.size()), c.beeps);
        // Polled, since the emulator may record Go only after the command has returned.
        EXPECT_TRUE(testsupport::waitUntil([&] { return target.goCount() - goesBefore == c.goes; }));
    }
}

TEST_F(ShellProgram, EraseBeforeProgrammingOnATargetThatCanErase)
{
    auto &target = startTarget(PIC16F819);
    // Word 100 is outside the file, so only an erase can change it.
    target.setProgramWord(100, 0x1234); // an old program
    ASSERT_TRUE(MainForm->OpenHexFile(firmware()));
    MainForm->ProgramButton->click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Program/Verify complete.")});
    EXPECT_TRUE(sent("e"));
    EXPECT_EQ(target.programWord(100), target.erasedWord());
    EXPECT_EQ(target.programWord(1), 0x3003);
    // Without the option the old program stays where the file has nothing.
    target.setProgramWord(100, 0x1234);
    target.clearLog();
    // Erase Before Programming starts on, so this click turns it off for the second run.
    MainForm->OptionsEraseBeforeProgrammingItemClick();
    MainForm->ProgramButtonClick();
    EXPECT_FALSE(sent("e"));
    EXPECT_EQ(target.programWord(100), 0x1234);
}

// With Reread on and no current file, Program asks for a file first. Cancel there must stop before
// any command reaches the target and before any box.
TEST_F(ShellProgram, RereadWithoutACurrentFileAsksForOneAndCancelTouchesNothing)
{
    auto &target = startTarget(PIC16F877);
    MainForm->OptionsRereadFileItemClick();
    int asked = 0;
    MainForm->OpenDialogExecute = [&] { ++asked; return std::optional<QString>(); };
    MainForm->ProgramButtonClick();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(target.commands().empty());
    EXPECT_TRUE(ui.boxes.empty());

    // A file chosen there is loaded and programmed; the next Program rereads
    // the current file without asking.
    const QString name = firmware();
    MainForm->OpenDialogExecute = [&] { ++asked; return std::optional<QString>(name); };
    MainForm->ProgramButtonClick();
    EXPECT_EQ(MainForm->OpenDialogFileName, name);
    EXPECT_EQ(target.programWord(5), 0x2805);
    // The current file is rewritten on disk; `asked` staying at 2 below shows the next Program
    // reread it without showing the dialog.
    writeFile(QStringLiteral("fw.hex"), hexFile({{5, 0x0123}}));
    MainForm->ProgramButtonClick();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(target.programWord(5), 0x0123);
}

TEST_F(ShellProgram, RereadOfAFileThatIsGoneStopsBeforeTheTarget)
{
    auto &target = startTarget(PIC16F877);
    const QString name = firmware();
    ASSERT_TRUE(MainForm->OpenHexFile(name));
    // The file is removed after loading, so only a reread fails, and it must fail before any
    // command is sent.
    QFile::remove(name);
    MainForm->OptionsRereadFileItemClick();
    MainForm->ProgramButtonClick();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Unable to open file.")});
    EXPECT_TRUE(target.commands().empty());
}

TEST_F(ShellProgram, ExitAfterProgrammingClosesOnlyAfterSuccess)
{
    // With Exit After Programming set, `closed` is expected only after a successful run; the
    // failed run first leaves the window open.
    state().ExitAfterProgramming = 1;
    QSignalSpy closed(MainForm, &TMainForm::closed);
    noTarget();
    ASSERT_TRUE(MainForm->OpenHexFile(firmware()));
    MainForm->ProgramButtonClick();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Unable to open serial port COM1.")});
    EXPECT_EQ(closed.count(), 0);

    startTarget(PIC16F877);
    ui = FakeUi{};
    MainForm->ProgramButtonClick();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Program/Verify complete.")});
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(ShellProgram, VerifyEraseGoAndTargetInformation)
{
    auto &target = startTarget(PIC16F819);
    ASSERT_TRUE(MainForm->OpenHexFile(firmware()));
    MainForm->ProgramButtonClick();
    ui = FakeUi{};

    // Completion is still enabled here, so Verify shows its box. After the option is turned off,
    // each of Verify, Go and Erase adds one beep, which makes the beep count read 1, 2, then 3.
    MainForm->VerifyButtonClick();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Verify complete.")});
    MainForm->OptionsDisableCompletionItemClick();
    MainForm->VerifyButton->click();
    EXPECT_EQ(ui.beeps.size(), 1u);

    MainForm->LoadGoItem->trigger();
    EXPECT_EQ(ui.beeps.size(), 2u);
    EXPECT_TRUE(testsupport::waitUntil([&] { return target.goCount() == 1; }));

    MainForm->EraseButtonClick();
    EXPECT_EQ(ui.beeps.size(), 3u);
    EXPECT_EQ(target.programWord(0), target.erasedWord());

    ui = FakeUi{};
    MainForm->LoadGetTargetInfoItem->trigger();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Vendrik Loader - Target Information"));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("PIC16F819")));
    EXPECT_TRUE(ui.boxes[0].text.endsWith(QStringLiteral("Invalid/none\n")));
}

TEST_F(ShellProgram, ReadReplacesTheFileByTheTargetAndBeepsEvenWhenItFails)
{
    auto &target = startTarget(PIC16F819);
    target.setProgramWord(3, 0x0A0B);
    target.setDataByte(2, 0x7E);
    ASSERT_TRUE(MainForm->OpenHexFile(firmware()));
    // Reading replaces the images with the target's contents and drops the current file, so the
    // title reverts to the plain loader title. It beeps instead of showing a box.
    MainForm->ReadButtonClick();
    EXPECT_EQ(MainForm->windowTitle(), LoaderTitle);
    EXPECT_TRUE(MainForm->OpenDialogFileName.isEmpty());
    EXPECT_EQ(CodeImage[3], 0x0A0B);
    EXPECT_EQ(DataImage[2], 0x7E);
    EXPECT_EQ(ui.beeps.size(), 1u);
    EXPECT_TRUE(ui.boxes.empty());

    noTarget();
    // A failed read still beeps, and `EmptyEntry` in word 3 shows the code image was cleared.
    MainForm->LoadReadItem->trigger();
    EXPECT_EQ(ui.beeps.size(), 2u);
    EXPECT_EQ(CodeImage[3], EmptyEntry);
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Unable to open serial port COM1.")});
}

TEST_F(ShellProgram, CommandLineProgramInWindowModeWithExit)
{
    auto &target = startTarget(PIC16F877);
    QSignalSpy closed(MainForm, &TMainForm::closed);
    // Lowercase `/p` and the dash form `-X` are accepted. `/T250` sets `WaitTime` to 250, and the
    // window closes once after success while `SilentMode` stays 0.
    MainForm->HandleCommandLine({QStringLiteral("/p"), QStringLiteral("-X"), firmware(), QStringLiteral("/T250")});
    EXPECT_EQ(state().WaitTime, 250);
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Program/Verify complete.")});
    EXPECT_EQ(target.programWord(1), 0x3003);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(state().SilentMode, 0);
}

TEST_F(ShellProgram, CommandLineProgramWithAMissingFileSendsNothing)
{
    auto &target = startTarget(PIC16F877);
    QSignalSpy closed(MainForm, &TMainForm::closed);
    // A missing file is reported before the port is used, so the emulator logs no command and the
    // window stays open.
    MainForm->HandleCommandLine({QStringLiteral("/P"), path(QStringLiteral("gone.hex"))});
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Unable to open file.")});
    EXPECT_TRUE(target.commands().empty());
    EXPECT_EQ(closed.count(), 0); // the window stays for the user
}
