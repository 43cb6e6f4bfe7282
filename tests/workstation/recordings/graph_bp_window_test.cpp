/*
 * Checks the button-push graph window on data files written by the test helpers. It covers how
 * pushes are found and stepped through with the back and forward buttons, and how Show All spreads
 * one red cursor per push over both graphs while Hide All folds them back to one. It also covers
 * what survives a refused, damaged, unreadable or cancelled open. The fixture opens the window
 * from the shell in SetUp, and a subclass repeats some checks with talvorn set, where the buttons
 * need no file.
 */
#include "graph_test_files.h"
#include "wait.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/instruments.h"
#include "workstation/recordings/graph_bp_window.h"
#include "workstation_test.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <qcustomplot.h>

using namespace ws;
using namespace ws::rec;
using namespace graphtest;

namespace {

// Linear two-channel pages holding `samples` pairs, X angle 22.5 (byte 16)
// everywhere but at the pushes.
std::vector<QByteArray> PushPages(int pages, const std::vector<int> &pushes)
{
    // A push is sample s with both channel bytes set to 127, at page s / 132 and byte pair s %
    // 132, so s = 400 sets bytes 8 and 9 of page 3.
    std::vector<QByteArray> out(size_t(pages), LinearPage(16));
    for (int s : pushes) {
        QByteArray &page = out[size_t(s / 132)];
        page[2 * (s % 132)] = char(127);
        page[2 * (s % 132) + 1] = char(127);
    }
    return out;
}

std::vector<double> CursorXs(CWGraph *g)
{
    std::vector<double> xs;
    // Cursors are numbered from 1 up to cursorCount.
    for (int k = 1; k <= g->cursorCount(); ++k)
        xs.push_back(g->cursorX(k));
    return xs;
}

bool AllCursorsRed(CWGraph *g)
{
    // Every straight-line item on the plot counts as a cursor, and a plot with none passes.
    QCustomPlot *p = g->plot();
    for (int k = 0; k < p->itemCount(); ++k)
        if (auto *line = qobject_cast<QCPItemStraightLine *>(p->item(k)); line && line->pen().color() != Qt::red)
            return false;
    return true;
}

} // namespace

class GraphBPTest : public testsupport::WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        // talvorn() is virtual so the subclass can start the shell the other way; because it is
        // called from SetUp and not from the constructor, the override is in effect.
        startShell(talvorn());
        Open(Openers().GraphBP);
        w = GraphBPWindow();
        ASSERT_NE(w, nullptr);
    }
    virtual bool talvorn() const { return false; }

    QString path(const QString &name) const { return QDir(programDir()).filePath(name); }
    QString pushFile(const QString &name, int pages, const std::vector<int> &pushes)
    {
        return WriteDownload(ui, path(name), 1, 3, PushPages(pages, pushes));
    }
    void open(const QString &file)
    {
        ui.queueFile(file);
        w->mnuOpen_Click();
    }
    // Checks the push number and value boxes plus cursor 1 on both graphs, which must move
    // together.
    void expectSelected(const char *number, const char *value, double cursor)
    {
        EXPECT_EQ(w->txtBPNumber->text(), QLatin1String(number));
        EXPECT_EQ(w->txtBPValue->text(), QLatin1String(value));
        EXPECT_EQ(w->CWGraph1->cursorX(1), cursor);
        EXPECT_EQ(w->CWGraph2->cursorX(1), cursor);
    }

    GraphBP *w = nullptr;
};

TEST_F(GraphBPTest, StoredDesign)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Graph Button Pushes"));
    EXPECT_EQ(w->cmdShowAll->text(), QStringLiteral("Show All"));
    EXPECT_EQ(w->cmdBack->text(), QStringLiteral("<"));
    EXPECT_EQ(w->cmdForward->text(), QStringLiteral(">"));
    EXPECT_EQ(w->CWGraph1->cursorCount(), 1);
    EXPECT_EQ(w->CWGraph2->cursorCount(), 1);
    EXPECT_TRUE(AllCursorsRed(w->CWGraph1));
    EXPECT_FALSE(w->pushes().has_value());
}

TEST_F(GraphBPTest, FileWithoutPushes)
{
    open(pushFile(QStringLiteral("none.qdf"), 2, {}));
    EXPECT_TRUE(ui.messages.empty());
    // A file with no pushes still yields one push at 0, so stepping and Show All have something to
    // land on.
    EXPECT_EQ(*w->pushes(), std::vector<double>{0});
    expectSelected("0", "0", 0);
    // Two pages give 2 × 132 + 1 = 265 points, with the axis running to 264.
    EXPECT_EQ(w->xData().size(), 265u);
    EXPECT_EQ(w->CWGraph1->pointCount(), 265);
    EXPECT_EQ(w->CWGraph1->axisMaximum(1), 264);
    EXPECT_EQ(w->CWGraph2->axisMaximum(1), 264);
    w->cmdForward->click();
    w->cmdBack->click();
    expectSelected("0", "0", 0);
    w->cmdShowAll->click();
    EXPECT_EQ(w->cmdShowAll->text(), QStringLiteral("Hide All"));
    EXPECT_EQ(CursorXs(w->CWGraph1), std::vector<double>{0});
    EXPECT_EQ(CursorXs(w->CWGraph2), std::vector<double>{0});
}

TEST_F(GraphBPTest, SteppingThroughPushes)
{
    open(pushFile(QStringLiteral("three.qdf"), 8, {10, 400, 1000}));
    EXPECT_EQ(*w->pushes(), (std::vector<double>{10, 400, 1000}));
    EXPECT_EQ(w->xData().size(), 8u * 132 + 1);
    // At the push the X value is 0; elsewhere byte 16 holds 22.5 degrees, kept as 22 in the int16
    // data.
    EXPECT_EQ(w->xData()[10], 0);
    EXPECT_EQ(w->xData()[11], 22);
    // The extra point past the last sample is 0.
    EXPECT_EQ(w->xData().back(), 0);
    EXPECT_EQ(w->CWGraph1->axisMaximum(1), 1056);
    expectSelected("0", "10", 10);
    // Forward stops at the last push and Back at the first; repeated clicks leave the selection
    // where it was.
    const struct { QPushButton *button; const char *number, *value; double cursor; } steps[] = {
        {w->cmdForward, "1", "400", 400}, {w->cmdForward, "2", "1000", 1000}, {w->cmdForward, "2", "1000", 1000},
        {w->cmdBack, "1", "400", 400},    {w->cmdBack, "0", "10", 10},        {w->cmdBack, "0", "10", 10},
    };
    for (const auto &s : steps) {
        s.button->click();
        expectSelected(s.number, s.value, s.cursor);
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(GraphBPTest, ShowAllAndHideAll)
{
    open(pushFile(QStringLiteral("three.qdf"), 8, {10, 400, 1000}));
    w->cmdShowAll->click();
    EXPECT_EQ(w->cmdShowAll->text(), QStringLiteral("Hide All"));
    for (CWGraph *g : {w->CWGraph1, w->CWGraph2}) {
        EXPECT_EQ(CursorXs(g), (std::vector<double>{10, 400, 1000}));
        EXPECT_TRUE(AllCursorsRed(g));
    }
    // Stepping moves cursor 1 only.
    w->cmdForward->click();
    EXPECT_EQ(CursorXs(w->CWGraph1), (std::vector<double>{400, 400, 1000}));
    w->cmdShowAll->click();
    EXPECT_EQ(w->cmdShowAll->text(), QStringLiteral("Show All"));
    // Hide All keeps one cursor, at the push selected by stepping rather than the first.
    EXPECT_EQ(CursorXs(w->CWGraph1), std::vector<double>{400});
    EXPECT_EQ(CursorXs(w->CWGraph2), std::vector<double>{400});
    EXPECT_TRUE(AllCursorsRed(w->CWGraph2));
}

TEST_F(GraphBPTest, OpeningAnotherFileWhileAllAreShown)
{
    open(pushFile(QStringLiteral("three.qdf"), 8, {10, 400, 1000}));
    w->cmdShowAll->click();
    open(pushFile(QStringLiteral("two.qdf"), 2, {0, 1}));
    EXPECT_EQ(w->cmdShowAll->text(), QStringLiteral("Hide All"));
    // The new file moves cursor 1 to its first push, but the other shown cursors keep the previous
    // file's positions, and Show All stays on until clicked.
    EXPECT_EQ(CursorXs(w->CWGraph1), (std::vector<double>{0, 400, 1000}));
    expectSelected("0", "0", 0);
    w->cmdShowAll->click();
    EXPECT_EQ(CursorXs(w->CWGraph1), std::vector<double>{0});
}

TEST_F(GraphBPTest, RefusedFilesKeepWhatThePreviousFileGave)
{
    const QString good = pushFile(QStringLiteral("good.qdf"), 8, {10, 400, 1000});
    const QString full = pushFile(QStringLiteral("full.qdf"), 1, {});
    // Eleven header lines and a two-channel column line, with no page lines after them.
    QByteArray blank12 = FirstLines(full, 11) + "Page,X Data-->,Y Data--> \r\n";
    const struct { QString file; const char *message; } cases[] = {
        {WriteRaw(path(QStringLiteral("empty.qdf")), {}), "This is not a Brelton Download file!"},
        {WriteRaw(path(QStringLiteral("eleven.qdf")), FirstLines(full, 11)), "End of data file has been reached!"},
        {WriteRaw(path(QStringLiteral("blank.qdf")), blank12), "This Brelton Download is not supported in Button Mode!"},
        {WriteDownload(ui, path(QStringLiteral("ch1.qdf")), 1, 1, {LinearPage()}),
         "This Brelton Download is not supported in Button Mode!"},
        {WriteDownload(ui, path(QStringLiteral("bin.qdf")), 0, 3, {LinearPage()}),
         "This Brelton Download is not supported in Button Mode!"},
    };
    // A good file stepped to push 1 gives a non-default state that each refusal must keep.
    open(good);
    w->cmdForward->click();
    for (const auto &c : cases) {
        ui.messages.clear();
        open(c.file);
        EXPECT_EQ(ui.texts(), QStringList{QLatin1String(c.message)}) << c.file.toStdString();
        // The file name box shows the refused file even though the data is still the previous
        // file's.
        EXPECT_EQ(w->txtFileName->text(), c.file);
        EXPECT_EQ(*w->pushes(), (std::vector<double>{10, 400, 1000}));
        expectSelected("1", "400", 400);
        EXPECT_EQ(w->CWGraph1->pointCount(), 8 * 132 + 1);
    }
}

TEST_F(GraphBPTest, DamagedDataLineGoesToTheErrorReport)
{
    const QString file = pushFile(QStringLiteral("bad.qdf"), 2, {5, 140});
    // A four-field line after the page lines damages the data.
    AppendTextLine(file, QStringLiteral("3,1,2,3"));
    open(file);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 5\r\nSource: BuildDoubleChannelArrays\r\n")));
    // The damaged read leaves a single 0 in the data, while the pushes 5 and 140 stay and push 0
    // is selected.
    EXPECT_EQ(w->xData(), std::vector<int16_t>{0});
    EXPECT_EQ(w->CWGraph1->pointCount(), 1);
    EXPECT_EQ(*w->pushes(), (std::vector<double>{5, 140}));
    expectSelected("0", "5", 5);
}

TEST_F(GraphBPTest, UnreadableFileGoesToTheErrorReport)
{
    open(path(QStringLiteral("gone.qdf")));
    ASSERT_EQ(ui.messages.size(), 1u);
    // Opening a missing file goes to the error report naming mnuOpen_Click and leaves no pushes.
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 53\r\nSource: mnuOpen_Click\r\n")));
    EXPECT_FALSE(w->pushes().has_value());
}

TEST_F(GraphBPTest, ButtonsWithoutAFile)
{
    for (QPushButton *b : {w->cmdBack, w->cmdForward, w->cmdShowAll})
        b->click();
    EXPECT_EQ(ui.texts(), QStringList(3, QStringLiteral("No data file has been selected!")));
    // A refused first file leaves a name but nothing to step through.
    ui.messages.clear();
    open(WriteRaw(path(QStringLiteral("empty.qdf")), {}));
    for (QPushButton *b : {w->cmdBack, w->cmdForward, w->cmdShowAll})
        b->click();
    // After a refused first file the buttons stay silent: the only message is the refusal, and
    // Show All changes nothing.
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(w->cmdShowAll->text(), QStringLiteral("Show All"));
    EXPECT_EQ(w->CWGraph1->cursorCount(), 1);
}

TEST_F(GraphBPTest, CancelChangesNothing)
{
    const QString file = pushFile(QStringLiteral("good.qdf"), 1, {3});
    open(file);
    // A null file stands for the dialog being cancelled.
    ui.queueFile(std::nullopt);
    w->mnuOpen_Click();
    EXPECT_EQ(w->txtFileName->text(), file);
    expectSelected("0", "3", 3);
    EXPECT_TRUE(ui.messages.empty());
}

class GraphBPTalvorn : public GraphBPTest {
protected:
    bool talvorn() const override { return true; }
};

TEST_F(GraphBPTalvorn, ButtonsDoNotCheckTheFileName)
{
    for (QPushButton *b : {w->cmdBack, w->cmdForward, w->cmdShowAll})
        b->click();
    // With talvorn set, the buttons give no message even with no file open.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(w->cmdShowAll->text(), QStringLiteral("Show All"));
    EXPECT_GT(w->width(), 800);
}

TEST_F(GraphBPTalvorn, ToolsMenuOpensTheWindow)
{
    w->mnuReturn->trigger();
    // Return closes the window, and the Tools menu item mnuGBP then opens a fresh one.
    ASSERT_TRUE(testsupport::waitUntil([] { return GraphBPWindow() == nullptr; }));
    main->mnuGBP->trigger();
    ASSERT_NE(GraphBPWindow(), nullptr);
    EXPECT_EQ(GraphBPWindow()->cmdShowAll->text(), QStringLiteral("Show All"));
}
