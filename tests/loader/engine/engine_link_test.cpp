// The engine's waits over the scripted serial kit, without any window: the
// host breathes while the engine waits, its Cancel ends a wait at once, the
// steady clock ends a silence never early, and the reset is the host's.
#include "loader/engine/bootloader_engine.h"
#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"
#include "recording_host.h"
#include "scripted_link.h"

#include <chrono>

using namespace pintra;
using namespace loadertest;

namespace {

using Calls = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

class EngineLinkTest : public LoaderLinkTest {
protected:
    RecordingHost host;
    BootloaderEngine engine{host};
};

TEST_F(EngineLinkTest, SilenceIsALostTargetAfterTheFullTimeOut)
{
    ScriptedKit &k = useScriptedKit();
    engine.ReplyTimeOut = 200;
    const Clock::time_point start = Clock::now();
    EXPECT_LT(engine.ReadChar(), 0);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(waited.count(), 200);
    EXPECT_EQ(ui.texts(), QStringList{"Lost communications with target."});
    EXPECT_EQ(TargetInfo.TimedOut, 1);
    EXPECT_EQ(host.closes, 1);
    EXPECT_GT(host.breaths, 0) << "the user interface breathes while the engine waits";
    EXPECT_EQ(k.calls, (Calls{"DTR C", "Done"}));
}

TEST_F(EngineLinkTest, CancelFromTheHostEndsAWaitAtOnceWithOneMessage)
{
    ScriptedKit &k = useScriptedKit();
    host.onBreathe = [&] {
        if (host.breaths == 5) engine.Cancel();
    };
    EXPECT_EQ(engine.ReadChar(), -1);
    EXPECT_EQ(host.breaths, 5);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Operation cancelled.");
    EXPECT_EQ(ui.boxes[0].icon, ReportIcon::Warning);
    EXPECT_EQ(TargetInfo.Cancelled, 1);
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(k.calls.back(), "Done");
}

// The target answers no wake-up; then, in a window run, the host asks the
// user to reset it.
struct ResetCase {
    const char *name;
    bool silent;
    bool userResets;
    long result;
    int resetWaits;
    QStringList boxes;
    QString out;
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const ResetCase &c, std::ostream *os) { *os << c.name; }

class EngineResetTest : public EngineLinkTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(EngineResetTest, SilentTargetGoesToTheHostsResetOrIsNotResponding)
{
    const ResetCase &c = GetParam();
    state().SilentMode = c.silent;
    ScriptedKit &k = useScriptedKit();
    bool reset = false;
    host.resetAnswers = [&] { return reset = c.userResets; };
    k.onCall = [&](ScriptedKit &kit, const std::string &call) {
        auto reply = [&](const std::string &text) { kit.input.insert(kit.input.end(), text.begin(), text.end()); };
        if (!reset) return;
        if (call == "Puts rFFFF\n") reply("121FFF\n");
        if (call == "Puts a1FFF\n") reply("\n");
        if (call == "Puts r1\n") reply("0755\n");
    };
    EXPECT_EQ(engine.ConnectTarget(), c.result);
    EXPECT_EQ(host.resetWaits, c.resetWaits);
    EXPECT_EQ(ui.texts(), c.boxes);
    EXPECT_EQ(ui.out, c.out);
    const Calls wakeUps{"Reset 0", "Baud 19200", "DTR C", "RxClear", "Putc *", "DTR S", "DTR C", "RxClear", "Putc *"};
    ASSERT_GE(k.calls.size(), wakeUps.size());
    EXPECT_EQ(Calls(k.calls.begin(), k.calls.begin() + long(wakeUps.size())), wakeUps);
    if (c.result) {
        EXPECT_EQ(k.calls.back(), "Puts r1\n");
        EXPECT_EQ(TargetInfo.CodeSize, 8192);
    } else {
        EXPECT_EQ(k.calls.back(), "Done");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineResetTest,
    ::testing::Values(ResetCase{"UserResetsTheTarget", false, true, 0x1FFF, 1, {}, ""},
                      ResetCase{"UserGivesUpQuietly", false, false, 0, 1, {}, ""},
                      ResetCase{"SilentRunAsksNobody", true, true, 0, 0, {}, "Target not responding.\n"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
