// The running download of the Download window: one page in flight, the next
// requested from the receive event of the reply before, and a watchdog that
// asks for the same page again once the device has been silent too long. The
// page rule (PageRequests) decides what each reply and each silence lead to.
#include "workstation/recordings/download_window.h"

#include "workstation/core/device_link.h"
#include "workstation/core/request_after_reply.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/ui.h"
#include "workstation/recordings/linear_csv.h"
#include "workstation/rules/data_file_format.h"
#include "workstation/rules/number_text.h"
#include "workstation/rules/page_step.h"

#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

namespace ws::rec {

void DownloadErase::requestPage()
{
    SendCommand(*MSComm1, {double(Cmd::ReadPage), double(ValueToMSB(DownloadPage)), double(ValueToLSB(DownloadPage))});
    Delay(StandardByteGapMs);
}

bool DownloadErase::requestNextPage(int32_t page)
{
    // A byte that comes in before the request is whole still belongs to the
    // reply before: that reply was longer than a page.
    const bool quietBefore = SendRequestAfterReply(
        *MSComm1, {double(Cmd::ReadPage), double(ValueToMSB(page)), double(ValueToLSB(page))});
    Delay(StandardByteGapMs);
    return quietBefore;
}

void DownloadErase::askAgain()
{
    // The device never sends unasked: whatever is on the line belongs to a
    // reply that went wrong, and must be gone before the page is asked for.
    MSComm1->DropUntilQuiet();
    requestPage();
    m_requests.asked();
}

void DownloadErase::MSComm1_OnComm()
{
    if (MSComm1->CommEvent() == MSComm::comEventPortLost) {
        if (downloading())
            runEvent("MSComm1_OnComm", true, [this] { MSComm1->Input(); }); // raises what was lost
        return;
    }
    if (MSComm1->CommEvent() != MSComm::comEvReceive)
        return;
    // A box of the watchdog's error report runs its own event loop: the reply
    // that arrives meanwhile is taken once that tick has ended.
    if (m_inEvent) {
        m_receivePending = true;
        return;
    }
    runEvent("MSComm1_OnComm", true, [this] { takeReply(); });
}

void DownloadErase::takeReply()
{
    LastReceiveTime = QDateTime::currentDateTime();
    lblWarning->setVisible(false);
    CommBuffer = MSComm1->Input();
    txtBufferLen->setText(QString::number(CommBuffer.size()));
    carryOut(m_requests.reply(CommBuffer));
}

void DownloadErase::carryOut(const PageStep &step)
{
    switch (step.action) {
    case PageStep::Action::AskAgain:
        askAgain();
        return;
    case PageStep::Action::Await:
        return;
    case PageStep::Action::Finish:
        // No request follows to show a reply that was too long: wait for quiet.
        if (MSComm1->DropUntilQuiet() > 0) {
            carryOut(m_requests.longerThanAPage());
            return;
        }
        if (step.endReached)
            DownloadEndReached = true;
        if (step.writePage && !writePage(step.takenPage, step.taken))
            return;
        DownloadPage = step.nextPage;
        finishDownload();
        return;
    case PageStep::Action::AskNext:
        if (!requestNextPage(step.nextPage)) {
            carryOut(m_requests.longerThanAPage()); // its answer comes to nothing; this page is asked again
            return;
        }
        m_requests.movedOn();
        if (step.writePage && !writePage(step.takenPage, step.taken))
            return;
        DownloadPage = step.nextPage;
        fraPBar->setTitle(QStringLiteral("Downloading page %1").arg(DownloadPage));
        PBar->setValue(DownloadPage);
        return;
    }
}

bool DownloadErase::writePage(int32_t page, const QByteArray &bytes)
{
    PageDataLine.clear();
    PageDataLine = PageText(bytes, DeviceParameters.BinLinearMode, DeviceParameters.LinearChannels);
    // The download's own recording is on from its start to its end, whatever
    // a live window switches meanwhile.
    if (WriteDownloadPagesToFile(page, m_dataFile))
        return true;
    // The writer has said which page and file; nothing more goes into it.
    if (downloading())
        stopDownload();
    return false;
}

void DownloadErase::TimerSampling_Timer()
{
    if (m_inEvent)
        return;
    runEvent("TimerSampling_Timer", false, [this] {
        DownloadSeconds += 1;
        txtTimer->setText(NumberText(DownloadSeconds));
        if (!SilentTooLong(LastReceiveTime, QDateTime::currentDateTime())) {
            lblWarning->setVisible(false);
            return;
        }
        const PageStep step = m_requests.silence();
        if (step.action != PageStep::Action::AskAgain) {
            carryOut(step); // an answer held for the repeat's is taken
            return;
        }
        TimerSampling->stop();
        lblWarning->setVisible(true);
        askAgain();
        TimerSampling->start();
    });
}

template <typename Body>
void DownloadErase::runEvent(const char *source, bool pointerBackOnError, Body body)
{
    const bool outer = m_inEvent;
    m_inEvent = true;
    const QPointer<DownloadErase> alive(this); // the window may go while a box is open
    Trap(QLatin1String(source), ActiveScreen, body, [this, pointerBackOnError] {
        if (pointerBackOnError)
            ui().setBusy(false);
        // A port that went away ends the download; the report says which.
        if (MSComm1->LineLost() && downloading())
            stopDownload();
    });
    if (!alive)
        return;
    m_inEvent = outer;
    if (outer)
        return;
    // A reply that came while a box was open is handled now.
    if (m_receivePending) {
        m_receivePending = false;
        QTimer::singleShot(0, this, [this] {
            if (downloading() && MSComm1->PortOpen() && MSComm1->InBufferCount() > 0)
                MSComm1_OnComm();
        });
    }
}

void DownloadErase::finishDownload()
{
    TimerSampling->stop();
    CloseCommPort(*MSComm1, this);
    if (DeviceParameters.BinLinearMode == 1)
        MakeLinearCSV(m_dataFile);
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
        GraphFileName = m_dataFile;
        releaseDataFile();
        Open(Openers().Graph);
    } else {
        GraphImmediately = false;
    }
}

} // namespace ws::rec
