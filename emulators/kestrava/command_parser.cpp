/*
 * Turns incoming bytes into command records. feed either completes a record at once, or keeps it
 * pending until argumentCount says all of its argument bytes have come.
 */
#include "command_parser.h"

#include <algorithm>

namespace kestrava {

std::vector<std::uint8_t> CommandRecord::bytes() const
{
    std::vector<std::uint8_t> all(1 + args.size());
    all.front() = command;
    std::copy(args.begin(), args.end(), all.begin() + 1);
    return all;
}

int argumentCount(std::uint8_t commandByte)
{
    switch (commandByte) {
    case cmd::ReadByte:
        return 1;
    case cmd::WriteByte:
    case cmd::ReadPage:
        return 2;
    case cmd::Ping:
    case cmd::SampleAccelerometers:
    case cmd::SampleAngles:
    case cmd::EraseMemory:
    case cmd::StartLogging:
    case cmd::GetFirmwareVersion:
    case cmd::GetSamplingFrequency:
        return 0;
    default:
        return -1;
    }
}

std::optional<CommandRecord> CommandParser::feed(std::uint8_t byte, std::int64_t timeUs)
{
    // While nothing is pending, each byte is read as a command byte, so an unknown byte becomes a
    // finished record with known false and never takes in the bytes after it.
    if (!m_pending) {
        const int count = argumentCount(byte);
        CommandRecord record{byte, {}, {timeUs}, count >= 0};
        if (count > 0) {
            m_pending = std::move(record);
            return std::nullopt;
        }
        return record;
    }
    m_pending->args.push_back(byte);
    m_pending->timesUs.push_back(timeUs);
    // For example, 'p' followed by 0x10 and 0x20 stays pending after 0x10 and completes on 0x20.
    if (static_cast<int>(m_pending->args.size()) < argumentCount(m_pending->command))
        return std::nullopt;
    std::optional<CommandRecord> done = std::move(m_pending);
    m_pending.reset();
    return done;
}

} // namespace kestrava
