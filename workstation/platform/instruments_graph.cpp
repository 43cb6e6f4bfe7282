/*
 * Wraps a QCustomPlot holding one line graph and one bar plottable on the same axes, with only one
 * visible at a time. A custom layerable on the overlay layer draws vertical cursor lines. PlotY
 * keeps its own copies of x and y, fills whichever plottable the appearance selects, then rescales
 * each axis still on auto; setAxisRange turns auto off for that axis. Cursors are numbered from 1
 * in creation order, and the layer reads them straight from the graph each time it draws. Replots
 * are queued, so several changes in one event-loop pass draw once.
 */
#include "workstation/platform/instruments.h"

#include <QSet>
#include <QVBoxLayout>
#include <cmath>
#include <qcustomplot.h>

namespace ws {

// All cursors are drawn by one layerable, one line per pixel column at the
// most: a recording may carry hundreds of thousands of them.
class CursorLayer : public QCPLayerable {
public:
    explicit CursorLayer(CWGraph *graph) : QCPLayerable(graph->m_plot), m_graph(graph) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override
    {
        // Antialiasing is off so each cursor is a sharp one-pixel column.
        applyAntialiasingHint(painter, false, QCP::aeItems);
    }
    // Clipping to the axis rectangle keeps cursor lines off the tick labels and margins.
    QRect clipRect() const override { return mParentPlot->axisRect()->rect(); }
    void draw(QCPPainter *painter) override
    {
        if (!m_graph->m_cursorsVisible || m_graph->m_cursors.empty())
            return;
        QCPAxis *x = mParentPlot->xAxis;
        const QRect area = mParentPlot->axisRect()->rect();
        QSet<qint64> drawn;
        for (const auto &c : m_graph->m_cursors) {
            const double px = x->coordToPixel(c.x);
            // Cursors outside the visible x range, or mapping to a non-finite pixel, are skipped,
            // with one pixel of slack on each side.
            if (!std::isfinite(px) || px < area.left() - 1 || px > area.right() + 1)
                continue;
            const qint64 column = qRound64(px);
            // The key combines the rounded column, colour and pen style, so repeats of the same
            // line in one column are drawn once.
            const qint64 key = (column << 8) ^ (qint64(c.color.rgb()) & 0xFFFFFF) ^ (qint64(c.style) << 40);
            if (drawn.contains(key))
                continue;
            drawn.insert(key);
            painter->setPen(QPen(c.color, 1, c.style));
            painter->drawLine(QLineF(column, area.top(), column, area.bottom()));
        }
    }

private:
    CWGraph *m_graph;
};

CWGraph::CWGraph(QWidget *parent) : QWidget(parent), m_plot(new QCustomPlot(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_plot);
    m_graph = m_plot->addGraph();
    // Adaptive sampling lets long recordings draw without one line segment per point.
    m_graph->setAdaptiveSampling(true);
    m_graph->setPen(QPen(QColor(20, 90, 200), 1));
    // The bars share the axes and start hidden, and setPlotAppearance swaps which plottable shows.
    m_bars = new QCPBars(m_plot->xAxis, m_plot->yAxis);
    m_bars->setWidth(1);
    m_bars->setPen(QPen(QColor(20, 90, 200)));
    m_bars->setBrush(QColor(70, 130, 220, 180));
    m_bars->setVisible(false);
    m_plot->setNotAntialiasedElements(QCP::aeAll);
    m_cursorLayer = new CursorLayer(this);
    // The overlay layer lies above the main layer, so cursors are drawn over the data.
    m_cursorLayer->setLayer(QStringLiteral("overlay"));
    setMinimumSize(200, 150);
}

QCPAxis *CWGraph::axis(int k) const { return k == 1 ? m_plot->xAxis : m_plot->yAxis; }

void CWGraph::ClearData()
{
    m_x.clear();
    m_y.clear();
    m_graph->data()->clear();
    m_bars->data()->clear();
    replot();
}

void CWGraph::PlotY(const std::vector<double> &values, double firstX, double stepX)
{
    m_x.resize(qsizetype(values.size()));
    m_y.resize(qsizetype(values.size()));
    for (size_t k = 0; k < values.size(); ++k) {
        // Each x is firstX + k * stepX: firstX 10 with stepX 0.5 gives 10, 10.5, 11 and so on.
        m_x[qsizetype(k)] = firstX + double(k) * stepX;
        m_y[qsizetype(k)] = values[k];
    }
    m_graph->data()->clear();
    m_bars->data()->clear();
    if (m_useBars) {
        // The bar width equals the x step, so neighbouring bars touch.
        m_bars->setWidth(stepX);
        // The last argument tells QCustomPlot the keys are already sorted, which holds for a
        // positive stepX.
        m_bars->setData(m_x, m_y, true);
    } else {
        m_graph->setData(m_x, m_y, true);
    }
    rescale();
    replot();
}

void CWGraph::PlotBlank(int count, double firstX, double stepX)
{
    m_x.clear();
    m_y.clear();
    m_graph->data()->clear();
    m_bars->data()->clear();
    // Only the x range moves, and only with X on auto: 132 points from 0 by 1 span 0 to 131. The Y
    // range stays as it was.
    if (m_autoX && count > 0)
        m_plot->xAxis->setRange(firstX, firstX + (count - 1) * stepX);
    replot();
}

void CWGraph::setPlotAppearance(int style, bool flagA, bool flagB)
{
    // This only switches visibility; existing data stays in the old plottable until the next
    // PlotY.
    m_useBars = style == 2 && flagA && flagB;
    m_bars->setVisible(m_useBars);
    m_graph->setVisible(!m_useBars);
}

void CWGraph::setAxisAutoScale(int k, bool on)
{
    (k == 1 ? m_autoX : m_autoY) = on;
    // Turning auto on fits the current data at once, while turning it off leaves the range as it
    // stands.
    if (on)
        rescale();
}

void CWGraph::setAxisRange(int k, double minimum, double maximum)
{
    (k == 1 ? m_autoX : m_autoY) = false;
    axis(k)->setRange(minimum, maximum);
}

double CWGraph::axisMinimum(int k) const { return axis(k)->range().lower; }
double CWGraph::axisMaximum(int k) const { return axis(k)->range().upper; }
void CWGraph::setAxisCaption(int k, const QString &caption) { axis(k)->setLabel(caption); }

void CWGraph::rescale()
{
    // With no data, as after ClearData or PlotBlank, both ranges stay untouched.
    if (m_x.isEmpty())
        return;
    bool found = false;
    if (m_autoX) {
        QCPRange r = m_useBars ? m_bars->getKeyRange(found) : m_graph->getKeyRange(found);
        if (found) {
            if (m_useBars)
                r = QCPRange(r.lower - m_bars->width() / 2, r.upper + m_bars->width() / 2);
            m_plot->xAxis->setRange(r);
        }
    }
    if (m_autoY) {
        QCPRange r = m_useBars ? m_bars->getValueRange(found) : m_graph->getValueRange(found);
        if (found) {
            if (m_useBars)
                r.lower = qMin(0.0, r.lower);
            if (r.size() == 0)
                r = QCPRange(r.lower - 1, r.upper + 1);
            // Adds 5 % headroom above the top only: 0 to 100 shows as 0 to 105, and 4 to 6 as 4 to
            // 6.1.
            m_plot->yAxis->setRange(r.lower, r.upper + r.size() * 0.05);
        }
    }
}

int CWGraph::AddCursor()
{
    m_cursors.push_back(Cursor{});
    // Returns the new cursor's 1-based number, and the cursor starts at x 0, red and solid.
    return int(m_cursors.size());
}

void CWGraph::RemoveAllCursors()
{
    m_cursors.clear();
    replot();
}

void CWGraph::setCursorPosition(int k, double x, double y)
{
    // Numbers outside 1 to cursorCount() are ignored.
    if (k < 1 || k > cursorCount())
        return;
    m_cursors[size_t(k - 1)].x = x;
    m_cursors[size_t(k - 1)].y = y;
    replot();
}

double CWGraph::cursorX(int k) const
{
    if (k < 1 || k > cursorCount())
        return 0;
    return m_cursors[size_t(k - 1)].x;
}

void CWGraph::setCursorColor(int k, int colorValue)
{
    if (k < 1 || k > cursorCount())
        return;
    // The value is 0x00BBGGRR: 255 is pure red.
    m_cursors[size_t(k - 1)].color = QColor(colorValue & 0xFF, (colorValue >> 8) & 0xFF, (colorValue >> 16) & 0xFF);
}

void CWGraph::setCursorStyles(int k, int pointStyle, int lineStyle)
{
    // Only the line style is used; 0 gives a solid line and any other value a dashed one.
    Q_UNUSED(pointStyle);
    if (k < 1 || k > cursorCount())
        return;
    m_cursors[size_t(k - 1)].style = lineStyle == 0 ? Qt::SolidLine : Qt::DashLine;
}

void CWGraph::setCursorsVisible(bool on)
{
    m_cursorsVisible = on;
    replot();
}

// Counts only the plottable in use, so after a style change with no new PlotY it is 0.
int CWGraph::pointCount() const { return m_useBars ? m_bars->data()->size() : m_graph->data()->size(); }

// A queued replot waits for the event loop and merges repeated calls into one draw.
void CWGraph::replot() { m_plot->replot(QCustomPlot::rpQueuedReplot); }

} // namespace ws
