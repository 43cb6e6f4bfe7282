// The Connect dialog: picks the serial port of the Kestrava (or finds it on
// COM1 to COM16), saves it, reads the tares and the update time increment
// from the device and unlocks or locks the device commands of the main
// window accordingly.
#pragma once

#include "device_parameters.h"

#include <QByteArray>
#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;

namespace ws {

class CWNumEdit;
class MSComm;

// The cells the dialog reads, in the order it asks for them (X tare word,
// Y tare word, update time increment).
const std::vector<int> &OnboardParameterCells();

// Takes the reply to those reads: exactly one byte per cell, else false and
// nothing changed. The tare words follow the live angle-word rule.
bool DecodeOnboardParameters(const QByteArray &reply, DeviceParameterSet &parameters);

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
