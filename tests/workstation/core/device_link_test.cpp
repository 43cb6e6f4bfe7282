/*
 * Checks the low-level link: elapsed time from the performance counter, opening and closing a port
 * chosen by CommPortNumber, raw command bytes and the ValueToMSB range report. Each COMn
 * environment variable names the device path that port n opens, so the tests point ports at
 * pseudo-terminals or at a path that does not exist.
 */
#include "workstation/core/device_link.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/mscomm.h"
#include "workstation/rules/number_text.h"
#include <QWidget>
#include "pty_pair.h"
#include "workstation/core/shared_state.h"
#include "workstation_test.h"

#include <QDir>
#include <QFile>

using namespace ws;
using testsupport::WorkstationTest;

TEST(DeviceLink, ElapsedSecondsHasTwoDecimals)
{
    PerfFrequency = PerformanceFrequency;
    PerfStart = PerformanceCounter();
    EXPECT_EQ(GetElapsedSeconds(), 0.0);
    // The start is moved back 1.5 s plus 7 ms, so the result is at least 1.5 and must still carry
    // no more than two decimals.
    PerfStart = PerformanceCounter() - PerformanceFrequency * 3 / 2 - PerformanceFrequency / 1000 * 7;
    const double s = GetElapsedSeconds();
    EXPECT_GE(s, 1.5);
    EXPECT_DOUBLE_EQ(s, RoundHalfEven(s, 2));
    // A zero frequency makes the call throw instead of dividing by zero.
    PerfFrequency = 0;
    EXPECT_THROW(GetElapsedSeconds(), RuntimeError);
}

class LinkPorts : public WorkstationTest {};

TEST_F(LinkPorts, OpenUsesCommPortNumberAndIgnoresAnOpenControl)
{
    testsupport::PtyPair a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    qputenv("COM3", a.slavePath().toLocal8Bit());
    qputenv("COM4", b.slavePath().toLocal8Bit());
    MSComm comm;
    CommPortNumber = 3;
    OpenCommPort(comm, nullptr);
    ASSERT_TRUE(comm.PortOpen());
    CommPortNumber = 4;
    OpenCommPort(comm, nullptr); // already open: the port number is not re-read
    EXPECT_EQ(comm.CommPort(), 3);
    // Each argument goes out as one raw byte; 62 is the character '>'.
    SendCommand(comm, {'p', 62, 4});
    EXPECT_EQ(a.read(3), QByteArray("p>\x04", 3));
    CloseCommPort(comm, nullptr);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LinkPorts, OpenOfAMissingPortIsLoggedAndReported)
{
    QDir(programDir()).mkdir(QStringLiteral("Logs"));
    qputenv("COM9", QByteArray("/nonexistent/kestrava-port"));
    CommPortNumber = 9;
    MSComm comm;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Configuration"));
    OpenCommPort(comm, &window);
    EXPECT_FALSE(comm.PortOpen());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Source: OpenCommPort\r\nScreen: Configuration\r\n")));
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 8002\r\n")));
    QFile log(programDir() + QStringLiteral("/Logs/error.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Description: Invalid port number\r\n"));
}

TEST_F(LinkPorts, ABadArgumentSendsNothing)
{
    testsupport::PtyPair pty;
    qputenv("COM2", pty.slavePath().toLocal8Bit());
    CommPortNumber = 2;
    MSComm comm;
    OpenCommPort(comm, nullptr);
    // 300 does not fit in a byte, so the call throws before anything is written and the
    // pseudo-terminal stays silent for 100 ms.
    EXPECT_THROW(SendCommand(comm, {'p', 300, 1}), RuntimeError);
    EXPECT_TRUE(pty.read(0, 100).isEmpty());
}

TEST_F(LinkPorts, ValueToMsbOverflowIsReportedAndGivesZero)
{
    QDir(programDir()).mkdir(QStringLiteral("Logs"));
    // 256 × 40000 is 10,240,000. The call gives 0 and reports once, under the Communications
    // screen.
    EXPECT_EQ(ValueToMSB(256 * 40000), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Source: ValueToMSB\r\nScreen: Communications\r\n")));
}
