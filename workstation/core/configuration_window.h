// The Configuration window: reads the Kestrava's parameters from its EEPROM
// (a sweep driven by receive events), shows and edits them in fields that
// carry the limits of the EEPROM map, writes them back (a timed sequencer,
// configuration_writer.cpp) and opens the service and live windows.
#pragma once

#include "workstation/platform/form_window.h"
#include "workstation/rules/read_agreement.h"

#include <QString>
#include <memory>
#include <vector>

class QAction;
class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QRadioButton;
class QTimer;

namespace ws {

class CWNumEdit;
class MSComm;
class ReplyWatch;
class TimedWrite;
struct EepromParameter;
struct WriteStep;

class Configuration : public FormWindow {
    Q_OBJECT
public:
    explicit Configuration(QWidget *parent = nullptr);
    ~Configuration() override;

    QMenu *mnuFile, *mnuTools;
    QAction *mnuRead, *mnuWrite, *mnuReturn;
    QAction *mnuEEPROM, *mnuShowMin, *mnuShowMax, *mnuShowDefaults;
    QAction *mnuAcc = nullptr, *mnuAngles = nullptr, *mnuCalibrate = nullptr; // not in the earlier build

    QGroupBox *fraSingleAddresses, *fraAddresses, *fra100108, *fraProgress;
    QProgressBar *PBar;
    QRadioButton *opt75Hz, *opt15Hz;
    MSComm *MSComm1; // read sweep
    MSComm *MSComm2; // write
    QTimer *TimerWrite;

    // The field of a map entry by its first cell (nullptr: no field there).
    CWNumEdit *NumEdit(int cell) const;
    // A shown-only box by its control name ("txtSerialNumber" …).
    QLineEdit *shownBox(const QString &control) const;
    int fieldCount() const;

    bool reading() const { return m_state == State::Reading; }
    bool writing() const { return m_state == State::Writing; }

public slots:
    void Form_Load();
    void mnuRead_Click();
    void mnuWrite_Click();
    void mnuReturn_Click();
    void MSComm1_OnComm();
    void TimerWrite_Timer();
    void mnuEEPROM_Click();
    void mnuAcc_Click();
    void mnuAngles_Click();
    void mnuCalibrate_Click();

    void DisplayParameters();
    void ClearParameters();
    void BreakOutReadArray();
    void ShowMinimumValues();
    void ShowMaximumValues();
    void ShowDefaultValues();
    bool Form_KeyDown(int key, Qt::KeyboardModifiers shift);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class State { Idle, Reading, Writing };
    void buildMenus();
    void buildFrames();
    void setCommandsEnabled(bool on);
    // What the fields and the rate options show.
    struct ShownValues {
        std::vector<double> fields; // parallel to m_fields
        bool opt75 = false, opt15 = false;
    };
    ShownValues shownValues() const;
    void showValues(const ShownValues &shown);
    void startSweep();
    void sendSweepRequest();
    void takeSweepReply();
    void sweepEnded(bool balanced);
    void finishRead();
    void completeSweep();
    void giveUpSweep();
    void writeEnded();
    void selectRate(bool opt75, bool opt15);
    double stepSourceValue(const WriteStep &step) const;
    void endSequence();

    std::vector<CWNumEdit *> m_fields; // parallel to the EEPROM map
    std::vector<QLineEdit *> m_boxes;  // parallel to the EEPROM map
    QButtonGroup *m_rateGroup = nullptr;
    TimedWrite *m_write = nullptr; // the write's port, failures and end
    State m_state = State::Idle;
    bool m_inEvent = false; // a receive event or tick is being handled
    ReadAgreement m_agreement;          // two balanced sweeps that agree are taken
    std::unique_ptr<ReplyWatch> m_replies; // the sweep's replies, timed against their requests
    ShownValues m_shownBeforeRead;
    // The fields hold values a Write may send: a read has been taken, or a
    // Show operation filled them; never the zeros of a read that gave up.
    bool m_writable = false;
    bool m_closing = false;
};

// The one message of a read whose sweeps gave no two in a row that agree.
QString UnreliableReadText();

// Opens the window as a child of the frame, or brings the open one forward.
void ShowConfiguration();

} // namespace ws
