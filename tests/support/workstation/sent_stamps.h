// When the program handed each byte to a serial control, stamped on the
// program's own thread as the control raises Sent: before Output returns, so
// before the program starts the wait that follows the byte. The whole wait
// between two bytes lies between their stamps, whatever the load (a stamp
// taken late delays the wait after it too). The emulator's thread stamps a
// byte only when it gets to read it, and a late read shrinks the gap after
// that byte: the program's waits are timed here.
//
//   SentStamps stamps(*window->MSComm3);
//   ... the program sends ...
//   EXPECT_GE(gapBetweenCommandsMs(stamps.commands(), 0), 250.0);
#pragma once

#include "command_parser.h"

#include <QMetaObject>
#include <cstdint>
#include <vector>

namespace ws {
class MSComm;
}

namespace testsupport {

class SentStamps {
public:
    struct Stamp {
        std::uint8_t byte = 0;
        std::int64_t us = 0; // steady clock, as kestrava::Emulator::nowUs()
    };

    explicit SentStamps(ws::MSComm &control);
    ~SentStamps();
    SentStamps(const SentStamps &) = delete;
    SentStamps &operator=(const SentStamps &) = delete;

    const std::vector<Stamp> &stamps() const { return m_stamps; }
    std::vector<std::uint8_t> bytes() const;
    void clear() { m_stamps.clear(); }
    // Time from byte k - 1 to byte k, in ms.
    double msBefore(std::size_t k) const { return double(m_stamps.at(k).us - m_stamps.at(k - 1).us) / 1000.0; }
    // The bytes as the device's commands, each byte timed when it was handed
    // over (gapBetweenCommandsMs of kestrava_fixture.h reads them).
    std::vector<kestrava::CommandRecord> commands() const;

private:
    QMetaObject::Connection m_connection;
    std::vector<Stamp> m_stamps;
};

} // namespace testsupport
