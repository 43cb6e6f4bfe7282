// The UDP socket control of the remote session: a remote host and port, a
// bound local port, texts sent as single datagrams and an arrival event for
// each datagram received.
//
// Only datagrams whose sender is the remote host set last are taken in; any
// other sender's datagrams are dropped unseen, so that a stranger on the
// network cannot put values on the receiving screen.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>

class QUdpSocket;

namespace ws {

class Winsock : public QObject {
    Q_OBJECT
public:
    explicit Winsock(QObject *parent = nullptr);
    ~Winsock() override;

    QString RemoteHost() const { return m_remoteHost; }
    // A dotted IPv4 address or a host name; a name is looked up at once.
    // 11001 "Host not found" when it names no host (the previous host stays).
    void setRemoteHost(const QString &host);
    // The same without waiting: a dotted address is taken at once, a name is
    // looked up in the background and taken when its addresses come.
    // done(found) runs then (at once for an address); a later look-up
    // replaces one still running, whose answer is then dropped.
    void LookUpRemoteHost(const QString &host, std::function<void(bool found)> done);

    int32_t RemotePort() const { return m_remotePort; }
    void setRemotePort(int32_t port); // 380 outside 0..65535

    // Binds the local port: 380 outside 0..65535, 10048 when the port is
    // taken, 10013 when not allowed, 40020 while already bound.
    void Bind(int32_t localPort);
    int32_t LocalPort() const;
    bool bound() const;
    void Close();

    // Sends the text as one datagram (an empty text as an empty datagram) to
    // the remote host and port; false when it could not go out.
    bool SendData(const QString &text);

    // The datagram of the arrival event being handled.
    QString GetData() const { return QString::fromLatin1(m_arrived); }

    // Datagrams dropped because their sender was not the remote host.
    int droppedCount() const { return m_dropped; }

signals:
    // One event for what was waiting: the newest datagram of the remote
    // host (a flood is taken in turns, a few milliseconds at a time).
    void DataArrival(int bytesTotal);
    // The first datagram dropped from a sender that is not the remote host.
    void StrangerDropped(const QHostAddress &sender);

private:
    void readPending();
    // Takes host with its addresses; false (nothing changed) when there are none.
    bool takeRemoteHost(const QString &host, const QList<QHostAddress> &addresses);
    bool fromRemoteHost(const QHostAddress &sender) const;

    QUdpSocket *m_socket;
    QString m_remoteHost;
    QList<QHostAddress> m_remoteAddresses;
    int32_t m_remotePort = 0;
    QByteArray m_arrived;
    int m_dropped = 0;
    QSet<QString> m_strangers; // senders already told of
    int m_lookUp = 0;          // number of the latest look-up
};

// The IPv4 addresses a remote host text stands for: the address itself for a
// dotted address, else the looked-up addresses of the name (empty when none).
QList<QHostAddress> ResolveRemoteHost(const QString &host);

// Whether a datagram's sender is one of the remote host's addresses.
bool SenderMatches(const QHostAddress &sender, const QList<QHostAddress> &remote);

} // namespace ws
