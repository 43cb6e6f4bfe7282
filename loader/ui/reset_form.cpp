/*
 * A modeless dialog that asks the user to reset or power-cycle the target while WaitForReset polls
 * the serial port. Each pass reads one character: 'n' ends the wait with true; anything else
 * clears the receive buffer, sends '*' and waits one timeout on the device form's timer. Cancel
 * and Escape only set ResetCancelled, which the loop checks after each wait. The device form's
 * busy windows stay disabled for the whole wait.
 */
#include "loader/ui/reset_form.h"

#include "loader/platform/loader_report.h"
#include "loader/platform/sio.h"
#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"
#include "loader/ui/device_form.h"
#include "loader/ui/dialog_placement.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace pintra {

TResetForm::TResetForm(TDeviceForm *deviceForm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_deviceForm(deviceForm)
{
    setObjectName("ResetForm");
    setWindowTitle(LoaderTitle + " - Reset");
    setModal(false);
    Label1 = new QLabel(tr("Press reset on target"), this);
    Label2 = new QLabel(tr("or cycle power to target"), this);
    Label3 = new QLabel(tr("to establish communications."), this);
    CancelButton = new QPushButton(tr("Cancel"), this);
    CancelButton->setObjectName("CancelButton");
    connect(CancelButton, &QPushButton::clicked, this, &TResetForm::CancelButtonClick);
    auto *layout = new QVBoxLayout(this);
    for (QLabel *label : {Label1, Label2, Label3}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
}

void TResetForm::CancelButtonClick() { ResetCancelled = true; }

void TResetForm::reject()
{
    // Escape is the Cancel button's key; the dialog is closed by WaitForReset.
    CancelButtonClick();
}

void TResetForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show asked for by the program centres the dialog, not one coming from the window
    // system.
    if (!event->spontaneous()) CentreOnScreen(this);
}

bool TResetForm::WaitForReset()
{
    TDeviceForm &device = *m_deviceForm;
    const int port = state().PortIndex;
    device.setBusyWindowsEnabled(false, this);
    show();
    ExclamationBeep();
    // Cleared before the loop, so a cancel left over from an earlier wait does not end this one.
    ResetCancelled = false;
    bool answered = false;
    while (!answered) {
        if (SioGetc(port) == 'n') {
            answered = true;
            break;
        }
        SioRxClear(port);
        SioPutc(port, '*');
        device.startTimeOut(10);
        device.waitForTimeOut();
        // The flag is checked after each timeout, so a cancel ends the wait within one period.
        if (ResetCancelled) break;
    }
    // Stopped here so the device form's timer is halted whichever way the loop ended.
    device.Timer1->stop();
    hide();
    device.setBusyWindowsEnabled(true);
    return answered;
}

} // namespace pintra
