#include "workstation/core/reply_watch.h"

#include "workstation/core/device_link.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/mscomm.h"
#include "workstation/rules/read_agreement.h"

#include <algorithm>

namespace ws {

ReplyWatch::ReplyWatch(MSComm &control) : m_control(control) { beginRead(); }

void ReplyWatch::beginRead()
{
    m_latency = ReadLatency(LineLatency(m_control.CommPort()).slowestMs());
    m_requests.clear();
    restart();
}

void ReplyWatch::restart()
{
    m_expected = 0;
    m_lastAsked = MSComm::ClockMs();
    m_taken.clear();
}

void ReplyWatch::readTaken() { LineLatency(m_control.CommPort()).readTaken(m_latency.seenMs()); }

void ReplyWatch::ask(std::initializer_list<double> bytes, int replyBytes)
{
    SendCommand(m_control, bytes);
    asked(replyBytes);
}

void ReplyWatch::asked(int replyBytes)
{
    m_lastAsked = MSComm::ClockMs();
    m_requests.push_back(m_lastAsked);
    m_expected += replyBytes;
}

QByteArray ReplyWatch::input()
{
    const QByteArray more = m_control.Input();
    for (qint64 came : m_control.InputArrivals()) {
        // Timed from the latest request out before it came, whichever it
        // answers; a byte from before the read's first request shows nothing.
        const auto after = std::upper_bound(m_requests.begin(), m_requests.end(), came);
        if (after != m_requests.begin())
            m_latency.seen(came - *(after - 1));
    }
    m_taken += more;
    return more;
}

void ReplyWatch::wait(int ms)
{
    const qint64 end = MSComm::ClockMs() + ms;
    for (;;) {
        input();
        const qint64 left = end - MSComm::ClockMs();
        if (left <= 0)
            return;
        if (!m_control.WaitForInput(int(left))) {
            // Nothing came in the time left (or the wait ended early):
            // the wait keeps its length all the same.
            Delay(int(qMax<qint64>(0, end - MSComm::ClockMs())));
            input();
            return;
        }
    }
}

QByteArray ReplyWatch::takeUntilQuiet()
{
    const qsizetype before = m_taken.size();
    const qint64 start = MSComm::ClockMs();
    input();
    // The wait grows as late bytes come; a line that never falls quiet is
    // left after the wait and the line time of three pages.
    for (;;) {
        const qint64 left = start + quietMs() + MSComm::DropLimitMs - MSComm::ClockMs();
        if (left <= 0 || !m_control.WaitForInput(int(qMin<qint64>(quietMs(), left))))
            break;
        input();
    }
    return m_taken.mid(before);
}

QByteArray ReplyWatch::takeReplies()
{
    input();
    while (m_taken.size() < expected()) {
        const qint64 left = m_lastAsked + ReplyLatency::QuietCeilingMs - MSComm::ClockMs();
        if (left <= 0 || !m_control.WaitForInput(int(left)))
            break;
        input();
    }
    // Every answer is in (or will not come): one byte more that comes while
    // the line may still hold a reply back shows that one was not an answer.
    takeUntilQuiet();
    return m_taken;
}

int ReplyWatch::dropUntilQuiet() { return int(takeUntilQuiet().size()); }

std::optional<QByteArray> ReplyWatch::readProven(const std::function<void(ReplyWatch &)> &sendRun, bool firstRunSent)
{
    ReadAgreement agreement;
    agreement.begin();
    if (!firstRunSent)
        beginRead();
    for (bool sent = firstRunSent;; sent = false) {
        if (!sent) {
            restart();
            sendRun(*this);
        }
        const int asked = expected();
        CommBuffer = takeReplies();
        switch (agreement.counted(CommBuffer, asked)) {
        case ReadVerdict::Take:
            readTaken();
            return CommBuffer;
        case ReadVerdict::GiveUp:
            return std::nullopt;
        case ReadVerdict::ReadAgain:
            if (CommBuffer.size() != asked)
                dropUntilQuiet(); // what is still on its way belongs to the void run
            break;
        }
    }
}

} // namespace ws
