// Instrument controls: slide, knob, numeric edit and graph, with the
// operations the windows use on them.
#pragma once

#include <QColor>
#include <QVector>
#include <QWidget>
#include <vector>

class QSlider;
class QDial;
class QLabel;
class QLineEdit;
class QCustomPlot;
class QCPGraph;
class QCPBars;
class QCPAxis;

namespace ws {

// Slide: a pointer on a scale, raw counts 0 to 1024 by default.
class CWSlide : public QWidget {
    Q_OBJECT
public:
    explicit CWSlide(QWidget *parent = nullptr, double minimum = 0, double maximum = 1024);
    double Value() const { return m_value; }
    void setValue(double v);
signals:
    // Fired when the user moves the pointer (not when the program sets it).
    void PointerValueChanged(int pointer, double value);
private:
    QSlider *m_slider;
    QLabel *m_label;
    double m_value = 0;
};

// Knob: a needle turned to an angle in degrees.
class CWKnob : public QWidget {
    Q_OBJECT
public:
    explicit CWKnob(QWidget *parent = nullptr, double minimum = -180, double maximum = 180);
    double Value() const { return m_value; }
    void setValue(double degrees);
private:
    QDial *m_dial;
    QLabel *m_label;
    double m_value = 0;
};

// Numeric edit: a value with its own lower and upper limit. A value the
// program assigns is kept as assigned, whatever the limits; only what the user
// types is held to them.
class CWNumEdit : public QWidget {
    Q_OBJECT
public:
    explicit CWNumEdit(double minimum, double maximum, QWidget *parent = nullptr);
    double Value() const { return m_value; }
    void setValue(double v);
    double Minimum() const { return m_min; }
    double Maximum() const { return m_max; }
    void setLimits(double minimum, double maximum);
    // The box is wide enough for either limit; a field that is given wider
    // values than those names the widest here.
    void setWidestText(const QString &text);
    void setInputEnabled(bool on);
    bool inputEnabled() const;
    QLineEdit *editor() const { return m_edit; }
    // Takes a typed text as the user's input (tests and keyboard alike).
    void commitText(const QString &text);
    // The text the field shows for a value.
    static QString ValueText(double v);
signals:
    void ValueChanged(double value);
private:
    void showValue();
    QLineEdit *m_edit;
    double m_value = 0;
    double m_min, m_max;
};

// Graph: one plot of Y values against x, two axes, cursors.
class CWGraph : public QWidget {
    Q_OBJECT
public:
    explicit CWGraph(QWidget *parent = nullptr);

    void ClearData();
    void PlotY(const std::vector<double> &values, double firstX = 0, double stepX = 1);
    // 132 empty values: a blank plot over the x range.
    void PlotBlank(int count, double firstX = 0, double stepX = 1);
    // Style 2 with both flags on draws bars (histogram); style 1 a line.
    void setPlotAppearance(int style, bool flagA, bool flagB);

    // axis 1 = X, axis 2 = Y.
    void setAxisAutoScale(int axis, bool on);
    void setAxisRange(int axis, double minimum, double maximum);
    double axisMinimum(int axis) const;
    double axisMaximum(int axis) const;
    void setAxisCaption(int axis, const QString &caption);

    // Cursors: vertical lines at an x position.
    int AddCursor();
    void RemoveAllCursors();
    int cursorCount() const { return int(m_cursors.size()); }
    void setCursorPosition(int k, double x, double y);
    double cursorX(int k) const;
    void setCursorColor(int k, int colorValue); // 255 is red
    void setCursorStyles(int k, int pointStyle, int lineStyle);
    void setCursorsVisible(bool on);
    bool cursorsVisible() const { return m_cursorsVisible; }

    int pointCount() const;
    QCustomPlot *plot() const { return m_plot; }
    void replot();

private:
    QCPAxis *axis(int k) const;
    void rescale();
    QCustomPlot *m_plot;
    QCPGraph *m_graph;
    QCPBars *m_bars;
    bool m_useBars = false;
    bool m_autoX = true, m_autoY = true;
    struct Cursor {
        double x = 0, y = 0;
        QColor color = Qt::red;
        Qt::PenStyle style = Qt::SolidLine;
    };
    friend class CursorLayer;
    std::vector<Cursor> m_cursors;
    bool m_cursorsVisible = true;
    class CursorLayer *m_cursorLayer;
    QVector<double> m_x, m_y;
};

} // namespace ws
