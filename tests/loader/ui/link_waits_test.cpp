// Every wait of the link has an end, and none ends early: the wake-up wait,
// the reset pulse, the reset dialog's star interval, the silence limit and a
// write the driver does not take.
#include "loader_test_support.h"
#include "pty_pair.h"

#include <QTimer>
#include <chrono>
#include <map>

using namespace pintra;
using namespace loadertest;
using Clock = std::chrono::steady_clock;

namespace {

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Generous upper margin for a busy machine; the lower bounds are strict.
constexpr double LateMs = 1500;

class LinkWaitTest : public LoaderCoreTest {
protected:
    // A scripted kit that notes when each call happened.
    ScriptedKit &timedKit()
    {
        ScriptedKit &k = useScriptedKit();
        k.onCall = [this](ScriptedKit &kit, const std::string &call) {
            times.emplace_back(call, Clock::now());
            if (answer) answer(kit, call);
        };
        return k;
    }
    // The time of the n-th (1-based) call named call.
    Clock::time_point at(const std::string &call, int n = 1) const
    {
        for (const auto &[c, t] : times)
            if (c == call && --n == 0) return t;
        ADD_FAILURE() << "no call " << call;
        return {};
    }

    std::vector<std::pair<std::string, Clock::time_point>> times;
    std::function<void(ScriptedKit &, const std::string &)> answer;
};

TEST_F(LinkWaitTest, WakeUpWaitResetPulseAndSecondWaitAreNeverShort)
{
    state().SilentMode = 1;
    state().WaitTime = 250;
    timedKit();
    EXPECT_EQ(device->ConnectTarget(), 0);
    EXPECT_EQ(ui.out, "Target not responding.\n");

    const double wait = msBetween(at("Putc *", 1), at("DTR S"));
    EXPECT_GE(wait, 250.0);
    EXPECT_LT(wait, 250.0 + LateMs);
    // DTR is dropped by OpenPort first, then at the end of the pulse.
    EXPECT_GE(msBetween(at("DTR S"), at("DTR C", 2)), 1.0);
    const double second = msBetween(at("Putc *", 2), at("Done"));
    EXPECT_GE(second, 10.0);
    EXPECT_LT(second, 10.0 + LateMs);
}

TEST_F(LinkWaitTest, ResetDialogSendsAStarEveryTenMillisecondsNeverFaster)
{
    constexpr int Stars = 12;
    int stars = 0;
    timedKit();
    answer = [&](ScriptedKit &kit, const std::string &call) {
        if (call == "Putc *" && ++stars == Stars) kit.input.push_back('n');
    };
    ASSERT_TRUE(device->OpenPort());
    EXPECT_TRUE(reset->WaitForReset());
    ASSERT_EQ(stars, Stars);
    for (int i = 1; i < Stars; ++i) {
        const double gap = msBetween(at("Putc *", i), at("Putc *", i + 1));
        EXPECT_GE(gap, 10.0) << "star " << i;
        EXPECT_LT(gap, 10.0 + LateMs) << "star " << i;
    }
}

// The one case that runs the full limit: 10 s of silence, never less.
TEST_F(LinkWaitTest, SilenceLimitIsTenSecondsNeverLess)
{
    useScriptedKit();
    device->show();
    const Clock::time_point start = Clock::now();
    EXPECT_LT(device->ReadChar(), 0);
    const double waited = msBetween(start, Clock::now());
    EXPECT_GE(waited, 10000.0);
    EXPECT_LT(waited, 10000.0 + LateMs);
    EXPECT_EQ(ui.texts(), QStringList{"Lost communications with target."});
}

// A pseudo-terminal whose other side never reads: its output queue fills up
// and stays full.
TEST_F(LinkWaitTest, OutputThatNeverDrainsEndsAsALostTarget)
{
    testsupport::PtyPair line;
    ASSERT_TRUE(line.ok());
    qputenv("COM1", line.slavePath().toLocal8Bit());
    ASSERT_TRUE(device->OpenPort());
    // The terminal moves queued bytes on behind our back for a while: fill
    // until it takes nothing more for a good moment.
    const std::string block(4096, 'x');
    long total = 0;
    do {
        const int taken = SioPuts(0, block.data(), int(block.size()));
        ASSERT_GE(taken, 0);
        total += taken;
        ASSERT_LT(total, 64L << 20) << "the queue never filled";
    } while (SioWaitOutput(0, 200));
    while (SioPuts(0, block.data(), int(block.size())) > 0) {}

    device->ReplyTimeOut = 300;
    device->show();
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(device->SendCommand("r1\n"));
    EXPECT_GE(msBetween(start, Clock::now()), 300.0);
    EXPECT_EQ(ui.texts(), QStringList{"Lost communications with target."});
    EXPECT_FALSE(device->isVisible());
    EXPECT_FALSE(device->Timer1->isActive());
    EXPECT_LT(SioPuts(0, "r", 1), 0) << "the port is closed";
}

// The target wakes up, then the driver stops taking output: the connection
// ends with one report (or only the Cancel), the port closed.
TEST_F(LinkWaitTest, StuckOutputEndsTheConnectionOnce)
{
    struct Case {
        bool silent, cancel;
        QStringList boxes;
        QString out;
    };
    const Case cases[] = {
        {false, false, {"Lost communications with target."}, ""},
        {true, false, {}, "Lost communications with target.\n"},
        {false, true, {"Operation cancelled."}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "silent " << c.silent << " cancel " << c.cancel);
        ui = {};
        times.clear();
        state().SilentMode = c.silent;
        device->ReplyTimeOut = 300;
        ScriptedKit &k = timedKit();
        answer = [](ScriptedKit &kit, const std::string &call) {
            if (call != "Putc *") return;
            kit.input.push_back('n');
            kit.outputStuck = true;
        };
        if (c.cancel) QTimer::singleShot(50, device.get(), [&] { device->CancelBtn->click(); });
        EXPECT_EQ(device->ConnectTarget(), 0);
        EXPECT_EQ(ui.texts(), c.boxes);
        EXPECT_EQ(ui.out, c.out);
        EXPECT_EQ(k.calls.back(), "Done");
        EXPECT_EQ(std::count(k.calls.begin(), k.calls.end(), "Done"), 1);
        EXPECT_FALSE(device->Timer1->isActive());
    }
}

} // namespace
