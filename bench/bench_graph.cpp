// Graph window timings on full-size recordings:
//   open and first draw of a 2047-page linear file of both channels
//   (270,205 points per graph), and Next on a 2047-page bin file (every
//   step re-reads the file from its start; the last pairs are the slowest).
// Usage: bench_graph [folder for the files]   (QT_QPA_PLATFORM=offscreen)
#include "workstation/core/data_file.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/ui.h"
#include "workstation/recordings/graph_bp_window.h"
#include "workstation/recordings/graph_window.h"
#include "workstation/rules/build_info.h"
#include "workstation/rules/data_file_format.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <qcustomplot.h>
#include <vector>

using namespace ws;
using namespace ws::rec;

namespace {

// Answers every open dialog with one file; counts the messages shown.
class BenchUi : public Ui {
public:
    // Returned by both the save and the open dialog; main sets it before each open to pick the
    // file that open reads.
    QString file;
    int messages = 0;
    // Counts every message and answers with its default; the Next loop in main stops as soon as
    // any message has been shown.
    Answer message(const QString &, Buttons, Icon, const QString &, Answer d) override
    {
        ++messages;
        return d;
    }
    std::optional<QString> saveFileName(const FileDialogRequest &) override { return file; }
    std::optional<QString> openFileName(const FileDialogRequest &) override { return file; }
    void setBusy(bool) override {}
    void endProgram() override {}
};

// Writes a download-pages file: header lines, column lines for the given mode and channel, then
// pages 1 to pages of 264 bytes each, and returns the path it was given.
QString WriteDownloadFile(const QString &path, double mode, double channel, int pages, bool allPushes = false)
{
    QStringList lines = HeaderLines(DataFileHeader{QStringLiteral("3.2.4"), {}, 0, {}, {}, {}, {}, {}},
                                    KindDownloadPages());
    lines += ColumnLines(KindDownloadPages(), mode, channel);
    for (int p = 1; p <= pages; ++p) {
        QByteArray page(264, '\0');
        for (int k = 0; k < 264; ++k)
            page[k] = char((p * 7 + k * 13) % 256 == 255 ? 0 : (p * 7 + k * 13) % 256);
        // The pattern is filled first and then overwritten, so with allPushes every byte of every
        // page is 127.
        if (allPushes)
            page.fill(char(127));
        lines << PageRecordLine(p, PageText(page, mode, channel));
    }
    WriteTextLines(path, lines);
    return path;
}

// Replots both graphs at once instead of queuing the replot, so that each timed span includes the
// drawing.
void Draw(Graph &g)
{
    g.CWGraph1->plot()->replot(QCustomPlot::rpImmediateRefresh);
    g.CWGraph2->plot()->replot(QCustomPlot::rpImmediateRefresh);
}

// Takes the vector by value so the caller's order is kept; with an even count it returns the upper
// of the two middle values, and with the seven open runs it returns index 3, the fourth smallest.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Keeps a platform already set in the environment and falls back to offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir temp;
    // Without an argument the files go into the temporary folder, which is removed when temp is
    // destroyed at the end of main.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    BenchUi ui;
    setUi(&ui);

    const QString linear = WriteDownloadFile(folder + QStringLiteral("/linear3.qdf"), 1, 3, 2047);
    const QString bin = WriteDownloadFile(folder + QStringLiteral("/bin.qdf"), 0, 0, 2047);

    Graph g;
    g.resize(760, 640);
    g.show();
    QApplication::processEvents();

    std::vector<double> open;
    // Seven opens of the same file; each one is timed through its first draw, and the median and
    // the best are printed.
    for (int run = 0; run < 7; ++run) {
        ui.file = linear;
        QElapsedTimer t;
        t.start();
        g.mnuOpen_Click();
        Draw(g);
        open.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("linear channel-3 file, 2047 pages: %d points per graph\n", g.CWGraph1->pointCount());
    std::printf("  open and first draw: median %.1f ms, best %.1f ms (goal 200 ms)\n", Median(open),
                *std::min_element(open.begin(), open.end()));

    ui.file = bin;
    g.mnuOpen_Click();
    Draw(g);
    std::vector<double> next;
    // Steps until Next is disabled or any message box has been shown, and times each step together
    // with its draw.
    while (g.cmdNext->isEnabled() && ui.messages == 0) {
        QElapsedTimer t;
        t.start();
        g.cmdNext_Click();
        Draw(g);
        next.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    double sum = 0;
    for (double v : next)
        sum += v;
    std::printf("bin file, 2047 pages: %zu Next steps to page %d\n", next.size(), int(g.pageNumber()));
    std::printf("  one Next (read, search, spread, draw): mean %.2f ms, median %.2f ms, slowest %.2f ms (goal 50 ms)\n",
                sum / double(next.size()), Median(next), *std::max_element(next.begin(), next.end()));

    // The worst file for the button-push window: every sample a push.
    ui.file = WriteDownloadFile(folder + QStringLiteral("/pushes.qdf"), 1, 3, 2047, true);
    GraphBP bp;
    bp.resize(760, 640);
    bp.show();
    QElapsedTimer t;
    t.start();
    bp.mnuOpen_Click();
    const auto drawBP = [&bp] {
        for (CWGraph *graph : {bp.CWGraph1, bp.CWGraph2})
            graph->plot()->replot(QCustomPlot::rpImmediateRefresh);
    };
    drawBP();
    const double openMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    bp.cmdShowAll_Click();
    drawBP();
    const double showMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    // The same button is clicked again; the printout reports this second click as Hide All.
    bp.cmdShowAll_Click();
    drawBP();
    std::printf("button pushes, 2047 pages of pushes only: %zu pushes\n", bp.pushes()->size());
    std::printf("  open %.0f ms, Show All %.0f ms, Hide All %.0f ms\n", openMs, showMs,
                double(t.nsecsElapsed()) / 1e6);
    // Detaches the Ui before the local ui is destroyed at the end of main.
    setUi(nullptr);
    return 0;
}
