/*
 * Wraps a QSerialPort in property-style calls: port number, a "baud,parity,data,stop" settings
 * string, open state, output, input and a byte-count threshold. Misuse raises RuntimeError with an
 * error number. Arriving data schedules a zero-delay check from the event loop, and the check
 * emits OnComm with CommEvent set to the receive event once at least RThreshold bytes are waiting.
 */
#include "mscomm.h"

#include "runtime_error.h"

#include <QSerialPort>
#include <QStringList>
#include <QTimer>

namespace ws {

namespace {
[[noreturn]] void raise(int number, const char *text) { throw RuntimeError(number, QString::fromLatin1(text)); }
}

MSComm::MSComm(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &MSComm::scheduleCheck);
}

MSComm::~MSComm()
{
    if (m_port->isOpen())
        m_port->close();
}

QString MSComm::DevicePath(int port)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    // For example, port 3 gives the value of COM3 when that variable is set, else /dev/ttyS2.
    const QByteArray env = qgetenv(QStringLiteral("COM%1").arg(port).toLatin1().constData());
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

void MSComm::setCommPort(int16_t port)
{
    if (m_port->isOpen())
        raise(err::PortAlreadyOpen, "Port already open");
    if (port < 1)
        raise(err::InvalidPortNumber, "Invalid port number");
    m_commPort = port;
}

void MSComm::setSettings(const QString &settings)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    // A settings string must have exactly four comma-separated parts with a whole-number first
    // part, so "19200,n,8,1" passes and "19200,n,8" raises. Only the baud rate is ever applied to
    // the port.
    bool ok = parts.size() == 4;
    if (ok)
        parts.at(0).toInt(&ok);
    if (!ok)
        throw RuntimeError(380, QStringLiteral("Invalid property value"));
    m_settings = settings;
    if (m_port->isOpen())
        m_port->setBaudRate(parts.at(0).toInt());
}

bool MSComm::PortOpen() const { return m_port->isOpen(); }

void MSComm::setPortOpen(bool open)
{
    if (!open) {
        // Closing a port that is already closed is allowed. It also clears the last event.
        if (m_port->isOpen())
            m_port->close();
        m_commEvent = 0;
        return;
    }
    if (m_port->isOpen())
        raise(err::PortAlreadyOpen, "Port already open");

    const QStringList parts = m_settings.split(QLatin1Char(','));
    m_port->setPortName(DevicePath(m_commPort));
    if (!m_port->open(QIODevice::ReadWrite)) {
        const auto error = m_port->error();
        // The error is cleared so later calls do not see it again. A missing device maps to an
        // invalid port number, and a permission error maps to the port being already open.
        m_port->clearError();
        if (error == QSerialPort::DeviceNotFoundError)
            raise(err::InvalidPortNumber, "Invalid port number");
        if (error == QSerialPort::PermissionError)
            raise(err::PortAlreadyOpen, "Port already open");
        raise(err::DeviceNotAvailable, "The device is not open");
    }
    // The line is always set to 8 data bits, no parity, one stop bit and no flow control, whatever
    // the settings string says after the baud rate.
    m_port->setBaudRate(parts.value(0).toInt());
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_everOpened = true;
}

void MSComm::Output(const QByteArray &bytes)
{
    if (!m_port->isOpen())
        raise(err::PortNotOpen, "Operation valid only when the port is open");
    m_port->write(bytes);
    // Hand the bytes to the driver now: the caller may block in a wait
    // before the event loop runs again.
    while (m_port->bytesToWrite() > 0) {
        // Each wait lasts up to one second. The loop stops at the first wait that times out and
        // leaves any bytes still queued.
        if (!m_port->waitForBytesWritten(1000))
            break;
    }
}

void MSComm::pullWaiting()
{
    // Qt reads the driver's buffer only from its event loop; a caller that
    // blocked in a wait must still see every byte that arrived meanwhile.
    while (m_port->isOpen() && m_port->waitForReadyRead(0)) {
    }
}

QByteArray MSComm::Input()
{
    if (!m_port->isOpen())
        raise(err::PortNotOpen, "Operation valid only when the port is open");
    pullWaiting();
    // InputLen above 0 caps how many bytes one call returns. Otherwise everything waiting is
    // returned.
    if (m_inputLen > 0)
        return m_port->read(m_inputLen);
    return m_port->readAll();
}

int MSComm::InBufferCount()
{
    if (!m_port->isOpen())
        raise(err::PortNotOpen, "Operation valid only when the port is open");
    pullWaiting();
    return int(m_port->bytesAvailable());
}

void MSComm::setRThreshold(int n)
{
    // Negative values become 0, which turns the event off. A positive threshold is checked at
    // once, so bytes already waiting can raise the event.
    m_rthreshold = n < 0 ? 0 : n;
    if (m_rthreshold > 0)
        scheduleCheck();
}

void MSComm::scheduleCheck()
{
    // The receive event always runs from the event loop, never inside a
    // procedure that happens to read the port.
    if (m_checkPending)
        return;
    // Several readyRead signals before the timer fires lead to a single check.
    m_checkPending = true;
    QTimer::singleShot(0, this, &MSComm::checkThreshold);
}

void MSComm::checkThreshold()
{
    // The flag is cleared first, so data arriving during an OnComm handler schedules a new check.
    m_checkPending = false;
    if (!m_port->isOpen() || m_rthreshold <= 0)
        return;
    if (m_port->bytesAvailable() >= m_rthreshold) {
        m_commEvent = comEvReceive;
        emit OnComm();
    }
}

} // namespace ws
