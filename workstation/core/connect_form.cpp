/*
 * A modal dialog that picks the serial port the device answers on and reads the device's on-board
 * parameters through it. Auto Detect opens and closes each port from 1 to 16 with MSComm1, then
 * sends a Ping at 19200 baud and takes the first port whose single-byte answer echoes that
 * command. OK stores the field's port in the shared CommPortNumber and saves it. It then reads the
 * parameter cells with MSCommTare through a ReplyWatch into the shared DeviceParameters. A
 * successful read unlocks the main window's device commands and a failed one locks them. The
 * probes exchange bytes through the shared CommBuffer.
 */
#include "workstation/core/connect_form.h"

#include "workstation/core/device_link.h"
#include "workstation/core/reply_watch.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/app_settings.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/ui.h"
#include "workstation/rules/number_text.h"
#include "workstation/rules/onboard_parameters.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace ws {

namespace {
// How long the device gets to echo a Ping before whatever has arrived is read.
constexpr int ProbeWaitMs = 500;
constexpr int ReadWaitMs = 250;
// The highest port Auto Detect tries; the not-found message names the same range, 1 to 16.
constexpr int16_t LastAutoDetectPort = 16;
} // namespace

Connect::Connect(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Connect"));
    setModal(true);
    Label1 = new QLabel(QStringLiteral("Select Comm Port"), this);
    // Port 0 is allowed and means no port: cmdOK_Click then stores 0 and reads nothing from the
    // device.
    NumEditCommPort = new CWNumEdit(0, 16, this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdAutoDetect = new QPushButton(QStringLiteral("Auto Detect"), this);
    // Without this, a focused button in a QDialog would become the default and Enter in the port
    // field would click it.
    cmdOK->setAutoDefault(false);
    cmdAutoDetect->setAutoDefault(false);
    MSComm1 = new MSComm(this);
    MSCommTare = new MSComm(this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(NumEditCommPort, 0, 1);
    grid->addWidget(cmdOK, 1, 0);
    grid->addWidget(cmdAutoDetect, 1, 1);

    connect(cmdOK, &QPushButton::clicked, this, &Connect::cmdOK_Click);
    connect(cmdAutoDetect, &QPushButton::clicked, this, &Connect::cmdAutoDetect_Click);
    // Shows the port already held in the shared CommPortNumber, so the dialog opens on the last
    // choice.
    Form_Load();
}

Connect::~Connect() = default;

void Connect::Form_Load() { NumEditCommPort->setValue(CommPortNumber); }

void Connect::setButtonsEnabled(bool on)
{
    cmdOK->setEnabled(on);
    cmdAutoDetect->setEnabled(on);
}

// A port counts as usable when it opens and closes without a RuntimeError; nothing is sent on it.
bool Connect::TestCommPort(int16_t port)
{
    try {
        MSComm1->setCommPort(port);
        MSComm1->setPortOpen(true);
        MSComm1->setPortOpen(false);
        return true;
    } catch (const RuntimeError &) {
        MSComm1->setPortOpen(false); // never leave the probe's port open for the next port
        return false;
    }
}

bool Connect::PingDevice(int16_t port, const QString &baud)
{
    // Cleared first, so a ping that fails leaves foundPort() at 0 rather than at an earlier hit.
    m_foundPort = 0;
    try {
        MSComm1->setCommPort(port);
        // The MSComm settings text: for "19200" it becomes "19200,n,8,1", meaning no parity, 8
        // data bits and 1 stop bit.
        MSComm1->setSettings(baud + QStringLiteral(",n,8,1"));
        MSComm1->setPortOpen(true);
        SendCommand(*MSComm1, {double(Cmd::Ping)});
        Delay(ProbeWaitMs);
        // Takes what arrived during the wait into the shared CommBuffer before the port closes.
        CommBuffer = MSComm1->Input();
        MSComm1->setPortOpen(false);
    } catch (const RuntimeError &) {
        MSComm1->setPortOpen(false);
        return false;
    }
    // The device must echo the Ping byte alone. An empty buffer, a different byte or a second byte
    // beside the echo all count as not found.
    const bool found = CommBuffer.size() == 1 && uint8_t(CommBuffer.at(0)) == Cmd::Ping;
    if (found)
        m_foundPort = port;
    return found;
}

bool Connect::GetOnboardParameters()
{
    // A quick open test on the stored port, so a missing port fails here before the longer
    // parameter read starts.
    if (!TestCommPort(CommPortNumber))
        return false;
    try {
        OpenCommPort(*MSCommTare, this);
        // Drops bytes left over from earlier traffic, so they are not counted as parameter cells.
        ClearLine(*MSCommTare);
        // One byte per cell, counted once the line has stayed quiet for
        // twice the slowest byte the line has shown, and taken only from
        // two such reads that agree.
        ReplyWatch replies(*MSCommTare);
        // The lambda is one complete request run, and readProven may repeat it. Each cell gets its
        // own ReadByte request followed by a ReadWaitMs wait.
        const std::optional<QByteArray> reply = replies.readProven([](ReplyWatch &run) {
            for (int cell : OnboardParameterCells()) {
                run.ask({double(Cmd::ReadByte), double(cell)});
                run.wait(ReadWaitMs);
            }
        });
        // Closed before the reply is checked, so a missing or bad reply never leaves the port
        // open.
        CloseCommPort(*MSCommTare, this);
        if (!reply)
            return false;
        // The decoder fills the shared DeviceParameters, and whether it accepts the bytes is the
        // result.
        return DecodeOnboardParameters(*reply, DeviceParameters);
    } catch (const RuntimeError &) {
        // A RuntimeError raised between open and close skips CloseCommPort, so the port is closed
        // here directly.
        MSCommTare->setPortOpen(false);
        return false;
    }
}

void Connect::cmdAutoDetect_Click()
{
    Trap(
        QStringLiteral("cmdAutoDetect_Click"), ActiveScreen,
        [this] {
            ui().setBusy(true);
            setButtonsEnabled(false);
            int16_t found = 0;
            // The loop stops at the first hit. With the device on port 3, ports 1 and 2 fail,
            // found becomes 3, and the next check ends the loop.
            for (int16_t port = 1; port <= LastAutoDetectPort && !found; ++port) {
                // The && runs PingDevice only on a port that has already opened once.
                if (TestCommPort(port) && PingDevice(port, QStringLiteral("19200")))
                    found = port;
            }
            setButtonsEnabled(true);
            ui().setBusy(false);
            if (found) {
                // Only the field changes here; CommPortNumber is set when the user presses OK.
                NumEditCommPort->setValue(found);
                MsgBox(QStringLiteral("Kestrava found on Comm %1!").arg(found));
            } else {
                MsgBox(QStringLiteral("Kestrava not found on Comm 1-16!"));
            }
        },
        [] { ui().setBusy(false); });
}

void Connect::setDeviceCommandsEnabled(bool on)
{
    // MainForm() may return null, so the menus are only touched when a main window exists.
    if (Main *m = MainForm()) {
        Main::setMenuEnabled(m->mnuTools, on);
        Main::setMenuEnabled(m->mnuDisplay, on);
    }
    // Navigation items 2 through 4 follow the same lock as the Tools and Display menus.
    for (int item = 2; item <= 4; ++item)
        SetNavItemEnabled(item, on);
    RefreshNavBar();
}

void Connect::cmdOK_Click()
{
    Trap(
        QStringLiteral("cmdOK_Click"), ActiveScreen,
        [this] {
            ui().setBusy(true);
            setButtonsEnabled(false);
            // The field value is converted to a whole number before it becomes the shared port.
            CommPortNumber = ToInteger(NumEditCommPort->Value());
            // The choice is saved before it is checked, so 0 (no port) is stored as well.
            SaveCommPortText(QString::number(CommPortNumber));
            // Port 0 closes the dialog with a message, reads nothing, and leaves the device
            // commands as they were.
            if (CommPortNumber == 0) {
                ui().setBusy(false);
                MsgBox(QStringLiteral("No Comm port has been selected!"));
                accept();
                return;
            }
            ui().setBusy(false);
            if (GetOnboardParameters()) {
                setDeviceCommandsEnabled(true);
            } else {
                MsgBox(QStringLiteral("A communication failure has occurred!\r\n"
                                      "On-board parameters were not retrieved from the Kestrava.\r\n"
                                      "Check your hardware set-up and try again."));
                // Any failure of the parameter read, whether the port test, the reply or the
                // decode, locks the device commands.
                setDeviceCommandsEnabled(false);
            }
            accept();
        },
        [] { ui().setBusy(false); });
}

void ShowConnect()
{
    // A stack dialog: exec() blocks until accept() or a close, and the dialog is destroyed on
    // return.
    Connect dialog(MainForm());
    dialog.exec();
}

} // namespace ws
