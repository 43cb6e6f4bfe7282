// The Connect dialog: picks the serial port of the Kestrava (or finds it on
// COM1 to COM16), saves it, reads the tares and the update time increment
// from the device and unlocks or locks the device commands of the main
// window accordingly.
#pragma once

#include "workstation/rules/onboard_parameters.h"

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;

namespace ws {

class CWNumEdit;
class MSComm;

class Connect : public QDialog {
    Q_OBJECT
public:
    explicit Connect(QWidget *parent = nullptr);
    ~Connect() override;

    QLabel *Label1;
    CWNumEdit *NumEditCommPort;
    QPushButton *cmdOK, *cmdAutoDetect;
    MSComm *MSComm1;     // port test and device probe
    MSComm *MSCommTare;  // parameter read

    bool TestCommPort(int16_t port);
    bool PingDevice(int16_t port, const QString &baud);
    bool GetOnboardParameters();
    int16_t foundPort() const { return m_foundPort; }

public slots:
    void Form_Load();
    void cmdAutoDetect_Click();
    void cmdOK_Click();

private:
    void setButtonsEnabled(bool on);
    void setDeviceCommandsEnabled(bool on);
    int16_t m_foundPort = 0;
};

// Shows the dialog modal over the main window.
void ShowConnect();

} // namespace ws
