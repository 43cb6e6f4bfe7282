/*
 * Turns the faults a test arms into effects on one command at a time. arm() fills in each kind's
 * default amount, gap and count, then appends the fault. take() is called with one command's byte
 * and its page or cell address. It merges every matching armed fault into a single FaultEffect,
 * counts each of them down and drops the ones that are used up. A fault whose skip is still
 * positive uses up one match without acting.
 */
#include "faults.h"

#include <algorithm>

namespace kestrava {

namespace {

int amountOrDefault(const Fault &fault)
{
    // A positive amount is kept as given. Otherwise Silence, Delay, HangUp, Garble and Lag get 0,
    // which for Delay means no extra wait and for Garble means inverted bits.
    if (fault.amount > 0)
        return fault.amount;
    switch (fault.kind) {
    case FaultKind::ShortReply:
    case FaultKind::LongReply:
    case FaultKind::SplitReply:
    case FaultKind::Stray:
        return 1;
    case FaultKind::Garbage:
        return 8;
    case FaultKind::Babble:
        return 1920;
    default:
        return 0;
    }
}

} // namespace

void FaultQueue::arm(const Fault &fault)
{
    Fault f = fault;
    f.amount = amountOrDefault(fault);
    if (f.kind == FaultKind::SplitReply && f.gapMs <= 0)
        f.gapMs = 30;
    // Babble, HangUp and Lag act once whatever times says. A times below 1 is raised to 1, so
    // every armed fault acts at least once.
    if (f.kind == FaultKind::Babble || f.kind == FaultKind::HangUp || f.kind == FaultKind::Lag || f.times < 1)
        f.times = 1;
    m_armed.push_back(f);
}

FaultEffect FaultQueue::take(std::uint8_t command, int page, int address)
{
    FaultEffect effect;
    for (Fault &f : m_armed) {
        // A 0 or -1 filter matches anything. A set filter never matches a command called with the
        // default -1, e.g. onlyPage 4 against a cell read.
        if (f.onlyCommand != 0 && f.onlyCommand != command)
            continue;
        if (f.onlyPage >= 0 && f.onlyPage != page)
            continue;
        if (f.onlyAddress >= 0 && f.onlyAddress != address)
            continue;
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        // Counts and delays add up across matching faults and babble keeps the highest rate.
        // Split, garble and stray byte take the values of the last matching fault.
        switch (f.kind) {
        case FaultKind::ShortReply:
            effect.cutBytes += f.amount;
            break;
        case FaultKind::LongReply:
            effect.extraBytes += f.amount;
            break;
        case FaultKind::Silence:
            effect.silence = true;
            break;
        case FaultKind::Delay:
            effect.delayMs += f.amount;
            break;
        case FaultKind::Garbage:
            effect.garbageBytes += f.amount;
            break;
        case FaultKind::Babble:
            effect.babbleRate = std::max(effect.babbleRate, f.amount);
            break;
        case FaultKind::HangUp:
            effect.hangUp = true;
            break;
        case FaultKind::SplitReply:
            effect.splitAfter = f.amount;
            effect.splitGapMs = f.gapMs;
            break;
        case FaultKind::Garble:
            // The mask keeps amounts of 1..255 as they are, and the default 0 stays 0, which the
            // effect reads as inverted bits.
            effect.garbleTo = f.amount & 0xFF;
            break;
        case FaultKind::Stray:
            effect.strayBytes += f.amount;
            if (f.byte >= 0)
                effect.strayByte = f.byte & 0xFF;
            break;
        case FaultKind::Lag:
            effect.lag = true;
            break;
        }
        --f.times;
    }
    // Only faults that acted this time were counted down, so skipped or unmatched ones stay armed.
    std::erase_if(m_armed, [](const Fault &f) { return f.times <= 0; });
    return effect;
}

} // namespace kestrava
