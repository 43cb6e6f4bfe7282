/*
 * Turns a window into a list of readable fault lines. LayoutFaults walks every widget below the
 * window that Shown accepts, so hidden widgets, separate windows, MDI child windows and the inner
 * parts of spin boxes are skipped. Each accepted widget is checked for size (CheckSize), for lying
 * inside its parent (CheckInsideParent) and for overlap among its own visible children
 * (CheckSiblings). After that, each caller-given box and text pair is tested with ShowsWhole.
 * Every fault line names its widgets through Describe. SaveShot works separately and only writes a
 * picture when KS_LAYOUT_SHOTS is set.
 */
#include "layout_check.h"

#include "workstation/platform/text_fit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFrame>

namespace layoutcheck {

namespace {

// Builds the text a fault line uses to name a widget: class, object name, shown text and geometry
// in parent coordinates, for example `QLabel lblX "Angle" at 10,20 80x16`. Widget types other than
// the four tested here get an empty quoted text.
QString Describe(const QWidget *w)
{
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    else if (auto *frame = qobject_cast<const QGroupBox *>(w))
        text = frame->title();
    else if (auto *box = qobject_cast<const QLineEdit *>(w))
        text = box->text();
    QString name = w->objectName();
    // An unnamed widget borrows its parent's name, so the line still names something that can be
    // looked up in the form.
    if (name.isEmpty() && w->parentWidget())
        name = w->parentWidget()->objectName(); // a numeric edit's box
    return QStringLiteral("%1 %2 \"%3\" at %4,%5 %6x%7")
        .arg(QString::fromLatin1(w->metaObject()->className()), name, text)
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height());
}

QString SizeText(QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

// Widgets the check leaves to others: the frame's child windows (each is
// checked on its own) and the inner parts of a spin box.
bool LeftOut(const QWidget *w, const QWidget *window)
{
    // The walk stops at window, so an MDI area or spin box above the window itself does not
    // exclude the window's own controls.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QMdiArea *>(p) || qobject_cast<const QAbstractSpinBox *>(p))
            return true;
    return false;
}

bool Shown(const QWidget *w, const QWidget *window)
{
    // isVisibleTo judges visibility relative to window, so the check works whether or not the
    // window is on screen.
    return !w->isWindow() && w->isVisibleTo(window) && !LeftOut(w, window);
}

void CheckSize(QWidget *w, QStringList &faults)
{
    // A word-wrapped label's needed height depends on its width, so it is judged by heightForWidth
    // at its present width and then returns, skipping the general minimum-size test below.
    if (auto *label = qobject_cast<QLabel *>(w); label && label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (label->width() < label->minimumSizeHint().width() || label->height() < needed)
            faults << QStringLiteral("clipped: %1 needs height %2").arg(Describe(w)).arg(needed);
        return;
    }
    // Only these kinds are held to their minimum size hint in both directions; other widgets get
    // no size check here.
    const bool sized = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
                       qobject_cast<QGroupBox *>(w) || qobject_cast<QAbstractSpinBox *>(w);
    if (sized) {
        const QSize need = w->minimumSizeHint();
        if (w->width() < need.width() || w->height() < need.height())
            faults << QStringLiteral("clipped: %1 needs %2").arg(Describe(w), SizeText(need));
    }
    // A line edit is held to its hint only in height; its width is judged by whether it shows the
    // widest text it declares, and a box that declares none is itself a fault.
    if (auto *box = qobject_cast<QLineEdit *>(w)) {
        if (box->height() < box->minimumSizeHint().height())
            faults << QStringLiteral("clipped: %1 needs height %2").arg(Describe(w)).arg(box->minimumSizeHint().height());
        const QString widest = ws::WidestText(box);
        if (widest.isEmpty())
            faults << QStringLiteral("no widest text declared: %1").arg(Describe(w));
        else if (!ShowsWhole(box, widest))
            faults << QStringLiteral("too narrow for \"%1\": %2").arg(widest, Describe(w));
    }
}

void CheckInsideParent(QWidget *w, const QWidget *window, QStringList &faults)
{
    // rect() is in the parent's own coordinates and geometry() is in the same coordinates, so
    // contains() tests that the child lies wholly within the parent. The window itself is exempt.
    if (w->parentWidget() && w != window && !w->parentWidget()->rect().contains(w->geometry()))
        faults << QStringLiteral("outside its parent %1: %2").arg(Describe(w->parentWidget()), Describe(w));
}

void CheckSiblings(QWidget *parent, const QWidget *window, QStringList &faults)
{
    // Only direct widget children that Shown accepts take part, so hidden or left-out widgets
    // never count as overlapping.
    QList<QWidget *> kids;
    for (QObject *o : parent->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && Shown(w, window))
            kids << w;
    // Each unordered pair is tested once (j starts after i), so an overlap produces one line, not
    // two.
    for (int i = 0; i < kids.size(); ++i)
        for (int j = i + 1; j < kids.size(); ++j)
            if (kids[i]->geometry().intersects(kids[j]->geometry()))
                faults << QStringLiteral("overlap: %1 and %2").arg(Describe(kids[i]), Describe(kids[j]));
}

} // namespace

bool ShowsWhole(const QLineEdit *box, const QString &text)
{
    // The room QLineEdit itself gives its text: the style's contents rect
    // less the text margins and its own margin of 2 on each side, of which
    // the text, the bearings of its ends and the cursor must fit for the box
    // not to scroll.
    QStyleOptionFrame option = ws::LineEditFrameOption(box);
    option.rect = box->rect();
    const QRect contents =
        box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).marginsRemoved(box->textMargins());
    const QFontMetrics fm(box->font());
    // A negative bearing means a glyph reaches past its advance, so it adds to the width needed;
    // positive bearings add nothing.
    const int bearings = qMax(0, -fm.minLeftBearing()) + qMax(0, -fm.minRightBearing());
    // Worked example: with an advance of 60, 1 pixel of bearings and a contents width of 66, 60 +
    // 1 + 1 = 62 <= 66 - 4, so the text fits; one more pixel of advance would not.
    return fm.horizontalAdvance(text) + 1 + bearings <= contents.width() - 2 * 2;
}

// Returns an empty list when nothing is wrong. Callers pass `texts` for boxes whose longest value
// the box itself does not declare.
QStringList LayoutFaults(QWidget *window, const std::vector<BoxText> &texts)
{
    QStringList faults;
    // findChildren below never yields the window itself, so its direct children are checked for
    // overlap here.
    CheckSiblings(window, window, faults);
    // findChildren is recursive, so every descendant is visited, and each shown one also checks
    // its own children for overlap.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!Shown(w, window))
            continue;
        CheckSize(w, faults);
        CheckInsideParent(w, window, faults);
        CheckSiblings(w, window, faults);
    }
    for (const auto &[box, text] : texts) {
        // A null box or one not visible in the window is reported as missing rather than passed to
        // ShowsWhole.
        if (!box || !box->isVisibleTo(window))
            faults << QStringLiteral("value box for \"%1\" not shown").arg(text);
        else if (!ShowsWhole(box, text))
            faults << QStringLiteral("too narrow for \"%1\": %2").arg(text, Describe(box));
    }
    return faults;
}

void SaveShot(QWidget *widget, const QString &name)
{
    // An unset or empty variable turns picture keeping off, so ordinary runs write nothing.
    const QByteArray folder = qgetenv("KS_LAYOUT_SHOTS");
    if (folder.isEmpty())
        return;
    // mkpath creates the folder and any missing parents; it is harmless when the folder exists.
    QDir().mkpath(QString::fromLocal8Bit(folder));
    // grab() renders the widget as it is now, so callers settle pending layout first.
    widget->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".png")));
}

} // namespace layoutcheck
