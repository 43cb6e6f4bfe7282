/*
 * A UDP control that resolves a remote host to IPv4 addresses, binds a local port without sharing
 * it, sends Latin-1 text to the first remote address and keeps only the newest datagram from that
 * host. Look-ups run either blocking (setRemoteHost) or in the background (LookUpRemoteHost); both
 * go through takeRemoteHost, which keeps the previous host when nothing was found. Datagrams from
 * other senders are counted and reported once per address.
 */
#include "workstation/platform/udp_socket_control.h"

#include "common/runtime_error.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <optional>

namespace ws {

namespace {

// Zero passes: bound as a local port it lets the system choose; as a remote port SendData then
// refuses to send.
void CheckPort(int32_t port)
{
    if (port < 0 || port > 65535)
        RaiseError(err::InvalidPropertyValue);
}

QHostAddress AsIPv4(const QHostAddress &a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

// The IPv4 addresses among those a look-up found.
QList<QHostAddress> IPv4Only(const QList<QHostAddress> &addresses)
{
    QList<QHostAddress> out;
    for (const QHostAddress &a : addresses)
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            out.append(a);
    return out;
}

} // namespace

// Blank gives no addresses; a literal address skips DNS, but a literal IPv6 one is filtered out
// and also gives none. fromName blocks until the look-up ends.
QList<QHostAddress> ResolveRemoteHost(const QString &host)
{
    const QString name = host.trimmed();
    if (name.isEmpty())
        return {};
    QHostAddress literal;
    if (literal.setAddress(name))
        return IPv4Only({literal});
    return IPv4Only(QHostInfo::fromName(name).addresses());
}

bool SenderMatches(const QHostAddress &sender, const QList<QHostAddress> &remote)
{
    const QHostAddress s = AsIPv4(sender);
    for (const QHostAddress &r : remote)
        if (AsIPv4(r) == s)
            return true;
    return false;
}

Winsock::Winsock(QObject *parent) : QObject(parent), m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &Winsock::readPending);
}

Winsock::~Winsock() = default;

void Winsock::setRemoteHost(const QString &host)
{
    if (!takeRemoteHost(host, ResolveRemoteHost(host)))
        RaiseError(err::SocketHostNotFound);
}

bool Winsock::takeRemoteHost(const QString &host, const QList<QHostAddress> &addresses)
{
    if (addresses.isEmpty())
        return false; // the previous host stays
    m_remoteHost = host;
    m_remoteAddresses = addresses;
    return true;
}

void Winsock::LookUpRemoteHost(const QString &host, std::function<void(bool found)> done)
{
    // Each call bumps the counter, so only the callback of the latest look-up may change the host.
    const int lookUp = ++m_lookUp;
    const QString name = host.trimmed();
    QHostAddress literal;
    if (name.isEmpty() || literal.setAddress(name))
        return done(takeRemoteHost(host, ResolveRemoteHost(name))); // nothing to look up
    // With this as context, Qt drops the callback if the control is destroyed first.
    QHostInfo::lookupHost(name, this, [this, lookUp, host, done](const QHostInfo &info) {
        if (lookUp != m_lookUp)
            return; // a later look-up took its place
        done(takeRemoteHost(host, IPv4Only(info.addresses())));
    });
}

void Winsock::setRemotePort(int32_t port)
{
    CheckPort(port);
    m_remotePort = port;
}

void Winsock::Bind(int32_t localPort)
{
    CheckPort(localPort);
    // Binding twice is refused; Close comes first.
    if (bound())
        RaiseError(err::InvalidOperationAtCurrentState);
    // No address sharing: a port another program holds is refused, not shared.
    if (m_socket->bind(QHostAddress::AnyIPv4, quint16(localPort), QAbstractSocket::DontShareAddress))
        return;
    const auto error = m_socket->error();
    // abort returns the socket to the unconnected state, so a later Bind can try again.
    m_socket->abort();
    if (error == QAbstractSocket::SocketAccessError)
        RaiseError(err::SocketPermissionDenied);
    RaiseError(err::AddressInUse);
}

int32_t Winsock::LocalPort() const { return bound() ? m_socket->localPort() : 0; }

bool Winsock::bound() const { return m_socket->state() == QAbstractSocket::BoundState; }

void Winsock::Close() { m_socket->abort(); }

bool Winsock::SendData(const QString &text)
{
    // Without a resolved host or with port 0, nothing is sent.
    if (m_remoteAddresses.isEmpty() || m_remotePort <= 0)
        return false;
    const QByteArray payload = text.toLatin1();
    // True only when the whole payload was accepted as one datagram.
    return m_socket->writeDatagram(payload, m_remoteAddresses.first(), quint16(m_remotePort)) == payload.size();
}

bool Winsock::fromRemoteHost(const QHostAddress &sender) const
{
    return SenderMatches(sender, m_remoteAddresses);
}

void Winsock::readPending()
{
    // A flood never holds the window: take what is waiting for a few
    // milliseconds, then let the window breathe and come back for the rest.
    constexpr qint64 TurnMs = 20;
    QElapsedTimer turn;
    turn.start();
    std::optional<QByteArray> newest;
    while (m_socket->hasPendingDatagrams()) {
        // After 20 ms the rest is left for a fresh call from the event loop; the datagrams read so
        // far are still delivered below.
        if (turn.elapsed() >= TurnMs) {
            QTimer::singleShot(0, this, &Winsock::readPending);
            break;
        }
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            continue;
        if (!fromRemoteHost(datagram.senderAddress())) {
            ++m_dropped;
            const QHostAddress sender = AsIPv4(datagram.senderAddress());
            // The signal fires once per distinct sender for the life of the control, while
            // m_dropped counts every datagram dropped.
            if (!m_strangers.contains(sender.toString())) {
                m_strangers.insert(sender.toString());
                emit StrangerDropped(sender);
            }
            continue;
        }
        // A later datagram overwrites an earlier one: of a burst, only the last survives.
        newest = datagram.data();
    }
    if (!newest)
        return;
    m_arrived = *newest;
    // One event per turn that found a datagram from the remote host, with the size of the kept
    // one.
    emit DataArrival(int(m_arrived.size()));
}

} // namespace ws
