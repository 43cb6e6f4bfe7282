/*
 * Shows a linear data file's two angle channels whole, one graph each, and marks button pushes
 * with red cursors on both graphs at once. mnuOpen_Click reads and checks the file head,
 * BuildDoubleChannelArrays fills the X, Y and push arrays, and showFile plots them and selects
 * push 0. The Number box holds the selected push index that Back and Forward step from. The Point
 * box holds that push's sample, and the first cursor is placed from its text. The Show All
 * button's caption records whether every push has a cursor.
 */
#include "workstation/recordings/graph_bp_window.h"

#include "workstation/platform/error_log.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/text_fit.h"
#include "workstation/platform/ui.h"
#include "workstation/recordings/graph_common.h"
#include "workstation/rules/build_info.h"
#include "workstation/rules/graph_data.h"
#include "workstation/rules/number_text.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ws::rec {

namespace {

// QPointer clears itself when the window is destroyed, so the next ShowGraphBP builds a fresh one.
QPointer<GraphBP> g_graphBP;

constexpr int kRed = 255;
// The button's caption is the toggle state itself: cmdShowAll_Click compares it with kShowAll to
// decide which way to switch.
const QString kShowAll = QStringLiteral("Show All");
const QString kHideAll = QStringLiteral("Hide All");

} // namespace

GraphBP::GraphBP(QWidget *parent) : FormWindow(parent)
{
    setWindowTitle(QStringLiteral("Graph Button Pushes"));
    QMenu *file = addFormMenu(QStringLiteral("&File"));
    mnuOpen = file->addAction(QStringLiteral("&Open"), this, &GraphBP::mnuOpen_Click);
    file->addSeparator();
    mnuReturn = file->addAction(QStringLiteral("&Return"), this, &GraphBP::mnuReturn_Click);

    fraFileName = new QGroupBox(QStringLiteral("Data File"), this);
    txtFileName = new QLineEdit(fraFileName);
    txtFileName->setReadOnly(true);
    FitToText(txtFileName, FileNameRoomText());
    (new QHBoxLayout(fraFileName))->addWidget(txtFileName);

    fraGraph1 = MakeGraphFrame(QStringLiteral("X"), CWGraph1, this);
    fraGraph2 = MakeGraphFrame(QStringLiteral("Y"), CWGraph2, this);

    txtBPNumber = new QLineEdit(this);
    txtBPValue = new QLineEdit(this);
    for (QLineEdit *box : {txtBPNumber, txtBPValue}) {
        box->setReadOnly(true);
        FitToText(box, QStringLiteral("270204")); // the samples of 2047 pages
    }
    cmdBack = new QPushButton(QStringLiteral("<"), this);
    cmdForward = new QPushButton(QStringLiteral(">"), this);
    cmdShowAll = new QPushButton(kShowAll, this);
    auto *controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Number"), this));
    controls->addWidget(txtBPNumber);
    controls->addWidget(new QLabel(QStringLiteral("Point"), this));
    controls->addWidget(txtBPValue);
    controls->addSpacing(16);
    controls->addWidget(cmdBack);
    controls->addWidget(new QLabel(QStringLiteral("<--Scroll-->"), this));
    controls->addWidget(cmdForward);
    controls->addSpacing(16);
    controls->addWidget(cmdShowAll);
    controls->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraFileName);
    layout->addWidget(fraGraph1, 1);
    layout->addWidget(fraGraph2, 1);
    layout->addLayout(controls);

    connect(cmdBack, &QPushButton::clicked, this, &GraphBP::cmdBack_Click);
    connect(cmdForward, &QPushButton::clicked, this, &GraphBP::cmdForward_Click);
    connect(cmdShowAll, &QPushButton::clicked, this, &GraphBP::cmdShowAll_Click);

    // The stored design: angle ranges on the Y axes, one red cursor each.
    const struct { CWGraph *graph; double range, step; } graphs[] = {{CWGraph1, 180, 45}, {CWGraph2, 90, 30}};
    // Graph 1 spans -180 to 180 with ticks every 45 degrees, and graph 2 spans -90 to 90 every 30.
    // A minor step of step/3 yields two minor ticks between majors (45/15 gives 3 parts). The
    // sample axis runs 0 to 1 until a file sets its length.
    for (const auto &g : graphs) {
        g.graph->setPlotAppearance(1, false, false);
        g.graph->setAxisRange(1, 0, 1);
        g.graph->setAxisRange(2, -g.range, g.range);
        g.graph->setAxisCaption(1, QStringLiteral("Sample"));
        g.graph->setAxisCaption(2, QStringLiteral("Degrees"));
        SetDegreeTicks(g.graph, 2, g.step, g.step / 3);
        addStyledCursor(g.graph);
        // Cursor 1 is the one cursor that placeFirstCursors moves; it rests at sample 0 until a
        // push is selected.
        g.graph->setCursorPosition(1, 0, 0);
    }
    resize(GraphWindowSize());
}

// Adds one cursor with the red color and style that every push cursor shares, so the single cursor
// and the Show All cursors look alike.
void GraphBP::addStyledCursor(CWGraph *graph)
{
    const int k = graph->AddCursor();
    graph->setCursorColor(k, kRed);
    graph->setCursorStyles(k, 14, 0);
}

// Moves only cursor 1 of both graphs to the same sample and redraws, keeping the two channels'
// markers aligned.
void GraphBP::placeFirstCursors(double x)
{
    for (CWGraph *g : {CWGraph1, CWGraph2}) {
        g->setCursorPosition(1, x, 0);
        g->replot();
    }
}

void GraphBP::mnuOpen_Click()
{
    const std::optional<QString> chosen = ui().openFileName(OpenDataFileRequest(m_dialogFileName));
    if (!chosen)
        return;
    // The name is kept and shown before the file is read, so a file refused below still leaves its
    // name in the box.
    m_dialogFileName = *chosen;
    txtFileName->setText(*chosen);
    Trap(QStringLiteral("mnuOpen_Click"), [&] {
        const QByteArray content = ReadDataFileBytes(*chosen);
        const DataFileHead head = ReadDataFileHead(content);
        if (head.empty) {
            MsgBox(QStringLiteral("This is not a Brelton Download file!"));
            return;
        }
        // A file shorter than the header lines holds no samples to graph.
        if (head.lineCount < HeaderLineCount) {
            MsgBox(QStringLiteral("End of data file has been reached!"));
            return;
        }
        if (!IsButtonPushLayout(head)) {
            MsgBox(QStringLiteral("This Brelton Download is not supported in Button Mode!"));
            return;
        }
        BuildDoubleChannelArrays(content);
        showFile();
    });
}

void GraphBP::BuildDoubleChannelArrays(const QByteArray &content)
{
    const LinearSamples samples = ReadDoubleChannel(content);
    // The error is logged, but the arrays are still replaced with whatever the reader returned.
    if (samples.error)
        SimpleErrorHandler(*samples.error, QStringLiteral("BuildDoubleChannelArrays"), ActiveScreen());
    XDataArray = samples.x;
    YDataArray = samples.y;
    ButtonPushArray = samples.pushes;
}

void GraphBP::showFile()
{
    const struct { CWGraph *graph; const std::vector<int16_t> &data; } graphs[] = {{CWGraph1, XDataArray},
                                                                                   {CWGraph2, YDataArray}};
    for (const auto &g : graphs) {
        // A one-sample trace still gets an axis span to draw on.
        g.graph->setAxisRange(1, 0, g.data.size() > 1 ? double(g.data.size() - 1) : 1.0);
        g.graph->PlotY(std::vector<double>(g.data.begin(), g.data.end()), 0, 1);
    }
    selectPush(0);
}

void GraphBP::selectPush(size_t n)
{
    // The push list holds sample positions. The value goes to the Point box, and the cursor is
    // placed from that box's text, so it sits where the shown number says.
    const double sample = (*ButtonPushArray)[n];
    txtBPNumber->setText(NumberText(double(n)));
    txtBPValue->setText(NumberText(sample));
    placeFirstCursors(LeadingNumber(txtBPValue->text()));
}

bool GraphBP::havePushList()
{
    // The earlier build does not look at the file name first.
    if (!IsTalvorn() && txtFileName->text().isEmpty()) {
        MsgBox(QStringLiteral("No data file has been selected!"));
        return false;
    }
    // A refused first file leaves a name but no push list: nothing to show.
    return ButtonPushArray.has_value();
}

void GraphBP::cmdBack_Click()
{
    if (!havePushList())
        return;
    // The index in the Number box is clamped into 0..last before stepping. For example, with 5
    // pushes and "3" shown, Back selects 2; at "0" it stays at 0.
    const double last = double(ButtonPushArray->size() - 1);
    const double n = std::clamp(LeadingNumber(txtBPNumber->text()), 0.0, last);
    selectPush(size_t(n != 0 ? n - 1 : n));
}

void GraphBP::cmdForward_Click()
{
    if (!havePushList())
        return;
    // With 5 pushes, last is 4: "2" moves to 3, while "4" stays at 4 rather than wrapping.
    const double last = double(ButtonPushArray->size() - 1);
    const double n = std::clamp(LeadingNumber(txtBPNumber->text()), 0.0, last);
    selectPush(size_t(n != last ? n + 1 : n));
}

void GraphBP::cmdShowAll_Click()
{
    if (!havePushList())
        return;
    if (cmdShowAll->text() == kShowAll) {
        cmdShowAll->setText(kHideAll);
        // All old cursors are removed first, then one cursor per push is added on each graph
        // before any is positioned. Cursor k+1 goes to pushes[k], following the order in which
        // they were added.
        const std::vector<double> &pushes = *ButtonPushArray;
        for (CWGraph *g : {CWGraph1, CWGraph2})
            g->RemoveAllCursors();
        for (size_t k = 0; k < pushes.size(); ++k)
            for (CWGraph *g : {CWGraph1, CWGraph2})
                addStyledCursor(g);
        for (size_t k = 0; k < pushes.size(); ++k)
            for (CWGraph *g : {CWGraph1, CWGraph2})
                g->setCursorPosition(int(k + 1), pushes[k], 0);
        for (CWGraph *g : {CWGraph1, CWGraph2})
            g->replot();
    } else {
        // Returns to one cursor per graph, placed again at the sample in the Point box, so the
        // selected push survives the toggle.
        cmdShowAll->setText(kShowAll);
        for (CWGraph *g : {CWGraph1, CWGraph2})
            g->RemoveAllCursors();
        for (CWGraph *g : {CWGraph1, CWGraph2})
            addStyledCursor(g);
        placeFirstCursors(LeadingNumber(txtBPValue->text()));
    }
}

void GraphBP::mnuReturn_Click() { CloseForm(this); }

GraphBP *GraphBPWindow() { return g_graphBP; }

// Reuses the open window while g_graphBP still points to one; otherwise a new window is built and
// shown.
void ShowGraphBP() { ShowSingleWindow(g_graphBP); }

} // namespace ws::rec
