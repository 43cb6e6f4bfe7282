// The serial-port control every window talks to the device through: port
// number, line settings, open state, byte output, read of everything waiting,
// and a receive event once a threshold of bytes is waiting.
//
// A port that fails while open (the device hung up, the adapter was pulled, a
// read or write error) is closed at once; the control then raises its event
// with CommEvent() == comEventPortLost, and every later Input, Output or
// InBufferCount raises a RuntimeError (PortLost) whose description names the
// port and what happened, until the port is opened again.
#pragma once

#include "common/runtime_error.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QSerialPort;

namespace ws {

class MSComm : public QObject {
    Q_OBJECT
public:
    static constexpr int comEvReceive = 2;
    static constexpr int comEventPortLost = 1012;

    // How long the line must stay silent before a reply counts as over: the
    // device sends a reply back to back (0.52 ms a character at 19200 baud),
    // so some 40 character times without a byte mean it has stopped, with
    // room for the 16 ms a USB serial adapter may hold bytes back and for the
    // scheduling delays of a busy PC.
    static constexpr int LineQuietMs = 20;
    // The longest a drop waits for quiet: the line time of three pages. A line
    // still busy after that is not answering a request; the caller goes on.
    static constexpr int DropLimitMs = 420;

    // The clock of every wait: a deadline on it is kept to the microsecond,
    // so that no wait ends before its time.
    using Clock = std::chrono::steady_clock;

    explicit MSComm(QObject *parent = nullptr);
    ~MSComm() override;

    int16_t CommPort() const { return m_commPort; }
    void setCommPort(int16_t port);                 // 8002 for 0 or less, 8005 while open

    QString Settings() const { return m_settings; }
    void setSettings(const QString &settings);      // "19200,n,8,1"

    int InputLen() const { return m_inputLen; }
    void setInputLen(int len) { m_inputLen = len; }

    bool PortOpen() const;
    void setPortOpen(bool open);                    // opening a missing or busy port raises an error

    void Output(const QByteArray &bytes);           // 8018 when closed
    QByteArray Input();                             // everything waiting (InputLen 0); 8018 when closed
    // When each byte the last Input returned reached the port (ClockMs), as
    // the program first heard of it: at once while the event loop runs, a
    // wait of a control blocks or a Delay blocks (each watches every open
    // port); bytes the driver holds back until a whole reply is in (the
    // receive threshold) are stamped with the reply's last byte.
    const std::vector<qint64> &InputArrivals() const { return m_lastArrivals; }
    // The monotonic clock of InputArrivals, in milliseconds.
    static qint64 ClockMs();
    int InBufferCount();
    // Takes what is waiting through take() (which reads with Input), then
    // what follows, until the line has been silent for quietMs(), asked anew
    // after each take so that the wait may grow as late bytes come, or until
    // quietMs() + limitMs have passed since the start. Blocks like Delay: no
    // event runs meanwhile. A port that fails ends it (Input throws).
    void TakeUntilQuiet(const std::function<int()> &quietMs, const std::function<void()> &take,
                        int limitMs = DropLimitMs);
    // Drops what is waiting and whatever follows, as TakeUntilQuiet; returns
    // the bytes dropped.
    int DropUntilQuiet(int quietMs = LineQuietMs, int limitMs = DropLimitMs);
    // Blocks (like Delay: no event runs) until a byte is waiting or until
    // has come; true when a byte is waiting, false never before until.
    bool WaitForInputUntil(Clock::time_point until);

    // Blocks until `until` without running any event, while every open
    // control goes on taking what reaches its port from the driver, stamped
    // as it comes: the wait of Delay.
    static void WatchPortsUntil(Clock::time_point until);

    int RThreshold() const { return m_rthreshold; }
    void setRThreshold(int n);

    int CommEvent() const { return m_commEvent; }
    bool LineLost() const { return m_lost.has_value(); } // the port failed while open

    // The device path behind a port number: "COMn" on Windows; elsewhere the
    // path in the environment variable COMn when set, else /dev/ttyS(n-1).
    static QString DevicePath(int port);

signals:
    void OnComm();
    // Raised by Output, on the caller's thread, once its bytes are handed to
    // the driver (before Output returns): what a program sends and when, as
    // the program's side sees it (tests time the program's waits by it).
    void Sent(const QByteArray &bytes);

private:
    void pullWaiting();
    qint64 takeFromDriver();
    static bool watchUntil(Clock::time_point until, MSComm *waiter);
    void noteArrivals();
    void forgetArrivals();
    void requireOpen() const;
    void portError();
    void reportLoss();
    void scheduleCheck();
    void checkThreshold();
    void setWakeCount(int bytes);

    QSerialPort *m_port;
    int16_t m_commPort = 1;
    QString m_settings = QStringLiteral("19200,n,8,1");
    int m_inputLen = 0;
    int m_rthreshold = 0;
    int m_commEvent = 0;
    bool m_checkPending = false;
    bool m_everOpened = false;
    int m_wakeCount = 1;
    QString m_openPath;                 // the device path the port was opened on
    std::deque<std::pair<qint64, qint64>> m_arrivals; // bytes waiting: (count, when they came), oldest first
    qint64 m_stamped = 0;               // bytes waiting that m_arrivals accounts for
    std::vector<qint64> m_lastArrivals;
    std::optional<RuntimeError> m_lost; // why the port was closed under the program
};

} // namespace ws
