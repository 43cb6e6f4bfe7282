/*
 * Graphs a "Download Pages" data file in one of two views, chosen by its mode line. In the
 * page-pair view, page N is drawn as counts over degrees on the X graph and page N+1 on the Y
 * graph. Previous and Next move two pages at a time, and the Y box always shows one more than the
 * X box. In the trace view, the linear samples of channel 1, channel 2 or both are drawn whole,
 * with the scroll buttons disabled. PageNumber, LastPageNumber and the file name box are the state
 * the scroll buttons read; LastPageNumber is reset on each open and set when Big meets the end of
 * data.
 */
#include "workstation/recordings/graph_window.h"

#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/text_fit.h"
#include "workstation/platform/ui.h"
#include "workstation/recordings/graph_common.h"
#include "workstation/rules/build_info.h"
#include "workstation/rules/number_text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ws::rec {

namespace {

const QString kNotDownloadPages = QStringLiteral("This is not a Brelton Download Pages file!");
const QString kEndReached = QStringLiteral("End of data file has been reached!");

// QPointer drops to null when the window is destroyed, so ShowGraph then builds a new one.
QPointer<Graph> g_graph;

std::vector<double> AsDoubles(const std::vector<int16_t> &values)
{
    return std::vector<double>(values.begin(), values.end());
}

// The x axis of a trace runs from sample 0 to the last sample (the trailing
// 0); a one-sample trace gets a span of one so that the axis can be drawn.
void SetSampleRange(CWGraph *graph, size_t elements)
{
    const double last = elements > 1 ? double(elements - 1) : 1.0;
    graph->setAxisRange(1, 0, last);
}

// The stored divisions of a graph's X axis: major and minor step over its
// degree scale of -range to range. The earlier build's wider graph 2 carries
// them twice as dense. They stay with the axis in both views: the trace view
// cuts its sample axis into as many parts as the page view shows.
struct XDivisions {
    double range, step, minorStep;
    // For example, {180, 30, 10} gives int(360 / 30 + 0.5) = 12 divisions.
    int divisions() const { return int(2 * range / step + 0.5); }
    // For example, step 30 over minor 10 gives 3 parts, so 2 minor ticks sit between majors.
    int subTicks() const { return int(step / minorStep + 0.5) - 1; }
};

XDivisions GraphXDivisions(int graph)
{
    // Graph 1 gets 12 divisions with 2 minor ticks. Graph 2 gets 18 with 1 when IsTalvorn() is
    // true, otherwise 9 with 1.
    if (graph == 1)
        return {180, 30, 10};
    return IsTalvorn() ? XDivisions{90, 10, 5} : XDivisions{90, 20, 10};
}

} // namespace

Graph::Graph(QWidget *parent) : FormWindow(parent)
{
    setWindowTitle(QStringLiteral("Graph"));
    QMenu *file = addFormMenu(QStringLiteral("&File"));
    mnuOpen = file->addAction(QStringLiteral("&Open"), this, &Graph::mnuOpen_Click);
    file->addSeparator();
    mnuReturn = file->addAction(QStringLiteral("&Return"), this, &Graph::mnuReturn_Click);

    fraFileName = new QGroupBox(QStringLiteral("Data File"), this);
    txtFileName = new QLineEdit(fraFileName);
    txtFileName->setReadOnly(true);
    FitToText(txtFileName, FileNameRoomText());
    (new QHBoxLayout(fraFileName))->addWidget(txtFileName);

    fraScroll = new QGroupBox(QStringLiteral("Scroll Data Bins"), this);
    cmdPrevious = new QPushButton(QStringLiteral("Previous"), fraScroll);
    cmdNext = new QPushButton(QStringLiteral("Next"), fraScroll);
    txtPageNumberX = new QLineEdit(fraScroll);
    txtPageNumberY = new QLineEdit(fraScroll);
    for (QLineEdit *box : {txtPageNumberX, txtPageNumberY}) {
        box->setReadOnly(true);
        FitToText(box, QStringLiteral("2047")); // the last page
    }
    auto *scroll = new QHBoxLayout(fraScroll);
    scroll->addWidget(cmdPrevious);
    scroll->addWidget(cmdNext);
    scroll->addSpacing(12);
    scroll->addWidget(new QLabel(QStringLiteral("X"), fraScroll));
    scroll->addWidget(txtPageNumberX);
    scroll->addWidget(new QLabel(QStringLiteral("Y"), fraScroll));
    scroll->addWidget(txtPageNumberY);

    fraGraph1 = MakeGraphFrame(QStringLiteral("X"), CWGraph1, this);
    fraGraph2 = MakeGraphFrame(QStringLiteral("Y"), CWGraph2, this);

    auto *top = new QHBoxLayout;
    top->addWidget(fraFileName, 1);
    top->addWidget(fraScroll);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(fraGraph1, 1);
    layout->addWidget(fraGraph2, 1);

    connect(cmdNext, &QPushButton::clicked, this, &Graph::cmdNext_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &Graph::cmdPrevious_Click);
    connect(txtPageNumberX, &QLineEdit::textChanged, this, &Graph::txtPageNumberX_Change);

    resize(GraphWindowSize());
    // Sets the two graphs' starting degree spans before any file chooses a view.
    CWGraph1->setAxisRange(1, -180, 180);
    CWGraph2->setAxisRange(1, -90, 90);
    // Runs last so that the page boxes and buttons it sets already exist.
    Form_Load();
}

void Graph::Form_Load()
{
    PageNumber = 0;
    setPageBox(0);
    // Called directly so the Y box reads 1 as soon as the X box reads 0.
    txtPageNumberX_Change();
    cmdPrevious->setEnabled(false);
}

void Graph::txtPageNumberX_Change()
{
    // The Y graph shows the page after the X graph's: X "3" gives Y "4". The box text is parsed
    // back into a number.
    txtPageNumberY->setText(NumberText(LeadingNumber(txtPageNumberX->text()) + 1));
}

void Graph::setPageBox(int16_t page) { txtPageNumberX->setText(NumberText(page)); }

bool Graph::chooseFile()
{
    // A caller that set GraphImmediately and GraphFileName skips the dialog. The flag is cleared
    // here, so only one open uses it.
    if (GraphImmediately) {
        GraphImmediately = false;
        txtFileName->setText(GraphFileName);
        return true;
    }
    // Cancelling leaves the box and the remembered name as they were.
    const std::optional<QString> chosen = ui().openFileName(OpenDataFileRequest(m_dialogFileName));
    if (!chosen)
        return false;
    m_dialogFileName = *chosen;
    txtFileName->setText(*chosen);
    return true;
}

void Graph::mnuOpen_Click()
{
    // A cancelled dialog, a file that cannot be read or one too short to
    // hold lines 1 to 11 end the command without a word.
    try {
        if (!chooseFile())
            return;
        const QByteArray content = ReadDataFileBytes(txtFileName->text());
        const DataFileHead head = ReadDataFileHead(content);
        // An empty head keeps the name in the box, unlike the wrong kind below, which clears both
        // names.
        if (head.empty) {
            MsgBox(kNotDownloadPages);
            return;
        }
        if (head.lineCount < 11)
            return;
        if (head.kind != QLatin1String("Download Pages")) {
            MsgBox(kNotDownloadPages);
            txtFileName->clear();
            m_dialogFileName.clear();
            return;
        }
        // Reset so that Next is not stopped by an end page found in the previous file.
        LastPageNumber = 0;
        // Any other mode line leaves the graphs as they were.
        if (head.modeLine == QLatin1String("Bin/Linear Mode = 0"))
            showPagePairView();
        else if (head.modeLine == QLatin1String("Bin/Linear Mode = 1"))
            showTraceView(head, content);
    } catch (const RuntimeError &) {
    }
}

void Graph::showPagePairView()
{
    // Starts on the pair 1 and 2; the X box's change signal sets Y to 2.
    PageNumber = 1;
    setPageBox(PageNumber);
    cmdPrevious->setEnabled(false);
    cmdNext->setEnabled(true);
    const struct { CWGraph *graph; XDivisions x; } views[] = {{CWGraph1, GraphXDivisions(1)},
                                                               {CWGraph2, GraphXDivisions(2)}};
    for (const auto &v : views) {
        // X keeps the fixed degree span and its ticks, while the counts on Y scale to the data.
        v.graph->setPlotAppearance(2, true, true);
        v.graph->setAxisRange(1, -v.x.range, v.x.range);
        v.graph->setAxisAutoScale(2, true);
        v.graph->setAxisCaption(1, QStringLiteral("Degrees"));
        v.graph->setAxisCaption(2, QStringLiteral("Count"));
        SetDegreeTicks(v.graph, 1, v.x.step, v.x.minorStep);
        SetAutomaticTicks(v.graph, 2);
        // Blanks each graph with PageValueCount points before Big plots the first pair.
        v.graph->PlotBlank(PageValueCount);
    }
    Big(PageNumber, txtFileName->text());
}

void Graph::showTraceView(const DataFileHead &head, const QByteArray &content)
{
    setPageBox(0);
    cmdPrevious->setEnabled(false);
    // The trace is drawn whole, so there is nothing to scroll.
    cmdNext->setEnabled(false);
    // A value of 1 selects X, 2 selects Y and 3 selects both; any other value leaves the graphs
    // cleared with nothing plotted.
    LinearChannel = LinearChannelOf(head.channelLine);
    const struct { CWGraph *graph; double range, step; XDivisions x; } views[] = {
        {CWGraph1, 180, 45, GraphXDivisions(1)}, {CWGraph2, 90, 30, GraphXDivisions(2)}};
    for (const auto &v : views) {
        v.graph->ClearData();
        v.graph->setPlotAppearance(1, false, false);
        v.graph->setAxisAutoScale(1, true);
        v.graph->setAxisRange(2, -v.range, v.range);
        v.graph->setAxisCaption(1, QStringLiteral("Sample"));
        v.graph->setAxisCaption(2, QStringLiteral("Degrees"));
        // The sample axis is cut into as many parts as the page view's degree axis shows, e.g. 12
        // parts with 2 minor ticks on graph 1. The Y axes use 45/15 and 30/10 degree ticks.
        SetDivisionTicks(v.graph, 1, v.x.divisions(), v.x.subTicks());
        SetDegreeTicks(v.graph, 2, v.step, v.step / 3);
    }
    if (LinearChannel == 1) {
        BuildSingleChannelArray(LinearChannel, content);
        // The range comes from the array size, so 1000 samples span 0 to 999.
        SetSampleRange(CWGraph1, XDataArray.size());
        CWGraph1->PlotY(AsDoubles(XDataArray), 0, 1);
    } else if (LinearChannel == 2) {
        BuildSingleChannelArray(LinearChannel, content);
        SetSampleRange(CWGraph2, YDataArray.size());
        CWGraph2->PlotY(AsDoubles(YDataArray));
    } else if (LinearChannel == 3) {
        BuildDoubleChannelArrays(content);
        SetSampleRange(CWGraph1, XDataArray.size());
        SetSampleRange(CWGraph2, YDataArray.size());
        CWGraph1->PlotY(AsDoubles(XDataArray), 0, 1);
        CWGraph2->PlotY(AsDoubles(YDataArray), 0, 1);
    }
}

void Graph::takeSamples(const LinearSamples &samples, const QString &source)
{
    // Both checks report but neither stops: the arrays take whatever samples were returned.
    if (samples.tooShort)
        MsgBox(kEndReached);
    if (samples.error)
        SimpleErrorHandler(*samples.error, source, ActiveScreen());
    XDataArray = samples.x;
    YDataArray = samples.y;
}

void Graph::BuildSingleChannelArray(double &channel, const QByteArray &content)
{
    takeSamples(ReadSingleChannel(content, channel), QStringLiteral("BuildSingleChannelArray"));
}

void Graph::BuildDoubleChannelArrays(const QByteArray &content)
{
    takeSamples(ReadDoubleChannel(content), QStringLiteral("BuildDoubleChannelArrays"));
}

void Graph::Big(int16_t &page, const QString &fileName)
{
    Trap(QStringLiteral("Big"), [&] {
        // Zeroed first so that a missing page or the end of data leaves no earlier counts in the
        // degree arrays.
        XDegrees.fill(0);
        YDegrees.fill(0);
        const PagePair pair = ReadPagePair(ReadDataFileBytes(fileName), page);
        switch (pair.found) {
        case PagePairFound::PageMissing:
            MsgBox(QStringLiteral("Unable to locate data page ") + NumberText(page) + QStringLiteral(" in this file!"));
            return;
        // At the end, only XPoints is taken and nothing is plotted. Recording the page lets
        // cmdNext_Click stop once the box shows it.
        case PagePairFound::EndReached:
            XPoints = pair.x;
            MsgBox(kEndReached);
            LastPageNumber = page;
            return;
        case PagePairFound::Pair:
            XPoints = pair.x;
            YPoints = pair.y;
            ConvertPointArraysToDegreeArrays();
            // Index 0 plots at -180 degrees on X and at -90 on Y, one degree per point.
            CWGraph1->PlotY(std::vector<double>(XDegrees.begin(), XDegrees.end()), -180, 1);
            CWGraph2->PlotY(std::vector<double>(YDegrees.begin(), YDegrees.end()), -90, 1);
            return;
        }
    });
}

void Graph::ConvertPointArraysToDegreeArrays()
{
    // Qualified so the call reaches the free function rather than this member of the same name.
    const DegreeArrays spread = rec::ConvertPointArraysToDegreeArrays(XPoints, YPoints);
    XDegrees = spread.x;
    YDegrees = spread.y;
}

void Graph::cmdNext_Click()
{
    Trap(QStringLiteral("cmdNext_Click"), [&] {
        if (txtFileName->text().isEmpty()) {
            MsgBox(QStringLiteral("No data file has been selected!"));
            return;
        }
        // Once Big has met the end on the page shown, Next reports the end instead of moving on.
        if (LeadingNumber(txtPageNumberX->text()) == LastPageNumber) {
            MsgBox(kEndReached);
            return;
        }
        // Pages go in pairs, so the page moves 1 → 3 → 5, and Big reads the page in the box and
        // the one after it.
        PageNumber = ToInteger(double(PageNumber) + 2);
        // After a step forward from page 1 the page is at least 3, so there is a previous pair.
        if (PageNumber > 0)
            cmdPrevious->setEnabled(true);
        setPageBox(PageNumber);
        Big(PageNumber, txtFileName->text());
    });
}

void Graph::cmdPrevious_Click()
{
    Trap(QStringLiteral("cmdPrevious_Click"), [&] {
        // At page 1 there is no earlier pair, so the button is disabled and nothing is read.
        if (PageNumber == 1) {
            cmdPrevious->setEnabled(false);
            return;
        }
        PageNumber = ToInteger(double(PageNumber) - 2);
        // For example, 5 → 3 keeps Previous enabled, while 3 → 1 disables it.
        cmdPrevious->setEnabled(PageNumber != 1);
        setPageBox(PageNumber);
        Big(PageNumber, txtFileName->text());
    });
}

void Graph::mnuReturn_Click() { CloseForm(this); }

Graph *GraphWindow() { return g_graph; }

void ShowGraph()
{
    // The window is made or reused first, then opened straight from GraphFileName when
    // GraphImmediately is set; chooseFile clears the flag.
    Graph *graph = ShowSingleWindow(g_graph);
    if (GraphImmediately)
        graph->mnuOpen_Click();
}

} // namespace ws::rec
