// The loader's command line: options /Cn /I /P /S /Tn /X /? /H (or with '-'),
// letters in either case, and one HEX file name (the last one counts).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pintra {

// One argument as it is to be applied, in the order given.
struct CommandLineItem {
    enum class Kind {
        SelectPort,  // /Cn: number is the zero-based port index as written
        Info,        // /I
        Program,     // /P
        Silent,      // /S
        WaitTime,    // /Tn: number is the wake-up wait in ms (100 when below 1)
        ExitAfter,   // /X
        Help,        // /? or /H
        Invalid,     // any other option letter, or a lone '/' or '-'
        FileName,    // not an option: text is the name
    };
    Kind kind;
    int32_t number = 0;
    std::string text;

    bool operator==(const CommandLineItem &) const = default;
};

// True when the path names an existing folder.
using FolderTest = std::function<bool(const std::string &)>;
bool IsExistingFolder(const std::string &path);

// Classifies every argument (program name excluded). Only the letter after
// the '/' or '-' counts, and for /C and /T the decimal number right after
// it (0 when there is none). An argument that begins with '/' is a file name
// only when the part before its last '/' names an existing folder
// ("/tmp/fw.hex", "/tmp/missing.hex"); otherwise it is an option, whatever
// follows ("/S/C0" is /S, "/T250/X" a wait of 250 ms).
std::vector<CommandLineItem> ParseCommandLine(const std::vector<std::string> &args,
                                              const FolderTest &isFolder = IsExistingFolder);

// What a run asks for once all arguments are walked.
struct CommandLineSummary {
    bool silent = false, info = false, program = false, help = false;
    std::string fileName; // empty when none was given

    // Silent, target information and help runs end by themselves: they are
    // made for batch files, where nobody may be there to answer a box.
    bool endsByItself() const { return silent || info || help; }
};
CommandLineSummary SummariseCommandLine(const std::vector<CommandLineItem> &items);

// The lines printed for /? and /H, each ending in "\n".
const std::vector<std::string> &CommandLineHelpLines();

inline constexpr const char *InvalidOptionText = "Invalid option.\n";
inline constexpr const char *ExitingText = "Exiting.\n";
inline constexpr const char *FilenameRequiredText = "Filename required.\n";
inline constexpr const char *NeedsDisplayText =
    "This run needs a display; without one only /S, /I and /? runs work.\n";

// Longest command-line argument the loader takes.
inline constexpr std::size_t MaxArgumentLength = 255;

} // namespace pintra
