/*
 * Runs the Accelerometers window. A LiveSampler on the window's own MSComm port asks for
 * accelerometer samples. Each reply is shown as counts in three read-only boxes and on three
 * display-only gauges, and is appended to the recording file while Save is on. A DAC panel, hidden
 * until Ctrl+F8, pairs each slider with a text box. Its Write DAC buttons send the slider's value
 * as two bytes through the running sampler and then store it in DeviceParameters. Both closeEvent
 * and the destructor go through endSampling, and Form_Load seeds the panel from DeviceParameters
 * when the window is built.
 */
#include "workstation/core/accelerometers_window.h"

#include "workstation/core/device_link.h"
#include "workstation/core/eeprom_write.h"
#include "workstation/core/live_sampler.h"
#include "workstation/core/live_window_support.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/check_item.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/key_preview.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/text_fit.h"
#include "workstation/rules/live_conversions.h"
#include "workstation/rules/number_text.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ws {

namespace {
// Index 0, 1 and 2 stand for X, Y and Z in every frame, and the loops below rely on that order.
const QString AxisLabels[3] = {QStringLiteral("Acc X"), QStringLiteral("Acc Y"), QStringLiteral("Acc Z")};

// Read-only and right-aligned, and sized to WidestCountText so the longest count fits without the
// layout growing.
QLineEdit *countBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    FitToText(box, WidestCountText());
    return box;
}

// A gauge that only shows: the user cannot move its pointer.
CWSlide *gauge(QWidget *parent)
{
    auto *slide = new CWSlide(parent);
    // Mouse clicks pass through the gauge, and removing focus keeps the keyboard from moving it.
    slide->setAttribute(Qt::WA_TransparentForMouseEvents);
    slide->setFocusPolicy(Qt::NoFocus);
    // The slide's child widgets are refused focus as well, so no part of the gauge can be reached
    // with Tab.
    for (QWidget *child : slide->findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
    return slide;
}
} // namespace

Accelerometers::Accelerometers(QWidget *parent) : FormWindow(parent)
{
    setWindowTitle(QStringLiteral("Accelerometers"));
    // The port is created first because the sampler is given a reference to it.
    MSComm1 = new MSComm(this);
    m_sampler = new LiveSampler(*MSComm1, this, Cmd::SampleAccelerometers, AccelerometerReplyLength);
    m_sampler->onReply = [this](const QByteArray &reply) { MSComm1_OnComm(reply); };
    // A lost line is passed to SampleOffAfterLoss together with mnuSample and a call to
    // mnuSample_Click, the same path the menu uses to turn sampling off.
    m_sampler->onLineLost = [this] { SampleOffAfterLoss(mnuSample, [this] { mnuSample_Click(); }); };

    mnuData = addFormMenu(LiveWindowDataMenuCaption());
    mnuSave = AddCheckItem(mnuData, QStringLiteral("Sa&ve"), [this] { mnuSave_Click(); });
    mnuSample = AddCheckItem(mnuData, QStringLiteral("&Sample"), [this] { mnuSample_Click(); });
    mnuData->addSeparator();
    mnuReturn = mnuData->addAction(QStringLiteral("&Return"), this, &Accelerometers::mnuReturn_Click);

    // buildControls must run before Form_Load, because Form_Load writes to the sliders and boxes
    // that it creates.
    buildControls();
    // Every key goes to Form_KeyDown first; it always returns false, so the key still reaches the
    // focused widget.
    InstallKeyPreview(this, [this](int key, Qt::KeyboardModifiers mods) { return Form_KeyDown(key, mods); });
    Form_Load();
}

void Accelerometers::buildControls()
{
    fraAcc = new QGroupBox(QStringLiteral("Accelerometers"), this);
    auto *accGrid = new QGridLayout(fraAcc);
    // Pointers to the member pointers let one loop create the widgets and assign the named fields.
    QLineEdit **counts[3] = {&txtX, &txtY, &txtZ};
    for (int i = 0; i < 3; ++i) {
        *counts[i] = countBox(fraAcc);
        accGrid->addWidget(new QLabel(AxisLabels[i], fraAcc), i, 0);
        accGrid->addWidget(*counts[i], i, 1);
    }

    fraSlider = new QGroupBox(this);
    auto *gauges = new QGridLayout(fraSlider);
    CWSlide **slides[3] = {&SlideAccX, &SlideAccY, &SlideAccZ};
    // Each gauge sits in row 0 and its axis caption sits under it in row 1, one column per axis.
    for (int i = 0; i < 3; ++i) {
        *slides[i] = gauge(fraSlider);
        gauges->addWidget(*slides[i], 0, i);
        gauges->addWidget(new QLabel(AxisLabels[i], fraSlider), 1, i, Qt::AlignHCenter);
    }

    fraHiddenSliders = new QGroupBox(QStringLiteral("Slider"), this);
    auto *dacGrid = new QGridLayout(fraHiddenSliders);
    CWSlide **dacSliders[3] = {&AxSlider, &AySlider, &AzSlider};
    QLineEdit **dacTexts[3] = {&txtSX, &txtSY, &txtSZ};
    QPushButton **buttons[3] = {&cmdWriteDAC1, &cmdWriteDAC2, &cmdWriteDAC3};
    // One column per axis, with the caption, slider, box and button in rows 0 to 3; i + 1 gives
    // the captions Write DAC1 to Write DAC3.
    for (int i = 0; i < 3; ++i) {
        *dacSliders[i] = new CWSlide(fraHiddenSliders);
        *dacTexts[i] = new QLineEdit(fraHiddenSliders);
        FitToText(*dacTexts[i], WidestWordText());
        *buttons[i] = new QPushButton(QStringLiteral("Write DAC%1").arg(i + 1), fraHiddenSliders);
        dacGrid->addWidget(new QLabel(AxisLabels[i], fraHiddenSliders), 0, i, Qt::AlignHCenter);
        dacGrid->addWidget(*dacSliders[i], 1, i);
        dacGrid->addWidget(*dacTexts[i], 2, i);
        dacGrid->addWidget(*buttons[i], 3, i);
    }
    connect(AxSlider, &CWSlide::PointerValueChanged, this, &Accelerometers::AxSlider_ValueChanged);
    connect(AySlider, &CWSlide::PointerValueChanged, this, &Accelerometers::AySlider_ValueChanged);
    connect(AzSlider, &CWSlide::PointerValueChanged, this, &Accelerometers::AzSlider_ValueChanged);
    connect(txtSX, &QLineEdit::textChanged, this, &Accelerometers::txtSX_Change);
    connect(txtSY, &QLineEdit::textChanged, this, &Accelerometers::txtSY_Change);
    connect(txtSZ, &QLineEdit::textChanged, this, &Accelerometers::txtSZ_Change);
    connect(cmdWriteDAC1, &QPushButton::clicked, this, &Accelerometers::cmdWriteDAC1_Click);
    connect(cmdWriteDAC2, &QPushButton::clicked, this, &Accelerometers::cmdWriteDAC2_Click);
    connect(cmdWriteDAC3, &QPushButton::clicked, this, &Accelerometers::cmdWriteDAC3_Click);
    // The panel starts hidden, and only Ctrl+F8 in Form_KeyDown shows it.
    fraHiddenSliders->setVisible(false);

    lblNote = new QLabel(
        QStringLiteral("Run Configuration screen first and you'll get the actual DAC values to start off with......"),
        this);
    lblNote->setWordWrap(true);
    // The note is shown and hidden together with the panel.
    lblNote->setVisible(false);

    auto *row = new QHBoxLayout;
    row->addWidget(fraAcc);
    // Stretch factor 1 gives any extra width to the gauges and the DAC panel, while fraAcc keeps
    // the width set by its fitted boxes.
    row->addWidget(fraSlider, 1);
    row->addWidget(fraHiddenSliders, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(lblNote);
    resize(560, 340);
}

// The pointer index is ignored, because each slider is read only for its value.
void Accelerometers::AxSlider_ValueChanged(int, double value) { txtSX->setText(NumberText(value)); }
void Accelerometers::AySlider_ValueChanged(int, double value) { txtSY->setText(NumberText(value)); }
void Accelerometers::AzSlider_ValueChanged(int, double value) { txtSZ->setText(NumberText(value)); }
void Accelerometers::txtSX_Change() { AxSlider->setValue(DacSliderValue(LeadingNumber(txtSX->text()))); }
void Accelerometers::txtSY_Change() { AySlider->setValue(DacSliderValue(LeadingNumber(txtSY->text()))); }
void Accelerometers::txtSZ_Change() { AzSlider->setValue(DacSliderValue(LeadingNumber(txtSZ->text()))); }

// The destructor also ends sampling, which covers a window deleted without receiving a close
// event.
Accelerometers::~Accelerometers() { endSampling(); }

void Accelerometers::closeEvent(QCloseEvent *event)
{
    endSampling();
    FormWindow::closeEvent(event);
}

// EndLiveWindow receives the sampler, both menu items and this window's recording state.
void Accelerometers::endSampling() { EndLiveWindow(*m_sampler, mnuSample, mnuSave, m_recording); }

void Accelerometers::Form_Load()
{
    // Each slider and its text box are set from DAC1 to DAC3 of the shared DeviceParameters, so
    // the panel opens at the stored set points.
    AxSlider->setValue(DeviceParameters.DAC1);
    AySlider->setValue(DeviceParameters.DAC2);
    AzSlider->setValue(DeviceParameters.DAC3);
    txtSX->setText(NumberText(DeviceParameters.DAC1));
    txtSY->setText(NumberText(DeviceParameters.DAC2));
    txtSZ->setText(NumberText(DeviceParameters.DAC3));
}

bool Accelerometers::Form_KeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_F8 && CtrlOnly(shift)) {
        // isHidden is read once and used for both widgets, so the panel and the note always end up
        // in the same state.
        const bool show = fraHiddenSliders->isHidden();
        fraHiddenSliders->setVisible(show);
        lblNote->setVisible(show);
    }
    return false;
}

void Accelerometers::mnuSample_Click()
{
    Trap(QStringLiteral("mnuSample_Click"), [this] {
        // The Sample item's check mark records whether sampling runs, and this method sets and
        // clears it itself.
        if (!mnuSample->isChecked()) {
            mnuSample->setChecked(true);
            // Save is greyed out while sampling runs, so recording can only be switched on or off
            // while the sampler is idle.
            mnuSave->setEnabled(false);
            // PerfCount and PerfStart take the same counter reading before the first request is
            // sent.
            PerfCount = PerformanceCounter();
            PerfStart = PerfCount;
            m_sampler->Start();
        } else {
            // After the sampler stops, the count boxes are emptied and the gauges go back to 0.
            m_sampler->Stop();
            mnuSample->setChecked(false);
            mnuSave->setEnabled(true);
            for (QLineEdit *box : {txtX, txtY, txtZ})
                box->clear();
            for (CWSlide *slide : {SlideAccX, SlideAccY, SlideAccZ})
                slide->setValue(0);
        }
    });
}

void Accelerometers::mnuSave_Click()
{
    // The file recording is switched on or off under the caption "Accelerometers", and m_recording
    // holds this window's state.
    Trap(QStringLiteral("mnuSave_Click"), [this] { ToggleLiveRecording(mnuSave, CommonDialog1, QStringLiteral("Accelerometers"), m_recording); });
}

void Accelerometers::mnuReturn_Click() { CloseForm(this); }

void Accelerometers::MSComm1_OnComm(const QByteArray &reply)
{
    // The time stamp is taken before the reply is decoded and goes into the recorded row.
    SampleTime = NumberText(GetElapsedSeconds());
    const AccelerometerCounts c = AccelerometerCountsFrom(reply);
    // AccX, AccY and AccZ are shared values set before WriteAccelerometersToFile, which itself is
    // passed only the time and the file name.
    AccX = c.x;
    AccY = c.y;
    AccZ = c.z;
    txtX->setText(NumberText(AccX));
    txtY->setText(NumberText(AccY));
    txtZ->setText(NumberText(AccZ));
    SlideAccX->setValue(AccX);
    SlideAccY->setValue(AccY);
    SlideAccZ->setValue(AccZ);
    // An empty file name means nothing is recorded for this reply.
    if (const QString file = LiveRecordingFile(mnuSave, m_recording); !file.isEmpty())
        WriteAccelerometersToFile(SampleTime, file);
}

void Accelerometers::DisableDacButtons()
{
    for (QPushButton *b : {cmdWriteDAC1, cmdWriteDAC2, cmdWriteDAC3})
        b->setEnabled(false);
}

void Accelerometers::EnableDacButtons()
{
    for (QPushButton *b : {cmdWriteDAC1, cmdWriteDAC2, cmdWriteDAC3})
        b->setEnabled(true);
}

void Accelerometers::WriteDAC(double address, double value)
{
    // A value that does not fit a byte is reported here and the other byte
    // still goes out; a port that fails ends the whole DAC write.
    WriteRoutine(*MSComm1, address, value, QStringLiteral("WriteDAC"));
}

void Accelerometers::writeDacFrom(int dac, CWSlide *slider, double &shared, const QString &source)
{
    // Trap gets undo as its third argument, so the panel's buttons come back on if the body fails.
    const auto undo = [this] { EnableDacButtons(); }; // a port that failed: the panel is idle again
    Trap(source, ActiveScreen, [&] {
        // The three buttons stay disabled for the whole write, so a second DAC write cannot start
        // in the middle of one.
        DisableDacButtons();
        const int address = DacAddress(dac);
        // The bytes go out on the port that Sample opened; sample replies
        // raise no event meanwhile and are dropped before sampling resumes.
        m_sampler->WriteWhileSampling([&] {
            // The high byte goes to the DAC's address and the low byte to the next address, with
            // 100 ms after each.
            WriteDAC(address, ValueToMSB(ToLong(slider->Value())));
            Delay(100);
            WriteDAC(address + 1, ValueToLSB(ToLong(slider->Value())));
            Delay(100);
            // The shared set point is assigned only after both bytes are out, so a write that ends
            // early leaves the old DeviceParameters value.
            shared = slider->Value();
        });
        EnableDacButtons();
    }, undo);
}

void Accelerometers::cmdWriteDAC1_Click()
{
    // DAC1 pairs with AxSlider and DeviceParameters.DAC1; the name is the source passed to Trap.
    writeDacFrom(1, AxSlider, DeviceParameters.DAC1, QStringLiteral("cmdWriteDAC1_Click"));
}

void Accelerometers::cmdWriteDAC2_Click()
{
    writeDacFrom(2, AySlider, DeviceParameters.DAC2, QStringLiteral("cmdWriteDAC2_Click"));
}

void Accelerometers::cmdWriteDAC3_Click()
{
    writeDacFrom(3, AzSlider, DeviceParameters.DAC3, QStringLiteral("cmdWriteDAC3_Click"));
}

// Goes through ShowOnlyOne, which keeps to one Accelerometers window.
Accelerometers *ShowAccelerometers() { return ShowOnlyOne<Accelerometers>(); }

} // namespace ws
