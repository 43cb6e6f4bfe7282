/*
 * Turns argument strings into command-line items, then a summary. Each non-empty argument becomes
 * an option or a file name. An option is classified by its second character, in either case. The
 * summary keeps the flags that were set and the last file name.
 */
#include "loader/rules/command_line.h"

#include "loader/rules/leading_decimal.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <system_error>

namespace pintra {

namespace {

bool isOption(const std::string &arg, const FolderTest &isFolder)
{
    if (arg.empty()) return false;
    if (arg.front() == '-') return true;
    if (arg.front() != '/') return false;
    const std::size_t last = arg.rfind('/');
    // A slash argument is a file name when the text before its last slash is an existing folder.
    // So "/home/u/a.hex" is a file when /home/u exists, while "/C2" (last slash at 0) is always an
    // option.
    return last == 0 || !isFolder(arg.substr(0, last));
}

CommandLineItem classifyOption(std::string_view arg)
{
    using K = CommandLineItem::Kind;
    // Example: "/c2" gives letter C and rest "2". A bare "/" or "-" gives '\0', which is Invalid.
    const char letter = arg.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1]))) : '\0';
    const std::string_view rest = arg.size() > 2 ? arg.substr(2) : std::string_view{};
    switch (letter) {
    case 'C': return {K::SelectPort, LeadingDecimal(rest), {}};
    case 'I': return {K::Info, 0, {}};
    case 'P': return {K::Program, 0, {}};
    case 'S': return {K::Silent, 0, {}};
    case 'T': {
        const int32_t ms = LeadingDecimal(rest);
        // Any wait below 1 becomes 100 milliseconds.
        return {K::WaitTime, ms < 1 ? 100 : ms, {}};
    }
    case 'X': return {K::ExitAfter, 0, {}};
    case '?':
    case 'H': return {K::Help, 0, {}};
    default: return {K::Invalid, 0, {}};
    }
}

} // namespace

bool IsExistingFolder(const std::string &path)
{
    std::error_code error;
    // The error_code overload makes a missing or unreadable path give false instead of throwing.
    return std::filesystem::is_directory(path, error);
}

std::vector<CommandLineItem> ParseCommandLine(const std::vector<std::string> &args, const FolderTest &isFolder)
{
    std::vector<CommandLineItem> items;
    for (const std::string &arg : args) {
        if (arg.empty()) continue; // names nothing
        if (isOption(arg, isFolder))
            items.push_back(classifyOption(arg));
        else
            items.push_back({CommandLineItem::Kind::FileName, 0, arg});
    }
    return items;
}

CommandLineSummary SummariseCommandLine(const std::vector<CommandLineItem> &items)
{
    using K = CommandLineItem::Kind;
    CommandLineSummary s;
    for (const CommandLineItem &item : items) {
        switch (item.kind) {
        case K::Silent: s.silent = true; break;
        case K::Info: s.info = true; break;
        case K::Program: s.program = true; break;
        case K::Help: s.help = true; break;
        // A later file name replaces an earlier one. SelectPort, WaitTime, ExitAfter and Invalid
        // items leave the summary unchanged.
        case K::FileName: s.fileName = item.text; break;
        default: break;
        }
    }
    return s;
}

const std::vector<std::string> &CommandLineHelpLines()
{
    // The lines are built once, and each ends with a line feed.
    static const std::vector<std::string> lines{
        "\n/Cn\tSet COM port to n.\n",
        "/I\tDisplay target information.\n",
        "/P\tProgram device.\n",
        "/S\tProgram device and exit (special).\n",
        "/Tn\tSet wait time to n milliseconds.\n",
        "/X\tExit after successful programming.\n",
    };
    return lines;
}

} // namespace pintra
