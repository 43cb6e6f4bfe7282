#include "workstation/core/live_sampler.h"

#include "workstation/core/device_link.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/mscomm.h"

#include <QAction>
#include <QWidget>

namespace ws {

LiveSampler::LiveSampler(MSComm &control, QWidget *window, uint8_t request, int replyLength, QString source)
    : QObject(&control), m_control(control), m_window(window), m_request(request), m_replyLength(replyLength),
      m_source(std::move(source))
{
    connect(&m_control, &MSComm::OnComm, this, &LiveSampler::OnComm);
}

void LiveSampler::Start()
{
    m_lossReported = false;
    m_control.setRThreshold(m_replyLength);
    OpenCommPort(m_control, m_window);
    Request();
}

void LiveSampler::Stop() { CloseCommPort(m_control, m_window); }

void LiveSampler::Request()
{
    CommBuffer = QByteArray(1, char(m_request));
    m_control.Output(CommBuffer);
}

void LiveSampler::DropWaiting() { CommBuffer = m_control.Input(); }

void LiveSampler::WriteWhileSampling(const std::function<void()> &write)
{
    m_control.setRThreshold(0);
    try {
        write();
        DropWaiting();
    } catch (...) {
        // A port lost under the write ends sampling now; the write's own
        // report is the one report of the loss.
        if (m_control.LineLost()) {
            m_lossReported = true;
            if (onLineLost)
                onLineLost();
        }
        throw;
    }
    m_control.setRThreshold(m_replyLength);
    Request();
}

void SampleOffAfterLoss(const QAction *mnuSample, const std::function<void()> &mnuSample_Click)
{
    if (mnuSample->isChecked())
        mnuSample_Click();
}

void LiveSampler::OnComm()
{
    // A message box opened while a reply is handled runs a nested event
    // loop; a second event meanwhile is left alone: its bytes stay waiting
    // and are read with the next reply, which then has the wrong length and
    // is followed by a fresh request.
    if (m_inEvent)
        return;
    m_inEvent = true;
    const QPointer<LiveSampler> alive(this); // a box may let the user close the window
    Trap(m_source, [this, &alive] {
        if (m_control.CommEvent() == MSComm::comEventPortLost) {
            if (onLineLost)
                onLineLost();
            if (!m_lossReported)
                m_control.Input(); // raises what happened to the port: sampling ends with its report
        }
        if (m_control.CommEvent() != MSComm::comEvReceive)
            return;
        CommBuffer = m_control.Input();
        const QByteArray reply = CommBuffer;
        // Bytes still coming after a reply of the right length mean it was
        // longer than asked. The device sends nothing unasked, so a wrong
        // reply is over once the line is quiet; only then is the next asked for.
        if (reply.size() != m_replyLength || m_control.InBufferCount() > 0)
            m_control.DropUntilQuiet();
        else if (onReply)
            onReply(reply);
        if (alive)
            Request();
    });
    if (alive)
        m_inEvent = false;
}

} // namespace ws
