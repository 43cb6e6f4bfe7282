// The other PC of a remote session in tests: a plain UDP socket on a
// loopback address.
#pragma once

#include "wait.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace testsupport {

struct Peer {
    explicit Peer(const char *address = "127.0.0.1", int port = 0)
    {
        socket.bind(QHostAddress(QString::fromLatin1(address)), quint16(port));
    }
    void send(const QByteArray &text, int port) { socket.writeDatagram(text, QHostAddress::LocalHost, quint16(port)); }
    // Pumps events until count datagrams have come.
    bool receive(int count)
    {
        return waitUntil([&] {
            while (socket.hasPendingDatagrams())
                got << socket.receiveDatagram().data();
            return got.size() >= count;
        });
    }
    QUdpSocket socket;
    QList<QByteArray> got;
};

} // namespace testsupport
