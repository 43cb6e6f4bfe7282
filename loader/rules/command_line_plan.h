// What a run of the loader does with its command line, decided in full from
// the arguments: the modes and settings they set, what is printed while they
// are read, the file to load, and the steps that follow the load. The main
// window carries the plan out; it decides nothing itself.
#pragma once

#include "loader/rules/command_line.h"

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pintra {

// One step after the load, in the order given.
struct RunStep {
    enum class Kind {
        Unattended,        // nobody watches: main window disabled, views closed, reports printed
        ShowTargetInfo,    // as "Get Target Information"
        ProgramUnattended, // Program with a batch run's choices: no completion box, no reread of
                           // the file, run after programming, the progress dialog's Cancel off
        Program,           // Program as the Load menu does
        Print,             // text on standard output
        End,               // the main window closes: the program ends
    };
    Kind kind;
    std::string text; // Print only

    bool operator==(const RunStep &) const = default;
};

struct CommandLinePlan {
    CommandLineSummary asked;        // the modes given (/S /I /P /?) and the last file name
    std::optional<int32_t> port;     // the last /Cn, as written
    std::optional<int32_t> waitTime; // the last /Tn
    bool exitAfter = false;          // /X
    std::string said;                // printed while the arguments are read, in their order
    std::string load;                // the file loaded first; empty for none (none given, or help)

    // The steps that follow the load, by whether the file was loaded. A run
    // that ends the program ends with End, and nothing follows it.
    std::vector<RunStep> afterLoad(bool loaded) const;
};

CommandLinePlan PlanCommandLine(const std::vector<CommandLineItem> &items);

// The arguments of Qt's list as the command line's parser takes them.
std::vector<std::string> ArgumentList(const QStringList &args);
CommandLineSummary SummariseArguments(const QStringList &args);

} // namespace pintra
