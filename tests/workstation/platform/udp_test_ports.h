// Free UDP ports for tests, so that test programs running side by side never
// bind the same one.
#pragma once

#include <QUdpSocket>

namespace testsupport {

// A port that nothing on this machine holds at the moment of asking.
inline int FreeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress))
        return 0;
    return probe.localPort();
}

// Two different free ports.
inline std::pair<int, int> TwoFreeUdpPorts()
{
    QUdpSocket a, b;
    a.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
    b.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
    return {a.localPort(), b.localPort()};
}

} // namespace testsupport
