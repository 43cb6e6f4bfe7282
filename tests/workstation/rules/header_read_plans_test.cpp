/*
 * Checks the texts made from device header replies and the read plans that fetch them. The byte
 * strings are the replies, and the expected texts read their two-byte values high byte first. The
 * plan checks pin each plan's wait, its reply size and the cells it asks for.
 */
#include "workstation/rules/header_read_plans.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace ws::rec;

TEST(HeaderReadTexts, FromReplies)
{
    // 0x0834 is 2100 and gives "2.1"; 0x4B is 75 and gives "7.5". In the same way 0x96 (150) gives
    // "15" and 0x7D (125) gives "0.125".
    const QByteArray firmware("\x08\x34\x00\x4B", 4); // 2100, 75
    EXPECT_EQ(FirmwareVersionText(firmware), QStringLiteral("2.1"));
    EXPECT_EQ(SamplingFrequencyText(firmware), QStringLiteral("7.5"));
    EXPECT_EQ(SamplingFrequencyText(QByteArray("\0\0\0\x96", 4)), QStringLiteral("15"));
    EXPECT_EQ(FirmwareVersionText(QByteArray("\0\x7D\0\0", 4)), QStringLiteral("0.125"));

    // cells 100..109: serial, rate, day, year, hour, minute, second, month
    const QByteArray h1("\x12\x34\x05\x07\x07\xD6\x09\x05\x1E\x03", 10);
    EXPECT_EQ(SerialNumberOf(h1), 4660);
    EXPECT_EQ(LaunchTimeText(h1), QStringLiteral("03/07/2006 09:05:30"));
    const QByteArray odd("\0\0\0\x1F\x07\xEA\x17\x3B\xFF\x0C", 10);
    // Each field is printed as it stands, so a second of 0xFF comes out as 255.
    EXPECT_EQ(LaunchTimeText(odd), QStringLiteral("12/31/2026 23:59:255"));

    // cells 2..17: offsets, gains, tares
    const QByteArray h2("\x01\x43\x01\x98\x01\x42\x01\x43\x01\x44\x01\x42\x00\x00\xFF\xFF", 16);
    EXPECT_EQ(ChannelOffsetsText(h2), QStringLiteral("X=323 Y=408 Z=322"));
    EXPECT_EQ(ChannelGainsText(h2), QStringLiteral("X=323 Y=324 Z=322"));
    // 0xFFFF gives 65535, so tares are printed unsigned.
    EXPECT_EQ(TaresText(h2), QStringLiteral("X=0 Y=65535"));

    EXPECT_EQ(ModeText(0), QStringLiteral("Bin"));
    EXPECT_EQ(ModeText(1), QStringLiteral("Linear"));
    EXPECT_EQ(ModeText(2), QString());
}

TEST(HeaderReadTexts, GeneralNumberFollowsTheUsersDecimalSeparator)
{
    // The default locale is saved and restored, because GeneralNumber follows it and the later
    // lines expect a decimal point.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(GeneralNumber(2.1), QStringLiteral("2,1"));
    EXPECT_EQ(GeneralNumber(.5), QStringLiteral("0,5"));
    QLocale::setDefault(saved);
    EXPECT_EQ(GeneralNumber(-.25), QStringLiteral("-0.25"));
    EXPECT_EQ(GeneralNumber(15), QStringLiteral("15"));
}

TEST(HeaderReadPlans, RequestsAndWaits)
{
    EXPECT_EQ(PlanWaitMs(ModeReadPlan()), 774);
    EXPECT_EQ(PlanWaitMs(FirmwareReadPlan()), 1000);
    EXPECT_EQ(PlanWaitMs(Header1ReadPlan()), 1120);
    EXPECT_EQ(PlanWaitMs(Header2ReadPlan()), 1792);
    // The four waits add up to 4686: 774 + 1000 + 1120 + 1792.
    EXPECT_EQ(PlanWaitMs(ModeReadPlan()) + PlanWaitMs(FirmwareReadPlan()) + PlanWaitMs(Header1ReadPlan()) +
                  PlanWaitMs(Header2ReadPlan()),
              4686);
    EXPECT_EQ(ModeReadPlan().expectedBytes(), 2);
    EXPECT_EQ(FirmwareReadPlan().expectedBytes(), 4);
    EXPECT_EQ(Header1ReadPlan().expectedBytes(), 10);
    EXPECT_EQ(Header2ReadPlan().expectedBytes(), 16);
    EXPECT_EQ(Header1ReadPlan().requests.front().address, 100);
    EXPECT_EQ(Header2ReadPlan().requests.back().address, 17);
}
