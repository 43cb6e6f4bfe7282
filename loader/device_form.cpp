#include "device_form.h"

#include "dialog_placement.h"
#include "images.h"
#include "loader_state.h"
#include "reset_form.h"
#include "sio.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

namespace pintra {

namespace {
// How long one poll of the port waits before the window's messages are
// looked at again.
constexpr int PollSliceMs = 2;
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
    if (DeviceForm == this) DeviceForm = nullptr;
}

void TDeviceForm::setBusyWindows(QWidget *mainForm, QWidget *codeForm, QWidget *dataForm)
{
    busyWindows_[0] = mainForm;
    busyWindows_[1] = codeForm;
    busyWindows_[2] = dataForm;
}

void TDeviceForm::setBusyWindowsEnabled(bool enabled, QWidget *dialog)
{
    const bool dialogWasEnabled = dialog && dialog->isEnabled();
    for (auto &w : busyWindows_)
        if (w) w->setEnabled(enabled);
    // A dialog owned by one of those windows stays usable (unless it had
    // been disabled on purpose, as the silent run does).
    if (dialogWasEnabled && !dialog->isEnabled()) dialog->setEnabled(true);
}

void TDeviceForm::setResetForm(TResetForm *resetForm) { resetForm_ = resetForm; }

TResetForm *TDeviceForm::resetForm()
{
    if (!resetForm_) resetForm_ = ResetForm ? ResetForm : new TResetForm(this, nullptr);
    return resetForm_;
}

bool TDeviceForm::codeSelected() const { return !ProgramCodeSelected || ProgramCodeSelected(); }
bool TDeviceForm::dataSelected() const { return !ProgramDataSelected || ProgramDataSelected(); }

// ---- timer -----------------------------------------------------------------

void TDeviceForm::ArmStartupOneShot(int ms, std::function<void()> action)
{
    startupOneShot_ = true;
    startupAction_ = std::move(action);
    Timer1->setInterval(ms);
    Timer1->start();
}

void TDeviceForm::fireStartupOneShot()
{
    Timer1->stop();
    Timer1->setInterval(TimerIntervalMs);
    startupOneShot_ = false;
    if (auto action = std::exchange(startupAction_, nullptr)) action();
}

void TDeviceForm::Timer1Timer()
{
    if (startupOneShot_) {
        fireStartupOneShot();
        return;
    }
    TargetInfo.TimedOut = 1;
}

void TDeviceForm::startTimeOut(int ms)
{
    // An operation started before the start-up one-shot fired takes the
    // timer over: the one-shot's work is done now.
    if (startupOneShot_) fireStartupOneShot();
    TargetInfo.TimedOut = 0;
    Timer1->setInterval(ms);
    Timer1->start();
}

void TDeviceForm::waitForTimeOut()
{
    while (!TargetInfo.TimedOut) {
        QCoreApplication::processEvents();
        if (!TargetInfo.TimedOut) SioWaitInput(-1, 1);
    }
}

// ---- dialog ----------------------------------------------------------------

void TDeviceForm::FormShow() { setBusyWindowsEnabled(false, this); }

void TDeviceForm::FormClose() { setBusyWindowsEnabled(true); }

void TDeviceForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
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

void TDeviceForm::closeDialog() { hide(); }

void TDeviceForm::CancelBtnClick()
{
    Timer1->stop();
    ClosePort();
    TargetInfo.Cancelled = 1;
    Report(LoaderMessage::OperationCancelled);
    closeDialog();
}

void TDeviceForm::beginOperation(const char *captionFormat)
{
    TargetInfo.Cancelled = 0;
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    setWindowTitle(QString::fromLatin1(captionFormat).replace(QStringLiteral("%s"), LoaderTitle));
    show();
    repaint();
}

bool TDeviceForm::setProgress(int percent)
{
    ProgressBar->setValue(percent);
    QCoreApplication::processEvents();
    return !TargetInfo.Cancelled;
}

// ---- serial link -----------------------------------------------------------

bool TDeviceForm::OpenPort()
{
    const int port = state().PortIndex;
    if (SioReset(port, 256, 256) < 0) {
        Report(LoaderMessage::UnableToOpenPort, port + 1);
        return false;
    }
    SioBaud(port, state().BaudRate);
    SioDTR(port, 'C');
    return true;
}

void TDeviceForm::ClosePort()
{
    const int port = state().PortIndex;
    SioDTR(port, 'C');
    SioDone(port);
}

bool TDeviceForm::SendCommand(const char *command)
{
    const int port = state().PortIndex;
    const int length = int(std::strlen(command));
    int done = SioPuts(port, command, length);
    if (done == length) return true;
    // The driver does not take the line at once: wait for it to drain as for
    // an answer, with the same time-out and Cancel.
    startTimeOut(ReplyTimeOut);
    while (done >= 0 && done < length) {
        // The driver may take a short line before it reports room for more.
        SioWaitOutput(port, PollSliceMs);
        const int n = SioPuts(port, command + done, length - done);
        done = n < 0 ? n : done + n;
        if (done < 0 || done == length) break;
        QCoreApplication::processEvents();
        if (TargetInfo.Cancelled) return false;
        if (TargetInfo.TimedOut) break;
    }
    Timer1->stop();
    if (done == length) return true;
    lostTarget();
    return false;
}

void TDeviceForm::lostTarget()
{
    ClosePort();
    Report(LoaderMessage::LostCommunications);
    closeDialog();
}

int TDeviceForm::ReadChar()
{
    const int port = state().PortIndex;
    startTimeOut(ReplyTimeOut);
    int c = -1;
    for (;;) {
        // Wait on the port first: a reply that comes within the slice is
        // taken at once; otherwise the window's messages (Cancel, the
        // time-out tick) are processed before the next wait.
        if (SioWaitInput(port, PollSliceMs)) {
            c = SioGetc(port);
            if (c >= 0) {
                Timer1->stop();
                return c;
            }
        }
        QCoreApplication::processEvents();
        if (TargetInfo.Cancelled) return -1;
        if (TargetInfo.TimedOut) break;
    }
    Timer1->stop();
    lostTarget();
    return c;
}

bool TDeviceForm::ReadAck()
{
    const int c = ReadChar();
    if (c < 0) return false;
    if (c == '\n') return true;
    ClosePort();
    Report(LoaderMessage::BadAcknowledge);
    closeDialog();
    return false;
}

bool TDeviceForm::ReadReply(char *buffer, int maxDigits)
{
    int i = 0;
    while (i < maxDigits) {
        const int c = ReadChar();
        if (c < 0) return false;
        if (c == '\n') break;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
            buffer[i++] = char(c);
        } else {
            buffer[i] = '\0';
            return invalidReply();
        }
    }
    buffer[i] = '\0';
    return true;
}

bool TDeviceForm::invalidReply()
{
    ClosePort();
    Report(LoaderMessage::InvalidResponse);
    closeDialog();
    return false;
}

bool TDeviceForm::failQuietly()
{
    ClosePort();
    closeDialog();
    return false;
}

} // namespace pintra
