// What a run does with its arguments: settings, what is printed while they
// are read, the file loaded, and the steps after the load by its outcome.
#include "loader/rules/command_line_plan.h"

#include <gtest/gtest.h>

using namespace pintra;

namespace {

// The steps as one line: "Unattended, Info, 'Exiting.', End".
std::string shown(const std::vector<RunStep> &steps)
{
    std::string line;
    for (const RunStep &step : steps) {
        if (!line.empty()) line += ", ";
        switch (step.kind) {
        case RunStep::Kind::Unattended: line += "Unattended"; break;
        case RunStep::Kind::ShowTargetInfo: line += "Info"; break;
        case RunStep::Kind::ProgramUnattended: line += "ProgramUnattended"; break;
        case RunStep::Kind::Program: line += "Program"; break;
        case RunStep::Kind::Print: line += "'" + step.text.substr(0, step.text.size() - 1) + "'"; break;
        case RunStep::Kind::End: line += "End"; break;
        }
    }
    return line;
}

std::string helpText()
{
    std::string text;
    for (const std::string &line : CommandLineHelpLines()) text += line;
    return text + "Exiting.\n";
}

struct PlanCase {
    std::vector<std::string> args;
    std::string said, load;
    bool silent;
    std::string ifLoaded, ifNotLoaded; // ifLoaded only counts when a file is loaded
};

TEST(CommandLinePlan, DecidesTheWholeRunFromTheArguments)
{
    const std::string end = "'Exiting.', End";
    const PlanCase cases[] = {
        {{}, "", "", false, "", ""},
        {{"fw.hex"}, "", "fw.hex", false, "", ""},
        // Settings only: the window is left to the user.
        {{"/C1", "/t0", "/x"}, "", "", false, "", ""},
        {{"/S", "/I", "/P", "fw.hex"}, "", "fw.hex", true,
         "Unattended, Info, ProgramUnattended, " + end, "Unattended, Info, " + end},
        {{"/S", "fw.hex"}, "", "fw.hex", true, "Unattended, ProgramUnattended, " + end, "Unattended, " + end},
        {{"/S"}, "", "", true, "", "Unattended, 'Filename required.', " + end},
        {{"/S", "/X", "/I"}, "", "", true, "", "Unattended, Info, 'Filename required.', " + end},
        // Information without /S: shown, then the end; the file is loaded but not programmed.
        {{"/I", "/P", "fw.hex"}, "", "fw.hex", false, "Unattended, Info, " + end, "Unattended, Info, " + end},
        {{"/I"}, "", "", false, "", "Unattended, Info, " + end},
        // Program runs unless the file given failed to load.
        {{"/P", "fw.hex"}, "", "fw.hex", false, "Program", ""},
        {{"/P"}, "", "", false, "", "Program"},
        // Help: everything is read and said in order, nothing is loaded, the run ends.
        {{"/h", "/S", "fw.hex", "/W"}, helpText() + "Invalid option.\n", "", true, "", "End"},
        {{"/?", "-?"}, helpText() + helpText(), "", false, "", "End"},
        // Invalid options are said in order; the last file name counts.
        {{"/Q", "a.hex", "-z", "b.hex"}, "Invalid option.\nInvalid option.\n", "b.hex", false, "", ""},
    };
    for (const PlanCase &c : cases) {
        std::string args;
        for (const std::string &a : c.args) args += a + " ";
        const CommandLinePlan plan = PlanCommandLine(ParseCommandLine(c.args));
        EXPECT_EQ(plan.said, c.said) << args;
        EXPECT_EQ(plan.load, c.load) << args;
        EXPECT_EQ(plan.asked.silent, c.silent) << args;
        if (!plan.load.empty()) {
            EXPECT_EQ(shown(plan.afterLoad(true)), c.ifLoaded) << args;
        }
        EXPECT_EQ(shown(plan.afterLoad(false)), c.ifNotLoaded) << args;
    }
}

TEST(CommandLinePlan, SettingsTakeTheLastValueGiven)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<int32_t> port, waitTime;
        bool exitAfter, info, program;
    };
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt, false, false, false},
        {{"/C1", "/t0", "/x"}, 1, 100, true, false, false},
        {{"/C3", "/c9", "/T250", "/T50"}, 9, 50, false, false, false},
        {{"/C-1", "/I", "/P"}, -1, std::nullopt, false, true, true},
    };
    for (const Case &c : cases) {
        const CommandLinePlan plan = PlanCommandLine(ParseCommandLine(c.args));
        EXPECT_EQ(plan.port, c.port) << c.args.size();
        EXPECT_EQ(plan.waitTime, c.waitTime) << c.args.size();
        EXPECT_EQ(plan.exitAfter, c.exitAfter) << c.args.size();
        EXPECT_EQ(plan.asked.info, c.info) << c.args.size();
        EXPECT_EQ(plan.asked.program, c.program) << c.args.size();
    }
}

TEST(CommandLinePlan, SilentInformationAndHelpRunsEndByThemselves)
{
    // These need nobody at the window: they run without a display, and a
    // second instance is told on standard output instead of in a box.
    struct Case { std::vector<std::string> args; bool endsByItself; };
    const Case cases[] = {
        {{"/S", "fw.hex"}, true}, {{"/i"}, true},  {{"-?"}, true},  {{"/P", "/h"}, true},
        {{}, false},              {{"fw.hex"}, false}, {{"/P", "fw.hex"}, false}, {{"/X", "/C2", "/Q"}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlanCommandLine(ParseCommandLine(c.args)).asked.endsByItself(), c.endsByItself) << c.args.size();
}

} // namespace
