#include "common/runtime_error.h"
#include "pty_pair.h"
#include "wait.h"
#include "workstation/core/device_link.h"
#include "workstation/platform/mscomm.h"

#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

using namespace ws;
using testsupport::PtyPair;
using testsupport::waitUntil;

namespace {

// Blocks as a procedure does (no event runs) until the control holds count
// bytes: a pseudo-terminal hands written bytes to the other end on its own
// schedule, late on a busy machine. False only on a hang.
bool holdsWithoutEvents(MSComm &comm, int count)
{
    QElapsedTimer clock;
    clock.start();
    while (comm.InBufferCount() < count && clock.elapsed() < testsupport::HangMs) {
        comm.WaitForInputUntil(MSComm::Clock::now() + std::chrono::milliseconds(100)); // at once while a byte waits
        Delay(1);
    }
    return comm.InBufferCount() >= count;
}

int errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const RuntimeError &e) {
        return e.number();
    }
    return 0;
}
} // namespace

TEST(MSCommPaths, PortNumberMapsToEnvironmentOrTtyS)
{
    qputenv("COM7", QByteArray("/tmp/some-pty"));
    EXPECT_EQ(MSComm::DevicePath(7), QStringLiteral("/tmp/some-pty"));
    qunsetenv("COM12");
    EXPECT_EQ(MSComm::DevicePath(12), QStringLiteral("/dev/ttyS11"));
    EXPECT_EQ(MSComm::DevicePath(1).isEmpty(), false);
}

TEST(MSComm, ErrorsOfTheControl)
{
    qputenv("COM5", QByteArray("/nonexistent/port"));
    MSComm comm;
    EXPECT_EQ(errorOf([&] { comm.setCommPort(0); }), 8002);
    comm.setCommPort(5);
    EXPECT_EQ(errorOf([&] { comm.setPortOpen(true); }), 8002);
    EXPECT_EQ(errorOf([&] { comm.Output("f"); }), 8018);
    EXPECT_EQ(errorOf([&] { comm.Input(); }), 8018);
    EXPECT_NO_THROW(comm.setPortOpen(false));
}

TEST(MSComm, SecondOpenOfABusyPortFails)
{
    PtyPair pty;
    qputenv("COM2", pty.slavePath().toLocal8Bit());
    MSComm first, second;
    first.setCommPort(2);
    second.setCommPort(2);
    first.setPortOpen(true);
    EXPECT_EQ(errorOf([&] { first.setPortOpen(true); }), 8005);
    EXPECT_EQ(errorOf([&] { first.setCommPort(3); }), 8005);
    EXPECT_EQ(errorOf([&] { second.setPortOpen(true); }), 8005);
    first.setPortOpen(false);
    EXPECT_NO_THROW(second.setPortOpen(true));
}

TEST(MSComm, ReadAfterABlockingDelaySeesEveryByte)
{
    PtyPair pty;
    qputenv("COM1", pty.slavePath().toLocal8Bit());
    MSComm comm;
    comm.setCommPort(1);
    comm.setPortOpen(true);
    comm.Output(QByteArray("f"));
    EXPECT_EQ(pty.read(1), QByteArray("f"));
    pty.write(QByteArray("\x66\x01\x02", 3));
    // No event is processed here: Input takes what the driver holds itself,
    // whenever the pty hands the bytes over.
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < 3 && clock.elapsed() < testsupport::HangMs) {
        Delay(5);
        got += comm.Input();
    }
    EXPECT_EQ(got, QByteArray("\x66\x01\x02", 3));
    EXPECT_TRUE(comm.Input().isEmpty());
}

TEST(MSComm, ReceiveEventFiresAtTheThreshold)
{
    PtyPair pty;
    qputenv("COM1", pty.slavePath().toLocal8Bit());
    MSComm comm;
    comm.setCommPort(1);
    comm.setPortOpen(true);
    comm.setRThreshold(4);
    QList<QByteArray> got;
    QList<int> kinds;
    QObject::connect(&comm, &MSComm::OnComm, [&] {
        kinds << comm.CommEvent();
        got << comm.Input();
    });
    pty.write(QByteArray("\x01\x02\x03", 3));
    ASSERT_TRUE(holdsWithoutEvents(comm, 3));
    testsupport::pumpFor(150); // the receive check runs: below the threshold
    EXPECT_TRUE(got.isEmpty());
    pty.write(QByteArray("\x04", 1));
    ASSERT_TRUE(waitUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got.first(), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(kinds.first(), MSComm::comEvReceive);

    // Threshold 0: no events at all.
    comm.setRThreshold(0);
    pty.write(QByteArray(10, 'x'));
    ASSERT_TRUE(holdsWithoutEvents(comm, 10));
    testsupport::pumpFor(150);
    EXPECT_EQ(got.size(), 1);
    EXPECT_EQ(comm.Input().size(), 10);
}

TEST(MSComm, EventNeverRunsInsideAProcedure)
{
    PtyPair pty;
    qputenv("COM1", pty.slavePath().toLocal8Bit());
    MSComm comm;
    comm.setCommPort(1);
    comm.setPortOpen(true);
    comm.setRThreshold(1);
    int events = 0;
    QObject::connect(&comm, &MSComm::OnComm, [&] { ++events; comm.Input(); });
    pty.write("ab");
    // Reading and waiting pull the bytes in but must not raise the event
    // from here.
    ASSERT_TRUE(holdsWithoutEvents(comm, 2));
    EXPECT_EQ(comm.InBufferCount(), 2);
    EXPECT_EQ(events, 0);
    ASSERT_TRUE(waitUntil([&] { return events == 1; }));
}

// A port opens empty. The device answered a request after the program had
// closed the port; the reply stays with the driver (a pseudo-terminal keeps
// it, as a USB adapter does) and is no answer to anything asked after the
// next open: whether the driver had taken it in or it was still in the
// kernel's flip buffers when the port opened, nothing of it is read, and the
// first receive event reads only what came after the open.
TEST(MSComm, OpensWithNothingFromBeforeWaiting)
{
    const QByteArray late("\x00\x2e\x02\x88\x01\xc6", 6);
    const QByteArray fresh("\x01\xdd\x00\x74\x01\xf0", 6);
    const struct {
        const char *name;
        bool takenIn;
    } cases[] = {{"taken in by the driver", true}, {"written just before the open", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        qputenv("COM1", pty.slavePath().toLocal8Bit());
        MSComm comm;
        comm.setCommPort(1);
        comm.setRThreshold(6);
        comm.setPortOpen(true);
        comm.Output("a");
        ASSERT_EQ(pty.read(1), QByteArray("a"));
        comm.setPortOpen(false);
        pty.write(late);
        if (c.takenIn) {
            ASSERT_TRUE(pty.waitUntilUnread(late.size()));
        }
        QList<QByteArray> events;
        QObject::connect(&comm, &MSComm::OnComm, [&] { events << comm.Input(); });
        comm.setPortOpen(true);
        EXPECT_TRUE(comm.Input().isEmpty());
        pty.write(fresh);
        ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
        EXPECT_EQ(events, QList<QByteArray>{fresh});
    }
}

// A byte that reaches the port while the program blocks in a Delay (the gaps
// between a command's bytes) is stamped as it comes, not when the program
// next looks at the port, so that a fast line never looks slow.
TEST(MSComm, AByteThatComesDuringADelayIsStampedThen)
{
    PtyPair pty;
    qputenv("COM1", pty.slavePath().toLocal8Bit());
    MSComm comm;
    comm.setCommPort(1);
    comm.setPortOpen(true);
    const qint64 written = MSComm::ClockMs();
    pty.write(QByteArray("\x07", 1));
    ASSERT_TRUE(pty.waitUntilUnread(1)); // at the port before the Delay begins
    const qint64 delayed = MSComm::ClockMs();
    Delay(500);
    const qint64 looked = MSComm::ClockMs();
    ASSERT_EQ(comm.Input(), QByteArray("\x07", 1));
    ASSERT_EQ(comm.InputArrivals().size(), 1u);
    EXPECT_GE(comm.InputArrivals().front(), written);
    EXPECT_LT(comm.InputArrivals().front(), looked) << "the Delay began at " << delayed - written << " ms";
}

// Every blocking wait lasts at least its time, to the microsecond, whatever
// fraction of a millisecond it starts at: the device's pace and the quiet
// waits that prove a reply over are built on them.
TEST(MSComm, WaitsNeverEndBeforeTheirTime)
{
    PtyPair pty;
    qputenv("COM1", pty.slavePath().toLocal8Bit());
    MSComm comm;
    comm.setCommPort(1);
    comm.setPortOpen(true);
    const struct {
        const char *name;
        std::function<void(int)> wait;
    } waits[] = {
        {"Delay", [](int ms) { Delay(ms); }},
        {"WaitForInputUntil",
         [&](int ms) { EXPECT_FALSE(comm.WaitForInputUntil(MSComm::Clock::now() + std::chrono::milliseconds(ms))); }},
        {"DropUntilQuiet", [&](int ms) { EXPECT_EQ(comm.DropUntilQuiet(ms), 0); }},
    };
    using Clock = std::chrono::steady_clock;
    for (const auto &w : waits) {
        for (int ms : {1, 7, 12, 25}) {
            for (int n = 0; n < 8; ++n) {
                const auto start = Clock::now();
                w.wait(ms);
                const auto took = Clock::now() - start;
                EXPECT_GE(took, std::chrono::milliseconds(ms))
                    << w.name << "(" << ms << ") took "
                    << std::chrono::duration_cast<std::chrono::microseconds>(took).count() << " us";
            }
        }
    }
}
