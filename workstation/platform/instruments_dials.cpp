/*
 * Builds the slide, knob and numeric edit from stock Qt controls, each keeping its own double
 * value beside the control's integer position. setValue from the program updates the control and
 * its text without emitting the widget's signals. As a result, only user moves reach
 * PointerValueChanged, and only typed input reaches ValueChanged. Typed text goes through
 * commitText, which reads a whole number and clamps it to the limits.
 */
#include "workstation/platform/instruments.h"

#include "workstation/platform/text_fit.h"
#include "workstation/rules/number_text.h"

#include <QDial>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace ws {

CWSlide::CWSlide(QWidget *parent, double minimum, double maximum)
    : QWidget(parent), m_slider(new QSlider(Qt::Vertical, this)), m_label(new QLabel(this))
{
    // The range is truncated to int, and the tick interval splits the span into eight: 0 to 1024
    // gives a tick every 128.
    m_slider->setRange(int(minimum), int(maximum));
    m_slider->setTickPosition(QSlider::TicksBothSides);
    m_slider->setTickInterval(int((maximum - minimum) / 8));
    m_label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider, 1, Qt::AlignHCenter);
    layout->addWidget(m_label);
    // sliderMoved fires only while the pointer is dragged.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int v) {
        m_value = v;
        m_label->setText(QString::number(v));
        emit PointerValueChanged(0, v);
    });
    connect(m_slider, &QSlider::actionTriggered, this, [this](int) {
        // Keyboard and page steps: the slider's position is already the new one.
        const int v = m_slider->sliderPosition();
        // Only a real change is reported, so a step that leaves the position unchanged, such as
        // one at an end, sends nothing.
        if (v != int(m_value)) {
            m_value = v;
            m_label->setText(QString::number(v));
            emit PointerValueChanged(0, v);
        }
    });
    setValue(0);
}

void CWSlide::setValue(double v)
{
    m_value = v;
    const QSignalBlocker block(m_slider);
    // The slider takes the nearest whole count while the label shows v itself: 12.6 puts the
    // slider at 13.
    m_slider->setValue(int(std::lround(v)));
    m_label->setText(NumberText(v));
}

CWKnob::CWKnob(QWidget *parent, double minimum, double maximum)
    : QWidget(parent), m_dial(new QDial(this)), m_label(new QLabel(this))
{
    // Dial units are tenths of a degree, so -180 to 180 becomes -1800 to 1800, and setValue(45.27)
    // sets the dial to 453.
    m_dial->setRange(int(minimum * 10), int(maximum * 10));
    m_dial->setNotchesVisible(true);
    m_dial->setNotchTarget(150);
    // The dial wraps only when the span covers a full turn.
    m_dial->setWrapping(maximum - minimum >= 360);
    m_dial->setEnabled(false); // shows, does not take input
    m_dial->setMinimumSize(120, 120);
    m_label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_dial, 1);
    layout->addWidget(m_label);
    setValue(0);
}

void CWKnob::setValue(double degrees)
{
    m_value = degrees;
    m_dial->setValue(int(std::lround(degrees * 10)));
    m_label->setText(NumberText(degrees) + QChar(0x00B0));
}

// Uses 15 significant digits, with exponent form beyond: 1e15 shows as "1e+15".
QString CWNumEdit::ValueText(double v) { return QString::number(v, 'g', 15); }

CWNumEdit::CWNumEdit(double minimum, double maximum, QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_min(minimum), m_max(maximum)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    m_edit->setAlignment(Qt::AlignRight);
    // editingFinished (Return or focus loss) commits whatever was typed.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] { commitText(m_edit->text()); });
    setLimits(minimum, maximum);
    showValue();
}

void CWNumEdit::setValue(double v)
{
    m_value = v;
    showValue();
}

void CWNumEdit::setLimits(double minimum, double maximum)
{
    m_min = minimum;
    m_max = maximum;
    const QString low = ValueText(minimum), high = ValueText(maximum);
    // The longer limit text sizes the box: limits -1000 and 50 fit "-1000".
    setWidestText(low.size() > high.size() ? low : high);
}

void CWNumEdit::setWidestText(const QString &text) { FitToText(m_edit, text); }

// The field is made read-only and disabled together, and commitText checks only the enabled state.
void CWNumEdit::setInputEnabled(bool on) { m_edit->setReadOnly(!on); m_edit->setEnabled(on); }
bool CWNumEdit::inputEnabled() const { return m_edit->isEnabled(); }

void CWNumEdit::commitText(const QString &text)
{
    // A disabled field ignores text, even text handed to commitText directly.
    if (!m_edit->isEnabled())
        return;
    const WholeNumber n = ReadWholeNumber(text.trimmed());
    if (n.kind != WholeNumber::Kind::Number) {
        showValue(); // not a number, or beyond what a value holds: the value stays
        return;
    }
    double v = n.value;
    // Typed values are clamped: 2000 with limits 0 to 1024 stores and shows 1024.
    if (v < m_min)
        v = m_min;
    if (v > m_max)
        v = m_max;
    // ValueChanged fires only when the stored value differs, while the text is reformatted either
    // way, so "007" shows as "7".
    const bool changed = v != m_value;
    m_value = v;
    showValue();
    if (changed)
        emit ValueChanged(v);
}

void CWNumEdit::showValue()
{
    const QSignalBlocker block(m_edit);
    m_edit->setText(ValueText(m_value));
}

} // namespace ws
