#include "loader/rules/command_line.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <system_error>

namespace pintra {

namespace {

// A decimal number as "%d" reads it: leading blanks, an optional sign, the
// digits; 0 when there are none. Saturates at the limits of 32 bits.
int32_t leadingNumber(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
    if (negative) v = -v;
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool isOption(const std::string &arg, const FolderTest &isFolder)
{
    if (arg.empty()) return false;
    if (arg.front() == '-') return true;
    if (arg.front() != '/') return false;
    const std::size_t last = arg.rfind('/');
    return last == 0 || !isFolder(arg.substr(0, last));
}

CommandLineItem classifyOption(std::string_view arg)
{
    using K = CommandLineItem::Kind;
    const char letter = arg.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1]))) : '\0';
    const std::string_view rest = arg.size() > 2 ? arg.substr(2) : std::string_view{};
    switch (letter) {
    case 'C': return {K::SelectPort, leadingNumber(rest), {}};
    case 'I': return {K::Info, 0, {}};
    case 'P': return {K::Program, 0, {}};
    case 'S': return {K::Silent, 0, {}};
    case 'T': {
        const int32_t ms = leadingNumber(rest);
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
        case K::FileName: s.fileName = item.text; break;
        default: break;
        }
    }
    return s;
}

const std::vector<std::string> &CommandLineHelpLines()
{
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
