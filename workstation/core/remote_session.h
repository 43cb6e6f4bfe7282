// The Remote Session window: relays the live tilt angles from one PC to
// another over UDP. As sender it samples the device with the live angle loop,
// shows the angles and sends one datagram per sample; as receiver it shows
// every datagram from the remote host and, when asked to, the whole degrees
// decoded from it.
#pragma once

#include "workstation/platform/form_window.h"

#include <QString>
#include <cstdint>

class QAction;
class QCloseEvent;
class QGroupBox;
class QHostAddress;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace ws {

class CWKnob;
class LiveSampler;
class MSComm;
class Winsock;
struct SessionEndpoint;

class RemoteSession : public FormWindow {
    Q_OBJECT
public:
    // Builds the window and runs its load sequence.
    explicit RemoteSession(QWidget *parent = nullptr);
    ~RemoteSession() override;

    // The sender's and the receiver's local ports, used at load and by the
    // role choices: 1001 and 1002 unless changed. Tests pick free ports here,
    // so that test programs running side by side never share one.
    static void SetSessionPorts(int senderPort, int receiverPort);
    static int SenderPort();
    static int ReceiverPort();

    // The default remote host, by name and by address.
    static QString DefaultRemoteHostName();
    static QString DefaultRemoteAddress();

    QGroupBox *fraParameters;
    QLineEdit *txtWhoAmI;
    QLineEdit *txtLH1, *txtLH2, *txtLH3, *txtLH4;
    QRadioButton *optRemoteHost1, *optRemoteHost2;
    QLineEdit *txtRH1, *txtRH2, *txtRH3, *txtRH4, *txtRH5;
    QLineEdit *txtPort, *txtBind;
    QPushButton *cmdReset;
    QGroupBox *fraSession;
    QRadioButton *optSession1, *optSession2;
    QGroupBox *fraSend;
    QRadioButton *optSend, *optNoSend;
    QGroupBox *fraDial;
    QRadioButton *optDialYes, *optDialNo;
    QGroupBox *fraX, *fraY;
    QLineEdit *txtX, *txtY;
    CWKnob *dialX, *dialY;
    QPlainTextEdit *txtSend, *txtReceive;
    QPushButton *cmdClearSend, *cmdClearReceive;
    QLabel *lblStrangers; // senders whose datagrams were dropped, once each
    MSComm *MSComm1;
    Winsock *udpPeerA;
    QMenu *mnuData;
    QAction *mnuSample, *mnuReturn;

    bool SendEnabled() const { return m_sendEnabled; }
    bool DisplayReceived() const { return m_displayReceived; }
    QString OutMessage() const { return m_outMessage; }
    int16_t ReceivedX() const { return m_receivedX; }
    int16_t ReceivedY() const { return m_receivedY; }

public slots:
    void mnuReturn_Click();
    void mnuSample_Click();
    void optSession1_Click();
    void optSession2_Click();
    void optSend_Click();
    void optNoSend_Click();
    void optDialYes_Click();
    void optDialNo_Click();
    void cmdReset_Click();
    void txtSend_Change();
    void udpPeerA_DataArrival();
    void txtX_Change();
    void txtY_Change();
    void cmdClearSend_Click();
    void cmdClearReceive_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildParameters();
    void buildChoices();
    void buildAngles();
    void buildTexts();
    void buildMenu();
    void connectEvents();
    void Form_Load();
    void Form_Unload();
    void GetIP();
    void showSample(const QByteArray &reply);
    void setRole(bool sender);
    void applyEndpoint(const SessionEndpoint &endpoint);
    void showStranger(const QHostAddress &sender);

    LiveSampler *m_sampler = nullptr;
    bool m_sendEnabled = false;
    bool m_displayReceived = false;
    QString m_outMessage;
    int16_t m_receivedX = 0;
    int16_t m_receivedY = 0;
    bool m_unloaded = false;
};

// Opens the one Remote Session window in the frame, or brings it forward.
void OpenRemoteSession();

} // namespace ws
