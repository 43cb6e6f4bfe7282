// The main window's navigation bar keeps its four labels readable in every
// state a button can be in: the label's pixels, as the bar really paints
// them, against the ground painted behind them. Set KS_LAYOUT_SHOTS to a
// folder to keep a picture of the bar in each state.
#include "workstation_test.h"

#include "layout_check.h"
#include "workstation/platform/list_bar.h"

#include <QImage>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

using namespace ws;

namespace {

// Relative luminance and contrast ratio as WCAG 2 defines them.
double Luminance(QRgb c)
{
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct LabelColours {
    double contrast = 1.0; // 1: no label to be seen
    QRgb text = 0;
    QRgb ground = 0;
    int pixels = 0; // pixels the label changes
};

// The button is painted with its label and without it, as the bar shows it
// (where the button paints no ground of its own, the bar's shows through):
// the pixels that differ are the label's, and the picture without it holds
// the ground behind each. Smoothed glyph edges blend into the ground, so the
// pixel of the strongest contrast is the label's own colour.
LabelColours LabelOn(QToolButton *button)
{
    QWidget *bar = button->parentWidget();
    const QString text = button->text();
    const QImage with = bar->grab(button->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    button->setText(QString());
    const QImage without = bar->grab(button->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    button->setText(text);
    LabelColours found;
    if (with.size() != without.size())
        return found;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QRgb t = with.pixel(x, y);
            const QRgb g = without.pixel(x, y);
            if (t == g)
                continue;
            ++found.pixels;
            if (const double c = Contrast(t, g); c > found.contrast) {
                found.contrast = c;
                found.text = t;
                found.ground = g;
            }
        }
    return found;
}

std::string Rgb(QRgb c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).toStdString();
}

// Text needs 4.5:1 to be read with ease; a greyed label must look unavailable
// and still be legible, for which 3:1 (the floor for large text and the parts
// of a control) is kept.
constexpr double ReadableText = 4.5;
constexpr double ReadableGreyedText = 3.0;

struct ButtonState {
    const char *name;
    bool enabled;
    bool underMouse;
    bool down;
    double least;
};

const ButtonState States[] = {
    {"Normal", true, false, false, ReadableText},
    {"UnderTheMouse", true, true, false, ReadableText},
    {"Pressed", true, true, true, ReadableText},
    {"Disabled", false, false, false, ReadableGreyedText},
    {"DisabledUnderTheMouse", false, true, false, ReadableGreyedText},
};

// Test listings name the state, not its bytes.
void PrintTo(const ButtonState &s, std::ostream *out) { *out << s.name; }

class NavBarContrast : public testsupport::WorkstationTest, public ::testing::WithParamInterface<ButtonState> {};

TEST_P(NavBarContrast, EveryLabelIsReadableOnItsGround)
{
    const ButtonState &state = GetParam();
    startShell();
    ListBar *bar = frame->ListBar1();
    ASSERT_NE(bar, nullptr);
    ListBarTab &tab = bar->Tabs(1);
    for (auto &item : tab.items)
        item->Enabled = state.enabled;
    bar->Refresh();
    for (auto &item : tab.items) {
        // What the application sets when the pointer enters a widget.
        item->button->setAttribute(Qt::WA_UnderMouse, state.underMouse);
        item->button->setDown(state.down);
    }
    for (auto &item : tab.items) {
        const LabelColours label = LabelOn(item->button);
        EXPECT_GT(label.pixels, 20) << item->DisplayName.toStdString() << ": no label painted";
        EXPECT_GE(label.contrast, state.least)
            << item->DisplayName.toStdString() << ": text " << Rgb(label.text) << " on " << Rgb(label.ground);
    }
    layoutcheck::SaveShot(bar, QStringLiteral("nav-bar-") + QString::fromLatin1(state.name));
}

INSTANTIATE_TEST_SUITE_P(EveryState, NavBarContrast, ::testing::ValuesIn(States),
                         [](const ::testing::TestParamInfo<ButtonState> &info) { return std::string(info.param.name); });

} // namespace
