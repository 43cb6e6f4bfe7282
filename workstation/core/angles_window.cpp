/*
 * Runs the Angles window. A LiveSampler sends Cmd::SampleAngles on the window's own port, and
 * AngleSampleFrom splits each reply into raw words, reduced words and degrees. The raw words and
 * degrees are shown, the degrees also on two dials, and the shared Angle values are updated for
 * the recording file while Save is on. The two tare buttons work only while sampling runs. Each
 * click flips the button's caption and writes two tare bytes through the sampler, then stores the
 * shown angle, or 0, as the axis's tare in DeviceParameters. Form_Load fills only the tare boxes.
 */
#include "workstation/core/angles_window.h"

#include "workstation/core/device_link.h"
#include "workstation/core/eeprom_write.h"
#include "workstation/core/live_sampler.h"
#include "workstation/core/live_window_support.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/check_item.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/text_fit.h"
#include "workstation/rules/eeprom_map.h"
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
// A frame of an X and a Y box, each wide enough for the longest text of its axis.
QGroupBox *pairFrame(const QString &caption, QLineEdit *&x, const QString &widestX, QLineEdit *&y,
                     const QString &widestY, QWidget *parent)
{
    // x and y are references, so the caller's fields are assigned the new boxes.
    auto *frame = new QGroupBox(caption, parent);
    auto *grid = new QGridLayout(frame);
    x = new QLineEdit(frame);
    y = new QLineEdit(frame);
    for (QLineEdit *box : {x, y}) {
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
    }
    // Each box is fitted to its own text, because the two tares can need different widths.
    FitToText(x, widestX);
    FitToText(y, widestY);
    grid->addWidget(new QLabel(QStringLiteral("X Axis"), frame), 0, 0);
    grid->addWidget(x, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y Axis"), frame), 1, 0);
    grid->addWidget(y, 1, 1);
    return frame;
}

QGroupBox *axisFrame(const QString &caption, QPushButton *&button, const QString &buttonCaption, CWKnob *&dial,
                     double fullScale, QWidget *parent)
{
    auto *frame = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(frame);
    // The dial covers minus fullScale to plus fullScale, which gives -179.99 to 179.99 for X and
    // -89.9 to 89.9 for Y.
    dial = new CWKnob(frame, -fullScale, fullScale);
    button = new QPushButton(buttonCaption, frame);
    // The button stays disabled until Sample turns it on.
    button->setEnabled(false);
    layout->addWidget(dial, 1);
    layout->addWidget(button);
    return frame;
}
} // namespace

Angles::Angles(QWidget *parent) : FormWindow(parent)
{
    setWindowTitle(QStringLiteral("Angles"));
    MSComm1 = new MSComm(this);
    m_sampler = new LiveSampler(*MSComm1, this, Cmd::SampleAngles, AngleReplyLength);
    m_sampler->onReply = [this](const QByteArray &reply) { MSComm1_OnComm(reply); };
    m_sampler->onLineLost = [this] { SampleOffAfterLoss(mnuSample, [this] { mnuSample_Click(); }); };

    mnuData = addFormMenu(LiveWindowDataMenuCaption());
    mnuSave = AddCheckItem(mnuData, QStringLiteral("Sa&ve"), [this] { mnuSave_Click(); });
    mnuSample = AddCheckItem(mnuData, QStringLiteral("&Sample"), [this] { mnuSample_Click(); });
    mnuData->addSeparator();
    mnuReturn = mnuData->addAction(QStringLiteral("&Return"), this, &Angles::mnuReturn_Click);

    buildControls();
    Form_Load();
}

void Angles::buildControls()
{
    fraRawWord = pairFrame(QStringLiteral("Raw Word"), txtWordX, WidestWordText(), txtWordY, WidestWordText(), this);
    // The tares come from the configuration read with all their digits.
    fraTare = pairFrame(QStringLiteral("Tare"), txtTareX, WidestValueText(*MapEntryFor(&DeviceParameterSet::XTare)),
                        txtTareY, WidestValueText(*MapEntryFor(&DeviceParameterSet::YTare)), this);
    fraAngles = pairFrame(QStringLiteral("Angles"), txtX, WidestLiveAngleText(), txtY, WidestLiveAngleText(), this);
    // The buttons start out as "Untare X" and "Untare Y", so the first click on each one clears
    // its tare.
    fraX = axisFrame(QStringLiteral("X Axis"), cmdTareX, QStringLiteral("Untare X"), dialX, 179.99, this);
    fraY = axisFrame(QStringLiteral("Y Axis"), cmdTareY, QStringLiteral("Untare Y"), dialY, 89.9, this);
    connect(cmdTareX, &QPushButton::clicked, this, &Angles::cmdTareX_Click);
    connect(cmdTareY, &QPushButton::clicked, this, &Angles::cmdTareY_Click);

    auto *boxes = new QVBoxLayout;
    boxes->addWidget(fraRawWord);
    boxes->addWidget(fraTare);
    boxes->addWidget(fraAngles);
    // The three frames stack at the top, and the dial frames share the extra width.
    boxes->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(fraX, 1);
    layout->addWidget(fraY, 1);
    resize(620, 320);
}

Angles::~Angles() { endSampling(); }

void Angles::closeEvent(QCloseEvent *event)
{
    endSampling();
    FormWindow::closeEvent(event);
}

void Angles::endSampling() { EndLiveWindow(*m_sampler, mnuSample, mnuSave, m_recording); }

// Only the tares are known before sampling, so only they are filled here.
void Angles::Form_Load()
{
    txtTareX->setText(NumberText(DeviceParameters.XTare));
    txtTareY->setText(NumberText(DeviceParameters.YTare));
}

void Angles::mnuSample_Click()
{
    Trap(QStringLiteral("mnuSample_Click"), [this] {
        if (!mnuSample->isChecked()) {
            mnuSample->setChecked(true);
            mnuSave->setEnabled(false);
            PerfCount = PerformanceCounter();
            PerfStart = PerfCount;
            // The tare buttons are enabled before the sampler starts, and the first reply fills
            // the boxes that a tare reads.
            cmdTareX->setEnabled(true);
            cmdTareY->setEnabled(true);
            m_sampler->Start();
        } else {
            m_sampler->Stop();
            cmdTareX->setEnabled(false);
            cmdTareY->setEnabled(false);
            mnuSample->setChecked(false);
            mnuSave->setEnabled(true);
            // Only the angles and dials are reset; the raw word boxes keep the last words
            // received.
            txtX->clear();
            txtY->clear();
            dialX->setValue(0);
            dialY->setValue(0);
        }
    });
}

void Angles::mnuSave_Click()
{
    Trap(QStringLiteral("mnuSave_Click"), [this] { ToggleLiveRecording(mnuSave, CommonDialog1, QStringLiteral("Angles"), m_recording); });
}

void Angles::mnuReturn_Click() { CloseForm(this); }

void Angles::MSComm1_OnComm(const QByteArray &reply)
{
    SampleTime = NumberText(GetElapsedSeconds());
    const AngleSample s = AngleSampleFrom(reply);
    AngleWordX = s.wordX;
    AngleWordY = s.wordY;
    // The raw words are shown first. AngleWordX and AngleWordY are then overwritten with the
    // reduced words, so after this call they differ from what the boxes show.
    txtWordX->setText(NumberText(AngleWordX));
    txtWordY->setText(NumberText(AngleWordY));
    AngleWordX = s.reducedX;
    AngleWordY = s.reducedY;
    AngleX = s.degreesX;
    AngleY = s.degreesY;
    txtX->setText(NumberText(AngleX));
    txtY->setText(NumberText(AngleY));
    // The dials get the same degrees as the boxes, within the range that axisFrame set.
    dialX->setValue(AngleX);
    dialY->setValue(AngleY);
    // A row is written only while a recording file is open.
    if (const QString file = LiveRecordingFile(mnuSave, m_recording); !file.isEmpty())
        WriteAnglesToFile(SampleTime, file);
}

void Angles::tareClick(QPushButton *button, const QString &axis)
{
    // The caption changes before the write starts; it alternates with every
    // click, whatever the write's outcome.
    button->setEnabled(false);
    const QString untare = QStringLiteral("Untare ") + axis;
    const QString tare = QStringLiteral("Tare ") + axis;
    // A caption that matches neither text changes nothing and writes nothing.
    if (button->text() == untare) {
        button->setText(tare);
        RemoveTare(axis);
    } else if (button->text() == tare) {
        button->setText(untare);
        GetTare(axis);
    }
    // The button comes back only while Sample is still checked.
    button->setEnabled(mnuSample->isChecked()); // a lost port has ended sampling
}

void Angles::cmdTareX_Click() { tareClick(cmdTareX, QStringLiteral("X")); }
void Angles::cmdTareY_Click() { tareClick(cmdTareY, QStringLiteral("Y")); }

void Angles::GetTare(const QString &axis)
{
    Trap(QStringLiteral("GetTare"), [&] { writeTare(axis, true); });
}

void Angles::RemoveTare(const QString &axis)
{
    Trap(QStringLiteral("RemoveTare"), [&] { writeTare(axis, false); });
}

void Angles::writeTare(const QString &axis, bool fromShown)
{
    // Any axis text other than "X" is handled as Y.
    const bool x = axis == QLatin1String("X");
    m_sampler->WriteWhileSampling([&] {
        const int address = TareAddress(x ? 'X' : 'Y');
        // Setting a tare uses TareWord of the raw word in the axis's box, and clearing uses 0.
        const double w = fromShown ? TareWord(LeadingNumber((x ? txtWordX : txtWordY)->text())) : 0;
        // The high byte goes to the tare address and the low byte to the next address, 500 ms
        // apart.
        SendWriteByte(*MSComm1, address, TareHighByte(w));
        Delay(500);
        SendWriteByte(*MSComm1, address + 1, TareLowByte(w));
        // The tare is the angle shown for that axis (the boxes hold the "."
        // number form, so reading one back keeps its fraction).
        double &shared = x ? DeviceParameters.XTare : DeviceParameters.YTare;
        shared = fromShown ? LeadingNumber((x ? txtX : txtY)->text()) : 0;
        (x ? txtTareX : txtTareY)->setText(NumberText(shared));
    });
}

// Goes through ShowOnlyOne, which keeps to one Angles window.
Angles *ShowAngles() { return ShowOnlyOne<Angles>(); }

} // namespace ws
