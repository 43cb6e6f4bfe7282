#include "workstation/rules/eeprom_map.h"
#include "workstation/rules/sweep_check.h"

#include <gtest/gtest.h>

using namespace ws;

namespace {

// One sweep's end: balanced or not, which bytes it read, and whether they lie
// within the fields' limits.
struct SweepEnd {
    bool balanced;
    char bytes;
    bool withinLimits;
};

struct Script {
    const char *name;
    std::vector<SweepEnd> sweeps;
    std::vector<SweepVerdict> verdicts;
};

using V = SweepVerdict;

const Script Scripts[] = {
    {"CleanSweep", {{true, 'a', true}}, {V::Take}},
    {"OneStrayByteThenClean", {{false, 'a', true}, {true, 'b', true}}, {V::ReadAgain, V::Take}},
    {"TwoVoidThenClean", {{false, 'a', true}, {false, 'a', true}, {true, 'a', true}},
     {V::ReadAgain, V::ReadAgain, V::Take}},
    {"ThreeVoidGiveUp", {{false, 'a', true}, {false, 'a', true}, {false, 'a', true}},
     {V::ReadAgain, V::ReadAgain, V::GiveUp}},
    // An unbalanced sweep is void whatever its values look like.
    {"UnbalancedWithinLimitsIsVoid", {{false, 'a', true}}, {V::ReadAgain}},
    // Values outside the limits are believed only when a second balanced
    // sweep gives the very same bytes.
    {"OutsideLimitsConfirmedBySameBytes", {{true, 'a', false}, {true, 'a', false}}, {V::ReadAgain, V::Take}},
    {"OutsideLimitsNotConfirmedByOtherBytes", {{true, 'a', false}, {true, 'b', false}, {true, 'c', false}},
     {V::ReadAgain, V::ReadAgain, V::GiveUp}},
    {"OutsideLimitsThenCleanSweep", {{true, 'a', false}, {true, 'b', true}}, {V::ReadAgain, V::Take}},
    {"AgreementAcrossAVoidSweep", {{true, 'a', false}, {false, 'a', false}, {true, 'a', false}},
     {V::ReadAgain, V::ReadAgain, V::Take}},
    // Equal bytes of an unbalanced sweep confirm nothing.
    {"UnbalancedBytesConfirmNothing", {{false, 'a', false}, {true, 'a', false}, {true, 'b', false}},
     {V::ReadAgain, V::ReadAgain, V::GiveUp}},
};

class SweepCheckScripts : public testing::TestWithParam<Script> {};

TEST_P(SweepCheckScripts, VerdictPerSweep)
{
    const Script &s = GetParam();
    SweepCheck check;
    check.begin();
    for (std::size_t i = 0; i < s.sweeps.size(); ++i) {
        const SweepEnd &e = s.sweeps[i];
        EXPECT_EQ(check.ended(e.balanced, QByteArray(53, e.bytes), e.withinLimits), s.verdicts[i]) << "sweep " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sweeps, SweepCheckScripts, testing::ValuesIn(Scripts),
                         [](const testing::TestParamInfo<Script> &info) { return std::string(info.param.name); });

TEST(SweepCheck, ANewReadStartsItsCountAfresh)
{
    SweepCheck check;
    check.begin();
    check.ended(false, {}, true);
    check.ended(true, QByteArray(1, 'x'), false);
    check.begin();
    EXPECT_EQ(check.voidSweeps(), 0);
    EXPECT_EQ(check.ended(true, QByteArray(1, 'x'), false), SweepVerdict::ReadAgain); // the old read confirms nothing
    EXPECT_EQ(check.ended(false, {}, true), SweepVerdict::ReadAgain);
    EXPECT_EQ(check.ended(false, {}, true), SweepVerdict::GiveUp);
}

// A sweep buffer holding the bytes of the given cells, all others 0.
QByteArray sweepOf(std::initializer_list<std::pair<int, int>> cells)
{
    QByteArray a = NewReadArray();
    for (auto [cell, value] : cells)
        a[SweepIndexOfCell(cell)] = char(value);
    return a;
}

std::vector<QString> namesOf(const std::vector<const EepromParameter *> &entries)
{
    std::vector<QString> names;
    for (const EepromParameter *p : entries)
        names.push_back(QString::fromLatin1(p->control));
    return names;
}

TEST(SweepCheck, FieldsOutsideTheirLimits)
{
    const std::vector<QString> lowerBounds = {QStringLiteral("NumEdit30"), QStringLiteral("NumEdit43")};
    // All zero: only the two fields whose lower limit is 1 lie outside.
    EXPECT_EQ(namesOf(FieldsOutsideLimits(sweepOf({{30, 1}, {43, 1}}))), std::vector<QString>{});
    EXPECT_EQ(namesOf(FieldsOutsideLimits(sweepOf({}))), lowerBounds);
    // A byte one above its field's upper limit, a word above 1024, an X tare
    // of count -32768 (a hair below -180); the bin angles are never judged.
    EXPECT_EQ(namesOf(FieldsOutsideLimits(sweepOf({{30, 1}, {43, 1}, {32, 2}}))),
              std::vector<QString>{QStringLiteral("NumEdit32")});
    EXPECT_EQ(namesOf(FieldsOutsideLimits(sweepOf({{30, 1}, {43, 1}, {2, 4}, {3, 1}}))),
              std::vector<QString>{QStringLiteral("NumEdit2")});
    EXPECT_EQ(namesOf(FieldsOutsideLimits(sweepOf({{30, 1}, {43, 1}, {2, 4}, {3, 0}}))), std::vector<QString>{});
    EXPECT_EQ(namesOf(FieldsOutsideLimits(sweepOf({{30, 1}, {43, 1}, {14, 0x80}, {15, 0}}))),
              std::vector<QString>{QStringLiteral("NumEdit14")});
    EXPECT_EQ(namesOf(FieldsOutsideLimits(sweepOf({{30, 1}, {43, 1}, {26, 0xFF}, {28, 0xFF}}))),
              std::vector<QString>{});
}

} // namespace
