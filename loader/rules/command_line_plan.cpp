#include "loader/rules/command_line_plan.h"

namespace pintra {

namespace {

void readItem(CommandLinePlan &plan, const CommandLineItem &item)
{
    using K = CommandLineItem::Kind;
    switch (item.kind) {
    case K::SelectPort: plan.port = item.number; break;
    case K::WaitTime: plan.waitTime = item.number; break;
    case K::ExitAfter: plan.exitAfter = true; break;
    case K::Help:
        for (const std::string &line : CommandLineHelpLines()) plan.said += line;
        plan.said += ExitingText;
        break;
    case K::Invalid: plan.said += InvalidOptionText; break;
    case K::Info:
    case K::Program:
    case K::Silent:
    case K::FileName: break; // in the summary
    }
}

RunStep print(const char *text) { return {RunStep::Kind::Print, text}; }

} // namespace

CommandLinePlan PlanCommandLine(const std::vector<CommandLineItem> &items)
{
    CommandLinePlan plan;
    plan.asked = SummariseCommandLine(items);
    for (const CommandLineItem &item : items) readItem(plan, item);
    // Help ends the run once every argument has been looked at; nothing is
    // loaded or sent to the target.
    if (!plan.asked.help) plan.load = plan.asked.fileName;
    return plan;
}

std::vector<RunStep> CommandLinePlan::afterLoad(bool loaded) const
{
    using K = RunStep::Kind;
    if (asked.help) return {{K::End, {}}};
    // A silent run shows the information if asked, programs the file it
    // loaded, and ends; an information run (not silent) shows it and ends;
    // the program run starts unless the file given failed to load.
    if (asked.silent) {
        std::vector<RunStep> steps{{K::Unattended, {}}};
        if (asked.info) steps.push_back({K::ShowTargetInfo, {}});
        if (loaded)
            steps.push_back({K::ProgramUnattended, {}});
        else if (asked.fileName.empty())
            steps.push_back(print(FilenameRequiredText));
        steps.push_back(print(ExitingText));
        steps.push_back({K::End, {}});
        return steps;
    }
    if (asked.info) return {{K::Unattended, {}}, {K::ShowTargetInfo, {}}, print(ExitingText), {K::End, {}}};
    if (asked.program && (asked.fileName.empty() || loaded)) return {{K::Program, {}}};
    return {};
}

std::vector<std::string> ArgumentList(const QStringList &args)
{
    std::vector<std::string> list;
    for (const QString &a : args) list.push_back(a.toStdString());
    return list;
}

CommandLineSummary SummariseArguments(const QStringList &args)
{
    return SummariseCommandLine(ParseCommandLine(ArgumentList(args)));
}

} // namespace pintra
