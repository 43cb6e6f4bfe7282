/*
 * Relays angle samples between program instances over UDP. When sampling is on, LiveSampler polls
 * the device over the serial port. Each reply is shown in X and Y and, with sending on, written
 * into the send box, whose change event sends it as a datagram. Arriving datagrams are shown and,
 * with display on, decoded into X and Y, whose change events move the dials. One window at a time
 * is kept through g_window, and all windows share the session ports.
 */
#include "workstation/core/remote_session.h"

#include "workstation/core/device_link.h"
#include "workstation/core/live_sampler.h"
#include "workstation/core/live_window_support.h"
#include "workstation/core/session_endpoint.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/udp_socket_control.h"
#include "workstation/platform/ui.h"
#include "workstation/platform/winsock_layer.h"
#include "workstation/rules/angle_datagram.h"
#include "workstation/rules/build_info.h"
#include "workstation/rules/live_conversions.h"
#include "workstation/rules/number_text.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace ws {

namespace {

// These ports are read when a window loads and whenever its role changes.
int g_senderPort = DefaultSendPort;
int g_receiverPort = DefaultReceivePort;
// Becomes null when the window deletes itself on close, so the next OpenRemoteSession makes a new
// one.
QPointer<RemoteSession> g_window;

QString PortText(int port) { return QString::number(port); }

} // namespace

void RemoteSession::SetSessionPorts(int senderPort, int receiverPort)
{
    g_senderPort = senderPort;
    g_receiverPort = receiverPort;
}

int RemoteSession::SenderPort() { return g_senderPort; }
int RemoteSession::ReceiverPort() { return g_receiverPort; }

QString RemoteSession::DefaultRemoteHostName() { return QStringLiteral("localhost"); }
QString RemoteSession::DefaultRemoteAddress() { return QStringLiteral("127.0.0.1"); }

RemoteSession::RemoteSession(QWidget *parent) : FormWindow(parent)
{
    setWindowTitle(QStringLiteral("Remote Session"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    buildControls();
    buildMenu();
    MSComm1 = new MSComm(this);
    udpPeerA = new Winsock(this);
    m_sampler = new LiveSampler(*MSComm1, this, Cmd::SampleAngles, AngleReplyLength);
    m_sampler->onReply = [this](const QByteArray &reply) { showSample(reply); };
    // When the line is lost, sampling is switched off through the same click handler, so the menu
    // and frame states stay in step.
    m_sampler->onLineLost = [this] { SampleOffAfterLoss(mnuSample, [this] { mnuSample_Click(); }); };
    connectEvents();
    Form_Load();
}

// A window that goes away unclosed still ends its sampling and its sockets.
RemoteSession::~RemoteSession() { Form_Unload(); }

void RemoteSession::buildMenu()
{
    mnuData = addFormMenu(LiveWindowDataMenuCaption());
    mnuSample = mnuData->addAction(QStringLiteral("&Sample"));
    mnuSample->setCheckable(true);
    mnuData->addSeparator();
    mnuReturn = mnuData->addAction(QStringLiteral("&Return"));
}

void RemoteSession::connectEvents()
{
    // The check mark is the sampling state: the click handler reads it as it
    // was and sets it itself, so undo the flip the menu made on its own.
    connect(mnuSample, &QAction::triggered, this, [this](bool checked) {
        mnuSample->setChecked(!checked);
        mnuSample_Click();
    });
    connect(mnuReturn, &QAction::triggered, this, &RemoteSession::mnuReturn_Click);
    const auto onSelect = [this](QRadioButton *option, void (RemoteSession::*handler)()) {
        // toggled fires for the option being unchecked too. Only the newly checked option runs its
        // handler.
        connect(option, &QRadioButton::toggled, this, [this, handler](bool on) {
            if (on)
                (this->*handler)();
        });
    };
    onSelect(optSession1, &RemoteSession::optSession1_Click);
    onSelect(optSession2, &RemoteSession::optSession2_Click);
    onSelect(optSend, &RemoteSession::optSend_Click);
    onSelect(optNoSend, &RemoteSession::optNoSend_Click);
    onSelect(optDialYes, &RemoteSession::optDialYes_Click);
    onSelect(optDialNo, &RemoteSession::optDialNo_Click);
    connect(cmdReset, &QPushButton::clicked, this, &RemoteSession::cmdReset_Click);
    connect(cmdClearSend, &QPushButton::clicked, this, &RemoteSession::cmdClearSend_Click);
    connect(cmdClearReceive, &QPushButton::clicked, this, &RemoteSession::cmdClearReceive_Click);
    connect(txtSend, &QPlainTextEdit::textChanged, this, &RemoteSession::txtSend_Change);
    connect(txtX, &QLineEdit::textChanged, this, &RemoteSession::txtX_Change);
    connect(txtY, &QLineEdit::textChanged, this, &RemoteSession::txtY_Change);
    connect(udpPeerA, &Winsock::DataArrival, this, &RemoteSession::udpPeerA_DataArrival);
    connect(udpPeerA, &Winsock::StrangerDropped, this, &RemoteSession::showStranger);
}

void RemoteSession::Form_Load()
{
    Trap(QStringLiteral("Form_Load"), [this] {
        txtWhoAmI->setText(LocalComputerName());
        txtPort->setText(PortText(g_receiverPort));
        txtBind->setText(PortText(g_senderPort));
        txtRH5->setText(DefaultRemoteHostName());
        // The dotted default address fills the four remote boxes. A missing part leaves its box
        // empty.
        const QStringList address = DefaultRemoteAddress().split(QLatin1Char('.'));
        QLineEdit *boxes[] = {txtRH1, txtRH2, txtRH3, txtRH4};
        for (int k = 0; k < 4; ++k)
            boxes[k]->setText(address.value(k));
        // A port that cannot be bound is told as Reset tells it; the window
        // stays usable, so that another port can be chosen.
        applyEndpoint({DefaultRemoteHostName(), PortText(g_receiverPort), PortText(g_senderPort)});
        // Sending and showing received data start off, and the dial choice stays disabled until
        // the receiving role is chosen.
        m_sendEnabled = false;
        m_displayReceived = false;
        fraDial->setEnabled(false);
        // Without the socket layer the local address is not looked up.
        if (!StartWinsock())
            return;
        GetIP();
    });
}

void RemoteSession::GetIP()
{
    Trap(QStringLiteral("GetIP"), [this] {
        const QStringList parts = ws::GetIP();
        // An empty lookup leaves the local address boxes as they were.
        if (parts.isEmpty())
            return;
        QLineEdit *boxes[] = {txtLH1, txtLH2, txtLH3, txtLH4};
        for (int k = 0; k < 4; ++k)
            boxes[k]->setText(parts.value(k));
    });
}

void RemoteSession::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    FormWindow::closeEvent(event);
}

void RemoteSession::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // Sampling and the socket end with the window.
    if (mnuSample->isChecked()) {
        // Stopping the sampler runs under Trap, so an error there does not skip closing the
        // socket.
        Trap(QStringLiteral("Form_Unload"), [this] { m_sampler->Stop(); });
        mnuSample->setChecked(false);
    }
    udpPeerA->Close();
    StopWinsock();
}

void RemoteSession::mnuReturn_Click()
{
    CloseForm(this);
}

void RemoteSession::mnuSample_Click()
{
    Trap(QStringLiteral("mnuSample_Click"), [this] {
        // The check mark still shows the state before the click. Starting disables the session
        // frame, so role and ports cannot change while sampling. Stopping also clears X and Y.
        if (!mnuSample->isChecked()) {
            mnuSample->setChecked(true);
            fraSession->setEnabled(false);
            m_sampler->Start();
        } else {
            m_sampler->Stop();
            mnuSample->setChecked(false);
            fraSession->setEnabled(true);
            txtX->clear();
            txtY->clear();
        }
    });
}

void RemoteSession::showSample(const QByteArray &reply)
{
    const AngleSample s = AngleSampleFrom(reply);
    // The reduced words and degrees go into the shared angle values as well as the boxes.
    AngleWordX = s.reducedX;
    AngleWordY = s.reducedY;
    AngleX = s.degreesX;
    AngleY = s.degreesY;
    txtX->setText(NumberText(AngleX));
    txtY->setText(NumberText(AngleY));
    if (m_sendEnabled) {
        m_outMessage = AngleDatagram(AngleX, AngleY);
        // Setting the text fires txtSend_Change, and that sends the datagram.
        txtSend->setPlainText(m_outMessage);
    }
}

void RemoteSession::setRole(bool sender)
{
    mnuSample->setEnabled(sender);
    fraSend->setEnabled(sender);
    fraDial->setEnabled(!sender);
    // The two port boxes swap between roles. With the default ports, a sender and a receiver at
    // the other end use mirrored ports and so reach each other.
    txtPort->setText(PortText(sender ? g_receiverPort : g_senderPort));
    txtBind->setText(PortText(sender ? g_senderPort : g_receiverPort));
}

void RemoteSession::optSession1_Click() { setRole(true); }
void RemoteSession::optSession2_Click() { setRole(false); }
void RemoteSession::optSend_Click() { m_sendEnabled = true; }
void RemoteSession::optNoSend_Click() { m_sendEnabled = false; }
void RemoteSession::optDialYes_Click() { m_displayReceived = true; }
void RemoteSession::optDialNo_Click() { m_displayReceived = false; }

void RemoteSession::cmdReset_Click()
{
    QString host;
    if (optRemoteHost1->isChecked())
        host = QStringList{txtRH1->text().trimmed(), txtRH2->text().trimmed(), txtRH3->text().trimmed(),
                           txtRH4->text().trimmed()}
                   .join(QLatin1Char('.'));
    else
        host = txtRH5->text().trimmed();
    applyEndpoint({host, txtPort->text(), txtBind->text()});
}

void RemoteSession::applyEndpoint(const SessionEndpoint &endpoint)
{
    // The host name is looked up without freezing the window; Reset waits
    // for the answer.
    cmdReset->setEnabled(false);
    // An empty problem text means the endpoint was applied. Either way Reset is enabled again.
    ApplySessionEndpoint(*udpPeerA, endpoint, [this](const QString &problem) {
        cmdReset->setEnabled(true);
        if (!problem.isEmpty())
            MsgBox(problem, Icon::Exclamation);
    });
}

void RemoteSession::showStranger(const QHostAddress &sender)
{
    // Said once per sender: why nothing shows when the remote host is wrong.
    const QString line = QStringLiteral("Dropped datagrams from %1: not the remote host.").arg(sender.toString());
    const QString shown = lblStrangers->text();
    // Each new line is appended under earlier ones, and the label is shown once it has text.
    lblStrangers->setText(shown.isEmpty() ? line : shown + QLatin1Char('\n') + line);
    lblStrangers->setVisible(true);
}

void RemoteSession::txtSend_Change()
{
    // A datagram that cannot go out is dropped; the relay carries on.
    try {
        // Any change to the box, including Clear, sends the whole text. Exceptions from sending
        // are swallowed here.
        udpPeerA->SendData(txtSend->toPlainText());
    } catch (...) {
    }
}

void RemoteSession::udpPeerA_DataArrival()
{
    const QString text = udpPeerA->GetData();
    // The raw text is always shown. Decoding happens only with display on and only for a framed
    // datagram.
    txtReceive->setPlainText(text);
    if (!m_displayReceived)
        return;
    const DecodedAngles angles = DecodeAngleDatagram(text);
    if (!angles.framed)
        return;
    // An axis missing from the datagram keeps its last received value.
    if (angles.x)
        m_receivedX = *angles.x;
    if (angles.y)
        m_receivedY = *angles.y;
    txtX->setText(QString::number(m_receivedX));
    txtY->setText(QString::number(m_receivedY));
}

// The dial takes the leading number of the box text, so any change to X or Y from a sample or a
// datagram moves it.
void RemoteSession::txtX_Change() { dialX->setValue(LeadingNumber(txtX->text())); }
void RemoteSession::txtY_Change() { dialY->setValue(LeadingNumber(txtY->text())); }

void RemoteSession::cmdClearSend_Click() { txtSend->clear(); }
void RemoteSession::cmdClearReceive_Click() { txtReceive->clear(); }

void OpenRemoteSession()
{
    // An existing window is brought forward rather than duplicated.
    if (!g_window)
        g_window = new RemoteSession;
    ShowInFrame(g_window);
}

} // namespace ws
