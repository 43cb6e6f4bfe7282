#include "workstation/platform/text_fit.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace ws {

namespace {

const char *const WidestProperty = "widestText";

// The width at which the box shows text without scrolling: the text with the
// bearings of its ends and the cursor, QLineEdit's own margin of 2 on each
// side, the text and contents margins, and what the style adds around them.
int WidthFor(const QLineEdit *box, const QString &text)
{
    const QFontMetrics fm(box->font());
    const int bearings = qMax(0, -fm.minLeftBearing()) + qMax(0, -fm.minRightBearing());
    const QMargins tm = box->textMargins();
    const QMargins cm = box->contentsMargins();
    const int w = fm.horizontalAdvance(text) + 1 + bearings + 2 * 2 + tm.left() + tm.right() + cm.left() + cm.right();
    const QStyleOptionFrame option = LineEditFrameOption(box);
    return box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, fm.height()), box).width();
}

void Fit(QLineEdit *box) { box->setMinimumWidth(WidthFor(box, WidestText(box))); }

// Measures a fitted box again when its font or style changes.
class Refit : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            if (auto *box = qobject_cast<QLineEdit *>(watched))
                Fit(box);
        return false;
    }
};

} // namespace

QStyleOptionFrame LineEditFrameOption(const QLineEdit *box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (box->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

void FitToText(QLineEdit *box, const QString &widest)
{
    const bool first = WidestText(box).isEmpty();
    box->setProperty(WidestProperty, widest);
    Fit(box);
    if (first)
        box->installEventFilter(new Refit(box));
}

QString WidestText(const QLineEdit *box) { return box->property(WidestProperty).toString(); }

} // namespace ws
