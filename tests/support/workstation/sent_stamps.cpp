/*
 * Records each byte a serial control hands over, stamped on the steady clock when the control
 * emits Sent. commands() replays the stored stamps through a fresh kestrava::CommandParser, which
 * groups them into command records carrying these times.
 */
#include "sent_stamps.h"

#include "workstation/platform/mscomm.h"

#include <chrono>

namespace testsupport {

SentStamps::SentStamps(ws::MSComm &control)
{
    m_connection = QObject::connect(&control, &ws::MSComm::Sent, [this](const QByteArray &sent) {
        using namespace std::chrono;
        // All bytes of one Sent share this stamp, so msBefore between them gives 0.
        const std::int64_t us = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
        for (char b : sent)
            m_stamps.push_back({std::uint8_t(b), us});
    });
}

// Disconnecting keeps the lambda, which captures this, from running after destruction.
SentStamps::~SentStamps() { QObject::disconnect(m_connection); }

std::vector<std::uint8_t> SentStamps::bytes() const
{
    std::vector<std::uint8_t> out;
    for (const Stamp &s : m_stamps)
        out.push_back(s.byte);
    return out;
}

std::vector<kestrava::CommandRecord> SentStamps::commands() const
{
    kestrava::CommandParser parser;
    std::vector<kestrava::CommandRecord> out;
    for (const Stamp &s : m_stamps)
        if (auto record = parser.feed(s.byte, s.us))
            out.push_back(std::move(*record));
    return out;
}

} // namespace testsupport
