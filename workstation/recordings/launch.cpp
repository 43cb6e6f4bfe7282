/*
 * Launches a logging session from the main window's menu. After the user confirms, it writes the
 * launch time into the device over the serial control and closes the port. It then reopens the
 * port, sends the erase command and, after a pause, the start-logging command, and starts the main
 * window's timer. Each tick reads the control's input into CommBuffer and passes it to EraseTick
 * with m_erase and the milliseconds since the erase. The step that comes back either updates the
 * progress, keeps waiting, or ends the launch through afterErase or afterLaunchError, which stop
 * the timer and hide the erase frame.
 */
#include "workstation/recordings/launch.h"

#include "common/runtime_error.h"
#include "workstation/core/device_link.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/ui.h"
#include "workstation/rules/build_info.h"
#include "workstation/rules/launch_rules.h"

#include <QGroupBox>
#include <QProgressBar>
#include <QTimer>

namespace ws::rec {

namespace {

// Pause between the erase command and the start-logging command, in milliseconds.
const int EraseSettleMs = 1000;

const QString FailedToLaunch = QStringLiteral("Kestrava failed to launch!");
// An erase not seen to its end: the start command went out all the same.
const QString MayBeLogging = QStringLiteral(" Kestrava may be logging. Connect and launch again.");
// The erase messages all say the device may be logging, because start-logging goes out before any
// erase progress is read.
const QString NoEraseProgress =
    QStringLiteral("Kestrava sent no erase progress, so the erase was not confirmed!") + MayBeLogging;
QString EraseProgressStopped(int page)
{
    return QStringLiteral("Kestrava's erase progress stopped at page %1, so the erase was not confirmed!").arg(page)
           + MayBeLogging;
}
const QString NeverQuietAfterErase = QStringLiteral("Kestrava's line never went quiet after the last page of the "
                                                    "erase, so the erase was not confirmed!")
                                     + MayBeLogging;
const QString LostDuringErase = QStringLiteral("The connection to the Kestrava was lost during the erase, so the "
                                               "erase was not confirmed! Connect and launch again.");

} // namespace

// Timer1 fires this object's tick only while the timer runs, from the launch until afterErase or
// afterLaunchError stops it.
Launch::Launch(Main *main) : QObject(main), m_main(main)
{
    setObjectName(QStringLiteral("Launch"));
    connect(main->Timer1, &QTimer::timeout, this, &Launch::Timer1_Timer);
}

Launch *Launch::of(Main *main)
{
    // Reusing the existing child means the timer connection in the constructor is made once; a
    // second Launch would run a second tick on each timeout.
    if (auto *existing = main->findChild<Launch *>(QStringLiteral("Launch"), Qt::FindDirectChildrenOnly))
        return existing;
    return new Launch(main);
}

void StartLaunch()
{
    if (Main *main = MainForm())
        Launch::of(main)->mnuLaunch_Click();
}

// Nav item 1 is the connect item; items 2 to 4 change together only when others is given, and
// nullopt leaves them as they are.
void Launch::setNavItems(bool connect, std::optional<bool> others)
{
    SetNavItemEnabled(1, connect);
    if (others)
        for (int k = 2; k <= 4; ++k)
            SetNavItemEnabled(k, *others);
    RefreshNavBar();
}

// Turns off File, Tools, Help and every nav item, so nothing else can use the port while the
// launch runs.
void Launch::lockMain()
{
    Main::setMenuEnabled(m_main->mnuFile, false);
    Main::setMenuEnabled(m_main->mnuTools, false);
    Main::setMenuEnabled(m_main->mnuHelp, false);
    setNavItems(false, false);
}

void Launch::mnuLaunch_Click()
{
    // A port number of 0 means no port has been chosen.
    if (CommPortNumber == 0) {
        MsgBox(QStringLiteral("No comm port has been selected!"));
        return;
    }
    const QString question = QStringLiteral("Kestrava will erase all on-board data before launch!\r\n"
                                            "Click YES to proceed.\r\nClick NO to cancel this operation.");
    // Any answer other than Yes cancels before anything is sent.
    if (ui().message(question, Buttons::YesNo, Icon::None, KestravaTitle(), Answer::Yes) != Answer::Yes)
        return;
    // The earlier build neither locks the menus here nor restores them in the after-handlers.
    const bool locking = !IsTalvorn();
    try {
        if (locking)
            lockMain();
        bool ok = false;
        // WriteLaunchTime catches its own errors and reports only through ok.
        WriteLaunchTime(ok);
        if (!ok) {
            afterWriteFailure();
            return;
        }
        m_main->fraErase->setVisible(true);
        // A fresh watch, so page reports from an earlier launch are not counted in this one.
        m_erase = EraseWatch{};
        // The port is opened again because WriteLaunchTime closed it.
        OpenCommPort(*m_main->MSComm1, m_main);
        SendCommand(*m_main->MSComm1, {double(Cmd::EraseMemory)});
        // The elapsed time is counted from the erase command; each tick passes it to EraseTick.
        m_sinceErase.start();
        Delay(EraseSettleMs);
        SendCommand(*m_main->MSComm1, {double(Cmd::StartLogging)});
        m_main->Timer1->start();
    } catch (const std::exception &) {
        // A failure to open the port or to send leaves the timer stopped, the port closed and the
        // generic launch failure shown.
        afterLaunchError(FailedToLaunch);
    }
}

void Launch::WriteLaunchTime(bool &ok)
{
    ok = false;
    try {
        // The cells to write come from the current date and time, as address and value pairs.
        const auto cells = LaunchTimeCells(QDateTime::currentDateTime());
        OpenCommPort(*m_main->MSComm1, m_main);
        for (const CellWrite &cell : cells) {
            SendCommand(*m_main->MSComm1, {double(Cmd::WriteByte), double(cell.address), double(cell.value)});
            // Each byte write is followed by the standard gap before the next one.
            Delay(StandardByteGapMs);
        }
        CloseCommPort(*m_main->MSComm1, m_main);
        ok = true;
    } catch (const std::exception &) {
        // The usual cause is a port that could not be opened; a port that
        // did open is not left open behind a failed launch.
        try {
            // Closing can fail too; that error is dropped so ok stays false as the only report.
            m_main->MSComm1->setPortOpen(false);
        } catch (const std::exception &) {
        }
    }
}

void Launch::afterWriteFailure()
{
    MsgBox(QStringLiteral("Launch Time write to EEPROM failed! Launch did not occur."));
    if (IsTalvorn())
        return;
    Main::setMenuEnabled(m_main->mnuFile, true);
    Main::setMenuEnabled(m_main->mnuHelp, true);
    // Tools stays disabled and nav items 2 to 4 keep their locked state; only File, Help and
    // connect come back.
    setNavItems(true, std::nullopt);
}

void Launch::afterLaunchError(const QString &message)
{
    // The timer stops first, so no tick runs on a port that is being closed.
    m_main->Timer1->stop();
    try {
        m_main->MSComm1->setPortOpen(false);
    } catch (const std::exception &) {
    }
    m_main->fraErase->setTitle(QStringLiteral("Erase"));
    m_main->fraErase->setVisible(false);
    MsgBox(message);
    if (IsTalvorn())
        return;
    Main::setMenuEnabled(m_main->mnuFile, true);
    // After a failed launch Tools and nav items 2 to 4 stay off; only File, Help and connect are
    // enabled.
    Main::setMenuEnabled(m_main->mnuTools, false);
    Main::setMenuEnabled(m_main->mnuHelp, true);
    setNavItems(true, false);
}

void Launch::afterErase()
{
    m_main->Timer1->stop();
    CloseCommPort(*m_main->MSComm1, m_main);
    m_main->fraErase->setTitle(QStringLiteral("Erase"));
    m_main->fraErase->setVisible(false);
    MsgBox(QStringLiteral("Disconnect the serial cable from the Kestrava! The shaker will shake momentarily "
                          "indicating that datalogging has begun."));
    // Tools and Display are turned off in both builds; only the later build restores File, Help
    // and connect.
    Main::setMenuEnabled(m_main->mnuTools, false);
    Main::setMenuEnabled(m_main->mnuDisplay, false);
    if (IsTalvorn())
        return;
    Main::setMenuEnabled(m_main->mnuFile, true);
    Main::setMenuEnabled(m_main->mnuHelp, true);
    setNavItems(true, std::nullopt);
}

void Launch::Timer1_Timer()
{
    // The error box below runs its own event loop while the timer stays on:
    // a tick must never start inside another.
    if (m_inTick)
        return;
    m_inTick = true;
    // Errors thrown inside, including ones rethrown below, go to the error log under this source
    // name.
    Trap(QStringLiteral("Timer1_Timer"), [this] {
        std::optional<RuntimeError> lost;
        try {
            // CommBuffer takes whatever has arrived since the last tick.
            CommBuffer = m_main->MSComm1->Input();
        } catch (const RuntimeError &e) {
            // Only a lost line is turned into a step; any other control error is rethrown.
            if (!m_main->MSComm1->LineLost())
                throw;
            // The error is kept so that its description can be shown in the message.
            lost = e;
            CommBuffer.clear();
        }
        using Step = EraseTickOutcome::Step;
        // EraseTick works out the step from the watch, the new bytes, the elapsed milliseconds and
        // whether the line was lost.
        const EraseTickOutcome tick =
            EraseTick(m_erase, CommBuffer, m_sinceErase.elapsed(), lost.has_value());
        switch (tick.step) {
        case Step::Progress:
            // erasePage() exposes this page to the rest of the program.
            ErasePage = tick.page;
            m_main->PBar->setValue(tick.page);
            m_main->fraErase->setTitle(QStringLiteral("Erasing page %1").arg(tick.page));
            break;
        case Step::Waiting:
            break;
        case Step::Over:
            afterErase();
            break;
        case Step::NoProgress:
            afterLaunchError(NoEraseProgress);
            break;
        case Step::ProgressStopped:
            afterLaunchError(EraseProgressStopped(tick.page));
            break;
        case Step::NeverQuiet:
            afterLaunchError(NeverQuietAfterErase);
            break;
        case Step::LineLost:
            afterLaunchError(LostDuringErase + QStringLiteral("\r\n") + lost->description());
            break;
        }
    });
    // Cleared after the tick, so the next timeout can run again.
    m_inTick = false;
}

} // namespace ws::rec
