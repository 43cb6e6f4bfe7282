// The page download's step rule: what one reply to a page request leads to,
// and when the device has been silent long enough to ask again. Plain rules,
// no I/O: the Download window sends, waits and writes as they say.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <cstdint>

namespace ws::rec {

struct PageStep {
    enum class Action {
        AskAgain, // not a page (wrong length, or the answer to a request made in vain): ask for it again
        Finish,   // the end marker, or the last page: the download ends (once the line is quiet)
        AskNext,  // ask for nextPage
    };
    Action action = Action::AskAgain;
    int32_t nextPage = 0;    // the page the download stands at once the step is done
    bool writePage = false;  // the reply is a page of the recording: its line goes into the file
    bool endReached = false; // the reply is the end-of-data marker
};

// page is the page asked for, pageCount the pages the device holds. Page 0
// (the session page) is never written; a marker on page 0 is no marker.
PageStep NextPageStep(const QByteArray &reply, bool replyInVain, int32_t page, int32_t pageCount);

// Two seconds or more of silence since the last reply, both times taken in
// whole seconds; no reply yet counts as silence.
bool SilentTooLong(const QDateTime &lastReceive, const QDateTime &now);

} // namespace ws::rec
