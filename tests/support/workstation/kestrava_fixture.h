// The Kestrava emulator for workstation tests: starts an emulator and maps
// it to serial port n by setting the environment variable COMn to its port
// path (the workstation resolves port n through COMn). Waits pump the Qt
// event loop, so the workstation's receive events and timers run meanwhile.
#pragma once

#include "emulator.h"
#include "wait.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace testsupport {

// Sets COMn to a path for as long as it lives, then restores what was there.
class PortMapping {
public:
    PortMapping(int port, const QByteArray &path);
    ~PortMapping();
    PortMapping(const PortMapping &) = delete;
    PortMapping &operator=(const PortMapping &) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_previous;
};

// Port n with nothing attached: COMn names a path that does not exist.
class NoDeviceOnPort {
public:
    explicit NoDeviceOnPort(int port = 1);

private:
    PortMapping m_mapping;
};

class KestravaOnPort {
public:
    explicit KestravaOnPort(int port = 1, kestrava::EmulatorOptions options = {});

    kestrava::Emulator &emu() { return m_emu; }
    kestrava::Emulator *operator->() { return &m_emu; }
    int port() const { return m_port; }
    QString path() const { return QString::fromStdString(m_emu.portPath()); }

    // Pump events until the emulator has received count commands (unknown
    // bytes count as commands) / sent count bytes / sent everything queued.
    bool waitForCommands(std::size_t count, int timeoutMs = HangMs);
    bool waitForSent(std::size_t count, int timeoutMs = HangMs);
    bool waitForOutputDrained(int timeoutMs = HangMs);

    // Every byte received, in order (e.g. {'p', 62, hi, 'p', 63, lo}).
    std::vector<std::uint8_t> receivedBytes() const { return m_emu.receivedBytes(); }

private:
    kestrava::Emulator m_emu;
    int m_port;
    PortMapping m_mapping;
};

// Times between the bytes of one command, in ms, over every command with
// arguments. A byte is stamped when the emulator's thread reads it; on a
// loaded machine that thread can be late by 10 ms and more, which shortens
// the gap measured after the late byte (down to 0 when both bytes are read
// together) and lengthens the next one. So a single gap proves little:
// check the mean over several commands with some slack, or the order alone.
// min: a very large number when there is no such gap; mean: 0 then.
double minGapWithinCommandsMs(const std::vector<kestrava::CommandRecord> &commands);
double meanGapWithinCommandsMs(const std::vector<kestrava::CommandRecord> &commands);

// Time between the last byte of commands[first] and the first byte of
// commands[first + 1], in ms.
double gapBetweenCommandsMs(const std::vector<kestrava::CommandRecord> &commands, std::size_t first);

} // namespace testsupport
