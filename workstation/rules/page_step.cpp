/*
 * Keeps the request and answer count of one page download and decides each step from what came.
 * The window calls start, then asked for each request sent, reply or silence for what it sees, and
 * movedOn once it has asked for the next page. take fixes the page, next page and action, and
 * m_taken keeps that step until movedOn or longerThanAPage acts on it.
 */
#include "workstation/rules/page_step.h"

#include "workstation/rules/data_file_format.h"
#include "workstation/rules/device_protocol.h"

#include <algorithm>

namespace ws::rec {

void PageRequests::start(int32_t pageCount)
{
    *this = PageRequests();
    m_pageCount = pageCount;
}

void PageRequests::asked() { ++m_unanswered; }

void PageRequests::movedOn()
{
    // Only a step that took a page with AskNext moves the download on; any other call leaves all
    // as it is.
    if (m_taken.action != PageStep::Action::AskNext)
        return;
    m_page = m_taken.nextPage;
    // Just the new request is outstanding now, so the count starts again at one.
    m_unanswered = 1;
    m_taken = PageStep();
}

PageStep PageRequests::reply(const QByteArray &bytes)
{
    m_taken = PageStep();
    // Answers to requests made in vain come before this page's, so each one is dropped and the
    // page is asked for again.
    if (m_inVain > 0) {
        --m_inVain;
        return askAgain();
    }
    // Whatever the bytes, one answer has come; a wrong one may hide more, so
    // the count never falls by more than one: too high costs a wait for
    // silence, too low would take a late answer for the next page.
    m_unanswered = std::max(0, m_unanswered - 1);
    // A reply of the wrong size, or one that differs from the held answer, is thrown away along
    // with the held answer.
    if (bytes.size() != PageSize || (!m_held.isEmpty() && bytes != m_held))
        return askAgain();
    // More answers are still counted, so this one waits until they all match or the line falls
    // silent.
    if (m_unanswered > 0) {
        m_held = bytes;
        return await();
    }
    return take(bytes);
}

PageStep PageRequests::silence()
{
    m_taken = PageStep();
    if (m_held.isEmpty())
        return askAgain();
    m_unanswered = 0;
    return take(m_held);
}

PageStep PageRequests::longerThanAPage()
{
    const PageStep::Action by = m_taken.action;
    m_taken = PageStep();
    if (by == PageStep::Action::Finish)
        return askAgain();
    // The request for the next page has gone out, so its answer is counted as one to drop.
    if (by == PageStep::Action::AskNext)
        ++m_inVain;
    return await();
}

PageStep PageRequests::askAgain()
{
    m_held.clear();
    PageStep step;
    step.action = PageStep::Action::AskAgain;
    step.nextPage = m_page;
    return step;
}

PageStep PageRequests::await() const
{
    PageStep step;
    step.nextPage = m_page;
    return step;
}

PageStep PageRequests::take(const QByteArray &page)
{
    PageStep step;
    step.takenPage = m_page;
    step.taken = page;
    step.endReached = m_page != 0 && IsEndOfDataPage(page);
    step.writePage = m_page != 0 && !step.endReached;
    step.nextPage = step.endReached ? m_page : m_page + 1;
    // With pageCount 10 and page 9, nextPage is 10, which is above 9, so the download finishes; a
    // marker on page 0 never ends it.
    step.action = step.endReached || step.nextPage > m_pageCount - 1 ? PageStep::Action::Finish
                                                                       : PageStep::Action::AskNext;
    m_held.clear();
    m_unanswered = 0;
    m_taken = step;
    return step;
}

bool SilentTooLong(const QDateTime &lastReceive, const QDateTime &now)
{
    if (!lastReceive.isValid())
        return true;
    // Whole seconds are compared, so last at 10.9 s and now at 12.0 s gives 12 - 10 = 2, which
    // counts as silent.
    return now.toSecsSinceEpoch() - lastReceive.toSecsSinceEpoch() > 1;
}

} // namespace ws::rec
