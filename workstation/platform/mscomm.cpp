#include "workstation/platform/mscomm.h"

#include "common/com_port.h"
#include "common/runtime_error.h"

#include <QSerialPort>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <thread>

#ifndef Q_OS_WIN
#include <poll.h>
#include <termios.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace ws {

namespace {

// Every control there is: the blocking waits watch the open ones.
std::vector<MSComm *> &Controls()
{
    static std::vector<MSComm *> controls;
    return controls;
}

} // namespace

MSComm::MSComm(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &MSComm::noteArrivals);
    connect(m_port, &QSerialPort::readyRead, this, &MSComm::scheduleCheck);
    connect(m_port, &QSerialPort::errorOccurred, this, &MSComm::portError);
    Controls().push_back(this);
}

MSComm::~MSComm()
{
    std::erase(Controls(), this);
    if (m_port->isOpen())
        m_port->close();
}

QString MSComm::DevicePath(int port) { return common::comPortPath(port); }

qint64 MSComm::ClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MSComm::noteArrivals()
{
    const qint64 waiting = m_port->isOpen() ? m_port->bytesAvailable() : 0;
    if (waiting > m_stamped) {
        m_arrivals.emplace_back(waiting - m_stamped, ClockMs());
        m_stamped = waiting;
    }
}

void MSComm::forgetArrivals()
{
    m_arrivals.clear();
    m_stamped = 0;
    m_lastArrivals.clear();
}

void MSComm::setCommPort(int16_t port)
{
    if (m_port->isOpen())
        RaiseError(err::PortAlreadyOpen);
    if (port < 1)
        RaiseError(err::InvalidPortNumber);
    m_commPort = port;
}

void MSComm::setSettings(const QString &settings)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    bool ok = parts.size() == 4;
    if (ok)
        parts.at(0).toInt(&ok);
    if (!ok)
        RaiseError(err::InvalidPropertyValue);
    m_settings = settings;
    if (m_port->isOpen())
        m_port->setBaudRate(parts.at(0).toInt());
}

bool MSComm::PortOpen() const { return m_port->isOpen() && !m_lost; }

void MSComm::requireOpen() const
{
    if (m_lost)
        throw *m_lost;
    if (!m_port->isOpen())
        RaiseError(err::PortNotOpen);
}

void MSComm::portError()
{
    // Timeouts of the waits, unsupported line settings (a pseudo-terminal)
    // and the errors of an open are not a lost line.
    const auto error = m_port->error();
    if (m_lost || !m_port->isOpen()
        || (error != QSerialPort::ResourceError && error != QSerialPort::ReadError
            && error != QSerialPort::WriteError))
        return;
#ifndef Q_OS_WIN
    // Qt also reports a read that found nothing after all (EAGAIN) as a
    // resource error: only a line the driver shows as hung up is lost.
    // Qt stops listening to the port on such an error: it listens again.
    pollfd line{int(m_port->handle()), POLLIN, 0};
    if (::poll(&line, 1, 0) >= 0 && !(line.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        m_port->clearError();
        QTimer::singleShot(0, this, [this] {
            if (PortOpen())
                m_port->setReadBufferSize(m_port->readBufferSize());
        });
        return;
    }
#endif
    QString port = QStringLiteral("COM%1").arg(m_commPort);
    if (m_openPath != port)
        port += QStringLiteral(" (%1)").arg(m_openPath);
    const QString what = error == QSerialPort::ResourceError
                             ? QStringLiteral("the device hung up or was unplugged")
                             : QStringLiteral("%1 error: %2")
                                   .arg(error == QSerialPort::ReadError ? QStringLiteral("read") : QStringLiteral("write"),
                                        m_port->errorString());
    m_lost = MakeError(err::PortLost, {port, what});
    // Qt reports the error from inside its own read or write: the port is
    // closed, and the event raised, once that call has returned.
    QTimer::singleShot(0, this, &MSComm::reportLoss);
}

void MSComm::reportLoss()
{
    if (m_port->isOpen())
        m_port->close();
    forgetArrivals();
    m_checkPending = false;
    m_commEvent = comEventPortLost;
    emit OnComm(); // a handler may delete this control: nothing of it is touched after
}

void MSComm::setPortOpen(bool open)
{
    if (!open) {
        if (m_port->isOpen())
            m_port->close();
        forgetArrivals();
        m_commEvent = 0;
        return;
    }
    if (PortOpen())
        RaiseError(err::PortAlreadyOpen);
    if (m_port->isOpen())
        m_port->close(); // lost: its close was still to come
    m_lost.reset();
    m_port->clearError();
    forgetArrivals();

    const QStringList parts = m_settings.split(QLatin1Char(','));
    m_openPath = DevicePath(m_commPort);
    m_port->setPortName(m_openPath);
    if (!m_port->open(QIODevice::ReadWrite)) {
        const auto error = m_port->error();
        m_port->clearError();
        if (error == QSerialPort::DeviceNotFoundError)
            RaiseError(err::InvalidPortNumber);
        if (error == QSerialPort::PermissionError)
            RaiseError(err::PortAlreadyOpen);
        RaiseError(err::DeviceNotAvailable);
    }
    m_port->setBaudRate(parts.value(0).toInt());
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // A port opens empty: what the line brought while it was closed (the
    // reply to a request nobody waits for any more, kept by the driver or a
    // USB adapter) answers nothing asked from now on.
    m_port->clear(QSerialPort::Input);
    m_everOpened = true;
    m_wakeCount = 0; // unknown: the next request sets it
    setWakeCount(1);
}

void MSComm::Output(const QByteArray &bytes)
{
    requireOpen();
    m_port->write(bytes);
    // Hand the bytes to the driver now: the caller may block in a wait
    // before the event loop runs again.
    while (m_port->bytesToWrite() > 0 && !m_lost) {
        if (!m_port->waitForBytesWritten(1000))
            break;
    }
    if (m_lost)
        throw *m_lost;
    emit Sent(bytes);
}

void MSComm::setWakeCount(int bytes)
{
    // Lets the terminal driver wake the program only once the bytes the
    // receive event waits for are there, instead of once per byte: a page
    // reply would otherwise cost some 264 wake-ups.
    bytes = qBound(1, bytes, 255);
    if (bytes == m_wakeCount || !m_port->isOpen())
        return;
#ifndef Q_OS_WIN
    termios tio;
    const int fd = int(m_port->handle());
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        return;
    tio.c_cc[VMIN] = cc_t(bytes);
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) == 0)
        m_wakeCount = bytes;
#endif
}

void MSComm::pullWaiting()
{
    setWakeCount(1);
    takeFromDriver();
}

qint64 MSComm::takeFromDriver()
{
    // Qt reads the driver's buffer only from its event loop; a caller that
    // blocked in a wait must still see every byte that arrived meanwhile.
    const qint64 before = m_port->isOpen() ? m_port->bytesAvailable() : 0;
    while (m_port->isOpen() && !m_lost && m_port->waitForReadyRead(0)) {
    }
    return (m_port->isOpen() ? m_port->bytesAvailable() : 0) - before;
}

bool MSComm::watchUntil(Clock::time_point until, MSComm *waiter)
{
#ifdef __linux__
    // The kernel may wake a sleeper late by the thread's timer slack, so
    // that 12 ms between command bytes would be nearer 12.2: a wait that
    // ends when it should keeps the line as busy as the device allows.
    thread_local const bool tightSlack = prctl(PR_SET_TIMERSLACK, 1UL) == 0;
    (void)tightSlack;
#endif
#ifndef Q_OS_WIN
    // A port the driver shows readable that gives nothing (a line that
    // failed, whose loss is reported from the event loop) is not watched
    // again in this wait.
    std::vector<MSComm *> spent;
    for (;;) {
        if (waiter && (waiter->m_lost || !waiter->m_port->isOpen()))
            return false;
        if (waiter && waiter->m_port->bytesAvailable() > 0)
            return true;
        const auto now = Clock::now();
        if (now >= until)
            return false;
        std::vector<pollfd> lines;
        std::vector<MSComm *> watched;
        for (MSComm *c : Controls()) {
            if (c->PortOpen() && c->m_port->handle() >= 0 && std::ranges::find(spent, c) == spent.end()) {
                lines.push_back({int(c->m_port->handle()), POLLIN, 0});
                watched.push_back(c);
            }
        }
        if (lines.empty()) {
            std::this_thread::sleep_until(until);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count();
        const timespec wait{time_t(left / 1000000000), long(left % 1000000000)};
        if (::ppoll(lines.data(), nfds_t(lines.size()), &wait, nullptr) < 0 && errno != EINTR) {
            std::this_thread::sleep_until(until);
            continue;
        }
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (lines[k].revents && watched[k]->takeFromDriver() <= 0)
                spent.push_back(watched[k]);
        }
    }
#else
    for (;;) {
        if (waiter && (waiter->m_lost || !waiter->m_port->isOpen()))
            return false;
        if (waiter) {
            waiter->takeFromDriver();
            if (waiter->m_port->bytesAvailable() > 0)
                return true;
        }
        if (Clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(1)));
    }
#endif
}

void MSComm::WatchPortsUntil(Clock::time_point until) { watchUntil(until, nullptr); }

QByteArray MSComm::Input()
{
    requireOpen();
    pullWaiting();
    requireOpen();
    noteArrivals();
    const QByteArray bytes = m_inputLen > 0 ? m_port->read(m_inputLen) : m_port->readAll();
    m_lastArrivals.clear();
    while (qsizetype(m_lastArrivals.size()) < bytes.size() && !m_arrivals.empty()) {
        auto &[count, at] = m_arrivals.front();
        const qint64 taken = qMin<qint64>(count, bytes.size() - qsizetype(m_lastArrivals.size()));
        m_lastArrivals.insert(m_lastArrivals.end(), std::size_t(taken), at);
        m_stamped -= taken;
        count -= taken;
        if (count == 0)
            m_arrivals.pop_front();
    }
    // Bytes that no stamp accounts for came just now.
    m_lastArrivals.resize(std::size_t(bytes.size()), ClockMs());
    return bytes;
}

int MSComm::InBufferCount()
{
    requireOpen();
    pullWaiting();
    requireOpen();
    return int(m_port->bytesAvailable());
}

void MSComm::TakeUntilQuiet(const std::function<int()> &quietMs, const std::function<void()> &take, int limitMs)
{
    const auto start = Clock::now();
    take();
    for (;;) {
        const auto quiet = std::chrono::milliseconds(quietMs());
        const auto now = Clock::now();
        const auto until = std::min(now + quiet, start + quiet + std::chrono::milliseconds(limitMs));
        if (until <= now || !WaitForInputUntil(until))
            return;
        take();
    }
}

int MSComm::DropUntilQuiet(int quietMs, int limitMs)
{
    int dropped = 0;
    TakeUntilQuiet([quietMs] { return quietMs; }, [&] { dropped += int(Input().size()); }, limitMs);
    return dropped;
}

bool MSComm::WaitForInputUntil(Clock::time_point until)
{
    requireOpen();
    pullWaiting();
    requireOpen();
    const bool came = watchUntil(until, this);
    requireOpen();
    return came;
}

void MSComm::setRThreshold(int n)
{
    m_rthreshold = n < 0 ? 0 : n;
    if (m_rthreshold > 0)
        scheduleCheck();
    else
        setWakeCount(1);
}

void MSComm::scheduleCheck()
{
    // The receive event always runs from the event loop, never inside a
    // procedure that happens to read the port.
    if (m_checkPending)
        return;
    m_checkPending = true;
    QTimer::singleShot(0, this, &MSComm::checkThreshold);
}

void MSComm::checkThreshold()
{
    m_checkPending = false;
    if (!PortOpen() || m_rthreshold <= 0)
        return;
    const qint64 waiting = m_port->bytesAvailable();
    if (waiting >= m_rthreshold) {
        // Until the handler has read, any byte wakes the program; the next
        // byte after that sets the wake-up count anew.
        setWakeCount(1);
        m_commEvent = comEvReceive;
        emit OnComm(); // a handler may delete this control: nothing of it is touched after
    } else {
        setWakeCount(int(m_rthreshold - waiting));
    }
}

} // namespace ws
