/*
 * Tests Trap, which runs a body and returns true if it finishes. If the body throws, Trap runs the
 * undo when one is given, then asks the screen callback, then hands the number, procedure name,
 * screen text and description to the installed reporter, and returns false. Every callback appends
 * to g_events, so the whole order is checked at once.
 */
#include "common/runtime_error.h"
#include "workstation/rules/device_protocol.h"
#include "workstation/rules/error_trap.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace ws;

namespace {

// What happened, in order: "body", "undo", "screen", then one "report" line.
std::vector<QString> g_events;

void recordReport(int number, const QString &source, const QString &screen, const QString &description)
{
    g_events.push_back(QStringLiteral("report %1|%2|%3|%4").arg(number).arg(source, screen, description));
}

class ErrorTrap : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        InstallErrorReporter(recordReport);
    }
    void TearDown() override { InstallErrorReporter(nullptr); }

    // Logs its call, so the expected lists show the screen is asked after the undo and before the
    // report.
    static QString screen()
    {
        g_events.push_back(QStringLiteral("screen"));
        return QStringLiteral("Download");
    }
};

} // namespace

TEST_F(ErrorTrap, UndoesThenReportsUnderTheProcedureAndTheScreenOfThatMoment)
{
    enum class Throw { Nothing, RunTime, Other };
    const struct { Throw what; bool undo; bool result; std::vector<QString> events; } cases[] = {
        {Throw::Nothing, true, true, {"body"}},
        {Throw::RunTime, true, false, {"body", "undo", "screen", "report 8018|mnuDownload_Click|Download|Port closed"}},
        {Throw::RunTime, false, false, {"body", "screen", "report 8018|mnuDownload_Click|Download|Port closed"}},
        {Throw::Other, true, false, {"body", "undo", "screen", "report 51|mnuDownload_Click|Download|bad thing"}},
    };
    for (const auto &c : cases) {
        g_events.clear();
        const auto body = [&] {
            g_events.push_back(QStringLiteral("body"));
            if (c.what == Throw::RunTime)
                throw RuntimeError(8018, QStringLiteral("Port closed"));
            if (c.what == Throw::Other)
                throw std::runtime_error("bad thing");
        };
        const std::function<void()> undo = [] { g_events.push_back(QStringLiteral("undo")); };
        // A nullptr undo becomes an empty std::function, and for it the expected list has no undo
        // step.
        EXPECT_EQ(Trap(QStringLiteral("mnuDownload_Click"), screen, body, c.undo ? undo : nullptr), c.result);
        EXPECT_EQ(g_events, c.events) << int(c.what);
    }
}

TEST_F(ErrorTrap, WithoutAReporterTheErrorIsDroppedAndTheProcedureStillLeaves)
{
    InstallErrorReporter(nullptr);
    bool undone = false;
    // Even with the reporter removed, the undo still runs and Trap still returns false.
    EXPECT_FALSE(Trap(QStringLiteral("x"), screen, [] { RaiseError(err::Overflow); }, [&] { undone = true; }));
    EXPECT_TRUE(undone);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(ErrorTrap, ProtocolCodecsReportTheirOverflowAndGiveZero)
{
    EXPECT_EQ(ValueToMSB(256 * 40000), 0);
    // 256 * 40000 has a high part of 40000, which yields 0 and an Overflow report, while 256 * 300
    // + 7 gives 300. The codec reports under its own screen text, so no "screen" event from the
    // fixture appears.
    EXPECT_EQ(g_events, std::vector<QString>{"report 6|ValueToMSB|Communications|Overflow"});
    g_events.clear();
    EXPECT_EQ(ValueToMSB(256 * 300 + 7), 300);
    EXPECT_TRUE(g_events.empty());
}
