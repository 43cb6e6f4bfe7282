// The button-push graph: a linear download of both angle channels drawn
// whole, with red cursors on the samples where the logger's push button was
// pressed; "<" and ">" step one cursor through the pushes, "Show All" puts a
// cursor on every push.
#pragma once

#include "workstation/platform/form_window.h"
#include "workstation/recordings/graph_common.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ws {
class CWGraph;
}

namespace ws::rec {

class GraphBP : public FormWindow {
    Q_OBJECT
public:
    explicit GraphBP(QWidget *parent = nullptr);
    // The earlier build lays the graphs out wider.
    QSize sizeHint() const override { return GraphWindowSize(); }

    QLineEdit *txtFileName, *txtBPNumber, *txtBPValue;
    QPushButton *cmdBack, *cmdForward, *cmdShowAll;
    QGroupBox *fraFileName, *fraGraph1, *fraGraph2;
    CWGraph *CWGraph1, *CWGraph2;
    QAction *mnuOpen, *mnuReturn;

    const std::vector<int16_t> &xData() const { return XDataArray; }
    const std::vector<int16_t> &yData() const { return YDataArray; }
    // The push list; empty until a file has been read.
    const std::optional<std::vector<double>> &pushes() const { return ButtonPushArray; }

public slots:
    void mnuOpen_Click();
    void cmdBack_Click();
    void cmdForward_Click();
    void cmdShowAll_Click();
    void mnuReturn_Click();

private:
    void BuildDoubleChannelArrays(const QByteArray &content);
    void showFile();
    // False (after telling the user where the build does) when there is no
    // push list to work on.
    bool havePushList();
    void selectPush(size_t n);
    void placeFirstCursors(double x);
    void addStyledCursor(CWGraph *graph);

    std::vector<int16_t> XDataArray{0}, YDataArray{0};
    std::optional<std::vector<double>> ButtonPushArray;
    QString m_dialogFileName;
};

// Shows the one button-push graph window (made on first use).
void ShowGraphBP();
GraphBP *GraphBPWindow(); // nullptr while it is not loaded

} // namespace ws::rec
