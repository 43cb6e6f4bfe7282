// The Angles window: the two tilt angles live, as raw device words, as
// degrees in text boxes and on two dials, optionally recorded into a data
// file; its tare buttons write or clear the device's tare of each axis while
// sampling runs.
#pragma once

#include "workstation/core/data_file.h"
#include "workstation/platform/form_window.h"

#include <QString>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace ws {

class CWKnob;
class LiveSampler;
class MSComm;

class Angles : public FormWindow {
    Q_OBJECT
public:
    explicit Angles(QWidget *parent = nullptr);
    ~Angles() override;

    QGroupBox *fraRawWord, *fraTare, *fraAngles, *fraX, *fraY;
    QLineEdit *txtWordX, *txtWordY, *txtTareX, *txtTareY, *txtX, *txtY;
    QPushButton *cmdTareX, *cmdTareY;
    CWKnob *dialX, *dialY;
    MSComm *MSComm1;
    CommonDialog CommonDialog1;
    QMenu *mnuData;
    QAction *mnuSave, *mnuSample, *mnuReturn;

public slots:
    void Form_Load();
    void mnuSample_Click();
    void mnuSave_Click();
    void mnuReturn_Click();
    void cmdTareX_Click();
    void cmdTareY_Click();
    // axis "X" or "Y": write the raw word shown as the tare, or clear it.
    void GetTare(const QString &axis);
    void RemoveTare(const QString &axis);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void MSComm1_OnComm(const QByteArray &reply);
    void tareClick(QPushButton *button, const QString &axis);
    void writeTare(const QString &axis, bool fromShown);
    void endSampling();

    LiveSampler *m_sampler;
    int m_recording = 0; // the window's own recording (Save)
};

// Opens the one Angles window in the frame, or brings it to the front.
Angles *ShowAngles();

} // namespace ws
