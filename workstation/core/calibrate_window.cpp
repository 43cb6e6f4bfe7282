/*
 * Runs the Calibrate window. Sample first writes 0 to the shaker cell on MSComm1 and then samples
 * the accelerometers on the same port. Each new count drives UpdateCalibrationRow, which updates
 * that axis's minimum, maximum, offset and gain. Stopping Sample stores the offsets and gains in
 * m_values. Write then sends the calibration bytes on MSComm2, one per TimerWrite tick, through
 * TimedWrite. The shared ParamIndex counts the steps, and ParamSequence makes sure no other
 * configuration write or read holds it. Closing the window stops both the sampling and the write.
 */
#include "workstation/core/calibrate_window.h"

#include "workstation/core/device_link.h"
#include "workstation/core/eeprom_write.h"
#include "workstation/core/live_sampler.h"
#include "workstation/core/live_window_support.h"
#include "workstation/core/param_sequence.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/check_item.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/interval_timer.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/text_fit.h"
#include "workstation/platform/ui.h"
#include "workstation/rules/live_conversions.h"
#include "workstation/rules/number_text.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace ws {

namespace {
// The cell written with 0 before sampling starts, and the pause in ms that follows that write.
constexpr int ShakerEnableCell = 32;
constexpr int ShakerSettleMs = 1000;
} // namespace

Calibrate::Calibrate(QWidget *parent) : FormWindow(parent)
{
    setWindowTitle(QStringLiteral("Calibrate"));
    MSComm1 = new MSComm(this);
    // A second port carries the calibration write, separate from the sampling port.
    MSComm2 = new MSComm(this);
    m_sampler = new LiveSampler(*MSComm1, this, Cmd::SampleAccelerometers, AccelerometerReplyLength);
    m_sampler->onReply = [this](const QByteArray &reply) { MSComm1_OnComm(reply); };
    m_sampler->onLineLost = [this] { SampleOffAfterLoss(mnuSample, [this] { mnuSample_Click(); }); };

    // One calibration byte is written every 500 ms.
    TimerWrite = new IntervalTimer(this, 500);
    connect(TimerWrite, &QTimer::timeout, this, &Calibrate::TimerWrite_Timer);
    m_write = new TimedWrite(*MSComm2, *TimerWrite, this);
    // Whether the write completes or stops, this releases the step counter, brings Sample back and
    // resets the progress display.
    m_write->onEnd = [this] {
        mnuSample->setEnabled(true);
        PBar->setValue(0);
        fraProgress->setTitle(QStringLiteral("Writing Progress"));
        ParamSequence::end(this);
    };

    mnuData = addFormMenu(LiveWindowDataMenuCaption());
    mnuSample = AddCheckItem(mnuData, QStringLiteral("&Sample"), [this] { mnuSample_Click(); });
    mnuWrite = mnuData->addAction(QStringLiteral("&Write"), this, &Calibrate::mnuWrite_Click);
    mnuData->addSeparator();
    mnuReturn = mnuData->addAction(QStringLiteral("&Return"), this, &Calibrate::mnuReturn_Click);

    buildControls();
}

void Calibrate::buildControls()
{
    fraAcc = new QGroupBox(QStringLiteral("Accelerometers"), this);
    auto *grid = new QGridLayout(fraAcc);
    const QString headings[5] = {QStringLiteral("Current Bits"), QStringLiteral("Min Bits"),
                                 QStringLiteral("Max Bits"), QStringLiteral("Offset"), QStringLiteral("Gain")};
    for (int c = 0; c < 5; ++c)
        grid->addWidget(new QLabel(headings[c], fraAcc), 0, c + 1, Qt::AlignHCenter);
    const QString rows[3] = {QStringLiteral("Acc X"), QStringLiteral("Acc Y"), QStringLiteral("Acc Z")};
    // The columns are current, min, max, offset and gain, and each row is one axis.
    QLineEdit **boxes[3][5] = {{&txtX, &txtMinX, &txtMaxX, &txtOffsetX, &txtGainX},
                               {&txtY, &txtMinY, &txtMaxY, &txtOffsetY, &txtGainY},
                               {&txtZ, &txtMinZ, &txtMaxZ, &txtOffsetZ, &txtGainZ}};
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(rows[r], fraAcc), r + 1, 0);
        for (int c = 0; c < 5; ++c) {
            auto *box = new QLineEdit(fraAcc);
            box->setReadOnly(true);
            box->setAlignment(Qt::AlignRight);
            // Counts, then their midpoint and half-width with a half.
            FitToText(box, c < 3 ? WidestCountText() : QStringLiteral("-32767.5"));
            grid->addWidget(box, r + 1, c + 1);
            *boxes[r][c] = box;
        }
    }
    // Only the current-count boxes are connected, so each new count updates the rest of its row.
    connect(txtX, &QLineEdit::textChanged, this, &Calibrate::txtX_Change);
    connect(txtY, &QLineEdit::textChanged, this, &Calibrate::txtY_Change);
    connect(txtZ, &QLineEdit::textChanged, this, &Calibrate::txtZ_Change);

    fraProgress = new QGroupBox(QStringLiteral("Write Progress"), this);
    auto *progress = new QVBoxLayout(fraProgress);
    PBar = new QProgressBar(fraProgress);
    // The bar's value is set from ParamIndex during the write.
    PBar->setRange(0, 14);
    PBar->setValue(0);
    progress->addWidget(PBar);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraAcc);
    layout->addWidget(fraProgress);
    layout->addStretch(1);
    resize(560, 240);
}

Calibrate::~Calibrate() { endAll(); }

void Calibrate::closeEvent(QCloseEvent *event)
{
    endAll();
    FormWindow::closeEvent(event);
}

void Calibrate::endAll()
{
    // Closing the window ends sampling and a write where they stand; the
    // write gives the step counter back and the pointer its usual shape.
    if (mnuSample->isChecked()) {
        m_sampler->Stop();
        mnuSample->setChecked(false);
    }
    m_write->Stop();
    ParamSequence::end(this);
}

void Calibrate::ResetCalibrationValues() { m_values.fill(0); }

void Calibrate::ClearCalibrationFields()
{
    for (QLineEdit *box : {txtX, txtY, txtZ, txtMinX, txtMinY, txtMinZ, txtMaxX, txtMaxY, txtMaxZ, txtOffsetX,
                           txtOffsetY, txtOffsetZ, txtGainX, txtGainY, txtGainZ})
        box->clear();
}

void Calibrate::InitMinMaxFields()
{
    // The min and max boxes start from fixed texts before the first count arrives.
    for (QLineEdit *box : {txtMinX, txtMinY, txtMinZ})
        box->setText(CalibrationMinStart);
    for (QLineEdit *box : {txtMaxX, txtMaxY, txtMaxZ})
        box->setText(CalibrationMaxStart);
}

void Calibrate::StoreCalibrationValues()
{
    // The box order sets m_values: indexes 0 to 2 are the X, Y and Z offsets, and 3 to 5 are the
    // gains. The loop assumes m_values has six entries.
    const QLineEdit *boxes[6] = {txtOffsetX, txtOffsetY, txtOffsetZ, txtGainX, txtGainY, txtGainZ};
    for (std::size_t i = 0; i < m_values.size(); ++i)
        m_values[i] = LeadingNumber(boxes[i]->text());
}

void Calibrate::mnuSample_Click()
{
    Trap(QStringLiteral("mnuSample_Click"), [this] {
        if (!mnuSample->isChecked()) {
            // The values, the fields and the min and max start texts are reset each time sampling
            // starts.
            ResetCalibrationValues();
            ClearCalibrationFields();
            InitMinMaxFields();
            mnuSample->setChecked(true);
            mnuWrite->setEnabled(false);
            // The message box comes before the shaker write, so the user is told first.
            MsgBox(QStringLiteral("Shaker will be disabled prior to calibration start!"));
            OpenCommPort(*MSComm1, this);
            SendCommand(*MSComm1, {double(Cmd::WriteByte), double(ShakerEnableCell), 0});
            // The port is closed after the shaker byte and before the sampler starts on it, with
            // the settle pause in between.
            CloseCommPort(*MSComm1, this);
            Delay(ShakerSettleMs);
            m_sampler->Start();
        } else {
            m_sampler->Stop();
            mnuSample->setChecked(false);
            // Write is only possible after sampling stops, using the offsets and gains shown at
            // that moment.
            mnuWrite->setEnabled(true);
            StoreCalibrationValues();
        }
    });
}

void Calibrate::MSComm1_OnComm(const QByteArray &reply)
{
    // Unlike the Accelerometers window, there is no time stamp and no recording here.
    const AccelerometerCounts c = AccelerometerCountsFrom(reply);
    AccX = c.x;
    AccY = c.y;
    AccZ = c.z;
    txtX->setText(NumberText(AccX));
    txtY->setText(NumberText(AccY));
    txtZ->setText(NumberText(AccZ));
}

void Calibrate::updateRow(QLineEdit *current, QLineEdit *min, QLineEdit *max, QLineEdit *offset, QLineEdit *gain)
{
    // UpdateCalibrationRow edits a copy of the row's texts, and all four are written back.
    CalibrationRow row{min->text(), max->text(), offset->text(), gain->text()};
    UpdateCalibrationRow(current->text(), row);
    min->setText(row.min);
    max->setText(row.max);
    offset->setText(row.offset);
    gain->setText(row.gain);
}

void Calibrate::txtX_Change() { updateRow(txtX, txtMinX, txtMaxX, txtOffsetX, txtGainX); }
void Calibrate::txtY_Change() { updateRow(txtY, txtMinY, txtMaxY, txtOffsetY, txtGainY); }
void Calibrate::txtZ_Change() { updateRow(txtZ, txtMinZ, txtMaxZ, txtOffsetZ, txtGainZ); }

void Calibrate::mnuWrite_Click()
{
    Trap(QStringLiteral("mnuWrite_Click"), [this] {
        // ParamIndex is the step counter of the configuration read and write
        // too: the write starts only while neither of them runs.
        if (!ParamSequence::beginOrTell(CalibrationWriteName(), this))
            return;
        // Sample is disabled until the write's onEnd runs.
        mnuSample->setEnabled(false);
        ParamIndex = FirstCalibrationAddress;
        m_write->Start(); // a write running already starts over
    });
}

void Calibrate::TimerWrite_Timer()
{
    // An error box opened inside a tick lets the timer fire again; those
    // ticks are skipped so that no byte is written twice.
    if (m_inTick)
        return;
    m_inTick = true;
    // An error box shown during the tick can let the window be deleted. In that case the guard
    // flag is no longer touched.
    const QPointer<Calibrate> alive(this);
    Trap(QStringLiteral("TimerWrite_Timer"), [this] {
        // The byte for the current address comes from the values stored when sampling stopped.
        if (!m_write->Write(ParamIndex, CalibrationByte(ParamIndex, m_values)))
            return; // the write has ended
        ParamIndex = int16_t(ParamIndex + 1);
        // On reaching the end address the write is completed, and onEnd resets the display;
        // otherwise the bar and the title show the step.
        if (ParamIndex == CalibrationWriteEnd) {
            m_write->Complete();
        } else {
            PBar->setValue(ParamIndex);
            fraProgress->setTitle(QStringLiteral("Writing ") + QString::number(ParamIndex));
        }
    });
    if (alive)
        m_inTick = false;
}

void Calibrate::mnuReturn_Click() { CloseForm(this); }

// Goes through ShowOnlyOne, which keeps to one Calibrate window.
Calibrate *ShowCalibrate() { return ShowOnlyOne<Calibrate>(); }

} // namespace ws
