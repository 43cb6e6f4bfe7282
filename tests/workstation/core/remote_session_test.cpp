/*
 * Tests for the remote session window: its loaded defaults, how role and Reset rebind its UDP
 * socket, and a sender relaying live angles from an emulated device to a receiver. They also cover
 * the receiver decoding datagrams and dropping other hosts, host lookups that don't block, reset
 * and bind failures, closing, and the shell menus that open the window. The fixture picks two free
 * UDP ports for each test and sets them as the session ports before any window is made. It puts
 * the defaults back after deleting the windows. Each window opened through the fixture is shown
 * and then waited on until Reset is enabled, which means its host lookup has finished.
 */
#include "kestrava_fixture.h"
#include "scripted_sockets.h"
#include "udp_peer.h"
#include "udp_test_ports.h"
#include "wait.h"
#include "workstation/core/remote_session.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/udp_socket_control.h"
#include "workstation/platform/winsock_layer.h"
#include "workstation/rules/angle_datagram.h"
#include "workstation_test.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUdpSocket>

using namespace ws;
using testsupport::Peer;
using testsupport::waitUntil;

namespace {

// Port boxes hold plain decimal text, so expected box contents are built with this.
QString Num(int n) { return QString::number(n); }

// Fixture that owns every window it opens and gives the session fresh ports; windows a test
// deletes itself, as Return does, are skipped through their QPointer.
class RemoteSessionTest : public testsupport::WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        // The ports are set before any window exists, because a window takes them at load: the
        // load test expects the Bind and Port boxes to show these ports, not 1001 and 1002.
        std::tie(senderPort, receiverPort) = testsupport::TwoFreeUdpPorts();
        RemoteSession::SetSessionPorts(senderPort, receiverPort);
    }
    void TearDown() override
    {
        // A window already destroyed leaves a null QPointer, and deleting null does nothing, so
        // each window is deleted at most once.
        for (const QPointer<RemoteSession> &w : windows)
            delete w.data();
        // Later tests that read SenderPort and ReceiverPort, such as the one expecting 1001 and
        // 1002, need the defaults back.
        RemoteSession::SetSessionPorts(DefaultSendPort, DefaultReceivePort);
        WorkstationTest::TearDown();
    }
    RemoteSession *open()
    {
        auto *w = new RemoteSession;
        windows << w;
        w->show();
        // EXPECT rather than ASSERT, so a lookup that never finishes is reported while the test
        // still gets its window.
        EXPECT_TRUE(answered(w));
        return w;
    }
    // The remote host is looked up without waiting; Reset comes back when
    // the answer is in.
    static bool answered(RemoteSession *w)
    {
        // Reset stays disabled while the lookup runs and is enabled whether or not the host was
        // found, so its state marks that the answer is in.
        return waitUntil([w] { return w->cmdReset->isEnabled(); });
    }
    static void reset(RemoteSession *w)
    {
        w->cmdReset->click();
        EXPECT_TRUE(answered(w));
    }
    // A window switched to the receiver role and re-bound by Reset.
    RemoteSession *openReceiver()
    {
        RemoteSession *w = open();
        // Choosing the receiver role only swaps the port boxes; the socket moves to the receiver
        // port only when Reset is pressed.
        w->optSession2->click();
        reset(w);
        return w;
    }

    // Filled in SetUp: the window sending as sender binds senderPort and sends to receiverPort,
    // and a receiver does the reverse.
    int senderPort = 0, receiverPort = 0;
    QList<QPointer<RemoteSession>> windows;
};

} // namespace

TEST(RemoteSessionPorts, TheSenderBinds1001AndSendsTo1002)
{
    EXPECT_EQ(DefaultSendPort, 1001);
    EXPECT_EQ(DefaultReceivePort, 1002);
    EXPECT_EQ(RemoteSession::SenderPort(), 1001);
    EXPECT_EQ(RemoteSession::ReceiverPort(), 1002);
}

TEST_F(RemoteSessionTest, LoadShowsTheSenderDefaultsAndBindsTheSendersPort)
{
    RemoteSession *w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Remote Session"));
    EXPECT_EQ(w->mnuData->title(), QStringLiteral("&File"));
    EXPECT_EQ(w->txtWhoAmI->text(), LocalComputerName());
    EXPECT_EQ(w->txtPort->text(), Num(receiverPort));
    EXPECT_EQ(w->txtBind->text(), Num(senderPort));
    EXPECT_EQ(w->txtRH5->text(), RemoteSession::DefaultRemoteHostName());
    EXPECT_EQ(QStringList({w->txtRH1->text(), w->txtRH2->text(), w->txtRH3->text(), w->txtRH4->text()})
                  .join(QLatin1Char('.')),
              RemoteSession::DefaultRemoteAddress());
    for (QLineEdit *box : {w->txtLH1, w->txtLH2, w->txtLH3, w->txtLH4})
        EXPECT_FALSE(box->text().isEmpty());
    EXPECT_TRUE(w->optRemoteHost2->isChecked());
    EXPECT_TRUE(w->optSession1->isChecked());
    EXPECT_TRUE(w->optNoSend->isChecked());
    EXPECT_TRUE(w->optDialNo->isChecked());
    EXPECT_FALSE(w->fraDial->isEnabled());
    EXPECT_TRUE(w->fraSend->isEnabled());
    EXPECT_FALSE(w->SendEnabled());
    EXPECT_FALSE(w->DisplayReceived());
    EXPECT_FALSE(w->mnuSample->isChecked());
    // Bound as sender at load: local senderPort, remote receiverPort, remote host the default
    // name.
    EXPECT_EQ(w->udpPeerA->LocalPort(), senderPort);
    EXPECT_EQ(w->udpPeerA->RemotePort(), receiverPort);
    EXPECT_EQ(w->udpPeerA->RemoteHost(), RemoteSession::DefaultRemoteHostName());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RemoteSessionTest, RolesFillTheBoxesAndOnlyResetRebinds)
{
    RemoteSession *w = open();
    w->optSession2->click();
    EXPECT_FALSE(w->mnuSample->isEnabled());
    EXPECT_FALSE(w->fraSend->isEnabled());
    EXPECT_TRUE(w->fraDial->isEnabled());
    EXPECT_EQ(w->txtPort->text(), Num(senderPort));
    EXPECT_EQ(w->txtBind->text(), Num(receiverPort));
    EXPECT_EQ(w->udpPeerA->LocalPort(), senderPort); // not yet

    reset(w);
    EXPECT_EQ(w->udpPeerA->LocalPort(), receiverPort);
    EXPECT_EQ(w->udpPeerA->RemotePort(), senderPort);

    w->optSession1->click();
    EXPECT_TRUE(w->mnuSample->isEnabled());
    EXPECT_TRUE(w->fraSend->isEnabled());
    EXPECT_FALSE(w->fraDial->isEnabled());
    EXPECT_EQ(w->txtPort->text(), Num(receiverPort));
    EXPECT_EQ(w->txtBind->text(), Num(senderPort));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RemoteSessionTest, SenderRelaysLiveAnglesToAReceiverThatShowsWholeDegrees)
{
    // The emulated device sits on comm port 1, and CommPortNumber points the window at it so
    // Sample opens that port.
    testsupport::KestravaOnPort emu(1);
    emu->setAngleWords({0x08BF, 0xBF25}); // 12.3 and -45.6 degrees
    CommPortNumber = 1;

    RemoteSession *receiver = openReceiver();
    receiver->optDialYes->click();
    RemoteSession *sender = open();
    sender->optSend->click();
    sender->mnuSample->trigger();
    EXPECT_TRUE(sender->mnuSample->isChecked());
    EXPECT_FALSE(sender->fraSession->isEnabled());

    // Waiting on Y is enough: the receiver starts empty, so -46 can only come from a decoded
    // datagram. -45.6 rounds to -46 and 12.3 to 12, since the receiver shows whole degrees while
    // the sender keeps one decimal.
    ASSERT_TRUE(waitUntil([&] { return receiver->txtY->text() == QStringLiteral("-46"); }));
    EXPECT_EQ(receiver->txtX->text(), QStringLiteral("12"));
    // The datagram is "KS", X, "/", Y, "KS", carrying the sender's one-decimal text.
    EXPECT_EQ(receiver->txtReceive->toPlainText(), QStringLiteral("KS12.3/-45.6KS"));
    EXPECT_DOUBLE_EQ(receiver->dialX->Value(), 12);
    EXPECT_DOUBLE_EQ(receiver->dialY->Value(), -46);
    EXPECT_EQ(sender->txtX->text(), QStringLiteral("12.3"));
    EXPECT_EQ(sender->txtY->text(), QStringLiteral("-45.6"));
    EXPECT_DOUBLE_EQ(sender->dialX->Value(), 12.3);
    EXPECT_DOUBLE_EQ(sender->dialY->Value(), -45.6);
    EXPECT_EQ(sender->OutMessage(), QStringLiteral("KS12.3/-45.6KS"));
    EXPECT_DOUBLE_EQ(AngleX, 12.3);
    EXPECT_DOUBLE_EQ(AngleY, -45.6);

    // A new sample value reaches the receiver too.
    emu->setAngleWords({0x7FFF, 0x8000});
    // With these words the sender's values become 180 and -90, and the receiver follows without a
    // restart.
    ASSERT_TRUE(waitUntil([&] { return receiver->txtX->text() == QStringLiteral("180"); }));
    EXPECT_EQ(receiver->txtY->text(), QStringLiteral("-90"));

    // Stopping empties the sender's boxes and dials and closes the port, but the send box keeps
    // the last datagram sent.
    sender->mnuSample->trigger();
    EXPECT_FALSE(sender->mnuSample->isChecked());
    EXPECT_TRUE(sender->fraSession->isEnabled());
    EXPECT_TRUE(sender->txtX->text().isEmpty());
    EXPECT_TRUE(sender->txtY->text().isEmpty());
    EXPECT_DOUBLE_EQ(sender->dialX->Value(), 0);
    EXPECT_DOUBLE_EQ(sender->dialY->Value(), 0);
    EXPECT_EQ(sender->txtSend->toPlainText(), QStringLiteral("KS180/-90KS"));
    EXPECT_FALSE(sender->MSComm1->PortOpen());
    // Every byte the device got is 'A', the angle request, so the window sent it nothing else.
    for (uint8_t b : emu.receivedBytes())
        ASSERT_EQ(b, uint8_t('A'));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RemoteSessionTest, NothingIsSentUntilSendIsChosen)
{
    testsupport::KestravaOnPort emu(1);
    emu->setAngleWords({0x08BF, 0xBF25});
    CommPortNumber = 1;
    Peer other("127.0.0.1", receiverPort);
    RemoteSession *sender = open();
    sender->mnuSample->trigger();
    // Twenty requests mean many samples taken with No Send still chosen.
    ASSERT_TRUE(emu.waitForCommands(20));
    EXPECT_EQ(sender->txtX->text(), QStringLiteral("12.3"));
    other.receive(0);
    EXPECT_TRUE(other.got.isEmpty());
    EXPECT_TRUE(sender->txtSend->toPlainText().isEmpty());

    sender->optSend->click();
    ASSERT_TRUE(other.receive(3)); // one datagram per sample
    for (const QByteArray &d : other.got)
        EXPECT_EQ(d, QByteArray("KS12.3/-45.6KS"));

    // Loopback datagrams are queued as they are sent: what is there now is
    // everything sent before "No Send".
    sender->optNoSend->click();
    other.receive(0);
    const qsizetype sent = other.got.size();
    // Twenty further requests mean further samples; a datagram for any of them would show in the
    // second receive.
    ASSERT_TRUE(emu.waitForCommands(emu->commandCount() + 20));
    other.receive(0);
    EXPECT_EQ(other.got.size(), sent);
}

TEST_F(RemoteSessionTest, ReceiverShowsEveryDatagramAndDecodesOnlyWhenAsked)
{
    RemoteSession *w = openReceiver();
    Peer other;
    const auto deliver = [&](const QByteArray &text) {
        w->cmdClearReceive->click(); // so that the same text again is seen to arrive
        other.send(text, receiverPort);
        ASSERT_TRUE(waitUntil([&] { return w->txtReceive->toPlainText() == QString::fromLatin1(text); }));
    };
    deliver("KS12.5/-45.6KS");
    EXPECT_TRUE(w->txtX->text().isEmpty()); // display "No"

    w->optDialYes->click();
    // Each case runs in order and keeps what the one before left. For example, after "KS7KS" X is
    // still 12 and Y is 7; "KS40000/5KS" gives Y 5 and leaves X at 12; "KS-3/90000KS" takes X -3
    // and keeps Y 5.
    const struct { const char *text, *x, *y; } cases[] = {
        {"KS12.5/-45.6KS", "12", "-46"},
        {"hello", "12", "-46"},          // unframed: only the receive box
        {"KS7KS", "12", "7"},            // no "/": X kept
        {"KS40000/5KS", "12", "5"},      // beyond 16 bits: X kept
        {"KS-3/90000KS", "-3", "5"},
        {"KS1e400/7KS", "-3", "7"},      // too large even for a double: X kept, not 0
    };
    for (const auto &c : cases) {
        deliver(c.text);
        EXPECT_EQ(w->txtX->text(), QString::fromLatin1(c.x)) << c.text;
        EXPECT_EQ(w->txtY->text(), QString::fromLatin1(c.y)) << c.text;
    }
    // After the last case X is -3, from the fifth datagram, and Y is 7, from the sixth, whose X
    // was rejected.
    EXPECT_EQ(w->ReceivedX(), -3);
    EXPECT_EQ(w->ReceivedY(), 7);
    EXPECT_DOUBLE_EQ(w->dialX->Value(), -3);

    // With display back at No, a framed datagram reaches only the receive box and X stays -3.
    w->optDialNo->click();
    deliver("KS1/1KS");
    EXPECT_EQ(w->txtX->text(), QStringLiteral("-3"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RemoteSessionTest, DatagramsFromAnyOtherHostAreDropped)
{
    RemoteSession *w = openReceiver();
    w->optDialYes->click();
    Peer known, stranger("127.0.0.2");
    // The label stays hidden until the first datagram is dropped.
    EXPECT_TRUE(w->lblStrangers->isHidden());
    stranger.send("KS66/66KS", receiverPort);
    ASSERT_TRUE(waitUntil([&] { return w->udpPeerA->droppedCount() == 1; }));
    EXPECT_TRUE(w->txtReceive->toPlainText().isEmpty());
    EXPECT_TRUE(w->txtX->text().isEmpty());
    // The window says why nothing shows, once per sender.
    EXPECT_FALSE(w->lblStrangers->isHidden());
    EXPECT_EQ(w->lblStrangers->text(), QStringLiteral("Dropped datagrams from 127.0.0.2: not the remote host."));
    stranger.send("KS67/67KS", receiverPort);
    ASSERT_TRUE(waitUntil([&] { return w->udpPeerA->droppedCount() == 2; }));
    // A second drop from the same sender raises the count but doesn't repeat its line.
    EXPECT_EQ(w->lblStrangers->text().count(QStringLiteral("127.0.0.2")), 1);

    // The four address boxes name the other host: now it is the peer.
    w->optRemoteHost1->click();
    for (auto [box, text] : {std::pair{w->txtRH1, "127"}, {w->txtRH2, "0"}, {w->txtRH3, "0"}, {w->txtRH4, " 2 "}})
        box->setText(QString::fromLatin1(text));
    reset(w);
    EXPECT_EQ(w->udpPeerA->RemoteHost(), QStringLiteral("127.0.0.2"));
    known.send("KS1/1KS", receiverPort);
    ASSERT_TRUE(waitUntil([&] { return w->udpPeerA->droppedCount() == 3; }));
    EXPECT_TRUE(w->lblStrangers->text().endsWith(QStringLiteral("\nDropped datagrams from 127.0.0.1: not the remote host.")));
    stranger.send("KS66/-66KS", receiverPort);
    ASSERT_TRUE(waitUntil([&] { return w->txtX->text() == QStringLiteral("66"); }));
    EXPECT_EQ(w->txtY->text(), QStringLiteral("-66"));
    EXPECT_TRUE(ui.messages.empty());
}

// What waited is taken in one go and the newest shown, so that a peer
// sending faster than the window shows never holds it up.
TEST_F(RemoteSessionTest, AFloodOfDatagramsShowsTheNewest)
{
    RemoteSession *w = openReceiver();
    // Counts DataArrival signals, to show one arrival takes many queued datagrams.
    int arrivals = 0;
    QObject::connect(w->udpPeerA, &Winsock::DataArrival, w, [&] { ++arrivals; });
    Peer other;
    constexpr int Flood = 100; // all sent before the window looks
    for (int k = 0; k < Flood; ++k)
        other.send("KS" + QByteArray::number(k) + "/0KS", receiverPort);
    const QString newest = QStringLiteral("KS%1/0KS").arg(Flood - 1);
    ASSERT_TRUE(waitUntil([&] { return w->txtReceive->toPlainText() == newest; }));
    testsupport::pumpFor(50);
    EXPECT_EQ(w->txtReceive->toPlainText(), newest);
    // Fewer than 50 signals for 100 datagrams shows that one read emptied several at once, keeping
    // only the last.
    EXPECT_LT(arrivals, Flood / 2);
}

// The remote host's name is looked up without freezing the window: Reset
// is unavailable until the answer is in, at load and at every Reset.
TEST_F(RemoteSessionTest, HostNamesAreLookedUpWithoutWaitingAndResetWaitsForTheAnswer)
{
    auto *w = new RemoteSession;
    windows << w;
    // The window isn't shown here, so the lookup already starts when it is built.
    EXPECT_FALSE(w->cmdReset->isEnabled()); // "localhost" is being looked up
    ASSERT_TRUE(answered(w));
    EXPECT_TRUE(w->udpPeerA->bound());

    const struct { const char *host; bool found; } hosts[] = {{"localhost", true}, {"no-such-host.invalid", false}};
    for (const auto &h : hosts) {
        SCOPED_TRACE(h.host);
        ui.messages.clear();
        w->txtRH5->setText(QString::fromLatin1(h.host));
        w->cmdReset->click();
        EXPECT_FALSE(w->cmdReset->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return w->cmdReset->isEnabled(); }));
        // A name that isn't found gives exactly one message, and a found one gives none.
        EXPECT_EQ(ui.messages.size(), h.found ? 0u : 1u);
        if (!h.found) {
            EXPECT_EQ(ui.last().text, QStringLiteral("The remote host \"no-such-host.invalid\" cannot be found."));
        }
        // A failed lookup leaves the socket aimed at the last host found, here "localhost" from
        // the first case.
        EXPECT_EQ(w->udpPeerA->RemoteHost(), QStringLiteral("localhost")); // a host not found changes nothing
    }
}

TEST_F(RemoteSessionTest, SendBoxSendsEveryChangeAndClearSendsTheEmptyText)
{
    Peer other("127.0.0.1", receiverPort);
    RemoteSession *w = open();
    // Every keystroke sends the whole box text, so typing "hi" sends "h", then "hi".
    QTest::keyClicks(w->txtSend, QStringLiteral("hi"));
    ASSERT_TRUE(other.receive(2));
    EXPECT_EQ(other.got[0], QByteArray("h"));
    EXPECT_EQ(other.got[1], QByteArray("hi"));

    w->cmdClearSend->click();
    // Clearing the send box is a change too, so it sends an empty datagram as the third one.
    ASSERT_TRUE(other.receive(3));
    EXPECT_EQ(other.got[2], QByteArray());

    w->txtReceive->setPlainText(QStringLiteral("KS1/1KS"));
    w->cmdClearReceive->click();
    EXPECT_TRUE(w->txtReceive->toPlainText().isEmpty());
    // Clearing the receive box sends nothing: after a short wait the peer still has three.
    testsupport::pumpFor(50);
    other.receive(0);
    EXPECT_EQ(other.got.size(), 3);
}

TEST_F(RemoteSessionTest, ResetFailuresAreExplainedAndChangeNothing)
{
    RemoteSession *w = open();
    // Ports must be numbers from 1 to 65535. A host of only spaces counts as no host, and a name
    // that doesn't resolve gets its own message.
    const struct { const char *host, *port, *bind, *message; } cases[] = {
        {"localhost", "abc", "2000", "The remote port \"abc\" is not a port number from 1 to 65535."},
        {"localhost", "70000", "2000", "The remote port \"70000\" is not a port number from 1 to 65535."},
        {"localhost", "2000", "0", "The local port \"0\" is not a port number from 1 to 65535."},
        {"no-such-host.invalid", "2000", "2000", "The remote host \"no-such-host.invalid\" cannot be found."},
        {"  ", "2000", "2000", "No remote host is given. Enter its name or its address and press Reset."},
    };
    for (const auto &c : cases) {
        w->txtRH5->setText(QString::fromLatin1(c.host));
        w->txtPort->setText(QString::fromLatin1(c.port));
        w->txtBind->setText(QString::fromLatin1(c.bind));
        reset(w);
        ASSERT_FALSE(ui.messages.empty()) << c.message;
        EXPECT_EQ(ui.last().text, QString::fromLatin1(c.message));
        EXPECT_EQ(ui.last().title, QStringLiteral("Kestrava"));
        // Each failed Reset leaves the socket bound as it was at load.
        EXPECT_EQ(w->udpPeerA->LocalPort(), senderPort) << c.message;
        EXPECT_EQ(w->udpPeerA->RemotePort(), receiverPort) << c.message;
        EXPECT_EQ(w->udpPeerA->RemoteHost(), QStringLiteral("localhost")) << c.message;
    }

    // Four address boxes that make no address.
    w->optRemoteHost1->click();
    w->txtRH1->setText(QStringLiteral("300"));
    w->txtPort->setText(Num(receiverPort));
    w->txtBind->setText(Num(senderPort));
    reset(w);
    EXPECT_EQ(ui.last().text, QStringLiteral("The remote host \"300.0.0.1\" cannot be found."));
    // These failures are messages only: the program goes on and writes no error log.
    EXPECT_EQ(ui.programEnded, 0);
    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("/Logs/error.log")));
}

TEST_F(RemoteSessionTest, APortInUseIsExplainedAtResetAndAtLoad)
{
    QUdpSocket holder;
    // Holding senderPort without sharing makes the window's bind at load fail.
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, quint16(senderPort), QAbstractSocket::DontShareAddress));
    RemoteSession *w = open();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text,
              QStringLiteral("Local port %1 is already in use. Choose another port and press Reset.").arg(senderPort));
    // The rest of the load went on: the address is shown and the choices set.
    EXPECT_FALSE(w->txtLH4->text().isEmpty());
    EXPECT_FALSE(w->fraDial->isEnabled());
    EXPECT_FALSE(w->udpPeerA->bound());

    // Moving to the free receiverPort succeeds without a new message.
    w->txtBind->setText(Num(receiverPort));
    reset(w);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(w->udpPeerA->LocalPort(), receiverPort);

    holder.close();
    QUdpSocket second;
    // Port 0 lets the system choose a free port, which this socket then holds, so Reset to that
    // port must fail.
    ASSERT_TRUE(second.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    w->txtBind->setText(Num(second.localPort()));
    reset(w);
    EXPECT_EQ(ui.last().text, QStringLiteral("Local port %1 is already in use. Choose another port and press Reset.")
                                  .arg(second.localPort()));
    EXPECT_FALSE(w->udpPeerA->bound());
    EXPECT_EQ(ui.programEnded, 0);

    w->mnuReturn->trigger(); // closing after a failed bind is quiet
    // The message count stays at two: the earlier failures add nothing when the window closes.
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.programEnded, 0);
}

TEST_F(RemoteSessionTest, ReturnClosesTheWindowItsPortAndItsSockets)
{
    testsupport::KestravaOnPort emu(1);
    CommPortNumber = 1;
    RemoteSession *w = open();
    w->mnuSample->trigger();
    ASSERT_TRUE(emu.waitForCommands(5));
    QPointer<RemoteSession> alive(w);
    w->mnuReturn->trigger();
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
    const std::size_t after = emu->commandCount();
    testsupport::pumpFor(100);
    // One more command is allowed: a request already handed to the device before the close may
    // still be counted.
    EXPECT_LE(emu->commandCount(), after + 1);
    // The port is free again and the sockets' start-ups and clean-ups pair up.
    QUdpSocket probe;
    // Binding senderPort without sharing succeeds only if the closed window released it.
    EXPECT_TRUE(probe.bind(QHostAddress::AnyIPv4, quint16(senderPort), QAbstractSocket::DontShareAddress));
    // StopWinsock returns false here, meaning no start-up was left open.
    EXPECT_FALSE(StopWinsock()); // no start-up left to clean up
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(RemoteSessionTest, TalvornOpensItFromTheDisplayMenu)
{
    // The shell is started as Talvorn, whose Display menu can hold the remote item.
    startShell(true);
    EXPECT_FALSE(main->mnuRemote->isVisible());
    // Ctrl+F7 reveals the hidden Remote item.
    main->Form_KeyDown(Qt::Key_F7, Qt::ControlModifier);
    ASSERT_TRUE(main->mnuRemote->isVisible());
    main->mnuRemote->trigger();
    auto *sub = frame->area()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto *w = qobject_cast<RemoteSession *>(sub->widget());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->mnuData->title(), QStringLiteral("&Data"));
    main->mnuRemote->trigger(); // the same window again
    // The sub-window count doesn't grow when the item is triggered again.
    EXPECT_EQ(frame->area()->subWindowList().size(), 2);

    w->mnuReturn->trigger();
    ASSERT_TRUE(waitUntil([&] { return frame->area()->subWindowList().size() == 1; }));
    // With no comm port chosen the item gives a message and opens no window.
    CommPortNumber = 0;
    main->mnuRemote->trigger();
    EXPECT_EQ(ui.last().text, QStringLiteral("No comm port has been selected!"));
    EXPECT_EQ(frame->area()->subWindowList().size(), 1);
}

TEST_F(RemoteSessionTest, TalvaneShowsNoWayIn)
{
    startShell(false);
    EXPECT_FALSE(main->mnuDisplay->menuAction()->isVisible());
    // Under Talvane, Ctrl+F8 doesn't reveal the Display menu either.
    main->Form_KeyDown(Qt::Key_F8, Qt::ControlModifier);
    EXPECT_FALSE(main->mnuDisplay->menuAction()->isVisible());
}

TEST_F(RemoteSessionTest, AddressLookUpFailureLeavesTheBoxesEmptyAndTheWindowOpen)
{
    testsupport::ScriptedSockets lib;
    lib.entry.reset();
    // The scripted library is installed before the window opens, so the load meets the failure,
    // reports it and leaves the local address boxes empty.
    SetSocketsLibrary(&lib);
    RemoteSession *w = open();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, QStringLiteral("Winsock.dll is not responding."));
    EXPECT_EQ(ui.last().title, QStringLiteral("Talvane"));
    for (QLineEdit *box : {w->txtLH1, w->txtLH2, w->txtLH3, w->txtLH4})
        EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(ui.programEnded, 0);

    // A clean-up that fails at close ends the program after its message.
    lib.cleanupResult = 10093;
    w->mnuReturn->trigger();
    EXPECT_EQ(ui.last().text, QStringLiteral("Socket error 10093 occurred in Cleanup "));
    // After the clean-up message the program is marked ended once.
    EXPECT_EQ(ui.programEnded, 1);
    // Later tests use the real sockets library again.
    SetSocketsLibrary(nullptr);
}
