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
    m_lastAsked = MSComm::Clock::now();
    m_taken.clear();
}

void ReplyWatch::readEnded() { LineLatency(m_control.CommPort()).readEnded(m_latency.seenMs()); }

void ReplyWatch::ask(std::initializer_list<double> bytes, int replyBytes)
{
    SendCommand(m_control, bytes);
    asked(replyBytes);
}

void ReplyWatch::asked(int replyBytes)
{
    m_lastAsked = MSComm::Clock::now();
    m_requests.push_back(MSComm::ClockMs());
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
    const auto end = MSComm::Clock::now() + std::chrono::milliseconds(ms);
    input();
    while (m_control.WaitForInputUntil(end))
        input();
}

QByteArray ReplyWatch::takeUntilQuiet()
{
    const qsizetype before = m_taken.size();
    // The wait grows as late bytes come; a line that never falls quiet is
    // left after the wait and the line time of three pages.
    m_control.TakeUntilQuiet([this] { return quietMs(); }, [this] { input(); });
    return m_taken.mid(before);
}

QByteArray ReplyWatch::takeReplies()
{
    input();
    const auto latest = m_lastAsked + std::chrono::milliseconds(ReplyLatency::QuietCeilingMs);
    while (m_taken.size() < expected() && m_control.WaitForInputUntil(latest))
        input();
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
            readEnded();
            return CommBuffer;
        case ReadVerdict::GiveUp:
            readEnded(); // what it saw counts all the same: a late byte slows the next reads
            return std::nullopt;
        case ReadVerdict::ReadAgain:
            if (CommBuffer.size() != asked)
                dropUntilQuiet(); // what is still on its way belongs to the void run
            break;
        }
    }
}

} // namespace ws
