// Splits the byte stream from the workstation into device commands. Commands
// arrive one byte at a time, often 12 ms or more apart, so the parser keeps the
// command being assembled between bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrava {

// The command bytes of the logger.
namespace cmd {
constexpr std::uint8_t Ping = 'f';
constexpr std::uint8_t ReadByte = 'r';
constexpr std::uint8_t WriteByte = 'p';
constexpr std::uint8_t SampleAccelerometers = 'a';
constexpr std::uint8_t SampleAngles = 'A';
constexpr std::uint8_t EraseMemory = 'e';
constexpr std::uint8_t StartLogging = 'X';
constexpr std::uint8_t ReadPage = 'd';
constexpr std::uint8_t GetFirmwareVersion = 'l';
constexpr std::uint8_t GetSamplingFrequency = 'm';
} // namespace cmd

// One command as received: its byte, its argument bytes, and the time each of
// its bytes arrived (steady clock, microseconds; timesUs[0] is the command
// byte). A byte that starts no known command becomes a record of its own with
// known == false and no arguments.
struct CommandRecord {
    std::uint8_t command = 0;
    std::vector<std::uint8_t> args;
    std::vector<std::int64_t> timesUs;
    bool known = true;

    // All bytes of the command in order (command byte first).
    std::vector<std::uint8_t> bytes() const;
    // Time from the first to the last byte.
    std::int64_t spanUs() const { return timesUs.empty() ? 0 : timesUs.back() - timesUs.front(); }
};

// Number of argument bytes that follow a command byte, or -1 when the byte
// starts no command.
int argumentCount(std::uint8_t commandByte);

class CommandParser {
public:
    // Takes one received byte; returns the command it completes, if any.
    std::optional<CommandRecord> feed(std::uint8_t byte, std::int64_t timeUs);
    // True while a command waits for its argument bytes.
    bool midCommand() const { return m_pending.has_value(); }

private:
    std::optional<CommandRecord> m_pending;
};

} // namespace kestrava
