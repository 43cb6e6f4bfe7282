/*
 * Implements the progress dialog that hosts the bootloader engine. The engine calls the progress
 * and time-out methods, and the dialog answers with its progress bar, Cancel button and a single
 * Timer1. Timer1 is shared by two uses: a start-up one-shot armed by the main window, and the
 * engine's time-outs, which end by setting TargetInfo.TimedOut. Showing the dialog disables the
 * main window and both views; a hide the program asks for enables them again.
 */
#include "loader/ui/device_form.h"

#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"
#include "loader/ui/dialog_placement.h"
#include "loader/ui/reset_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pintra {

namespace {
// The timer's resting interval, restored after the start-up one-shot.
constexpr int TimerIntervalMs = 100;
} // namespace

TDeviceForm::TDeviceForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint)
{
    setObjectName("DeviceForm");
    setWindowTitle(LoaderTitle + " - Device");
    setModal(false);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    ProgressBar = new QProgressBar(Bevel1);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    auto *bevelLayout = new QVBoxLayout(Bevel1);
    bevelLayout->addWidget(ProgressBar);

    CancelBtn = new QPushButton(tr("Cancel"), this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setDefault(true);
    connect(CancelBtn, &QPushButton::clicked, this, &TDeviceForm::CancelBtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Bevel1);
    layout->addWidget(CancelBtn, 0, Qt::AlignHCenter);
    resize(300, 100);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Every interval it times is fixed by the protocol: never early.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(TimerIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TDeviceForm::Timer1Timer);
}

TDeviceForm::~TDeviceForm()
{
    // The global is reset only when it points at this object, so another instance's pointer is
    // left alone.
    if (DeviceForm == this) DeviceForm = nullptr;
}

void TDeviceForm::setBusyWindows(QWidget *mainForm, QWidget *codeForm, QWidget *dataForm)
{
    m_busyWindows[0] = mainForm;
    m_busyWindows[1] = codeForm;
    m_busyWindows[2] = dataForm;
}

void TDeviceForm::setBusyWindowsEnabled(bool enabled, QWidget *dialog)
{
    // The dialog's state is read before the loop because disabling its parent window can also
    // disable the dialog.
    const bool dialogWasEnabled = dialog && dialog->isEnabled();
    for (auto &w : m_busyWindows)
        if (w) w->setEnabled(enabled);
    // A dialog owned by one of those windows stays usable (unless it had
    // been disabled on purpose, as the silent run does).
    if (dialogWasEnabled && !dialog->isEnabled()) dialog->setEnabled(true);
}

void TDeviceForm::setResetForm(TResetForm *resetForm) { m_resetForm = resetForm; }

TResetForm *TDeviceForm::resetForm()
{
    // Falls back to the global ResetForm and creates a dialog of its own, parented to this one,
    // only when that global is unset; the QPointer becomes null if the dialog is deleted.
    if (!m_resetForm) m_resetForm = ResetForm ? ResetForm : new TResetForm(this, nullptr);
    return m_resetForm;
}

// ---- timer -----------------------------------------------------------------

void TDeviceForm::ArmStartupOneShot(int ms, std::function<void()> action)
{
    m_startupOneShot = true;
    m_startupAction = std::move(action);
    Timer1->setInterval(ms);
    Timer1->start();
}

void TDeviceForm::fireStartupOneShot()
{
    Timer1->stop();
    Timer1->setInterval(TimerIntervalMs);
    m_startupOneShot = false;
    // std::exchange empties m_startupAction before the call, so the action runs at most once, even
    // if it arms the timer again.
    if (auto action = std::exchange(m_startupAction, nullptr)) action();
}

void TDeviceForm::Timer1Timer()
{
    if (m_startupOneShot) {
        fireStartupOneShot();
        return;
    }
    // Any tick outside the one-shot marks the current wait as ended; the timer repeats, so later
    // ticks only set the flag again.
    TargetInfo.TimedOut = 1;
}

void TDeviceForm::startTimeOut(int ms)
{
    // An operation started before the start-up one-shot fired takes the
    // timer over: the one-shot's work is done now.
    if (m_startupOneShot) fireStartupOneShot();
    // The flag is cleared before the restart, so a flag left set by an earlier wait does not end
    // this one at once.
    TargetInfo.TimedOut = 0;
    Timer1->setInterval(ms);
    Timer1->start();
}

bool TDeviceForm::timedOut() { return TargetInfo.TimedOut != 0; }

void TDeviceForm::stopTimeOut() { Timer1->stop(); }

// ---- dialog ----------------------------------------------------------------

void TDeviceForm::FormShow() { setBusyWindowsEnabled(false, this); }

void TDeviceForm::FormClose() { setBusyWindowsEnabled(true); }

void TDeviceForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog is centred only on a show the program asked for, so restoring it from minimised
    // keeps its place.
    if (!event->spontaneous()) CentreOnScreen(this);
    FormShow();
}

void TDeviceForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Minimising hides the dialog too (a spontaneous hide): the operation
    // goes on, so the other windows stay disabled.
    if (!event->spontaneous()) FormClose();
}

void TDeviceForm::closeEvent(QCloseEvent *event)
{
    // There is no close box: only the operations close this dialog.
    if (event->spontaneous()) event->ignore();
    else QDialog::closeEvent(event);
}

void TDeviceForm::reject()
{
    // Escape is the Cancel button's key.
    if (isVisible() && CancelBtn->isEnabled() && isEnabled()) CancelBtnClick();
}

// ---- the engine's host -------------------------------------------------------

void TDeviceForm::showProgress(const QString &caption)
{
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    setWindowTitle(caption);
    show();
    repaint();
}

void TDeviceForm::setProgress(int percent) { ProgressBar->setValue(percent); }

void TDeviceForm::closeProgress() { hide(); }

void TDeviceForm::setCancelEnabled(bool enabled) { CancelBtn->setEnabled(enabled); }

// Processing events lets Cancel clicks and Timer1 ticks be handled inside the engine's loops.
void TDeviceForm::breathe() { QCoreApplication::processEvents(); }

bool TDeviceForm::waitForReset() { return resetForm()->WaitForReset(); }

// An unset callback counts as selected, so by default program and verify handle both images.
bool TDeviceForm::programCode() const { return !ProgramCodeSelected || ProgramCodeSelected(); }
bool TDeviceForm::programData() const { return !ProgramDataSelected || ProgramDataSelected(); }

} // namespace pintra
