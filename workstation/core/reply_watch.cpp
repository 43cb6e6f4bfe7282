#include "workstation/core/reply_watch.h"

#include "workstation/core/device_link.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/mscomm.h"
#include "workstation/rules/read_agreement.h"

namespace ws {

ReplyWatch::ReplyWatch(MSComm &control) : m_control(control) { m_clock.start(); }

ReplyLatency &ReplyWatch::latency() const { return LineLatency(m_control.CommPort()); }

void ReplyWatch::restart()
{
    m_dueFrom.clear();
    m_taken.clear();
}

void ReplyWatch::ask(std::initializer_list<double> bytes, int replyBytes)
{
    SendCommand(m_control, bytes);
    asked(replyBytes);
}

void ReplyWatch::asked(int replyBytes) { m_dueFrom.insert(m_dueFrom.end(), std::size_t(replyBytes), m_clock.elapsed()); }

QByteArray ReplyWatch::input()
{
    const QByteArray more = m_control.Input();
    const qint64 now = m_clock.elapsed();
    // A byte is timed from the request it answers; bytes beyond those asked
    // for answer nothing and show no latency.
    for (qsizetype k = m_taken.size(); k < m_taken.size() + more.size() && k < qsizetype(m_dueFrom.size()); ++k)
        latency().seen(now - m_dueFrom[std::size_t(k)]);
    m_taken += more;
    return more;
}

void ReplyWatch::wait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        input();
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return;
        if (!m_control.WaitForInput(int(left))) {
            // Nothing came in the time left (or the wait ended early):
            // the wait keeps its length all the same.
            Delay(int(ms - clock.elapsed()));
            input();
            return;
        }
    }
}

QByteArray ReplyWatch::takeReplies()
{
    input();
    const qint64 lastAsked = m_dueFrom.empty() ? m_clock.elapsed() : m_dueFrom.back();
    while (m_taken.size() < expected()) {
        const qint64 left = lastAsked + ReplyLatency::QuietCeilingMs - m_clock.elapsed();
        if (left <= 0 || !m_control.WaitForInput(int(left)))
            break;
        input();
    }
    // Every answer is in (or will not come): one byte more that comes while
    // the line may still hold a reply back shows that one was not an answer.
    m_taken += m_control.InputUntilQuiet(quietMs(), quietMs() + MSComm::DropLimitMs);
    return m_taken;
}

int ReplyWatch::dropUntilQuiet() { return m_control.DropUntilQuiet(quietMs(), quietMs() + MSComm::DropLimitMs); }

int ReplyWatch::quietMs() const { return latency().quietMs(); }

std::optional<QByteArray> ReplyWatch::readProven(const std::function<void(ReplyWatch &)> &sendRun, bool firstRunSent)
{
    ReadAgreement agreement;
    agreement.begin();
    for (bool sent = firstRunSent;; sent = false) {
        if (!sent) {
            restart();
            sendRun(*this);
        }
        const int asked = expected();
        CommBuffer = takeReplies();
        const bool balanced = CommBuffer.size() == asked;
        switch (agreement.ended(balanced, CommBuffer)) {
        case ReadVerdict::Take:
            return CommBuffer;
        case ReadVerdict::GiveUp:
            return std::nullopt;
        case ReadVerdict::ReadAgain:
            if (!balanced)
                dropUntilQuiet(); // what is still on its way belongs to the void run
            break;
        }
    }
}

} // namespace ws
