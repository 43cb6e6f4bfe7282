/*
 * Implements the COMn port mapping, the two port fixtures and the timing measures over the
 * emulator's command records. PortMapping changes one environment variable and undoes the change
 * in its destructor. NoDeviceOnPort and KestravaOnPort each hold one mapping. The waits poll a
 * count from the emulator through waitUntil until it is reached or the time runs out.
 */
#include "kestrava_fixture.h"

#include "wait.h"

#include <limits>

namespace testsupport {

// Port 3 gives the variable name COM3.
PortMapping::PortMapping(int port, const QByteArray &path) : m_name("COM" + QByteArray::number(port))
{
    // The earlier value is remembered only when the variable was set, so the destructor restores a
    // value that was set, even an empty one, and removes a variable that was absent.
    if (qEnvironmentVariableIsSet(m_name.constData()))
        m_previous = qgetenv(m_name.constData());
    qputenv(m_name.constData(), path);
}

PortMapping::~PortMapping()
{
    if (m_previous)
        qputenv(m_name.constData(), *m_previous);
    else
        qunsetenv(m_name.constData());
}

NoDeviceOnPort::NoDeviceOnPort(int port)
    : m_mapping(port, "/nonexistent/kestrava-port-" + QByteArray::number(port))
{
}

// m_mapping reads m_emu.portPath(), so m_emu must already exist; members initialize in declaration
// order, and the header declares m_emu before m_mapping.
KestravaOnPort::KestravaOnPort(int port, kestrava::EmulatorOptions options)
    : m_emu(std::move(options)), m_port(port), m_mapping(port, QByteArray::fromStdString(m_emu.portPath()))
{
}

bool KestravaOnPort::waitForCommands(std::size_t count, int timeoutMs)
{
    return waitUntil([&] { return m_emu.commandCount() >= count; }, timeoutMs);
}

bool KestravaOnPort::waitForSent(std::size_t count, int timeoutMs)
{
    return waitUntil([&] { return m_emu.sentCount() >= count; }, timeoutMs);
}

bool KestravaOnPort::waitForOutputDrained(int timeoutMs)
{
    return waitUntil([&] { return m_emu.pendingOutput() == 0; }, timeoutMs);
}

double minGapWithinCommandsMs(const std::vector<kestrava::CommandRecord> &commands)
{
    double smallest = std::numeric_limits<double>::max();
    // Only consecutive bytes of the same command are compared, so a one-byte command adds nothing.
    // For example, stamps 0, 12000 and 25000 µs give gaps of 12 and 13 ms, and the result is 12.
    for (const kestrava::CommandRecord &c : commands)
        for (std::size_t i = 1; i < c.timesUs.size(); ++i)
            smallest = std::min(smallest, (c.timesUs[i] - c.timesUs[i - 1]) / 1000.0);
    return smallest;
}

double meanGapWithinCommandsMs(const std::vector<kestrava::CommandRecord> &commands)
{
    double total = 0;
    int gaps = 0;
    for (const kestrava::CommandRecord &c : commands) {
        if (c.timesUs.size() > 1) {
            // The consecutive gaps of one command add up to its last stamp minus its first. Stamps
            // 0, 12000 and 25000 µs therefore add 25 ms over 2 gaps.
            total += (c.timesUs.back() - c.timesUs.front()) / 1000.0;
            gaps += static_cast<int>(c.timesUs.size()) - 1;
        }
    }
    return gaps ? total / gaps : 0.0;
}

double gapBetweenCommandsMs(const std::vector<kestrava::CommandRecord> &commands, std::size_t first)
{
    // at() throws std::out_of_range when first + 1 is not a valid index.
    return (commands.at(first + 1).timesUs.front() - commands.at(first).timesUs.back()) / 1000.0;
}

} // namespace testsupport
