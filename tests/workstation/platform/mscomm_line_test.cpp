#include "kestrava_fixture.h" // first: the emulator's header must come before Qt's keywords

#include "common/runtime_error.h"
#include "wait.h"
#include "workstation/platform/mscomm.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>

using namespace ws;
using testsupport::KestravaOnPort;
using testsupport::pumpFor;
using testsupport::waitUntil;

namespace {

MSComm *openOn(int port, QObject *owner)
{
    auto *comm = new MSComm(owner);
    comm->setCommPort(int16_t(port));
    comm->setPortOpen(true);
    return comm;
}

} // namespace

// A reply trickling in at the line rate is dropped to its last byte; the
// line is quiet afterwards. The drop ends only where the line falls quiet:
// at the reply's end, or where the emulator itself fell silent for the quiet
// wait between two bytes (its thread stalled on a busy machine), with the
// bytes it had sent before.
TEST(MSCommLine, DropUntilQuietTakesAPacedReplyToItsEnd)
{
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    QObject owner;
    MSComm *comm = openOn(1, &owner);
    emu->sendUnsolicited(std::vector<std::uint8_t>(120, 0x5A)); // some 62 ms on the line
    ASSERT_TRUE(waitUntil([&] { return comm->InBufferCount() > 0; }));
    const int dropped = comm->DropUntilQuiet();
    ASSERT_TRUE(emu.waitForOutputDrained());
    std::vector<std::int64_t> sentUs;
    for (const kestrava::ByteEvent &e : emu->traffic())
        if (e.sent)
            sentUs.push_back(e.timeUs);
    ASSERT_EQ(sentUs.size(), 120u);
    ASSERT_GT(dropped, 0);
    ASSERT_LE(dropped, 120);
    if (dropped < 120) {
        EXPECT_GE(sentUs[dropped] - sentUs[dropped - 1], 1000 * MSComm::LineQuietMs)
            << "the drop ended after " << dropped << " bytes while the line was busy";
        ASSERT_TRUE(waitUntil([&] { return comm->InBufferCount() == 120 - dropped; }));
        comm->Input();
    }
    pumpFor(50);
    EXPECT_EQ(comm->InBufferCount(), 0);

    // A quiet line costs one quiet interval; a line that never goes quiet
    // ends at the limit (the bound is loose: a busy machine is slow, but a
    // drop that waited for the babbling to stop would never end).
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(comm->DropUntilQuiet(), 0);
    EXPECT_GE(clock.elapsed(), MSComm::LineQuietMs - 1);
    emu->startBabbling();
    clock.restart();
    EXPECT_GT(comm->DropUntilQuiet(MSComm::LineQuietMs, 200), 0);
    EXPECT_LT(clock.elapsed(), 200 + 2000);
    emu->stopBabbling();
}

// The device goes away: the port closes, the event tells, and every later
// use raises an error that names the port.
TEST(MSCommLine, AHangUpClosesThePortAndRaisesTheEvent)
{
    KestravaOnPort emu(1);
    QObject owner;
    MSComm *comm = openOn(1, &owner);
    comm->setRThreshold(264);
    std::vector<int> events;
    QObject::connect(comm, &MSComm::OnComm, [&] { events.push_back(comm->CommEvent()); });
    comm->Output("f");
    ASSERT_TRUE(emu.waitForOutputDrained());
    emu->hangUp();
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<int>{MSComm::comEventPortLost});
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_TRUE(comm->LineLost());
    for (const std::function<void()> &use : std::vector<std::function<void()>>{
             [&] { comm->Input(); }, [&] { comm->Output("f"); }, [&] { comm->DropUntilQuiet(); }}) {
        try {
            use();
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError &e) {
            EXPECT_EQ(e.number(), err::PortLost);
            EXPECT_TRUE(e.description().contains(QStringLiteral("COM1 (%1)").arg(emu.path())))
                << qPrintable(e.description());
        }
    }
    pumpFor(300);
    EXPECT_EQ(events.size(), 1u);
}

// A handler may close (delete) the window that owns the control, on a reply
// and on a lost line alike; under ASan any touch of the control after its
// event shows up here.
TEST(MSCommLine, TheOwnerMayGoInsideTheEvent)
{
    for (const bool hangUp : {false, true}) {
        SCOPED_TRACE(hangUp ? "lost line" : "reply");
        KestravaOnPort emu(1);
        QPointer<QWidget> owner = new QWidget;
        MSComm *comm = openOn(1, owner);
        comm->setRThreshold(1);
        int events = 0;
        QObject::connect(comm, &MSComm::OnComm, [&] {
            ++events;
            delete owner.data();
        });
        if (hangUp)
            emu->hangUp();
        else
            emu->sendUnsolicited({1, 2, 3});
        ASSERT_TRUE(waitUntil([&] { return owner.isNull(); }));
        pumpFor(100);
        EXPECT_EQ(events, 1);
    }
}
