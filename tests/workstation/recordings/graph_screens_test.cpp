// Both graph windows drawn with realistic recordings. Set KS_GRAPH_SHOTS to a
// folder to keep the pictures (graph_bin.png, graph_linear.png,
// graph_bp.png, and the earlier build's graph_bin_talvorn.png).
#include "graph_test_files.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/instruments.h"
#include "workstation/recordings/graph_bp_window.h"
#include "workstation/recordings/graph_window.h"
#include "workstation_test.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <cmath>
#include <qcustomplot.h>

using namespace ws;
using namespace ws::rec;
using namespace graphtest;

namespace {

// A page of counts shaped like a bell around value `centre`.
QByteArray BellPage(double centre, double width, double height)
{
    std::vector<uint16_t> words(132);
    for (size_t k = 0; k < 132; ++k)
        words[k] = uint16_t(height * std::exp(-std::pow((double(k) - centre) / width, 2)));
    return BinPage(words);
}

// The byte the logger records for an angle (full scale 180 or 90 degrees).
uint8_t AngleByte(double degrees, double fullScale)
{
    const int b = int(std::lround(std::fabs(degrees) / fullScale * 128));
    return uint8_t(degrees >= 0 ? std::min(b, 128) : 255 - std::min(b, 126));
}

// Two-channel pages of a slow swing, with pushes at the given samples.
std::vector<QByteArray> SwingPages(int pages, const std::vector<int> &pushes)
{
    std::vector<QByteArray> out;
    for (int p = 0; p < pages; ++p) {
        QByteArray page(264, '\0');
        for (int k = 0; k < 132; ++k) {
            const double t = (p * 132 + k) / 90.0;
            page[2 * k] = char(AngleByte(70 * std::sin(t) + 10 * std::sin(7.3 * t), 180));
            page[2 * k + 1] = char(AngleByte(25 * std::cos(0.6 * t), 90));
        }
        out.push_back(page);
    }
    for (int s : pushes) {
        out[size_t(s / 132)][2 * (s % 132)] = char(127);
        out[size_t(s / 132)][2 * (s % 132) + 1] = char(127);
    }
    return out;
}

QImage Shot(QWidget *w, const char *name)
{
    for (CWGraph *g : w->findChildren<CWGraph *>())
        g->plot()->replot(QCustomPlot::rpImmediateRefresh);
    const QImage image = w->grab().toImage();
    const QByteArray folder = qgetenv("KS_GRAPH_SHOTS");
    if (!folder.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(folder)).filePath(QLatin1String(name)));
    return image;
}

// True when the image holds more than one colour in its lower half (a drawn
// plot, not an empty widget).
bool HasDrawing(const QImage &image)
{
    const QRgb first = image.pixel(image.width() / 2, image.height() * 3 / 4);
    for (int y = image.height() / 2; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

} // namespace

class GraphScreens : public testsupport::WorkstationTest {
protected:
    QString path(const char *name) const { return QDir(programDir()).filePath(QLatin1String(name)); }

    void shootBin(const char *name)
    {
        const std::vector<QByteArray> pages = {BellPage(70, 9, 900), BellPage(60, 14, 600)};
        Open(Openers().Graph);
        ui.queueFile(WriteDownload(ui, path("bin.qdf"), 0, 0, pages));
        GraphWindow()->mnuOpen_Click();
        const QImage image = Shot(GraphWindow(), name);
        EXPECT_GE(image.width(), 700);
        EXPECT_TRUE(HasDrawing(image));
    }
};

TEST_F(GraphScreens, BothWindows)
{
    startShell();
    shootBin("graph_bin.png");

    ui.queueFile(WriteDownload(ui, path("lin.qdf"), 1, 3, SwingPages(12, {})));
    GraphWindow()->mnuOpen_Click();
    EXPECT_TRUE(HasDrawing(Shot(GraphWindow(), "graph_linear.png")));

    Open(Openers().GraphBP);
    GraphBP *bp = GraphBPWindow();
    ui.queueFile(WriteDownload(ui, path("bp.qdf"), 1, 3, SwingPages(12, {200, 650, 1100})));
    bp->mnuOpen_Click();
    bp->cmdForward->click();
    EXPECT_TRUE(HasDrawing(Shot(bp, "graph_bp.png")));
    bp->cmdShowAll->click();
    EXPECT_TRUE(HasDrawing(Shot(bp, "graph_bp_all.png")));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(GraphScreens, EarlierBuild)
{
    startShell(true);
    shootBin("graph_bin_talvorn.png");
}
