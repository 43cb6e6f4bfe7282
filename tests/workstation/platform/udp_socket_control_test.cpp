/*
 * Exercises the Winsock UDP control against real loopback sockets: property checks that throw
 * numbered RuntimeErrors, binding and releasing ports, sending each text as one datagram, and
 * filtering arrivals by the remote host. ErrorNumber turns a thrown RuntimeError into its number,
 * so each refusal compares as an integer, and 0 means nothing was thrown. Ports come from
 * FreeUdpPort. Peers bind port 0 on a loopback address of their own and send to LocalHost, and the
 * tests wait on results with waitUntil.
 */
#include "common/runtime_error.h"
#include "udp_test_ports.h"
#include "wait.h"
#include "workstation/platform/udp_socket_control.h"
#include "workstation_test.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

using namespace ws;
using testsupport::FreeUdpPort;
using testsupport::waitUntil;

namespace {

int ErrorNumber(const std::function<void()> &f)
{
    try {
        f();
    } catch (const RuntimeError &e) {
        return e.number();
    }
    return 0;
}

// A peer socket on a loopback address of its own choosing.
struct Peer {
    explicit Peer(const char *address = "127.0.0.1") { socket.bind(QHostAddress(QString::fromLatin1(address)), 0); }
    void send(const QByteArray &text, int port) { socket.writeDatagram(text, QHostAddress::LocalHost, quint16(port)); }
    QUdpSocket socket;
};

class UdpControl : public testsupport::WorkstationTest {};

} // namespace

TEST_F(UdpControl, PortsAndHostsThatWillNotDo)
{
    Winsock s;
    // 65536 and -1 both fall outside the accepted range and are refused with the same number.
    EXPECT_EQ(ErrorNumber([&] { s.setRemotePort(65536); }), err::InvalidPropertyValue);
    EXPECT_EQ(ErrorNumber([&] { s.setRemotePort(-1); }), err::InvalidPropertyValue);
    EXPECT_EQ(ErrorNumber([&] { s.Bind(70000); }), err::InvalidPropertyValue);
    EXPECT_EQ(ErrorNumber([&] { s.setRemoteHost(QStringLiteral("no-such-host.invalid")); }), err::SocketHostNotFound);
    // A dotted address with a part above 255 fails in the same way as an unknown name.
    EXPECT_EQ(ErrorNumber([&] { s.setRemoteHost(QStringLiteral("300.1.2.3")); }), err::SocketHostNotFound);
    EXPECT_TRUE(s.RemoteHost().isEmpty()); // a failed host leaves the previous one

    s.setRemoteHost(QStringLiteral("127.0.0.1"));
    // An empty name is refused too, and the host set before it stays.
    EXPECT_EQ(ErrorNumber([&] { s.setRemoteHost(QString()); }), err::SocketHostNotFound);
    EXPECT_EQ(s.RemoteHost(), QStringLiteral("127.0.0.1"));
}

TEST_F(UdpControl, APortHeldElsewhereIsRefusedAndBindingTwiceIsABadState)
{
    const int port = FreeUdpPort();
    Winsock first, second;
    first.Bind(port);
    EXPECT_TRUE(first.bound());
    EXPECT_EQ(first.LocalPort(), port);
    // The port is held by first, so the second control's bind fails and leaves it unbound.
    EXPECT_EQ(ErrorNumber([&] { second.Bind(port); }), err::AddressInUse);
    EXPECT_FALSE(second.bound());
    // Binding a control that is already bound is a state error, with a different number from a
    // taken address.
    EXPECT_EQ(ErrorNumber([&] { first.Bind(port); }), err::InvalidOperationAtCurrentState);
    first.Close();
    EXPECT_FALSE(first.bound());
    second.Bind(port); // free again after Close
    EXPECT_TRUE(second.bound());
}

TEST_F(UdpControl, SendsTextsAsSingleDatagramsIncludingTheEmptyOne)
{
    QUdpSocket listener;
    ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
    Winsock s;
    s.setRemoteHost(QStringLiteral("localhost"));
    s.setRemotePort(listener.localPort());
    EXPECT_TRUE(s.SendData(QStringLiteral("KS1/2KS")));
    // An empty text still goes out as a datagram of length zero, so two datagrams arrive.
    EXPECT_TRUE(s.SendData(QString()));
    QList<QByteArray> got;
    // Drains every pending datagram on each poll, since both may already be waiting at the first
    // check.
    ASSERT_TRUE(waitUntil([&] {
        while (listener.hasPendingDatagrams())
            got << listener.receiveDatagram().data();
        return got.size() == 2;
    }));
    EXPECT_EQ(got[0], QByteArray("KS1/2KS"));
    EXPECT_EQ(got[1], QByteArray());
}

TEST_F(UdpControl, TakesDatagramsOnlyFromTheRemoteHost)
{
    const int port = FreeUdpPort();
    Winsock s;
    s.setRemoteHost(QStringLiteral("127.0.0.1"));
    s.Bind(port);
    QStringList arrived;
    QObject::connect(&s, &Winsock::DataArrival, [&](int bytes) {
        // GetData is read twice in the handler, and the second read still returns the text, as
        // arrived[0] checks.
        EXPECT_EQ(bytes, s.GetData().size());
        arrived << s.GetData();
    });

    Peer stranger("127.0.0.2");
    stranger.send("KS99/99KS", port);
    // A sender whose address is not the remote host raises no DataArrival and is only counted by
    // droppedCount.
    ASSERT_TRUE(waitUntil([&] { return s.droppedCount() == 1; }));
    EXPECT_TRUE(arrived.isEmpty());

    Peer known;
    known.send("KS1/2KS", port);
    ASSERT_TRUE(waitUntil([&] { return arrived.size() == 1; }));
    EXPECT_EQ(arrived[0], QStringLiteral("KS1/2KS"));

    // The remote host set last decides: now the other address is the peer.
    s.setRemoteHost(QStringLiteral("127.0.0.2"));
    known.send("KS3/4KS", port);
    stranger.send("KS5/6KS", port);
    // After the switch, the former peer's datagram is the one dropped, and the other address's
    // datagram is delivered.
    ASSERT_TRUE(waitUntil([&] { return arrived.size() == 2 && s.droppedCount() == 2; }));
    EXPECT_EQ(arrived[1], QStringLiteral("KS5/6KS"));
}

TEST(UdpSenderCheck, AddressesCompareAsIPv4)
{
    const QList<QHostAddress> remote{QHostAddress(QStringLiteral("192.168.1.7"))};
    EXPECT_TRUE(SenderMatches(QHostAddress(QStringLiteral("192.168.1.7")), remote));
    // An IPv4-mapped IPv6 sender matches the plain IPv4 remote address.
    EXPECT_TRUE(SenderMatches(QHostAddress(QStringLiteral("::ffff:192.168.1.7")), remote));
    EXPECT_FALSE(SenderMatches(QHostAddress(QStringLiteral("192.168.1.8")), remote));
    EXPECT_FALSE(SenderMatches(QHostAddress(QStringLiteral("192.168.1.7")), {}));
}
