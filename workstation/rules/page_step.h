// The page download's step rule: what a reply to a page request, or a silence
// of the watchdog's length, leads to, and when the device has been silent long
// enough to ask again. Plain rules, no I/O: the Download window sends, waits
// and writes as they say.
//
// A reply carries no page number, and the device answers every whole request
// once, in order, or not at all. So the rule counts the requests whose answers
// may still come, and never lets requests for two different pages be in doubt
// at once: after the watchdog has asked for a page again, the first whole
// answer is held, and the page is taken only once the other answers have come
// (each the same bytes) or the line has stayed silent for the watchdog's limit.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <cstdint>

namespace ws::rec {

struct PageStep {
    enum class Action {
        AskAgain, // ask for nextPage again once the line is quiet: a wrong or doubtful answer, or silence
        Await,    // ask for nothing: an answer still on its way decides
        Finish,   // the end marker, or the last page: the download ends (once the line is quiet)
        AskNext,  // ask for nextPage
    };
    Action action = Action::Await;
    int32_t nextPage = 0;    // the page the download stands at once the step is done
    bool writePage = false;  // `taken` is a page of the recording: its line goes into the file
    bool endReached = false; // `taken` is the end-of-data marker
    int32_t takenPage = -1;  // the page taken by this step (Finish, AskNext), else -1
    QByteArray taken;        // its bytes
};

// The page requests of one download whose answers may still come. The window
// tells it what went out (asked, movedOn) and what came (reply, silence).
class PageRequests {
public:
    // A new download at page 0 (the session page), nothing asked yet.
    // pageCount: the pages the device holds. Page 0 is never written; a
    // marker on it is no marker.
    void start(int32_t pageCount);
    // A whole request for page() has gone out: one more answer may come.
    void asked();
    // After AskNext: the request for the next page has gone out whole, with
    // the line quiet before its last byte; the download stands at that page.
    void movedOn();

    // Bytes read in one receive event.
    PageStep reply(const QByteArray &bytes);
    // The line has been silent for the watchdog's limit: a held answer is
    // taken (the answers still counted were lost), else the page is asked
    // for again.
    PageStep silence();
    // Right after a step that took a page: bytes followed it, so that reply
    // was longer than a page and is not taken. After AskNext the request for
    // the next page has gone out all the same: its answer is dropped when it
    // comes (Await); after Finish the page is asked for again.
    PageStep longerThanAPage();

    int32_t page() const { return m_page; }

private:
    PageStep askAgain();
    PageStep await() const;
    PageStep take(const QByteArray &page);

    int32_t m_pageCount = 0;
    int32_t m_page = 0;
    int m_unanswered = 0; // requests for m_page whose answers have not come (more than one after a repeat)
    int m_inVain = 0;     // requests for another page made in vain: their answers come first and are dropped
    QByteArray m_held;    // the first whole answer for m_page while more are counted
    PageStep m_taken;     // the step that took a page, until the window has carried it out
};

// Two seconds or more of silence since the last reply, both times taken in
// whole seconds; no reply yet counts as silence.
bool SilentTooLong(const QDateTime &lastReceive, const QDateTime &now);

} // namespace ws::rec
