/*
 * Acts as the logger for each parsed command. execute changes the EEPROM, the pages or the
 * counters, and returns the reply bytes and whether an erase began. Samples come from the fixed
 * values, or, when sweep is set, from sine waves of the time passed in, built on the current
 * EEPROM offsets and gains.
 */
#include "device_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrava {

namespace {

void appendWord(std::vector<std::uint8_t> &out, std::uint16_t word)
{
    // Words go out high byte first, the same order wordAt reads.
    out.push_back(static_cast<std::uint8_t>(word >> 8));
    out.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

double sweepPhase(double seconds, double periodSeconds)
{
    return std::sin(2.0 * std::numbers::pi * seconds / periodSeconds);
}

} // namespace

DeviceModel::DeviceModel() : eeprom(defaultEepromImage()), pages(kPageCount, erasedPage())
{
    // At rest X and Y sit at their offsets and Z at its offset plus its gain: 322 + 322 = 644 with
    // the default cells.
    accelerometers = {wordAt(eeprom, cell::XOffset), wordAt(eeprom, cell::YOffset),
                      static_cast<std::uint16_t>(wordAt(eeprom, cell::ZOffset) +
                                                 wordAt(eeprom, cell::ZGain))};
}

AccelerometerCounts DeviceModel::accelerometersAt(double secondsRunning) const
{
    if (!sweep)
        return accelerometers;
    // Tilting slowly: X and Y swing over most of their span, Z follows.
    auto around = [&](int offsetCell, int gainCell, double phase) {
        // Each axis swings by 0.9 of its gain around its offset. With the defaults, X runs from
        // about 32 to 614 before the 0..1024 clamp.
        const double v = wordAt(eeprom, offsetCell) + 0.9 * wordAt(eeprom, gainCell) * phase;
        return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 1024.0)));
    };
    const double px = sweepPhase(secondsRunning, 20.0);
    const double py = sweepPhase(secondsRunning, 13.0);
    return {around(cell::XOffset, cell::XGain, px), around(cell::YOffset, cell::YGain, py),
            around(cell::ZOffset, cell::ZGain, std::sqrt(std::max(0.0, 1.0 - 0.5 * (px * px + py * py))))};
}

AngleWords DeviceModel::anglesAt(double secondsRunning) const
{
    if (!sweep)
        return angles;
    // X peaks at 150 of 180 degrees with a 20 s period, and Y peaks at 60 of 90 degrees with a 13
    // s period.
    return {angleWord(150.0 * sweepPhase(secondsRunning, 20.0), 180.0),
            angleWord(60.0 * sweepPhase(secondsRunning, 13.0), 90.0)};
}

DeviceModel::Outcome DeviceModel::execute(const CommandRecord &command, double secondsRunning)
{
    Outcome out;
    // An unknown byte gets no reply and changes nothing.
    if (!command.known)
        return out;
    switch (command.command) {
    case cmd::Ping:
        out.reply.push_back(cmd::Ping);
        break;
    case cmd::ReadByte:
        out.reply.push_back(eeprom[command.args.at(0)]);
        break;
    case cmd::WriteByte:
        eeprom[command.args.at(0)] = command.args.at(1);
        break;
    case cmd::SampleAccelerometers: {
        const AccelerometerCounts a = accelerometersAt(secondsRunning);
        appendWord(out.reply, a.x);
        appendWord(out.reply, a.y);
        appendWord(out.reply, a.z);
        break;
    }
    case cmd::SampleAngles: {
        const AngleWords a = anglesAt(secondsRunning);
        appendWord(out.reply, a.x);
        appendWord(out.reply, a.y);
        break;
    }
    case cmd::EraseMemory:
        // With ignoresErase set, the pages and eraseCount stay as they were and eraseStarted stays
        // false.
        if (ignoresErase)
            break;
        for (Page &page : pages)
            page.fill(0xFF);
        ++eraseCount;
        out.eraseStarted = true;
        break;
    case cmd::StartLogging:
        ++startLoggingCount;
        break;
    case cmd::ReadPage: {
        // The page address lines beyond the memory size are not wired: the
        // number wraps, as on the memory chip.
        const int number = (command.args.at(0) << 8 | command.args.at(1)) % kPageCount;
        const Page &page = pages[number];
        out.reply.assign(page.begin(), page.end());
        break;
    }
    case cmd::GetFirmwareVersion:
        appendWord(out.reply, firmwareWord);
        break;
    case cmd::GetSamplingFrequency:
        appendWord(out.reply, samplingWord);
        break;
    default:
        break;
    }
    return out;
}

} // namespace kestrava
