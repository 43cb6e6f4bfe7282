// The command line as the main window carries it out, in one process:
// options applied in order, and the combined runs ending after the first
// run that ends the program.
#include "shell_fixture.h"

#include "bootloader_emulator.h"
#include "loader/rules/loader_state.h"
#include "loader/ui/device_ops.h"
#include "loader/ui/main_form.h"
#include "wait.h"

#include <QAction>
#include <QSignalSpy>
#include <memory>

using namespace pintra;
using namespace shelltest;

namespace {

// Each test starts from the base setup, then a running emulated target, then a hex file on disk
// whose path is kept in file.
class ShellCommandLine : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        startTarget();
        // The file holds one code word at address 0, so a program run changes word 0;
        // InformationRunEndsBeforeAProgramRun checks that word 0 is still erased to show no
        // programming took place.
        file = writeFile(QStringLiteral("fw.hex"), hexFile({{0, 0x2805}}));
    }
    QString file;
};

// Expected /I output against the default emulator, compared whole, so any change in wording,
// version or device name fails the tests that use it.
const QString InfoText = QStringLiteral("Target firmware version is 1.2.\n\nTarget device is PIC16F877.\n\n"
                                        "User code status: OK\n");

} // namespace

// /C1 picks the second port, giving PortIndex 1 and the COM2 menu item checked; after /t0 WaitTime
// reads 100; /x sets ExitAfterProgramming; with no run option nothing is printed, the window stays
// open and the target receives no command.
TEST_F(ShellCommandLine, OptionsWithoutARunOnlySetTheState)
{
    QSignalSpy closed(MainForm, &TMainForm::closed);
    MainForm->HandleCommandLine({QStringLiteral("/C1"), QStringLiteral("/t0"), QStringLiteral("/x")});
    EXPECT_EQ(state().PortIndex, 1);
    EXPECT_TRUE(MainForm->FileCOM2->isChecked());
    EXPECT_EQ(state().WaitTime, 100);
    EXPECT_EQ(state().ExitAfterProgramming, 1);
    EXPECT_EQ(state().SilentMode, 0);
    EXPECT_TRUE(ui.out.isEmpty());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(emulator->commands().empty());
}

TEST_F(ShellCommandLine, SilentRunWithInformationShowsItOnceThenPrograms)
{
    QSignalSpy closed(MainForm, &TMainForm::closed);
    // /S together with /I prints the information once, then programs and exits, and closed fires
    // only once for the combined runs.
    MainForm->HandleCommandLine({QStringLiteral("/S"), QStringLiteral("/I"), QStringLiteral("/P"), file});
    EXPECT_EQ(ui.out, InfoText + QStringLiteral("Program/Verify complete.\nExiting.\n"));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(closed.count(), 1);
    // The silent run's own choices.
    EXPECT_TRUE(MainForm->OptionsDisableCompletionItem->isChecked());
    EXPECT_TRUE(MainForm->OptionsGoAfterProgrammingItem->isChecked());
    EXPECT_FALSE(DeviceForm->isEnabled()); // its Cancel can't be used
    // The go command reaches the emulator after the call returns, so its count is polled until it
    // reaches 1 instead of being read at once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return emulator->goCount() == 1; }));
}

TEST_F(ShellCommandLine, SilentRunWithRereadMarkedDoesNotAskForAFile)
{
    // Reread is marked before the run, so the silent run takes the named file; the counter would
    // record any call to OpenDialogExecute.
    MainForm->OptionsRereadFileItemClick();
    int asked = 0;
    MainForm->OpenDialogExecute = [&] { ++asked; return std::optional<QString>(); };
    MainForm->HandleCommandLine({QStringLiteral("/S"), file});
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ui.out, QStringLiteral("Program/Verify complete.\nExiting.\n"));
}

TEST_F(ShellCommandLine, HelpEndsTheRunBeforeAnythingIsLoadedOrSent)
{
    QSignalSpy closed(MainForm, &TMainForm::closed);
    // /h prints help and ends the run first, so the later /S and file are never acted on, yet /W
    // is still reported as invalid after Exiting.
    MainForm->HandleCommandLine({QStringLiteral("/h"), QStringLiteral("/S"), file, QStringLiteral("/W")});
    EXPECT_TRUE(ui.out.startsWith(QStringLiteral("\n/Cn\tSet COM port to n.\n")));
    EXPECT_TRUE(ui.out.endsWith(QStringLiteral("Exiting.\nInvalid option.\n")));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(MainForm->OpenDialogFileName.isEmpty());
    EXPECT_TRUE(emulator->commands().empty());
}

TEST_F(ShellCommandLine, InformationRunEndsBeforeAProgramRun)
{
    QSignalSpy closed(MainForm, &TMainForm::closed);
    // /I without /S still leaves SilentMode at 1, and its run ends the program before /P can
    // program.
    MainForm->HandleCommandLine({QStringLiteral("/I"), QStringLiteral("/P"), file});
    EXPECT_EQ(ui.out, InfoText + QStringLiteral("Exiting.\n"));
    EXPECT_EQ(state().SilentMode, 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(emulator->programWord(0), emulator->erasedWord()); // not programmed
}
