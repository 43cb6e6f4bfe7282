// One command at a time: whatever the user clicks or types while a command
// runs (its connection phase included, and with the progress dialog
// minimised) is refused, and the running operation keeps its port.
#include "shell_fixture.h"

#include "bootloader_emulator.h"
#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"
#include "loader/ui/device_ops.h"
#include "loader/ui/main_form.h"
#include "wait.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

using namespace pintra;
using namespace shelltest;

namespace {

constexpr int PIC16F819 = 25;

class OneCommand : public ShellTest {
protected:
    void loadFirmware()
    {
        std::map<int, int> words;
        for (int k = 0; k < 64; ++k) words[k] = 0x2800 + k;
        ASSERT_TRUE(MainForm->OpenHexFile(writeFile(QStringLiteral("fw.hex"), hexFile(words, {{0, 0x41}}))));
    }
    // Tries every kind of command a user has: tool buttons, menu items,
    // their shortcuts, a recent file, a port, the close box.
    void tryOtherCommands()
    {
        MainForm->ProgramButton->click();
        MainForm->GoButton->click();
        MainForm->LoadReadItem->trigger();
        MainForm->FileName1->trigger();
        MainForm->FileCOM2->trigger();
        MainForm->OptionsVerifyAfterProgrammingItem->trigger();
        QTest::keyClick(MainForm, Qt::Key_I, Qt::ControlModifier);
        QTest::keyClick(MainForm, Qt::Key_P, Qt::ControlModifier);
        // The window manager's close box reaches the window this way.
        QCloseEvent closeBox;
        QCoreApplication::sendEvent(MainForm->windowHandle(), &closeBox);
    }
    bool commandsEnabled() const
    {
        return MainForm->LoadProgramItem->isEnabled() || MainForm->FileOpenItem->isEnabled() ||
               MainForm->FileCOM2->isEnabled() || MainForm->ProgramButton->isEnabled();
    }
    void showMainWindow()
    {
        MainForm->show();
        MainForm->activateWindow();
        ASSERT_TRUE(testsupport::waitUntil([] { return QApplication::activeWindow() == MainForm; }));
    }
};

TEST_F(OneCommand, SecondCommandDuringTheConnectionIsRefused)
{
    // The target answers only after the reset pulse: the connection waits
    // with no dialog up.
    auto &target = startTarget({.deviceCode = PIC16F819, .wakeUp = bootemu::WakeUp::AfterReset});
    loadFirmware();
    showMainWindow();
    QSignalSpy closed(MainForm, &TMainForm::closed);

    // The shortcut reaches the command when nothing runs.
    QTest::keyClick(MainForm, Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(ui.boxes.size(), 1u);
    const auto alone = target.commands();
    ui = FakeUi{};
    target.clearLog();

    // The target sleeps again; the first poll of the wake-up wait is when the
    // user acts.
    target.pressReset();
    bool enabledMeanwhile = true, tried = false;
    QTimer::singleShot(0, MainForm, [&] {
        enabledMeanwhile = commandsEnabled();
        tryOtherCommands();
        tried = true;
    });
    QTest::keyClick(MainForm, Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(tried) << "the connection was over before the user acted";
    EXPECT_FALSE(enabledMeanwhile);
    // One target information: the exchange of one information run, poll for
    // poll.
    EXPECT_EQ(target.commands(), alone);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("PIC16F819")));
    EXPECT_EQ(target.goCount(), 0);
    EXPECT_EQ(state().PortIndex, 0);
    EXPECT_TRUE(MainForm->FileCOM1->isChecked());
    EXPECT_TRUE(MainForm->OptionsVerifyAfterProgrammingItem->isChecked());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_TRUE(commandsEnabled());
}

TEST_F(OneCommand, MinimisingTheProgressDialogIsNotAClose)
{
    auto &target = startTarget({.deviceCode = PIC16F819});
    loadFirmware();
    showMainWindow();
    MainForm->ProgramButtonClick();
    ASSERT_EQ(ui.texts(), QStringList{QStringLiteral("Program/Verify complete.")});
    const auto alone = target.commands();
    ui = FakeUi{};
    target.clearLog();

    // The user minimises the dialog during programming, and tries commands
    // then and in the gap between the erase and the programming.
    bool minimised = false, mainEnabledMeanwhile = true, enabledMeanwhile = true, triedBetween = false;
    QObject::connect(DeviceForm->ProgressBar, &QProgressBar::valueChanged, MainForm, [&](int value) {
        if (minimised || value == 0 || !DeviceForm->windowTitle().endsWith(QStringLiteral("Programming...")))
            return;
        DeviceForm->showMinimized();
        minimised = true;
        mainEnabledMeanwhile = MainForm->isEnabled();
        enabledMeanwhile = commandsEnabled();
        tryOtherCommands();
    });
    class EraseEnd : public QObject {
    public:
        std::function<void()> onHide;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Hide && !e->spontaneous() && onHide) std::exchange(onHide, nullptr)();
            return false;
        }
    } eraseEnd;
    eraseEnd.onHide = [&] {
        QTimer::singleShot(0, MainForm, [&] {
            tryOtherCommands();
            triedBetween = true;
        });
    };
    DeviceForm->installEventFilter(&eraseEnd);

    MainForm->ProgramButton->click();
    ASSERT_TRUE(minimised);
    EXPECT_TRUE(triedBetween);
    EXPECT_FALSE(mainEnabledMeanwhile);
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_EQ(target.commands(), alone);
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Program/Verify complete.")});
    EXPECT_EQ(target.goCount(), 0);
    EXPECT_EQ(target.programWord(63), 0x2800 + 63);
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_TRUE(MainForm->isEnabled());
    EXPECT_TRUE(commandsEnabled());
}

} // namespace
