#include "kestrava_fixture.h" // first: the emulator's header must come before Qt's keywords
#include "sent_stamps.h"

#include "common/runtime_error.h"
#include "wait.h"
#include "workstation/core/device_link.h"
#include "workstation/core/live_sampler.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/mscomm.h"
#include "workstation/rules/number_text.h"
#include "workstation_test.h"

#include <QDir>
#include <QWidget>

using namespace ws;
using testsupport::pumpFor;
using testsupport::waitUntil;

namespace {

// The most sample requests the device ever had open at once: a request is
// open from its byte until the device has sent its whole reply.
int mostOutstanding(const std::vector<kestrava::ByteEvent> &traffic, int replyLength)
{
    int open = 0, most = 0, replyBytes = 0;
    for (const auto &e : traffic) {
        if (!e.sent && e.byte == 'a') {
            most = std::max(most, ++open);
        } else if (e.sent && ++replyBytes == replyLength) {
            replyBytes = 0;
            --open;
        }
    }
    return most;
}

class LiveSamplerTest : public testsupport::WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        QDir(programDir()).mkdir(QStringLiteral("Logs"));
        CommPortNumber = 1;
        emu->setAccelerometers({200, 300, 1024});
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Sampler"));
        comm = new MSComm(window.get());
        sampler = new LiveSampler(*comm, window.get(), Cmd::SampleAccelerometers, 6);
        handedOver = std::make_unique<testsupport::SentStamps>(*comm);
        sampler->onReply = [this](const QByteArray &reply) { replies.push_back(reply); };
    }

    // The sample requests the program has handed to the port: what it sent,
    // whether or not the emulator's thread has read it yet.
    std::size_t requests() const
    {
        std::size_t n = 0;
        for (const auto &c : handedOver->commands())
            n += c.command == 'a';
        return n;
    }

    testsupport::KestravaOnPort emu{1};
    std::unique_ptr<QWidget> window;
    MSComm *comm = nullptr;
    LiveSampler *sampler = nullptr;
    std::unique_ptr<testsupport::SentStamps> handedOver;
    std::vector<QByteArray> replies;
};

} // namespace

TEST_F(LiveSamplerTest, KeepsExactlyOneRequestOutstanding)
{
    sampler->Start();
    EXPECT_EQ(comm->RThreshold(), 6);
    ASSERT_TRUE(waitUntil([&] { return replies.size() >= 30; }));
    sampler->Stop();
    EXPECT_FALSE(comm->PortOpen());
    const std::size_t sent = requests();
    pumpFor(100);
    EXPECT_EQ(requests(), sent); // a stopped loop sends nothing more

    EXPECT_EQ(mostOutstanding(emu->traffic(), 6), 1);
    // Every reply but perhaps the last one's came back to the window.
    EXPECT_GE(replies.size() + 1, sent);
    for (const QByteArray &r : replies)
        EXPECT_EQ(r, QByteArray::fromHex("00c8012c0400"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LiveSamplerTest, LongRepliesAreDroppedAndFollowedByANewRequest)
{
    for (int length : {7, 12}) {
        SCOPED_TRACE(length);
        replies.clear();
        emu->clearLog();
        // The first request goes unanswered; the device then sends a reply
        // of the wrong length on its own.
        emu->injectFault({kestrava::FaultKind::Silence, 1, 0, 'a'});
        sampler->Start();
        ASSERT_TRUE(emu.waitForCommands(1));
        emu->sendUnsolicited(std::vector<std::uint8_t>(std::size_t(length), 0x11));
        ASSERT_TRUE(waitUntil([&] { return replies.size() >= 3; }));
        sampler->Stop();
        EXPECT_GE(requests(), 4u);
        for (const QByteArray &r : replies)
            EXPECT_EQ(r, QByteArray::fromHex("00c8012c0400")); // the dropped bytes were never used
        // The reply to the request left open at the stop is on the line
        // before the next start, whose open drops it.
        ASSERT_TRUE(waitUntil([&] { return emu->pendingOutput() == 0; }));
    }
}

TEST_F(LiveSamplerTest, AShortReplyNeverReachesTheThresholdAndTheLoopFallsSilent)
{
    emu->injectFault({kestrava::FaultKind::ShortReply, 1, 1, 'a'});
    sampler->Start();
    ASSERT_TRUE(emu.waitForCommands(1));
    pumpFor(300);
    EXPECT_EQ(requests(), 1u);
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LiveSamplerTest, AReplyThatNeverComesStopsTheLoopSilently)
{
    sampler->Start();
    ASSERT_TRUE(waitUntil([&] { return replies.size() >= 5; }));
    emu->injectFault({kestrava::FaultKind::Silence, 1, 0, 'a'});
    ASSERT_TRUE(waitUntil([&] { return emu->armedFaults() == 0; }));
    pumpFor(50);
    const std::size_t sent = requests();
    const std::size_t got = replies.size();
    pumpFor(400);
    EXPECT_EQ(requests(), sent); // nothing is re-sent after the silence
    EXPECT_EQ(replies.size(), got);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(comm->PortOpen());
}

TEST_F(LiveSamplerTest, WriteWhileSamplingHoldsEventsOffDropsWaitingBytesAndResumes)
{
    sampler->Start();
    ASSERT_TRUE(waitUntil([&] { return replies.size() >= 3; }));
    int thresholdDuringWrite = -1;
    sampler->WriteWhileSampling([&] {
        thresholdDuringWrite = comm->RThreshold();
        SendCommand(*comm, {double(Cmd::WriteByte), 62, 2});
        // Bytes that arrive meanwhile (the outstanding reply, stray bytes)
        // are waiting when the write ends.
        emu->sendUnsolicited({1, 2, 3});
        Delay(100);
    });
    EXPECT_EQ(thresholdDuringWrite, 0);
    EXPECT_EQ(comm->RThreshold(), 6);
    const std::size_t before = replies.size();
    ASSERT_TRUE(waitUntil([&] { return replies.size() >= before + 5; }));
    sampler->Stop();
    for (const QByteArray &r : replies)
        EXPECT_EQ(r, QByteArray::fromHex("00c8012c0400"));
    EXPECT_EQ(emu->eeprom(62), 2);
    // The write's command came in whole, followed by a fresh request.
    const auto commands = emu->commands();
    auto write = std::find_if(commands.begin(), commands.end(), [](const auto &c) { return c.command == 'p'; });
    ASSERT_NE(write, commands.end());
    EXPECT_EQ(write->bytes(), (std::vector<std::uint8_t>{'p', 62, 2}));
    ASSERT_NE(write + 1, commands.end());
    EXPECT_EQ((write + 1)->command, 'a');
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LiveSamplerTest, AFailedWriteLeavesTheLoopSilentWithTheThresholdAtZero)
{
    sampler->Start();
    ASSERT_TRUE(waitUntil([&] { return replies.size() >= 2; }));
    EXPECT_THROW(sampler->WriteWhileSampling([] { ToByte(256); }), RuntimeError);
    EXPECT_EQ(comm->RThreshold(), 0);
    const std::size_t sent = requests();
    pumpFor(300);
    EXPECT_EQ(requests(), sent);
}

TEST_F(LiveSamplerTest, AnErrorWhileHandlingAReplyIsReportedAndSendsNoNewRequest)
{
    int calls = 0;
    sampler->onReply = [&](const QByteArray &) {
        if (++calls == 3)
            RaiseError(err::Overflow);
    };
    sampler->Start();
    ASSERT_TRUE(waitUntil([&] { return !ui.messages.empty(); }));
    pumpFor(300);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(requests(), 3u);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 6\r\nSource: MSComm1_OnComm\r\n")));
}

TEST_F(LiveSamplerTest, NoSecondReceiveEventRunsWhileABoxIsOpenInTheFirst)
{
    int calls = 0;
    int callsWhileOpen = -1;
    sampler->onReply = [&](const QByteArray &) {
        if (++calls == 1)
            RaiseError(err::Overflow);
    };
    ui.onMessage = [&](const testsupport::ShownMessage &) {
        // The user keeps the box open while more bytes arrive.
        emu->sendUnsolicited({0, 1, 0, 2, 0, 3});
        pumpFor(200);
        callsWhileOpen = calls - 1;
    };
    sampler->Start();
    ASSERT_TRUE(waitUntil([&] { return callsWhileOpen >= 0; }));
    EXPECT_EQ(callsWhileOpen, 0);
}

// Paced like the real cable, a reply far longer than asked is still coming
// when its first bytes are read: the loop drops it all, lets the line go
// quiet and is back in step, where it would otherwise stay shifted.
TEST_F(LiveSamplerTest, APacedLongReplyIsDroppedAndTheLoopGetsBackInStep)
{
    emu->setPacing(kestrava::Emulator::kLineBaud);
    sampler->Start();
    ASSERT_TRUE(waitUntil([&] { return replies.size() >= 3; }));
    emu->injectFault({kestrava::FaultKind::LongReply, 1, 40, 'a'});
    ASSERT_TRUE(waitUntil([&] { return emu->armedFaults() == 0; }));
    const std::size_t after = replies.size();
    ASSERT_TRUE(waitUntil([&] { return replies.size() >= after + 15; })) << qPrintable(ui.texts().join('|'));
    sampler->Stop();
    for (std::size_t k = replies.size() - 10; k < replies.size(); ++k)
        EXPECT_EQ(replies[k], QByteArray::fromHex("00c8012c0400")) << k;
    EXPECT_TRUE(ui.messages.empty());
}

// The device goes away while sampling: the window hears of it first, then
// one report names the port; nothing more is sent or shown.
TEST_F(LiveSamplerTest, ALostLineEndsSamplingWithOneReport)
{
    int lost = 0;
    sampler->onLineLost = [&] {
        ++lost;
        EXPECT_TRUE(ui.messages.empty());
    };
    sampler->Start();
    ASSERT_TRUE(waitUntil([&] { return replies.size() >= 3; }));
    const QString port = emu.path();
    emu->hangUp();
    ASSERT_TRUE(waitUntil([&] { return !ui.messages.empty(); }));
    pumpFor(300);
    EXPECT_EQ(lost, 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 8020\r\nSource: MSComm1_OnComm\r\n")));
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("COM1 (%1)").arg(port)));
    EXPECT_FALSE(comm->PortOpen());
}

// Stopped and started again, at any pace, on a line that holds every reply
// back 300 ms (a radio link): each session's device values are its own, so a
// reply that a session takes from an earlier one's request shows. Only the
// user's pace varies here; whatever it is, no session takes such a reply, and
// the last one samples on as usual.
TEST_F(LiveSamplerTest, RestartedFasterThanTheLineAnswersTakesNoAnswerOfAnEarlierSession)
{
    emu->injectFault({.kind = kestrava::FaultKind::Delay, .times = 100000, .amount = 300, .onlyCommand = 'a'});
    int session = 0;
    std::vector<std::pair<int, QByteArray>> taken;
    sampler->onReply = [&](const QByteArray &reply) { taken.emplace_back(session, reply); };
    const int pauses[] = {0, 100, 0, 250, 50, 400, 0, 150, 320, 20};
    for (int ms : pauses) {
        ++session;
        emu->setAccelerometers({std::uint16_t(session), 300, 1024});
        sampler->Start();
        pumpFor(ms);
        sampler->Stop();
    }
    ++session;
    emu->setAccelerometers({std::uint16_t(session), 300, 1024});
    sampler->Start();
    ASSERT_TRUE(waitUntil([&] {
        return std::count_if(taken.begin(), taken.end(), [&](const auto &t) { return t.first == session; }) >= 3;
    }));
    sampler->Stop();
    for (const auto &[s, reply] : taken) {
        const int x = (std::uint8_t(reply.at(0)) << 8) | std::uint8_t(reply.at(1)); // the session the device had
        EXPECT_EQ(x, s) << "session " << s << " took a reply to a request of session " << x;
    }
    EXPECT_TRUE(ui.messages.empty());
}

// A write while sampling on such a line: the request out before the write
// has not had its answer when the write ends. The next request waits for it,
// so the device never has two sample requests open, and each reply answers
// the request just before it.
TEST_F(LiveSamplerTest, AWriteOnALateLineLeavesOneRequestOpen)
{
    emu->injectFault({.kind = kestrava::FaultKind::Delay, .times = 100000, .amount = 300, .onlyCommand = 'a'});
    sampler->Start();
    ASSERT_TRUE(waitUntil([&] { return replies.size() >= 2; }));
    sampler->WriteWhileSampling([&] { SendCommand(*comm, {double(Cmd::WriteByte), 62, 2}); });
    const std::size_t before = replies.size();
    ASSERT_TRUE(waitUntil([&] { return replies.size() >= before + 3; }));
    sampler->Stop();
    EXPECT_EQ(emu->eeprom(62), 2);
    EXPECT_EQ(mostOutstanding(emu->traffic(), 6), 1);
    for (const QByteArray &r : replies)
        EXPECT_EQ(r, QByteArray::fromHex("00c8012c0400"));
    EXPECT_TRUE(ui.messages.empty());
}
