#include "workstation/rules/read_agreement.h"
#include "workstation/rules/reply_latency.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace ws;

namespace {

// One read's end: balanced or not, and the bytes it read ("" for none).
struct ReadEnd {
    bool balanced;
    const char *bytes;
};

struct Script {
    const char *name;
    std::vector<ReadEnd> reads;
    std::vector<ReadVerdict> verdicts;
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const Script &c, std::ostream *os) { *os << c.name; }

using V = ReadVerdict;

const Script Scripts[] = {
    {"TwoCleanReadsAgree", {{true, "ab"}, {true, "ab"}}, {V::ReadAgain, V::Take}},
    // A byte lost with another in its place balances the count: only the
    // next read shows it, and the third decides.
    {"AGarbledReadIsOutvoted", {{true, "xb"}, {true, "ab"}, {true, "ab"}}, {V::ReadAgain, V::ReadAgain, V::Take}},
    // The third agrees with the first: the garbled read between them is
    // passed over.
    {"AGarbledSecondReadIsOutvoted", {{true, "ab"}, {true, "xb"}, {true, "ab"}},
     {V::ReadAgain, V::ReadAgain, V::Take}},
    {"OneVoidReadThenTwoClean", {{false, "abc"}, {true, "ab"}, {true, "ab"}}, {V::ReadAgain, V::ReadAgain, V::Take}},
    // Clean, void, clean again: the two clean reads are two independent
    // reads that agree.
    {"AVoidReadBetweenTwoThatAgree", {{true, "ab"}, {false, "a"}, {true, "ab"}},
     {V::ReadAgain, V::ReadAgain, V::Take}},
    {"TwoThatDifferThenOneThatAgreesWithTheSecond", {{true, "ab"}, {true, "xb"}, {true, "xb"}},
     {V::ReadAgain, V::ReadAgain, V::Take}},
    // An unbalanced read confirms nothing, even with the same bytes.
    {"UnbalancedBytesConfirmNothing", {{false, "ab"}, {true, "ab"}, {true, "xb"}, {false, "ab"}, {true, "ay"}},
     {V::ReadAgain, V::ReadAgain, V::ReadAgain, V::ReadAgain, V::GiveUp}},
    {"FiveReadsWithoutAPairGiveUp", {{true, "ab"}, {true, "xb"}, {true, "ay"}, {false, "ab"}, {true, "zz"}},
     {V::ReadAgain, V::ReadAgain, V::ReadAgain, V::ReadAgain, V::GiveUp}},
    {"APairFoundInTheLastReadIsTaken", {{true, "xb"}, {false, "a"}, {true, "ay"}, {false, "abc"}, {true, "xb"}},
     {V::ReadAgain, V::ReadAgain, V::ReadAgain, V::ReadAgain, V::Take}},
    {"FiveVoidReadsGiveUp", {{false, "a"}, {false, "a"}, {false, "a"}, {false, "a"}, {false, "a"}},
     {V::ReadAgain, V::ReadAgain, V::ReadAgain, V::ReadAgain, V::GiveUp}},
    // Nothing at all came: no device answers, so nothing is asked again.
    {"NothingAtAllGivesUpAtOnce", {{false, ""}}, {V::GiveUp}},
    {"NothingAfterAGoodReadGivesUp", {{true, "ab"}, {false, ""}}, {V::ReadAgain, V::GiveUp}},
};

class ReadAgreementScripts : public testing::TestWithParam<Script> {};

TEST_P(ReadAgreementScripts, VerdictPerRead)
{
    const Script &s = GetParam();
    ReadAgreement check;
    check.begin();
    for (std::size_t i = 0; i < s.reads.size(); ++i) {
        const ReadEnd &e = s.reads[i];
        EXPECT_EQ(check.ended(e.balanced, QByteArray(e.bytes)), s.verdicts[i]) << "read " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadAgreementScripts, testing::ValuesIn(Scripts),
                         [](const testing::TestParamInfo<Script> &info) { return std::string(info.param.name); });

TEST(ReadAgreement, ANewReadStartsItsCountAfresh)
{
    ReadAgreement check;
    check.begin();
    check.ended(true, "ab");
    check.ended(false, "a");
    check.begin();
    EXPECT_EQ(check.reads(), 0);
    EXPECT_EQ(check.ended(true, "ab"), ReadVerdict::ReadAgain); // the old read confirms nothing
    EXPECT_EQ(check.ended(true, "ab"), ReadVerdict::Take);
}

// Reads of counted bytes: the balance comes from the count; a read short
// with the very bytes of an earlier short one is the device leaving a
// request unanswered, and the attempt gives up there.
struct CountedScript {
    const char *name;
    qsizetype asked;
    std::vector<const char *> reads;
    std::vector<ReadVerdict> verdicts;
};

void PrintTo(const CountedScript &c, std::ostream *os) { *os << c.name; }

const CountedScript CountedScripts[] = {
    {"TwoCleanAgree", 3, {"abc", "abc"}, {V::ReadAgain, V::Take}},
    {"OneAnswerLostOnceIsReadAgain", 3, {"ab", "abc", "abc"}, {V::ReadAgain, V::ReadAgain, V::Take}},
    {"TheSameAnswerMissingTwiceGivesUp", 3, {"ab", "ab"}, {V::ReadAgain, V::GiveUp}},
    {"TheSameShortReadApartGivesUp", 3, {"ab", "abcd", "ab"}, {V::ReadAgain, V::ReadAgain, V::GiveUp}},
    {"ShortInTwoWaysIsTheLine", 3, {"ab", "ac", "abc", "abc"}, {V::ReadAgain, V::ReadAgain, V::ReadAgain, V::Take}},
    // Too long the same way twice is a line that adds a byte: read on.
    {"LongTwiceTheSameReadsOn", 3, {"abcd", "abcd", "abc", "abc"},
     {V::ReadAgain, V::ReadAgain, V::ReadAgain, V::Take}},
    {"NothingGivesUpAtOnce", 3, {""}, {V::GiveUp}},
    {"FiveWithoutAPairGiveUp", 2, {"a", "abc", "ab", "xb", "ay"},
     {V::ReadAgain, V::ReadAgain, V::ReadAgain, V::ReadAgain, V::GiveUp}},
};

class CountedReadScripts : public testing::TestWithParam<CountedScript> {};

TEST_P(CountedReadScripts, VerdictPerRead)
{
    const CountedScript &s = GetParam();
    ReadAgreement check;
    check.begin();
    for (std::size_t i = 0; i < s.reads.size(); ++i)
        EXPECT_EQ(check.counted(QByteArray(s.reads[i]), s.asked), s.verdicts[i]) << "read " << i;
}

INSTANTIATE_TEST_SUITE_P(Reads, CountedReadScripts, testing::ValuesIn(CountedScripts),
                         [](const testing::TestParamInfo<CountedScript> &info) { return std::string(info.param.name); });

TEST(ReplyLatency, TheQuietWaitIsTwiceTheSlowestByteWithinItsBounds)
{
    const struct { std::vector<qint64> bytes; int quietMs; } cases[] = {
        {{}, ReplyLatency::QuietFloorMs},         // nothing seen yet
        {{3, 16, 9}, ReplyLatency::QuietFloorMs}, // a cable or a USB adapter
        {{40, 120, 60}, 240},
        {{200, 180}, 400},                         // a radio link
        {{5000}, ReplyLatency::QuietCeilingMs},     // never longer than a few seconds
    };
    for (const auto &c : cases) {
        ReadLatency read;
        for (qint64 ms : c.bytes)
            read.seen(ms);
        EXPECT_EQ(read.quietMs(), c.quietMs) << c.bytes.size();
        ReplyLatency line;
        line.readEnded(read.seenMs());
        EXPECT_EQ(line.quietMs(), c.quietMs) << c.bytes.size();
    }
}

// A port keeps what its last two reads showed: one slow answer slows
// the next two reads, the third is back to the line's pace; a line slow on
// every read stays slow; a read starts from the port and learns on.
TEST(ReplyLatency, APortLetsOneSlowReadGoAndKeepsASlowLine)
{
    ReplyLatency port;
    EXPECT_EQ(port.quietMs(), 100);
    port.readEnded(900);
    EXPECT_EQ(port.quietMs(), 1800);
    port.readEnded(10);
    EXPECT_EQ(port.quietMs(), 1800);
    port.readEnded(10);
    EXPECT_EQ(port.quietMs(), 100);

    ReplyLatency slow;
    for (int read = 0; read < 6; ++read) {
        slow.readEnded(300);
        EXPECT_EQ(slow.quietMs(), 600) << read;
    }

    ReadLatency read(slow.slowestMs());
    EXPECT_EQ(read.quietMs(), 600); // from the port
    read.seen(20);
    EXPECT_EQ(read.quietMs(), 600);
    EXPECT_EQ(read.seenMs(), 20);    // what the port keeps of it
    read.seen(450);
    EXPECT_EQ(read.quietMs(), 900);  // learnt within the read
}

} // namespace

// An answer a stopped window left unanswered may still come for as long as the
// quiet wait of the slowest reply seen, and always a floor's time past that
// reply: a line that answers at the ceiling is still waited for.
TEST(ReplyLatency, AnAnswerIsDueForTwiceTheSlowestReplyAndPastIt)
{
    const struct { std::optional<qint64> slowestMs; int dueMs; } cases[] = {
        {std::nullopt, 2100},              // a line that has shown nothing: as long as the reads wait
        {0, ReplyLatency::QuietFloorMs},   // nothing slow seen
        {4, 104},                          // a cable
        {300, 600},                        // a radio link
        {1500, ReplyLatency::QuietCeilingMs},
        {1950, 2050},                      // near the ceiling: still past the reply
        {ReplyLatency::QuietCeilingMs, ReplyLatency::QuietCeilingMs + ReplyLatency::QuietFloorMs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AnswerDueMs(c.slowestMs), c.dueMs) << c.slowestMs.value_or(-1);
}
