// The running download of the Download window: one page in flight, the next
// requested from the receive event of the reply before, and a watchdog that
// asks for the same page again once the device has been silent too long.
#include "download_window.h"

#include "data_file_format.h"
#include "device_link.h"
#include "event_trap.h"
#include "linear_csv.h"
#include "mscomm.h"
#include "number_text.h"
#include "shared_state.h"
#include "ui.h"
#include "window_openers.h"

#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

namespace ws::rec {

namespace {

// Two seconds or more of silence, both times taken in whole seconds.
bool silentTooLong(const QDateTime &lastReceive, const QDateTime &now)
{
    if (!lastReceive.isValid())
        return true;
    return now.toSecsSinceEpoch() - lastReceive.toSecsSinceEpoch() > 1;
}

} // namespace

void DownloadErase::requestPage()
{
    SendCommand(*MSComm1, {double(Cmd::ReadPage), double(ValueToMSB(DownloadPage)), double(ValueToLSB(DownloadPage))});
    Delay(StandardByteGapMs);
}

void DownloadErase::MSComm1_OnComm()
{
    if (MSComm1->CommEvent() != MSComm::comEvReceive)
        return;
    // A box of the watchdog's error report runs its own event loop: the reply
    // that arrives meanwhile is taken once that tick has ended.
    if (m_inEvent) {
        m_receivePending = true;
        return;
    }
    m_inEvent = true;
    TrapEvent(
        "MSComm1_OnComm",
        [this] {
            LastReceiveTime = QDateTime::currentDateTime();
            lblWarning->setVisible(false);
            CommBuffer = MSComm1->Input();
            const int n = int(CommBuffer.size());
            txtBufferLen->setText(QString::number(n));
            if (n != PageSize) {
                requestPage();
                return;
            }
            if (DownloadPage != 0 && IsEndOfDataPage(CommBuffer)) {
                DownloadEndReached = true;
            } else {
                if (DownloadPage != 0) {
                    PageDataLine.clear();
                    PageDataLine = PageText(CommBuffer, DeviceParameters.BinLinearMode,
                                            DeviceParameters.LinearChannels);
                    if (SaveToFile)
                        WriteDownloadPagesToFile(DownloadPage);
                }
                ++DownloadPage;
            }
            if (DownloadPage > PageCount - 1 || DownloadEndReached) {
                finishDownload();
                return;
            }
            fraPBar->setTitle(QStringLiteral("Downloading page %1").arg(DownloadPage));
            PBar->setValue(DownloadPage);
            requestPage();
        },
        [] { ui().setBusy(false); });
    m_inEvent = false;
    if (m_receivePending) {
        m_receivePending = false;
        QTimer::singleShot(0, this, [this] {
            if (MSComm1->PortOpen() && MSComm1->InBufferCount() > 0)
                MSComm1_OnComm();
        });
    }
}

void DownloadErase::TimerSampling_Timer()
{
    if (m_inEvent)
        return;
    m_inEvent = true;
    TrapEvent(
        "TimerSampling_Timer",
        [this] {
            DownloadSeconds += 1;
            txtTimer->setText(NumberText(DownloadSeconds));
            if (silentTooLong(LastReceiveTime, QDateTime::currentDateTime())) {
                TimerSampling->stop();
                lblWarning->setVisible(true);
                requestPage();
                TimerSampling->start();
            } else {
                lblWarning->setVisible(false);
            }
        },
        [] {});
    m_inEvent = false;
}

void DownloadErase::finishDownload()
{
    TimerSampling->stop();
    CloseCommPort(*MSComm1, this);
    if (DeviceParameters.BinLinearMode == 1)
        MakeLinearCSV(DataFileName);
    fraPBar->setTitle(QStringLiteral("Download Progress"));
    PBar->setValue(0);
    mnuDownload->setChecked(false);
    txtBufferLen->clear();
    txtTimer->clear();
    CommonDialog1.FileName.clear();
    ui().setBusy(false);
    MsgBox(QStringLiteral("Download completed!"));
    if (ui().message(QStringLiteral("Would you like to graph this download immediately?"), Buttons::YesNo,
                     Icon::None, KestravaTitle(), Answer::Yes) == Answer::Yes) {
        GraphImmediately = true;
        GraphFileName = DataFileName;
        DataFileName.clear();
        Open(Openers().Graph);
    } else {
        GraphImmediately = false;
    }
}

} // namespace ws::rec
