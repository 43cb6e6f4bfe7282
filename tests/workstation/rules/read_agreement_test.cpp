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

TEST(ReplyLatency, TheQuietWaitIsTwiceTheSlowestReplyWithinItsBounds)
{
    const struct { std::vector<qint64> replies; int quietMs; } cases[] = {
        {{}, ReplyLatency::QuietFloorMs},       // nothing seen yet
        {{3, 16, 9}, ReplyLatency::QuietFloorMs}, // a cable or a USB adapter
        {{40, 120, 60}, 240},
        {{200, 180}, 400},                       // a radio link
        {{5000}, ReplyLatency::QuietCeilingMs},   // never longer than a few seconds
    };
    for (const auto &c : cases) {
        ReplyLatency latency;
        for (qint64 ms : c.replies)
            latency.seen(ms);
        EXPECT_EQ(latency.quietMs(), c.quietMs) << c.replies.size();
    }
}

} // namespace
