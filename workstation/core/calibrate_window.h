// The calibration window: samples the three accelerometer channels (after
// switching the shaker off), keeps per channel the smallest and largest count
// seen with the offset and gain they give, and writes the six values into the
// EEPROM cells 2 to 13, one byte per 500 ms tick.
#pragma once

#include "workstation/platform/form_window.h"
#include "workstation/rules/calibration_math.h"

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTimer;

namespace ws {

class LiveSampler;
class MSComm;
class TimedWrite;

class Calibrate : public FormWindow {
    Q_OBJECT
public:
    explicit Calibrate(QWidget *parent = nullptr);
    ~Calibrate() override;

    QGroupBox *fraAcc, *fraProgress;
    QLineEdit *txtX, *txtY, *txtZ;
    QLineEdit *txtMinX, *txtMinY, *txtMinZ;
    QLineEdit *txtMaxX, *txtMaxY, *txtMaxZ;
    QLineEdit *txtOffsetX, *txtOffsetY, *txtOffsetZ;
    QLineEdit *txtGainX, *txtGainY, *txtGainZ;
    QProgressBar *PBar;
    QMenu *mnuData;
    QAction *mnuSample, *mnuWrite, *mnuReturn;
    MSComm *MSComm1, *MSComm2;
    QTimer *TimerWrite;

    // OffsetX, OffsetY, OffsetZ, GainX, GainY, GainZ: what Write stores.
    const CalibrationValues &Values() const { return m_values; }

public slots:
    void mnuSample_Click();
    void mnuWrite_Click();
    void mnuReturn_Click();
    void TimerWrite_Timer();
    void txtX_Change();
    void txtY_Change();
    void txtZ_Change();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void MSComm1_OnComm(const QByteArray &reply);
    void ResetCalibrationValues();
    void ClearCalibrationFields();
    void InitMinMaxFields();
    void StoreCalibrationValues();
    void updateRow(QLineEdit *current, QLineEdit *min, QLineEdit *max, QLineEdit *offset, QLineEdit *gain);
    void endAll();

    LiveSampler *m_sampler;
    TimedWrite *m_write; // the write's port, failures and end
    CalibrationValues m_values{};
    bool m_inTick = false;
};

// Opens the one calibration window in the frame, or brings it to the front.
Calibrate *ShowCalibrate();

} // namespace ws
