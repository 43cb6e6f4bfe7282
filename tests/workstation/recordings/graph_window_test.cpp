/*
 * Tests the Graph window: opening Download Pages files, stepping through page pairs, refusing
 * other kinds of file, drawing linear traces, and keeping the X axis divisions. Each test writes
 * its files into the program directory with the graphtest helpers. It opens the window through the
 * openers and queues a file name on the fake UI before each mnuOpen_Click, since the window's file
 * dialog takes its answer from that queue. Results are read back from the text boxes, the buttons,
 * the fake UI's messages, and the plots through ShownAt. GraphWindowTalvorn starts the shell in
 * the earlier build through the talvorn() hook that SetUp reads.
 */
#include "graph_test_files.h"
#include "wait.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/instruments.h"
#include "workstation/recordings/graph_window.h"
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

// The value a graph shows at x (bars or line), NaN when nothing is there.
double ShownAt(CWGraph *graph, double x)
{
    QCustomPlot *p = graph->plot();
    // Every plottable is searched and hidden ones are skipped, so a graph holding both bars and a
    // line reports only what is drawn; the first visible match wins.
    for (int k = 0; k < p->plottableCount(); ++k) {
        if (!p->plottable(k)->visible())
            continue;
        if (auto *bars = qobject_cast<QCPBars *>(p->plottable(k))) {
            // With expandedRange false, findBegin gives the first point whose key is at least x,
            // so the exact key check below keeps a neighbouring point from being reported.
            auto it = bars->data()->findBegin(x, false);
            if (it != bars->data()->constEnd() && it->key == x)
                return it->value;
        } else if (auto *line = qobject_cast<QCPGraph *>(p->plottable(k))) {
            auto it = line->data()->findBegin(x, false);
            if (it != line->data()->constEnd() && it->key == x)
                return it->value;
        }
    }
    // NaN never compares equal, so any EXPECT_EQ against a number fails when nothing is drawn at
    // x.
    return std::nan("");
}

// How many equal parts the major ticks cut the X axis's range into, and the
// minor ticks in each part.
struct Divisions {
    double parts;
    int minorPerPart;
};
// Uses the axis's own ticker over its current range. For example, a range of -180 to 180 with
// majors 30 apart gives 360 / 30 = 12 parts.
Divisions XDivisionsOf(CWGraph *graph)
{
    QCPAxis *axis = graph->plot()->xAxis;
    QVector<double> ticks, subTicks;
    axis->ticker()->generate(axis->range(), QLocale::c(), 'g', 6, ticks, &subTicks, nullptr);
    // With fewer than two majors there is no step to measure, so both counts come back as zero.
    if (ticks.size() < 2)
        return {0, 0};
    const double step = ticks[1] - ticks[0];
    int minor = 0;
    // Counts only the sub ticks strictly between the first two majors. For example, majors at 0
    // and 30 with sub ticks at 10 and 20 give 2.
    for (double t : subTicks)
        minor += t > ticks[0] && t < ticks[1];
    return {axis->range().size() / step, minor};
}

} // namespace

class GraphWindowTest : public testsupport::WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        // A virtual call is fine here because gtest calls SetUp on a fully built fixture, so
        // GraphWindowTalvorn's override is the one that runs.
        startShell(talvorn());
    }
    virtual bool talvorn() const { return false; }

    QString path(const QString &name) const { return QDir(programDir()).filePath(name); }

    // Writes pages 1 to pageCount in bin mode (mode 0, channels 0), each page marked so that
    // degree 0 shows 1000 × page + 66.
    QString binFile(const QString &name, int pageCount)
    {
        std::vector<QByteArray> pages;
        for (int p = 1; p <= pageCount; ++p)
            pages.push_back(MarkedBinPage(p));
        return WriteDownload(ui, path(name), 0, 0, pages);
    }

    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // The file is queued before the click because the dialog takes the next queued name.
    Graph *open(const QString &file)
    {
        Open(Openers().Graph);
        Graph *g = GraphWindow();
        EXPECT_NE(g, nullptr);
        ui.queueFile(file);
        g->mnuOpen_Click();
        return g;
    }

    // The X box, the Y box, and the count shown at degree 0 of each graph
    // (1000 x page + 66 for a marked page).
    static void expectPair(Graph *g, const char *x, const char *y, double x0, double y0)
    {
        EXPECT_EQ(g->txtPageNumberX->text(), QLatin1String(x));
        EXPECT_EQ(g->txtPageNumberY->text(), QLatin1String(y));
        EXPECT_EQ(ShownAt(g->CWGraph1, 0), x0);
        EXPECT_EQ(ShownAt(g->CWGraph2, 0), y0);
    }
};

// A fresh window shows the pair 0/1 with Previous disabled. Next with no file only reports that
// none is selected.
TEST_F(GraphWindowTest, LoadsEmptyWithPreviousDisabled)
{
    Open(Openers().Graph);
    Graph *g = GraphWindow();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->windowTitle(), QStringLiteral("Graph"));
    EXPECT_EQ(g->txtPageNumberX->text(), QStringLiteral("0"));
    EXPECT_EQ(g->txtPageNumberY->text(), QStringLiteral("1"));
    EXPECT_FALSE(g->cmdPrevious->isEnabled());
    EXPECT_TRUE(g->txtFileName->isReadOnly());
    g->cmdNext->click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("No data file has been selected!")});
    EXPECT_EQ(ui.last().title, QStringLiteral("Kestrava"));
}

// Six pages give the pairs 1/2, 3/4 and 5/6. Asking for page 7 moves the boxes to 7/8 but leaves
// the graphs on 5/6, and Previous steps back from the boxes to 5/6.
TEST_F(GraphWindowTest, BinFileStepsThroughPagePairsUntilAPageIsMissing)
{
    const QString file = binFile(QStringLiteral("six.qdf"), 6);
    Graph *g = open(file);
    EXPECT_EQ(g->txtFileName->text(), file);
    EXPECT_EQ(ui.dialogs.back().request.filter, QStringLiteral("QDF Files (*.qdf)"));
    EXPECT_EQ(ui.dialogs.back().request.initialDir, programDir() + QStringLiteral("/Data Files"));
    EXPECT_TRUE(ui.dialogs.back().request.fileMustExist);
    expectPair(g, "1", "2", 1066, 2066);
    // One point per whole degree including both ends: 361 from -180 to 180, and 181 from -90 to
    // 90.
    EXPECT_EQ(g->CWGraph1->pointCount(), 361);
    EXPECT_EQ(g->CWGraph2->pointCount(), 181);
    EXPECT_EQ(g->CWGraph1->axisMinimum(1), -180);
    EXPECT_EQ(g->CWGraph1->axisMaximum(1), 180);
    EXPECT_EQ(g->CWGraph2->axisMinimum(1), -90);
    EXPECT_EQ(g->CWGraph2->axisMaximum(1), 90);
    EXPECT_EQ(ShownAt(g->CWGraph1, 179), 0);
    EXPECT_EQ(ShownAt(g->CWGraph1, -178), 0);
    EXPECT_EQ(ShownAt(g->CWGraph1, -177), 1001);
    EXPECT_FALSE(g->cmdPrevious->isEnabled());

    g->cmdNext->click();
    expectPair(g, "3", "4", 3066, 4066);
    EXPECT_TRUE(g->cmdPrevious->isEnabled());
    g->cmdNext->click();
    expectPair(g, "5", "6", 5066, 6066);
    EXPECT_TRUE(ui.messages.empty());

    g->cmdNext->click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Unable to locate data page 7 in this file!")});
    expectPair(g, "7", "8", 5066, 6066);
    g->cmdPrevious->click();
    expectPair(g, "5", "6", 5066, 6066);
    EXPECT_EQ(ui.messages.size(), 1u);
}

// With five pages, the pair 5/6 lacks page 6, so the end-of-file message comes and the graphs keep
// 3/4. The window remembers page 5 as the last, repeats the message on every later Next, and
// forgets it when another file is opened.
TEST_F(GraphWindowTest, EndOfFileIsRememberedUntilAnotherFileIsOpened)
{
    Graph *g = open(binFile(QStringLiteral("five.qdf"), 5));
    g->cmdNext->click();
    g->cmdNext->click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("End of data file has been reached!")});
    expectPair(g, "5", "6", 3066, 4066);
    EXPECT_EQ(g->lastPageNumber(), 5);
    g->cmdNext->click();
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.last().text, QStringLiteral("End of data file has been reached!"));
    expectPair(g, "5", "6", 3066, 4066);
    g->cmdPrevious->click();
    expectPair(g, "3", "4", 3066, 4066);

    ui.queueFile(binFile(QStringLiteral("eight.qdf"), 8));
    g->mnuOpen_Click();
    expectPair(g, "1", "2", 1066, 2066);
    g->cmdNext->click();
    g->cmdNext->click();
    expectPair(g, "5", "6", 5066, 6066);
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(GraphWindowTest, SteppingBackToTheFirstPairDisablesPrevious)
{
    Graph *g = open(binFile(QStringLiteral("four.qdf"), 4));
    g->cmdNext->click();
    g->cmdPrevious->click();
    expectPair(g, "1", "2", 1066, 2066);
    EXPECT_FALSE(g->cmdPrevious->isEnabled());
    // Calls the handler directly, bypassing the disabled button, to show the handler's own guard.
    g->cmdPrevious_Click(); // the handler itself stops at page 1
    expectPair(g, "1", "2", 1066, 2066);
}

// Each case starts from the bin file, so the graphs hold the pair 1/2. A file of another kind and
// an empty file are refused with a message. Only the other kind also blanks the name box.
TEST_F(GraphWindowTest, FilesThatAreNotPageDownloads)
{
    ws::DeviceParameters = {};
    CommonDialog dialog;
    ui.queueFile(path(QStringLiteral("angles.qdf")));
    CreateDataFile(dialog, KindAngles());
    const QString angles = path(QStringLiteral("angles.qdf"));
    AppendTextLine(angles, QStringLiteral("0,1.5,2"));
    const QString empty = WriteRaw(path(QStringLiteral("empty.qdf")), {});
    // Only a Download Pages header and no page lines: it is taken without a message, and the pair
    // found missing leaves the graphs as they were.
    const QString five = WriteRaw(path(QStringLiteral("five.qdf")), "1\r\nDownload Pages\r\n3\r\n4\r\n5\r\n");
    const QString missing = path(QStringLiteral("missing.qdf"));
    const QString bin = binFile(QStringLiteral("bin.qdf"), 2);
    const struct { QString file; const char *message; QString nameAfter; } cases[] = {
        {angles, "This is not a Brelton Download Pages file!", QString()},
        {empty, "This is not a Brelton Download Pages file!", empty},
        {five, nullptr, five},
        {missing, nullptr, missing},
    };
    for (const auto &c : cases) {
        Graph *g = open(bin);
        ui.messages.clear();
        ui.queueFile(c.file);
        g->mnuOpen_Click();
        EXPECT_EQ(ui.texts(), c.message ? QStringList{QLatin1String(c.message)} : QStringList()) << c.file.toStdString();
        EXPECT_EQ(g->txtFileName->text(), c.nameAfter) << c.file.toStdString();
        EXPECT_EQ(ShownAt(g->CWGraph1, 0), 1066) << c.file.toStdString(); // the graphs keep the last pair
    }
    // The refused kind also clears the name the dialog offers next.
    Graph *g = GraphWindow();
    ui.queueFile(angles);
    g->mnuOpen_Click();
    ui.queueFile(std::nullopt);
    g->mnuOpen_Click();
    EXPECT_TRUE(ui.dialogs.back().request.fileName.isEmpty());
}

TEST_F(GraphWindowTest, CancelChangesNothing)
{
    const QString file = binFile(QStringLiteral("bin.qdf"), 4);
    Graph *g = open(file);
    g->cmdNext->click();
    ui.queueFile(std::nullopt);
    g->mnuOpen_Click();
    // On cancel the dialog was offered the current file, and the window, pair and messages stay as
    // before.
    EXPECT_EQ(ui.dialogs.back().request.fileName, file);
    EXPECT_EQ(g->txtFileName->text(), file);
    expectPair(g, "3", "4", 3066, 4066);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(GraphWindowTest, DamagedPageLineGoesToTheErrorReport)
{
    const QString file = binFile(QStringLiteral("bad.qdf"), 2);
    // Page lines with too few fields for the marked pages. Next reports an error with Number 5 and
    // Source Big, does not end the program, and moves the boxes on while the graphs keep 1/2.
    AppendTextLine(file, QStringLiteral("3,1,2,3"));
    AppendTextLine(file, QStringLiteral("4,1,2,3"));
    Graph *g = open(file);
    g->cmdNext->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 5\r\nSource: Big\r\nScreen: Graph\r\n")));
    EXPECT_EQ(ui.programEnded, 0);
    expectPair(g, "3", "4", 1066, 2066);
}

TEST_F(GraphWindowTest, TwoChannelLinearFileIsDrawnWhole)
{
    const std::vector<QByteArray> pages = {LinearPage(0, {{2, 16}, {3, 16}}), LinearPage(0, {{0, 127}, {1, 127}})};
    // Mode 1 with channels 3 is drawn as one trace over both graphs. There are no pairs to step
    // through, so Next and Previous are both disabled.
    Graph *g = open(WriteDownload(ui, path(QStringLiteral("lin.qdf")), 1, 3, pages));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(g->txtPageNumberX->text(), QStringLiteral("0"));
    EXPECT_EQ(g->txtPageNumberY->text(), QStringLiteral("1"));
    EXPECT_FALSE(g->cmdNext->isEnabled());
    EXPECT_FALSE(g->cmdPrevious->isEnabled());
    for (CWGraph *graph : {g->CWGraph1, g->CWGraph2}) {
        EXPECT_EQ(graph->pointCount(), 265);
        EXPECT_EQ(graph->axisMinimum(1), 0);
        EXPECT_EQ(graph->axisMaximum(1), 264);
        EXPECT_EQ(ShownAt(graph, 264), 0);
        EXPECT_EQ(ShownAt(graph, 132), 0); // the push pair
    }
    EXPECT_EQ(ShownAt(g->CWGraph1, 1), 22);
    EXPECT_EQ(ShownAt(g->CWGraph2, 1), 11);
    // In the trace view axis 2 carries the degree range that axis 1 carries in the page view.
    EXPECT_EQ(g->CWGraph1->axisMinimum(2), -180);
    EXPECT_EQ(g->CWGraph1->axisMaximum(2), 180);
    EXPECT_EQ(g->CWGraph2->axisMinimum(2), -90);
    EXPECT_EQ(g->CWGraph2->axisMaximum(2), 90);
}

TEST_F(GraphWindowTest, SingleChannelLinearFilesDrawOneGraph)
{
    const std::vector<QByteArray> pages = {LinearPage(0, {{0, 48}})};
    // Opens a bin file first, so the test also shows that loading a trace clears the page view's
    // points.
    Graph *g = open(binFile(QStringLiteral("bin.qdf"), 2)); // the page view first
    ui.queueFile(WriteDownload(ui, path(QStringLiteral("x.qdf")), 1, 1, pages));
    g->mnuOpen_Click();
    EXPECT_EQ(g->CWGraph1->pointCount(), 265);
    EXPECT_EQ(g->CWGraph2->pointCount(), 0);
    EXPECT_EQ(ShownAt(g->CWGraph1, 0), 68);

    ui.queueFile(WriteDownload(ui, path(QStringLiteral("y.qdf")), 1, 2, pages));
    g->mnuOpen_Click();
    // Channels 2 leaves graph 1 empty, and channels 0 leaves both graphs empty without a message.
    EXPECT_EQ(g->CWGraph1->pointCount(), 0);
    EXPECT_EQ(g->CWGraph2->pointCount(), 265);
    EXPECT_EQ(ShownAt(g->CWGraph2, 0), 34);
    EXPECT_EQ(g->CWGraph2->axisMaximum(1), 264);

    ui.queueFile(WriteDownload(ui, path(QStringLiteral("none.qdf")), 1, 0, pages));
    g->mnuOpen_Click();
    EXPECT_EQ(g->CWGraph1->pointCount() + g->CWGraph2->pointCount(), 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(GraphWindowTest, LinearFileOfElevenLinesGivesOnePoint)
{
    // A linear file with no pages holds only its header lines. Its first 11 lines, each kept with
    // its CR LF, give one point and the end-of-file message.
    const QString full = WriteDownload(ui, path(QStringLiteral("full.qdf")), 1, 3, {});
    const QString eleven = WriteRaw(path(QStringLiteral("eleven.qdf")), FirstLines(full, 11));
    Graph *g = open(eleven);
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("End of data file has been reached!")});
    EXPECT_EQ(g->CWGraph1->pointCount(), 1);
    EXPECT_EQ(ShownAt(g->CWGraph1, 0), 0);
}

TEST_F(GraphWindowTest, ShortLinearLineGoesToTheErrorReportAndLeavesOnePoint)
{
    const QString file = WriteDownload(ui, path(QStringLiteral("lin.qdf")), 1, 1, {LinearPage(16)});
    // A linear line that is too short goes to the error report under BuildSingleChannelArray, and
    // the point drawn before it stays.
    AppendTextLine(file, QStringLiteral("2,1,2,3"));
    Graph *g = open(file);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Source: BuildSingleChannelArray\r\n")));
    EXPECT_EQ(g->CWGraph1->pointCount(), 1);
}

TEST_F(GraphWindowTest, DownloadHandsItsFileOver)
{
    // The download's hand-over: the window loads GraphFileName without its own dialog and clears
    // the flag.
    GraphImmediately = true;
    GraphFileName = binFile(QStringLiteral("new.qdf"), 2);
    Open(Openers().Graph);
    Graph *g = GraphWindow();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(GraphImmediately);
    EXPECT_TRUE(ui.dialogs.size() == 1 && ui.dialogs[0].save); // only the writer's Save As
    EXPECT_EQ(g->txtFileName->text(), GraphFileName);
    expectPair(g, "1", "2", 1066, 2066);
    // A second hand-over reuses the window.
    GraphImmediately = true;
    Open(Openers().Graph);
    EXPECT_EQ(GraphWindow(), g);
}

TEST_F(GraphWindowTest, ReturnClosesTheWindow)
{
    Graph *g = open(binFile(QStringLiteral("bin.qdf"), 2));
    g->mnuReturn->trigger();
    // The window closes asynchronously, hence the wait before reopening. A reopened window starts
    // empty.
    EXPECT_TRUE(testsupport::waitUntil([] { return GraphWindow() == nullptr; }));
    Open(Openers().Graph);
    ASSERT_NE(GraphWindow(), nullptr);
    EXPECT_TRUE(GraphWindow()->txtFileName->text().isEmpty());
    EXPECT_EQ(GraphWindow()->txtPageNumberX->text(), QStringLiteral("0"));
}

class GraphWindowTalvorn : public GraphWindowTest {
protected:
    bool talvorn() const override { return true; }
};

// The X axes keep their stored divisions in the trace view: graph 2's are
// twice as dense in the earlier build, in both views.
TEST_F(GraphWindowTest, XAxisDivisionsHoldInBothViewsOfBothBuilds)
{
    const std::vector<QByteArray> linear = {LinearPage(0, {{2, 16}}), LinearPage(0, {{0, 127}})};
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "Talvorn" : "Talvane");
        if (earlier) {
            // Resets frame before starting the earlier build's shell in its place, so each build
            // runs in its own shell.
            frame.reset();
            startShell(true);
        }
        Graph *g = open(binFile(QStringLiteral("bin.qdf"), 2));
        ASSERT_NE(g, nullptr);
        const std::pair<CWGraph *, Divisions> expected[] = {{g->CWGraph1, {12, 2}},
                                                            {g->CWGraph2, {earlier ? 18.0 : 9.0, 1}}};
        for (const auto &e : expected) {
            const Divisions page = XDivisionsOf(e.first);
            EXPECT_DOUBLE_EQ(page.parts, e.second.parts);
            EXPECT_EQ(page.minorPerPart, e.second.minorPerPart);
        }
        ui.queueFile(WriteDownload(ui, path(QStringLiteral("lin.qdf")), 1, 3, linear));
        g->mnuOpen_Click();
        // Confirms that the trace view has loaded before the same divisions are checked again.
        ASSERT_EQ(g->CWGraph2->axisMaximum(1), 264);
        for (const auto &e : expected) {
            const Divisions trace = XDivisionsOf(e.first);
            EXPECT_DOUBLE_EQ(trace.parts, e.second.parts);
            EXPECT_EQ(trace.minorPerPart, e.second.minorPerPart);
        }
    }
}

TEST_F(GraphWindowTalvorn, ToolsMenuOpensTheWiderWindow)
{
    main->mnuGraph->trigger();
    Graph *g = GraphWindow();
    ASSERT_NE(g, nullptr);
    // The earlier build's window is wider than 800 pixels when opened from the Tools menu.
    EXPECT_GT(g->width(), 800);
    ui.queueFile(binFile(QStringLiteral("bin.qdf"), 2));
    g->mnuOpen_Click();
    expectPair(g, "1", "2", 1066, 2066);
}
