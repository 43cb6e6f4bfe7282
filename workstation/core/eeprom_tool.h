// The EEPROM dialog: reads or writes one raw byte of the Kestrava's EEPROM by
// its address, for service work on cells no other window shows.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;
class QTimer;

namespace ws {

class CWNumEdit;
class MSComm;
class ReplyWatch;

// Key filter of a value box that takes only whole numbers: digits and
// Backspace pass, a minus sign only into an empty box; every other
// character code becomes a carriage return, which a one-line box does not
// insert.
void NumericKeyFilter(const QString &boxText, int16_t &KeyAscii);

// A field value as one cell byte (address or value), rounded halves to
// even; nullopt when it does not fit 0..255.
std::optional<uint8_t> CellByte(double value);

class EEPROM : public QDialog {
    Q_OBJECT
public:
    explicit EEPROM(QWidget *parent = nullptr);
    ~EEPROM() override;

    CWNumEdit *NumEditAddress;
    QLineEdit *txtValue;
    QPushButton *cmdRead, *cmdWrite, *cmdOK;
    QTimer *TimerEEPROM;
    MSComm *MSComm1;
    QString AccessMode;

public slots:
    void Form_Load();
    void cmdRead_Click();
    void cmdWrite_Click();
    void cmdOK_Click();
    void TimerEEPROM_Timer();
    // The key typed into txtValue, by its character code; the filter may
    // replace it (13, a carriage return: nothing reaches the box).
    void txtValue_KeyPress(int16_t &KeyAscii);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void setControlsEnabled(bool on);
    void backToIdle();

    std::unique_ptr<ReplyWatch> m_replies; // the read's answer, timed against its request
    uint8_t m_readAddress = 0;              // the cell being read
};

// Shows the dialog modal over a window.
void ShowEepromTool(QWidget *parent);

} // namespace ws
