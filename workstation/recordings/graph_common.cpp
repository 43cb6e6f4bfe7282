/*
 * Helpers the two graph windows share: the window size, the open-file request for data files, a
 * group box wrapping a new graph, QCustomPlot tick setups for degree and division axes, and
 * showing a child window. The two tickers are subclasses that pin either the tick step or the tick
 * count. Each setter hands a fresh ticker to the chosen axis.
 */
#include "workstation/recordings/graph_common.h"

#include "workstation/core/mdi_form.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/program_folders.h"
#include "workstation/rules/build_info.h"

#include <QGroupBox>
#include <algorithm>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace ws::rec {

QSize GraphWindowSize() { return QSize(IsTalvorn() ? 864 : 760, 640); }

FileDialogRequest OpenDataFileRequest(const QString &fileName)
{
    FileDialogRequest r;
    r.filter = QStringLiteral("QDF Files (*.qdf)");
    r.filterIndex = 1;
    r.initialDir = DataFilesFolder();
    r.defaultExt = QStringLiteral("qdf");
    r.fileName = fileName;
    r.fileMustExist = true;
    return r;
}

QGroupBox *MakeGraphFrame(const QString &caption, CWGraph *&graph, QWidget *parent)
{
    auto *frame = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 4, 4, 4);
    graph = new CWGraph(frame);
    layout->addWidget(graph);
    return frame;
}

// Axis 1 is the x axis; any other number selects the y axis.
static QCPAxis *PlotAxis(CWGraph *graph, int axis)
{
    return axis == 1 ? graph->plot()->xAxis : graph->plot()->yAxis;
}

namespace {
// Ticks every `step` degrees from 0, with `subTicks` minor ticks between.
class DegreeTicker : public QCPAxisTickerFixed {
public:
    // Keeps the sub-tick count fixed, whatever step QCustomPlot passes in.
    explicit DegreeTicker(int subTicks) : m_subTicks(subTicks) {}

protected:
    int getSubTickCount(double) override { return m_subTicks; }

private:
    int m_subTicks;
};

class DivisionTicker : public QCPAxisTicker {
public:
    DivisionTicker(int divisions, int subTicks) : m_divisions(divisions), m_subTicks(subTicks) {}

protected:
    // The step divides the whole visible range. For example, 0 to 1200 in 12 divisions gives a
    // step of 100.
    double getTickStep(const QCPRange &range) override { return range.size() / m_divisions; }
    int getSubTickCount(double) override { return m_subTicks; }
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override
    {
        QVector<double> ticks;
        // Produces divisions + 1 ticks with both ends included, e.g. 0, 100, …, 1200.
        for (int k = 0; k <= m_divisions; ++k)
            ticks << range.lower + k * tickStep;
        return ticks;
    }

private:
    int m_divisions;
    int m_subTicks;
};
} // namespace

void SetDegreeTicks(CWGraph *graph, int axis, double step, double minorStep)
{
    // Minor ticks are the rounded number of parts between majors, minus one: step 30 with minor 10
    // gives 2. A minor step of zero, or one not below the step, gives none.
    const int subTicks = minorStep > 0 && minorStep < step ? int(step / minorStep + 0.5) - 1 : 0;
    QSharedPointer<DegreeTicker> ticker(new DegreeTicker(subTicks));
    ticker->setTickStep(step);
    // ssNone keeps the tick step exactly as set instead of letting QCustomPlot rescale it.
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    QCPAxis *a = PlotAxis(graph, axis);
    a->setTicker(ticker);
    a->setSubTicks(subTicks > 0);
}

void SetAutomaticTicks(CWGraph *graph, int axis)
{
    PlotAxis(graph, axis)->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    PlotAxis(graph, axis)->setSubTicks(true);
}

void SetDivisionTicks(CWGraph *graph, int axis, int divisions, int subTicks)
{
    QCPAxis *a = PlotAxis(graph, axis);
    // Clamped so that a zero or negative count can never divide the range by zero.
    QSharedPointer<DivisionTicker> ticker(new DivisionTicker(std::max(divisions, 1), std::max(subTicks, 0)));
    a->setTicker(ticker);
    a->setSubTicks(subTicks > 0);
}

void ShowChildWindow(QWidget *window)
{
    if (MDIForm1 *frame = Frame()) {
        frame->showChild(window);
    } else {
        // Without a frame the window stands alone and is deleted on close, which clears any
        // QPointer holding it.
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        window->show();
        window->raise();
    }
}

} // namespace ws::rec
