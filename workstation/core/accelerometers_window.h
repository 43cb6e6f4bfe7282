// The Accelerometers window: the three accelerometer channels live, as counts
// in text boxes and on slide gauges, optionally recorded into a data file;
// and the hidden DAC panel (Ctrl+F8) that writes the DAC set points of the
// three channels while sampling runs.
#pragma once

#include "workstation/core/data_file.h"
#include "workstation/platform/form_window.h"

#include <QString>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace ws {

class CWSlide;
class LiveSampler;
class MSComm;

class Accelerometers : public FormWindow {
    Q_OBJECT
public:
    explicit Accelerometers(QWidget *parent = nullptr);
    ~Accelerometers() override;

    QGroupBox *fraAcc, *fraSlider, *fraHiddenSliders;
    QLineEdit *txtX, *txtY, *txtZ;
    CWSlide *SlideAccX, *SlideAccY, *SlideAccZ;
    CWSlide *AxSlider, *AySlider, *AzSlider;
    QLineEdit *txtSX, *txtSY, *txtSZ;
    QPushButton *cmdWriteDAC1, *cmdWriteDAC2, *cmdWriteDAC3;
    QLabel *lblNote;
    MSComm *MSComm1;
    CommonDialog CommonDialog1;
    QMenu *mnuData;
    QAction *mnuSave, *mnuSample, *mnuReturn;

public slots:
    void Form_Load();
    // Ctrl+F8 shows or hides the DAC panel; no key is consumed.
    bool Form_KeyDown(int key, Qt::KeyboardModifiers shift);
    void mnuSample_Click();
    void mnuSave_Click();
    void mnuReturn_Click();
    void cmdWriteDAC1_Click();
    void cmdWriteDAC2_Click();
    void cmdWriteDAC3_Click();
    // The DAC panel: a slider shows its value in its box, a box moves its
    // slider (held to the scale of 0 to 1024; text that is no number gives 0).
    void AxSlider_ValueChanged(int pointer, double value);
    void AySlider_ValueChanged(int pointer, double value);
    void AzSlider_ValueChanged(int pointer, double value);
    void txtSX_Change();
    void txtSY_Change();
    void txtSZ_Change();
    void WriteDAC(double address, double value);
    void DisableDacButtons();
    void EnableDacButtons();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void MSComm1_OnComm(const QByteArray &reply);
    void writeDacFrom(int dac, CWSlide *slider, double &shared, const QString &source);
    void endSampling();

    LiveSampler *m_sampler;
    int m_recording = 0; // the window's own recording (Save)
};

// Opens the one Accelerometers window in the frame, or brings it to the front.
Accelerometers *ShowAccelerometers();

} // namespace ws
