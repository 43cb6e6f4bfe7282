#include "kestrava_fixture.h"
#include "sent_stamps.h"
#include "wait.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/mscomm.h"
#include "workstation/recordings/launch.h"
#include "workstation/rules/launch_rules.h"
#include "workstation_test.h"

#include <QGroupBox>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

using namespace ws;
using namespace std::chrono_literals;
using testsupport::KestravaOnPort;
using testsupport::NoDeviceOnPort;
using testsupport::SentStamps;
using testsupport::waitUntil;
using testsupport::WorkstationTest;

namespace {

const QString Question = QStringLiteral(
    "Kestrava will erase all on-board data before launch!\r\nClick YES to proceed.\r\nClick NO to cancel this operation.");
const QString Unplug = QStringLiteral("Disconnect the serial cable from the Kestrava! The shaker will shake "
                                      "momentarily indicating that datalogging has begun.");
const QString NoProgress = QStringLiteral("Kestrava sent no erase progress, so the erase was not confirmed! "
                                          "Kestrava may be logging. Connect and launch again.");
QString ProgressStoppedAt(int page)
{
    return QStringLiteral("Kestrava's erase progress stopped at page %1, so the erase was not confirmed! "
                          "Kestrava may be logging. Connect and launch again.")
        .arg(page);
}
const QString NeverQuiet = QStringLiteral("Kestrava's line never went quiet after the last page of the erase, so "
                                          "the erase was not confirmed! Kestrava may be logging. Connect and launch "
                                          "again.");
const QString LostDuringErase = QStringLiteral("The connection to the Kestrava was lost during the erase, so the "
                                               "erase was not confirmed! Connect and launch again.\r\n");

// File, Tools, Help, Display, item 1, items 2 to 4 (each all alike or -1).
struct States {
    int file, tools, help, display, item1, others;
    bool operator==(const States &) const = default;
};

std::ostream &operator<<(std::ostream &os, const States &s)
{
    return os << "File " << s.file << " Tools " << s.tools << " Help " << s.help << " Display " << s.display
              << " item1 " << s.item1 << " items2-4 " << s.others;
}

} // namespace

class Launch : public WorkstationTest {
protected:
    void start(bool talvorn = false)
    {
        if (!main)
            startShell(talvorn);
        // As a successful Connect leaves them.
        Main::setMenuEnabled(main->mnuTools, true);
        Main::setMenuEnabled(main->mnuDisplay, true);
        for (int k = 1; k <= 4; ++k)
            SetNavItemEnabled(k, true);
        display = states().display;
    }
    int display = 0; // the Display menu as the launch found it
    States states() const
    {
        auto items = [](int from, int to) {
            const bool first = NavItemEnabled(from);
            for (int k = from + 1; k <= to; ++k)
                if (NavItemEnabled(k) != first)
                    return -1;
            return int(first);
        };
        return {Main::menuEnabled(main->mnuFile), Main::menuEnabled(main->mnuTools),
                Main::menuEnabled(main->mnuHelp), Main::menuEnabled(main->mnuDisplay), items(1, 1), items(2, 4)};
    }
};

TEST_F(Launch, WithoutAPortOnlyTheMessage)
{
    start();
    CommPortNumber = 0;
    const States before = states();
    main->mnuLaunch_Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, QStringLiteral("No comm port has been selected!"));
    EXPECT_EQ(ui.last().buttons, Buttons::Ok);
    EXPECT_EQ(states(), before);
}

TEST_F(Launch, NoSendsNothingAndLocksNothing)
{
    KestravaOnPort emu(1);
    start();
    const States before = states();
    ui.queueAnswer(Answer::No);
    main->mnuLaunch_Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, Question);
    EXPECT_EQ(ui.last().buttons, Buttons::YesNo);
    EXPECT_EQ(ui.last().defaultAnswer, Answer::Yes);
    EXPECT_EQ(ui.last().title, QStringLiteral("Kestrava"));
    testsupport::pumpFor(200);
    EXPECT_TRUE(emu.receivedBytes().empty());
    EXPECT_EQ(states(), before);
}

TEST_F(Launch, TimeWriteEraseStartProgressAndEnd)
{
    KestravaOnPort emu(1);
    emu->setEraseProgress(3, 1500ms);
    start();
    SentStamps stamps(*main->MSComm1); // the program's waits, timed on its own side
    const QDateTime before = QDateTime::currentDateTime();
    main->mnuLaunch_Click();
    const QDateTime after = QDateTime::currentDateTime();

    // Erasing: locked, timer on, port open, frame shown.
    EXPECT_EQ(states(), (States{0, 0, 0, display, 0, 0}));
    EXPECT_TRUE(main->Timer1->isActive());
    EXPECT_TRUE(main->MSComm1->PortOpen());
    EXPECT_TRUE(main->fraErase->isVisible());
    QStringList captions;
    ASSERT_TRUE(waitUntil([&] {
        if (!captions.contains(main->fraErase->title()))
            captions << main->fraErase->title();
        return ui.shown(Unplug);
    }));
    // The progress went through pages of the erase.
    bool sawProgress = false;
    for (const QString &c : captions)
        sawProgress |= c.startsWith(QStringLiteral("Erasing page ")) && c.mid(13).toInt() > 0;
    EXPECT_TRUE(sawProgress) << qPrintable(captions.join('|'));

    // 21 bytes of launch time from one reading, then 'e', a second, 'X'.
    const auto commands = emu->commands();
    ASSERT_EQ(commands.size(), 9u);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(commands[k].command, 'p');
        ASSERT_EQ(commands[k].args.size(), 2u);
        EXPECT_EQ(commands[k].args[0], 103 + k);
    }
    EXPECT_EQ(commands[7].command, 'e');
    EXPECT_EQ(commands[8].command, 'X');
    // As the program handed them over: 12 ms after every byte of the time
    // write, and a second between 'e' and 'X'.
    const auto handed = stamps.commands();
    ASSERT_EQ(handed.size(), 9u);
    for (std::size_t k = 0; k < 9; ++k)
        EXPECT_EQ(handed[k].bytes(), commands[k].bytes()) << k;
    for (std::size_t k = 1; k < 21; ++k)
        EXPECT_GE(stamps.msBefore(k), 12.0) << "byte " << k;
    EXPECT_GE(testsupport::gapBetweenCommandsMs(handed, 7), 1000.0);
    const QDateTime stamped(QDate(emu->eepromWord(104), emu->eeprom(109), emu->eeprom(103)),
                            QTime(emu->eeprom(106), emu->eeprom(107), emu->eeprom(108)));
    EXPECT_GE(stamped, before.addSecs(-1));
    EXPECT_LE(stamped, after);
    EXPECT_EQ(emu->startLoggingCount(), 1);

    // After the erase: Connect, File and Help back; the rest waits for a connect.
    EXPECT_EQ(states(), (States{1, 0, 1, 0, 1, 0}));
    EXPECT_FALSE(main->Timer1->isActive());
    EXPECT_FALSE(main->MSComm1->PortOpen());
    EXPECT_FALSE(main->fraErase->isVisible());
    EXPECT_EQ(main->fraErase->title(), QStringLiteral("Erase"));
    EXPECT_EQ(ui.last().buttons, Buttons::Ok);
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(Launch, EarlierBuildLocksNothingAndAtTheEndDisablesToolsAndDisplay)
{
    KestravaOnPort emu(1);
    emu->setEraseProgress(3, 600ms);
    start(true);
    main->mnuLaunch_Click();
    EXPECT_EQ(states().file, 1);
    EXPECT_EQ(states().tools, 1);
    EXPECT_EQ(states().help, 1);
    ASSERT_TRUE(waitUntil([&] { return ui.shown(Unplug); }));
    EXPECT_EQ(states().file, 1);
    EXPECT_EQ(states().help, 1);
    EXPECT_EQ(states().tools, 0);
    EXPECT_EQ(states().display, 0);
    EXPECT_FALSE(main->MSComm1->PortOpen());
}

TEST_F(Launch, FailedTimeWriteUnlocksConnectFileAndHelp)
{
    NoDeviceOnPort nothing(1);
    start();
    main->mnuLaunch_Click();
    // The port's own report, then the launch's message.
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_TRUE(ui.messages[1].text.contains(QStringLiteral("Source: OpenCommPort")));
    EXPECT_EQ(ui.last().text, QStringLiteral("Launch Time write to EEPROM failed! Launch did not occur."));
    EXPECT_FALSE(main->Timer1->isActive());
    EXPECT_FALSE(main->fraErase->isVisible());
    EXPECT_EQ(states(), (States{1, 0, 1, display, 1, 0}));
}

TEST_F(Launch, FailedTimeWriteInTheEarlierBuildChangesNoMenu)
{
    NoDeviceOnPort nothing(1);
    start(true);
    main->mnuLaunch_Click();
    EXPECT_EQ(ui.last().text, QStringLiteral("Launch Time write to EEPROM failed! Launch did not occur."));
    EXPECT_EQ(states().file, 1);
    EXPECT_EQ(states().tools, 1);
    EXPECT_EQ(states().help, 1);
    EXPECT_EQ(states().display, 1);
    EXPECT_FALSE(main->Timer1->isActive());
}

// The device goes away during the launch: no erase, and the launch unlocks
// as a failed one.
class LaunchHangUp : public Launch {
protected:
    void expectFailedLaunch(std::uint8_t hangUpOn, const QString &message)
    {
        KestravaOnPort emu(1);
        emu->injectFault({kestrava::FaultKind::HangUp, 1, 0, hangUpOn});
        start();
        main->mnuLaunch_Click();
        EXPECT_EQ(ui.last().text, message);
        EXPECT_EQ(states(), (States{1, 0, 1, display, 1, 0}));
        EXPECT_FALSE(main->Timer1->isActive());
        EXPECT_FALSE(main->MSComm1->PortOpen());
        EXPECT_EQ(emu->eraseCount(), 0);
    }
};

// The later bytes of the launch-time write cannot be sent.
TEST_F(LaunchHangUp, DuringTheTimeWrite)
{
    expectFailedLaunch('p', QStringLiteral("Launch Time write to EEPROM failed! Launch did not occur."));
}

// The erase command goes out; the start command cannot be sent.
TEST_F(LaunchHangUp, AtTheEraseCommand)
{
    expectFailedLaunch('e', QStringLiteral("Kestrava failed to launch!"));
}

// The erase at the device's line rate, judged only by what the device sends.
class LaunchErase : public Launch {
protected:
    void SetUp() override
    {
        Launch::SetUp();
        start();
        stamps.emplace(*main->MSComm1);
    }
    // A device on COM1 whose erase sends about what the paced line carries
    // in its time (6144 bytes; eraseTime: longer); progressLateMs: its
    // progress begins late; bursts: it comes in that many bursts, each 2 s
    // after the one before.
    void plugIn(int progressLateMs = 0, int bursts = 1, std::chrono::milliseconds eraseTime = 3500ms)
    {
        device.reset();
        device.emplace(1, kestrava::EmulatorOptions{"", kestrava::Emulator::kLineBaud});
        (*device)->setEraseProgress(3, eraseTime);
        (*device)->setEraseBursts(bursts, 2000ms);
        if (progressLateMs > 0)
            (*device)->injectFault({kestrava::FaultKind::Delay, 1, progressLateMs, 'e'});
    }
    // Launches and follows the erase captions until a message other than the
    // question comes; returns its text.
    QString launchUntilTold(int withinMs = testsupport::HangMs)
    {
        ui.messages.clear();
        stamps->clear();
        lastPage = -1;
        aheadOfTheDevice = -1;
        toldUs = 0;
        const auto caseOwn = ui.onMessage;
        ui.onMessage = [this, caseOwn](const testsupport::ShownMessage &m) {
            if (ui.messages.size() == 2) // the one after the question
                toldUs = kestrava::Emulator::nowUs();
            if (caseOwn)
                caseOwn(m);
        };
        main->mnuLaunch_Click();
        EXPECT_TRUE(main->Timer1->isActive());
        waitUntil(
            [&] {
                const QString caption = main->fraErase->title();
                if (caption.startsWith(QStringLiteral("Erasing page "))) {
                    lastPage = caption.mid(13).toInt();
                    // The reports of the pages up to the one shown have all
                    // gone out (the launch-time write has no replies).
                    if ((*device)->sentCount() < 3u * std::size_t(lastPage + 1) && aheadOfTheDevice < 0)
                        aheadOfTheDevice = lastPage;
                }
                if (onTick)
                    onTick();
                return ui.messages.size() > 1;
            },
            withinMs);
        ui.onMessage = caseOwn;
        return ui.messages.size() > 1 ? ui.messages[1].text : QString();
    }
    // Ended as a failed launch: one report, nothing left running.
    void expectFailedLaunchAfterOneReport()
    {
        testsupport::pumpFor(1000); // several ticks' time: no more boxes
        EXPECT_EQ(ui.messages.size(), 2u) << qPrintable(ui.texts().join('|'));
        EXPECT_FALSE(ui.shown(Unplug));
        EXPECT_EQ(ui.messages.back().buttons, Buttons::Ok);
        EXPECT_EQ(ui.messages.back().title, QStringLiteral("Kestrava"));
        EXPECT_EQ(states(), (States{1, 0, 1, display, 1, 0}));
        EXPECT_FALSE(main->Timer1->isActive());
        EXPECT_FALSE(main->MSComm1->PortOpen());
        EXPECT_FALSE(main->fraErase->isVisible());
        EXPECT_EQ(main->fraErase->title(), QStringLiteral("Erase"));
    }
    // How often the device fell silent for at least ms between two bytes
    // it sent.
    int quietStretchesOnTheLine(int ms)
    {
        int count = 0;
        std::int64_t last = -1;
        for (const kestrava::ByteEvent &e : (*device)->traffic()) {
            if (!e.sent)
                continue;
            if (last >= 0 && e.timeUs - last >= ms * 1000)
                ++count;
            last = e.timeUs;
        }
        return count;
    }
    // When the device sent its last byte, once it has sent them all.
    std::int64_t lastSentUs()
    {
        EXPECT_TRUE((*device)->waitForOutputDrained(std::chrono::milliseconds(testsupport::HangMs)));
        const auto traffic = (*device)->traffic();
        for (auto e = traffic.rbegin(); e != traffic.rend(); ++e)
            if (e->sent)
                return e->timeUs;
        return -1;
    }
    // From when the program handed the erase command over to when the
    // message came, in ms; -1 when either is missing.
    double msFromEraseCommandToMessage() const
    {
        for (const kestrava::CommandRecord &c : stamps->commands())
            if (c.command == 'e')
                return toldUs > 0 ? (toldUs - c.timesUs.front()) / 1000.0 : -1;
        return -1;
    }

    std::optional<KestravaOnPort> device;
    int lastPage = -1;
    int aheadOfTheDevice = -1; // the first page shown before the device had reported it, or -1
    std::function<void()> onTick;
    std::int64_t toldUs = 0; // when the message after the question came
    std::optional<SentStamps> stamps; // what the launch sent on COM1, and when
};

// The device goes away during the erase: once the window showed its
// progress, in a pause of it once the window has taken every report up to
// the pause, or as the start command comes, before any progress: one report
// that names the port, and the main window back as after a failed launch.
TEST_F(LaunchErase, DeviceLostDuringTheEraseEndsTheLaunchWithOneReport)
{
    enum class Drop { OncePageShown, InAPause, AtTheStartCommand };
    const struct {
        const char *when;
        Drop drop;
        int progressLateMs;
        int page; // OncePageShown: the page the window showed; InAPause: the last one before the pause
    } cases[] = {
        {"during the progress", Drop::OncePageShown, 0, 100},
        {"in a pause of the progress", Drop::InAPause, 0, 1023},
        {"before any progress", Drop::AtTheStartCommand, 3000, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        plugIn(c.progressLateMs);
        onTick = nullptr;
        switch (c.drop) {
        case Drop::InAPause:
            // The window reads the line four times a second, some ticks late
            // on a busy machine, and a report it has not read when the line
            // drops is never shown: the device stays silent after the page
            // for longer than a passing run waits, and the line drops once
            // the window has shown it.
            (*device)->setErasePause(c.page, std::chrono::milliseconds(testsupport::HangMs));
            [[fallthrough]];
        case Drop::OncePageShown:
            onTick = [&] {
                if (lastPage >= c.page && !(*device)->isHungUp())
                    (*device)->hangUp();
            };
            break;
        case Drop::AtTheStartCommand:
            (*device)->injectFault({.kind = kestrava::FaultKind::HangUp, .onlyCommand = 'X'});
            break;
        }
        const QString port = device->path();
        const QString text = launchUntilTold();
        onTick = nullptr;
        EXPECT_TRUE((*device)->isHungUp());
        const auto received = (*device)->commands();
        ASSERT_EQ(received.size(), 9u);
        EXPECT_EQ(received.back().command, 'X'); // the start command went out
        switch (c.drop) {
        case Drop::OncePageShown:
            EXPECT_GE(lastPage, c.page);
            EXPECT_LT(lastPage, rec::LastPage);
            break;
        case Drop::InAPause:
            EXPECT_EQ((*device)->sentCount(), 3u * (c.page + 1)); // every report up to the pause, none after
            // The window showed the last page before the pause, and nothing
            // after the line dropped.
            EXPECT_EQ(lastPage, c.page);
            break;
        case Drop::AtTheStartCommand:
            EXPECT_EQ((*device)->sentCount(), 0u);
            EXPECT_EQ(lastPage, -1);
            break;
        }
        EXPECT_TRUE(text.startsWith(LostDuringErase)) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("The connection on COM1 (%1) was lost").arg(port)))
            << qPrintable(text);
        expectFailedLaunchAfterOneReport();
        start(); // as the next connect leaves the window
    }
}

// The device sends no erase progress at all: the launch waits for it some
// seconds, then says the erase was not confirmed, never that logging began.
TEST_F(LaunchErase, NoEraseProgressIsNeverTakenForTheEndOfTheErase)
{
    plugIn();
    (*device)->injectFault({kestrava::FaultKind::Silence, 1, 0, 'e'});
    EXPECT_EQ(launchUntilTold(), NoProgress);
    EXPECT_EQ((*device)->eraseCount(), 1);
    EXPECT_EQ((*device)->startLoggingCount(), 1);
    EXPECT_GE(msFromEraseCommandToMessage(), double(rec::EraseProgressLimitMs));
    EXPECT_EQ(lastPage, -1);
    expectFailedLaunchAfterOneReport();
}

// A device that ignored the erase command and sent six stray bytes instead,
// at once or 3 s later: nothing was erased, and the bytes are no progress.
// The launch says the erase was not confirmed, never that logging began.
TEST_F(LaunchErase, StrayBytesInsteadOfProgressAreNeverTakenForAnErase)
{
    const struct { const char *when; int lateMs; } cases[] = {{"at once", 0}, {"3 s late", 3000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        plugIn(c.lateMs);
        (*device)->setIgnoresErase(true);
        (*device)->injectFault({kestrava::FaultKind::Garbage, 1, 6, 'e'});
        EXPECT_EQ(launchUntilTold(), NoProgress);
        EXPECT_EQ((*device)->sentCount(), 6u); // the launch-time write has no replies
        EXPECT_EQ((*device)->pendingOutput(), 0u);
        EXPECT_EQ((*device)->eraseCount(), 0);
        EXPECT_GE(msFromEraseCommandToMessage(), double(rec::EraseProgressLimitMs));
        EXPECT_EQ(lastPage, -1);
        expectFailedLaunchAfterOneReport();
        start(); // as the next connect leaves the window
    }
}

// Progress that starts late, within the limit, that comes in bursts 2 s
// apart or pauses 4.5 s mid-erase, or that loses reports on the line, three
// in a row, is followed to its end as any other: the user is told to unplug
// only once the last page has been reported and the device fell silent.
TEST_F(LaunchErase, LateOrPausingProgressIsFollowedToTheEnd)
{
    const struct {
        const char *what;
        int progressLateMs;
        int bursts;
        int pauseAfterPage = -1; // and pauseMs long
        int pauseMs = 0;
        std::vector<int> lost = {}; // pages whose reports the line loses
    } cases[] = {
        {"late within the limit", 2500, 1},
        {"in three bursts 2 s apart", 0, 3},
        {"a pause of 4.5 s mid-erase", 0, 1, 1023, 4500},
        {"reports lost in threes mid-erase", 0, 1, -1, 0, {600, 601, 602, 1400, 1401, 1402}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        plugIn(c.progressLateMs, c.bursts);
        (*device)->setErasePause(c.pauseAfterPage, std::chrono::milliseconds(c.pauseMs));
        for (int page : c.lost)
            (*device)->replaceEraseReport(page, {});
        bool quietWhenTold = false;
        ui.onMessage = [&](const testsupport::ShownMessage &m) {
            if (m.text == Unplug)
                quietWhenTold = !(*device)->eraseInProgress() && (*device)->pendingOutput() == 0;
        };
        EXPECT_EQ(launchUntilTold(), Unplug);
        EXPECT_TRUE(quietWhenTold);
        EXPECT_EQ(lastPage, rec::LastPage); // the bar went through the erase
        const int pauses = c.bursts - 1 + (c.pauseMs > 0 ? 1 : 0);
        EXPECT_EQ(quietStretchesOnTheLine(1500), pauses); // the pauses did reach the line
        EXPECT_EQ(states(), (States{1, 0, 1, 0, 1, 0}));
        EXPECT_FALSE(main->Timer1->isActive());
        EXPECT_FALSE(main->MSComm1->PortOpen());
        ui.onMessage = nullptr;
        start(); // as the next connect leaves the window
    }
}

// Three stray bytes 07 FF 65 look like the report of the last page. Where
// they come just before a pause of the progress, with the device still
// erasing, mid-erase (after page 500, or after page 1023 between two bursts)
// or near its end (after page 2043 or 2045), the launch does not take them for
// the end of the erase: it follows the true reports to the last page and
// tells the user to unplug only once the device has sent its last report and
// fallen silent.
TEST_F(LaunchErase, AFalseLastPageBeforeAPauseIsNotTakenForTheEnd)
{
    const struct {
        const char *where;
        int afterPage;
        int bursts;      // 2: the pause between two bursts, 2 s
        int pauseMs = 0; // else a pause after the stray bytes
    } cases[] = {
        {"after page 1023, between two bursts", 1023, 2},
        {"after page 500, before a pause of 1.5 s", 500, 1, 1500},
        {"after page 2043, before a pause of 1.5 s", 2043, 1, 1500},
        {"after page 2045, before a pause of 1.5 s", 2045, 1, 1500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        plugIn(0, c.bursts);
        (*device)->setEraseStrayBytes(c.afterPage, {0x07, 0xFF, 0x65});
        (*device)->setErasePause(c.afterPage, std::chrono::milliseconds(c.pauseMs));
        bool quietWhenTold = false;
        std::int64_t toldAtUs = 0;
        ui.onMessage = [&](const testsupport::ShownMessage &m) {
            if (m.text == Unplug) {
                quietWhenTold = !(*device)->eraseInProgress() && (*device)->pendingOutput() == 0;
                toldAtUs = kestrava::Emulator::nowUs();
            }
        };
        EXPECT_EQ(launchUntilTold().toStdString(), Unplug.toStdString());
        EXPECT_TRUE(quietWhenTold);
        EXPECT_LT(lastSentUs(), toldAtUs) << "told before the device sent its last report";
        EXPECT_EQ(aheadOfTheDevice, -1) << "the bar showed a page the device had not reported";
        EXPECT_EQ(lastPage, rec::LastPage);
        // The pause did reach the line (a late wake-up of the emulator may
        // shorten it on the log by a little).
        const int pauseMs = c.bursts > 1 ? 2000 : c.pauseMs;
        EXPECT_EQ(quietStretchesOnTheLine(pauseMs - 500), 1);
        EXPECT_EQ(states(), (States{1, 0, 1, 0, 1, 0}));
        EXPECT_FALSE(main->MSComm1->PortOpen());
        ui.onMessage = nullptr;
        start(); // as the next connect leaves the window
    }
}

// A stray byte 07 just before the report of page 101 (00 65 65) puts
// 07 00 65 on the line, which reads as a report of page 1792. The launch
// does not take it: it slides on by one byte, finds page 101 and follows a
// good 15-second erase to its end, instead of taking the true reports after
// it for no progress and giving up after 5 s.
TEST_F(LaunchErase, AStrayByteBeforeAReportEndingIn65DoesNotHideTheReportsAfterIt)
{
    plugIn(0, 1, 15000ms);
    (*device)->setEraseStrayBytes(100, {0x07});
    bool quietWhenTold = false;
    ui.onMessage = [&](const testsupport::ShownMessage &m) {
        if (m.text == Unplug)
            quietWhenTold = !(*device)->eraseInProgress() && (*device)->pendingOutput() == 0;
    };
    EXPECT_EQ(launchUntilTold().toStdString(), Unplug.toStdString());
    EXPECT_TRUE(quietWhenTold);
    EXPECT_EQ(aheadOfTheDevice, -1) << "the bar showed a page the device had not reported";
    EXPECT_EQ(lastPage, rec::LastPage);
    EXPECT_GE(msFromEraseCommandToMessage(), 15000.0);
    EXPECT_EQ(states(), (States{1, 0, 1, 0, 1, 0}));
    EXPECT_FALSE(main->MSComm1->PortOpen());
    ui.onMessage = nullptr;
}

// The message of an erase that was not confirmed says how far it was seen
// (no progress at all: above): here the device's progress breaks off after
// the report of page 999 (of the 6144 bytes, 3000 go out).
TEST_F(LaunchErase, ProgressThatStopsIsToldWhereItStopped)
{
    plugIn();
    (*device)->injectFault({kestrava::FaultKind::ShortReply, 1, 6144 - 3000, 'e'});
    EXPECT_EQ(launchUntilTold().toStdString(), ProgressStoppedAt(999).toStdString());
    EXPECT_EQ(lastPage, 999);
    expectFailedLaunchAfterOneReport();
}

// The device resets after the report of page 2045 and sends nothing more:
// its erase was never done. Where a bit flipped on the line in that report
// (07 FD 65 read as 07 FF 65, the last page's), the launch is not misled:
// the erase is not confirmed, at page 2044, the last one truly reported, just
// as it is at page 2045 without the flipped bit. Never the text that logging
// has begun.
TEST_F(LaunchErase, ADeviceThatResetsNearTheEndIsNeverToldToBeLogging)
{
    const struct { const char *what; bool flipped; int stoppedAt; } cases[] = {
        {"page 2045's report read as page 2047's", true, 2044},
        {"page 2045's report as sent", false, 2045},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        plugIn();
        if (c.flipped)
            (*device)->replaceEraseReport(2045, {0x07, 0xFF, 0x65});
        (*device)->setEraseStopsAfter(2045);
        EXPECT_EQ(launchUntilTold().toStdString(), ProgressStoppedAt(c.stoppedAt).toStdString());
        EXPECT_EQ(lastPage, c.stoppedAt);
        expectFailedLaunchAfterOneReport();
        start(); // as the next connect leaves the window
    }
}

// Here the last page is reported, then some 10 s of other bytes follow it
// (20000 at the line's rate): the line never falls quiet. Only where the
// device itself fell silent for a tick's time after the last page (its
// thread stalled on a busy machine) may a tick find the line quiet, and the
// erase is then over as on any device that fell silent.
TEST_F(LaunchErase, ALineThatNeverFallsQuietAfterTheLastPageIsToldSo)
{
    plugIn();
    (*device)->injectFault({kestrava::FaultKind::LongReply, 1, 20000, 'e'});
    const QString text = launchUntilTold();
    EXPECT_EQ(lastPage, rec::LastPage);
    // The longest silence of the device from the last page's report (the
    // 6144th byte it sent) to the message.
    std::vector<kestrava::ByteEvent> sent;
    for (const kestrava::ByteEvent &e : (*device)->traffic())
        if (e.sent && e.timeUs <= toldUs)
            sent.push_back(e);
    const std::size_t lastReport = 3 * (rec::LastPage + 1) - 1;
    ASSERT_GT(sent.size(), lastReport);
    EXPECT_EQ(sent[lastReport - 2].byte, 0x07);
    EXPECT_EQ(sent[lastReport - 1].byte, 0xFF);
    std::int64_t silentUs = toldUs - sent.back().timeUs;
    for (std::size_t k = lastReport + 1; k < sent.size(); ++k)
        silentUs = std::max(silentUs, sent[k].timeUs - sent[k - 1].timeUs);
    if (text == Unplug) {
        EXPECT_GE(silentUs, 1000 * std::int64_t(main->Timer1->interval())) << "the line never fell quiet";
        EXPECT_EQ(states(), (States{1, 0, 1, 0, 1, 0}));
    } else {
        EXPECT_EQ(text.toStdString(), NeverQuiet.toStdString());
        expectFailedLaunchAfterOneReport();
    }
}

// A tick that fails is reported, the timer stays on, and no tick runs while
// the report is open.
TEST_F(Launch, TickErrorIsReportedOnceWhileItsBoxIsOpen)
{
    KestravaOnPort emu(1);
    emu->setEraseProgress(3, 5000ms);
    start();
    main->mnuLaunch_Click();
    ASSERT_TRUE(main->Timer1->isActive());
    main->MSComm1->setPortOpen(false); // the next read fails
    size_t shownDuringBox = 0;
    ui.onMessage = [&](const testsupport::ShownMessage &m) {
        if (m.text.contains(QStringLiteral("Source: Timer1_Timer"))) {
            testsupport::pumpFor(700);
            shownDuringBox = ui.messages.size();
            main->Timer1->setInterval(60000); // nothing more to see after this one
        }
    };
    const size_t before = ui.messages.size();
    ASSERT_TRUE(waitUntil([&] { return shownDuringBox > 0; }));
    EXPECT_EQ(shownDuringBox, before + 1);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 8018")));
    EXPECT_TRUE(main->Timer1->isActive());
    main->Timer1->stop();
}
