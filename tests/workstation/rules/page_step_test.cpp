// The page download's step rule, reply by reply, without a device.
#include "workstation/rules/device_protocol.h"
#include "workstation/rules/page_step.h"

#include <gtest/gtest.h>

using ws::rec::NextPageStep;
using ws::rec::PageStep;
using ws::rec::SilentTooLong;
using Action = PageStep::Action;

namespace {

QByteArray pageOf(char fill, int size = ws::PageSize) { return QByteArray(size, fill); }
// The end-of-data marker: a page that begins with six 0xFF bytes.
QByteArray marker()
{
    QByteArray page = pageOf(0x11);
    page.replace(0, 6, QByteArray(6, char(0xFF)));
    return page;
}

} // namespace

TEST(PageStepRule, EveryKindOfReply)
{
    constexpr int32_t Pages = 2048;
    const struct {
        const char *what;
        QByteArray reply;
        bool inVain;
        int32_t page;
        Action action;
        int32_t next;
        bool write;
        bool end;
    } cases[] = {
        {"session page: dropped, next asked", pageOf(0x11), false, 0, Action::AskNext, 1, false, false},
        {"a page: written, next asked", pageOf(0x22), false, 5, Action::AskNext, 6, true, false},
        {"one byte short", pageOf(0x22, ws::PageSize - 1), false, 5, Action::AskAgain, 5, false, false},
        {"longer than a page", pageOf(0x22, 300), false, 5, Action::AskAgain, 5, false, false},
        {"nothing", QByteArray(), false, 5, Action::AskAgain, 5, false, false},
        {"answer to a request made in vain", pageOf(0x22), true, 5, Action::AskAgain, 5, false, false},
        {"end marker: nothing written, done", marker(), false, 7, Action::Finish, 7, false, true},
        {"marker on the session page is no marker", marker(), false, 0, Action::AskNext, 1, false, false},
        {"last page: written, done", pageOf(0x33), false, Pages - 1, Action::Finish, Pages, true, false},
        {"page before the last", pageOf(0x33), false, Pages - 2, Action::AskNext, Pages - 1, true, false},
        {"marker on the last page", marker(), false, Pages - 1, Action::Finish, Pages - 1, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const PageStep step = NextPageStep(c.reply, c.inVain, c.page, Pages);
        EXPECT_EQ(step.action, c.action);
        EXPECT_EQ(step.nextPage, c.next);
        EXPECT_EQ(step.writePage, c.write);
        EXPECT_EQ(step.endReached, c.end);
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
