// What the in-process tests' determinism stands on: the kit that reaches the
// bootloader emulator hands a wake-up poll back only with its answer at the
// port, and shortens a test's reply time-out exactly from the line the
// emulator leaves unanswered; the emulator's log tells a wake-up answer that
// left after the loader's next poll (the loader had stopped waiting for it).
#include "loader/platform/sio.h"
#include "scripted_link.h"
#include "wait.h"

#include <cstring>

using namespace pintra;
using namespace loadertest;

namespace {

using Calls = std::vector<std::string>;

class EmulatorKitTest : public LoaderLinkTest {};

TEST_F(EmulatorKitTest, AWakeUpPollReturnsOnceTheTargetHasDealtWithIt)
{
    struct Case {
        const char *name;
        bootemu::WakeUp wakeUp;
        int first; // what the port holds as the poll returns
        Calls log;
    };
    const Case cases[] = {{"answers", bootemu::WakeUp::FirstStar, 'n', {"*", "n"}},
                          {"lets the poll pass", bootemu::WakeUp::Never, -1, {"*"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startEmulator({.wakeUp = c.wakeUp});
        ASSERT_EQ(SioReset(0, 256, 256), 0);
        SioRxClear(0);
        ASSERT_EQ(SioPutc(0, '*'), '*');
        EXPECT_EQ(SioGetc(0), c.first) << "read at once, without a wait";
        Calls log;
        for (const bootemu::LogLine &l : emulator->log()) log.push_back(l.text);
        EXPECT_EQ(log, c.log);
        SioDone(0);
    }
}

TEST_F(EmulatorKitTest, ShortReplyTimeOutBeginsAtTheLineLeftUnanswered)
{
    startEmulator({.faults = {.silentFrom = "a0010"}});
    int replyTimeOut = 10000;
    emulatorKit->shortenAtSilence(replyTimeOut, 300);
    ASSERT_EQ(SioReset(0, 256, 256), 0);
    for (const char *line : {"rFFFF\n", "a000F\n", "r1\n"}) {
        SioPuts(0, line, int(std::strlen(line)));
        EXPECT_EQ(replyTimeOut, 10000) << line;
    }
    SioPuts(0, "a0010\n", 6);
    EXPECT_EQ(replyTimeOut, 300);
}

TEST_F(EmulatorKitTest, AnswerLeavingAfterTheNextPollIsMarkedOvertaken)
{
    startEmulator();
    emulatorKit.reset(); // the loader's own kit: polls go out as sent
    ASSERT_EQ(SioReset(0, 256, 256), 0);
    // A poll whose answer is waited for, then two in one write: the first
    // answer of those leaves with the next poll already come.
    SioPutc(0, '*');
    ASSERT_TRUE(testsupport::waitUntil([] { return SioWaitInput(0, 0); }));
    SioPuts(0, "**", 2);
    std::vector<bool> overtaken;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        overtaken.clear();
        for (const bootemu::LogLine &l : emulator->log())
            if (!l.fromLoader) overtaken.push_back(l.overtaken);
        return overtaken.size() == 3;
    }));
    EXPECT_EQ(overtaken, (std::vector<bool>{false, true, false}));
}

} // namespace
