// The graph window: a downloaded data file as page-pair histograms (bin
// recordings, stepped with Next and Previous) or as whole traces (linear
// recordings), the X angle on the upper graph and the Y angle on the lower.
#pragma once

#include "workstation/platform/form_window.h"
#include "workstation/recordings/graph_common.h"
#include "workstation/rules/graph_data.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ws {
class CWGraph;
}

namespace ws::rec {

class Graph : public FormWindow {
    Q_OBJECT
public:
    explicit Graph(QWidget *parent = nullptr);
    // The earlier build lays the graphs out wider.
    QSize sizeHint() const override { return GraphWindowSize(); }

    QLineEdit *txtFileName, *txtPageNumberX, *txtPageNumberY;
    QPushButton *cmdNext, *cmdPrevious;
    QGroupBox *fraFileName, *fraScroll, *fraGraph1, *fraGraph2;
    CWGraph *CWGraph1, *CWGraph2;
    QAction *mnuOpen, *mnuReturn;

    int16_t pageNumber() const { return PageNumber; }
    int16_t lastPageNumber() const { return LastPageNumber; }
    const std::vector<int16_t> &xData() const { return XDataArray; }
    const std::vector<int16_t> &yData() const { return YDataArray; }

public slots:
    void mnuOpen_Click();
    void cmdNext_Click();
    void cmdPrevious_Click();
    void mnuReturn_Click();
    // Spreads XPoints and YPoints over XDegrees and YDegrees.
    void ConvertPointArraysToDegreeArrays();

private:
    void Form_Load();
    void txtPageNumberX_Change();
    bool chooseFile();
    void showPagePairView();
    void showTraceView(const DataFileHead &head, const QByteArray &content);
    void BuildSingleChannelArray(double &channel, const QByteArray &content);
    void BuildDoubleChannelArrays(const QByteArray &content);
    void takeSamples(const LinearSamples &samples, const QString &source);
    void Big(int16_t &page, const QString &fileName);
    void setPageBox(int16_t page);

    int16_t PageNumber = 0;
    int16_t LastPageNumber = 0;
    std::array<double, PageValueCount> XPoints{}, YPoints{};
    std::array<double, 361> XDegrees{}; // XDegrees[d + 180] is degree d
    std::array<double, 181> YDegrees{}; // YDegrees[d + 90] is degree d
    double LinearChannel = 0;
    std::vector<int16_t> XDataArray{0}, YDataArray{0};
    QString m_dialogFileName; // the open dialog's file name
};

// Shows the one graph window (made on first use); when a download has just
// handed over its file (GraphImmediately), opens that file at once.
void ShowGraph();
Graph *GraphWindow(); // nullptr while it is not loaded

} // namespace ws::rec
