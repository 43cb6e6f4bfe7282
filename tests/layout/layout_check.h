// Whether a window shows every control whole: every visible label, button,
// option, check box, value box and frame at least as large as its text needs,
// and no two visible siblings overlapping. On request (KS_LAYOUT_SHOTS set to
// a folder) a picture of the window is kept there.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QLineEdit;
class QWidget;

namespace layoutcheck {

// A value box and a text it must show whole.
using BoxText = std::pair<QLineEdit *, QString>;

// One line per fault found in window (empty: it shows everything it holds).
// Every visible value box must show the widest text it declares, and each
// box of `texts` the text given with it.
QStringList LayoutFaults(QWidget *window, const std::vector<BoxText> &texts = {});

// True when box shows text whole (no scrolling) at its present width.
bool ShowsWhole(const QLineEdit *box, const QString &text);

// Keeps a picture of the widget as <KS_LAYOUT_SHOTS>/<name>.png.
void SaveShot(QWidget *widget, const QString &name);

} // namespace layoutcheck
