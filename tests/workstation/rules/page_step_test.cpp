// The page download's step rule, event by event, without a device.
#include "workstation/rules/device_protocol.h"
#include "workstation/rules/page_step.h"

#include <gtest/gtest.h>

using ws::rec::PageRequests;
using ws::rec::PageStep;
using ws::rec::SilentTooLong;
using Action = PageStep::Action;

namespace {

// The bytes of page n on the device: each page tells itself apart.
QByteArray pageOf(int n, int size = ws::PageSize) { return QByteArray(size, char(0x20 + n)); }
// The end-of-data marker: a page that begins with six 0xFF bytes.
QByteArray marker()
{
    QByteArray page = pageOf(9);
    page.replace(0, 6, QByteArray(6, char(0xFF)));
    return page;
}

char letterOf(Action action)
{
    switch (action) {
    case Action::AskAgain:
        return 'A';
    case Action::Await:
        return 'W';
    case Action::Finish:
        return 'F';
    case Action::AskNext:
        return 'N';
    }
    return '?';
}

} // namespace

// Events: a digit d is a whole answer holding page d's bytes, x a whole answer
// of other bytes, s an answer a byte short, l one longer than a page, e no
// bytes at all, m the end marker, '.' a silence of the watchdog's length, ! a
// silence whose request again could not be sent.
// After a step that took a page: L bytes followed it, X the request for the
// next page could not be sent; otherwise that request goes out.
// Actions: N ask for the next page, A ask again, W await, F finish.
TEST(PageStepRule, EveryReplyAndSilence)
{
    constexpr int32_t Pages = 8;
    const struct {
        const char *what;
        const char *events;
        const char *actions;
        const char *written; // pages whose lines go into the file, in order
        int32_t endPage;     // the page the download stands at in the end
    } cases[] = {
        {"pages in turn, the session page dropped", "0123", "NNNN", "123", 4},
        {"wrong length: asked again, then taken", "01s2", "NNAN", "12", 3},
        {"every wrong length: asked again each time", "01sle2", "NNAAAN", "12", 3},
        {"repeat, both answers come: the second is dropped", "01.22", "NNAWN", "12", 3},
        {"repeat, the second answer lost: taken at silence", "01.2.", "NNAWN", "12", 3},
        {"repeat, the answers differ: asked again", "01.2x2", "NNAWAN", "12", 3},
        {"repeat, the held answer is the odd one", "01.x22", "NNAWAN", "12", 3},
        {"two repeats: all three answers awaited", "01..222", "NNAAWWN", "12", 3},
        {"a wrong answer after a repeat leaves the repeat in doubt", "01.s2.", "NNAAWN", "12", 3},
        {"silence before the first answer", "..000", "AAWWN", "", 1},
        {"a repeat that could not be sent is not awaited", "01!2", "NNAN", "12", 3},
        {"the next request could not be sent: the page is asked again", "01X.1", "NNAN", "1", 2},
        {"longer than a page, seen at the next request", "01L21", "NNWAN", "1", 2},
        {"a request in vain outlives the watchdog's repeat", "01L.21.", "NNWAAWN", "1", 2},
        {"the end marker: nothing written, done", "012m", "NNNF", "12", 3},
        {"the marker after a repeat waits for the repeat's answer", "01.mm", "NNAWF", "1", 2},
        {"a marker on the session page is no marker", "m", "N", "", 1},
        {"the last page: written, done", "01234567", "NNNNNNNF", "1234567", Pages - 1},
        {"bytes after the last page: asked again", "01234567L7", "NNNNNNNFAF", "1234567", Pages - 1},
        {"bytes after the marker: asked again", "01mLm", "NNFAF", "1", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PageRequests requests;
        requests.start(Pages);
        requests.asked();
        std::string actions, written;
        PageStep last;
        for (const char *e = c.events; *e; ++e) {
            const bool tookPage = last.action == Action::AskNext || last.action == Action::Finish;
            if (tookPage && (*e == 'L' || *e == 'X')) {
                if (last.writePage)
                    written.pop_back(); // the window writes a page only once the next request is out
                if (*e == 'L')
                    actions += letterOf((last = requests.longerThanAPage()).action);
                else
                    last = PageStep();
                if (last.action == Action::AskAgain)
                    requests.asked();
                continue;
            }
            if (last.action == Action::AskNext)
                requests.movedOn();
            if (*e == '.' || *e == '!')
                last = requests.silence();
            else
                last = requests.reply(*e == 'x'   ? pageOf(20)
                                      : *e == 's' ? pageOf(requests.page(), ws::PageSize - 1)
                                      : *e == 'l' ? pageOf(requests.page(), 300)
                                      : *e == 'e' ? QByteArray()
                                      : *e == 'm' ? marker()
                                                  : pageOf(*e - '0'));
            actions += letterOf(last.action);
            if (last.action == Action::AskAgain && *e != '!')
                requests.asked();
            if (last.writePage) {
                EXPECT_EQ(last.taken, pageOf(last.takenPage)) << "page " << last.takenPage;
                written += char('0' + last.takenPage);
            }
        }
        if (last.action == Action::AskNext)
            requests.movedOn();
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(requests.page(), c.endPage);
    }
}

TEST(PageStepRule, SilenceCountsInWholeSeconds)
{
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1000000, Qt::UTC);
    // laterMs: the time of the check after base.
    const struct { const char *what; QDateTime last; qint64 laterMs; bool silent; } cases[] = {
        {"no reply yet", QDateTime(), 0, true},
        {"same second", base, 900, false},
        {"next second", base, 1999, false},
        {"two seconds", base, 2000, true},
        {"1.1 s across two second marks", base.addMSecs(900), 2000, true},
        {"a reply from the future", base, -3000, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SilentTooLong(c.last, base.addMSecs(c.laterMs)), c.silent) << c.what;
}
