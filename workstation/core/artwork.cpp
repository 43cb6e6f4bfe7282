/*
 * Draws the program's pictures with QPainter onto transparent pixmaps. NavigationIcon picks one of
 * four drawing routines for a 48-pixel square canvas. ProductPicture places its shapes as
 * fractions of the width and height it is asked for. ProgramIcon is the product picture drawn at
 * 64 by 64.
 */
#include "workstation/core/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ws {

namespace {

// A new QPixmap holds undefined pixels, so it is cleared to transparent before anything is drawn.
QPixmap canvas(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

// Like the other draw routines, it uses fixed coordinates that assume the 48 by 48 canvas made by
// canvas(48).
void drawConnect(QPainter &p)
{
    // A serial plug on its cable.
    p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    QPainterPath cable;
    cable.moveTo(6, 42);
    cable.cubicTo(14, 30, 14, 24, 22, 24);
    p.drawPath(cable);
    p.setPen(QPen(QColor(30, 60, 120), 2));
    p.setBrush(QColor(70, 130, 220));
    p.drawRoundedRect(QRectF(20, 15, 16, 18), 3, 3);
    p.setBrush(QColor(220, 220, 225));
    p.drawRect(QRectF(36, 18, 7, 12));
    p.setPen(QPen(QColor(255, 210, 60), 2));
    p.drawLine(QPointF(26, 20), QPointF(30, 20));
    p.drawLine(QPointF(26, 28), QPointF(30, 28));
}

void drawDownload(QPainter &p)
{
    // A page of data with an arrow into a tray.
    p.setPen(QPen(QColor(50, 50, 50), 2));
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(QRectF(12, 4, 22, 26));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    // The page lines fall at y = 9, 13, 17, 21 and 25, five lines inside the page.
    for (int y = 9; y < 28; y += 4)
        p.drawLine(QPointF(15, y), QPointF(31, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 160, 70));
    QPolygonF arrow;
    arrow << QPointF(20, 18) << QPointF(28, 18) << QPointF(28, 30) << QPointF(34, 30) << QPointF(24, 40)
          << QPointF(14, 30) << QPointF(20, 30);
    p.drawPolygon(arrow);
    p.setPen(QPen(QColor(50, 50, 50), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPolygonF tray;
    tray << QPointF(6, 36) << QPointF(6, 44) << QPointF(42, 44) << QPointF(42, 36);
    p.drawPolyline(tray);
}

void drawConfigure(QPainter &p)
{
    // Three sliders.
    const QColor knobs[] = {QColor(220, 80, 60), QColor(60, 140, 220), QColor(240, 180, 40)};
    // pos holds each knob's centre height; the knob extends 4 pixels above and below it.
    const int pos[] = {16, 30, 22};
    for (int i = 0; i < 3; ++i) {
        // The three tracks stand at x = 12, 24 and 36.
        const int x = 12 + i * 12;
        p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, 6), QPointF(x, 42));
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(knobs[i]);
        p.drawRoundedRect(QRectF(x - 5, pos[i] - 4, 10, 8), 2, 2);
    }
}

void drawLaunch(QPainter &p)
{
    // A rocket leaving.
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(235, 235, 240));
    QPainterPath body;
    body.moveTo(24, 3);
    body.cubicTo(33, 12, 32, 26, 29, 34);
    body.lineTo(19, 34);
    body.cubicTo(16, 26, 15, 12, 24, 3);
    p.drawPath(body);
    p.setBrush(QColor(60, 140, 220));
    // A blue round window sits in the upper body, with the fins and the flame under it.
    p.drawEllipse(QPointF(24, 16), 3.5, 3.5);
    p.setBrush(QColor(210, 60, 50));
    QPolygonF left, right;
    left << QPointF(19, 26) << QPointF(12, 36) << QPointF(19, 34);
    right << QPointF(29, 26) << QPointF(36, 36) << QPointF(29, 34);
    p.drawPolygon(left);
    p.drawPolygon(right);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 170, 30));
    QPolygonF flame;
    flame << QPointF(20, 35) << QPointF(24, 46) << QPointF(28, 35);
    p.drawPolygon(flame);
}

} // namespace

QIcon NavigationIcon(NavIcon which)
{
    QPixmap pm = canvas(48);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // There is no default branch, so a value outside the four cases gives a blank, transparent
    // icon.
    switch (which) {
    case NavIcon::Connect: drawConnect(p); break;
    case NavIcon::Download: drawDownload(p); break;
    case NavIcon::Configure: drawConfigure(p); break;
    case NavIcon::Launch: drawLaunch(p); break;
    }
    // The painter is ended before the pixmap is handed to QIcon.
    p.end();
    return QIcon(pm);
}

QPixmap ProductPicture(int width, int height)
{
    // The logger: a sealed case with its status lamps and the tilt axes.
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The case takes 80% of the width and 70% of the height; at 64 by 64 it starts at (6.4, 9.6)
    // and is 51.2 by 44.8.
    const QRectF box(width * 0.1, height * 0.15, width * 0.8, height * 0.7);
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, QColor(250, 200, 60));
    g.setColorAt(1, QColor(210, 140, 20));
    p.setPen(QPen(QColor(90, 60, 10), 2));
    p.setBrush(g);
    p.drawRoundedRect(box, 10, 10);
    p.setBrush(QColor(40, 40, 45));
    // The dark screen fills the left 45% of the case, with a 12-pixel margin.
    p.drawRoundedRect(QRectF(box.left() + 12, box.top() + 12, box.width() * 0.45, box.height() - 24), 4, 4);
    p.setPen(QPen(QColor(120, 230, 120), 2));
    QPainterPath trace;
    const QRectF screen(box.left() + 16, box.top() + 16, box.width() * 0.45 - 8, box.height() - 32);
    trace.moveTo(screen.left(), screen.center().y());
    for (int i = 1; i <= 20; ++i) {
        const double x = screen.left() + screen.width() * i / 20.0;
        // The sign alternates with each point and the swing is 0.3 of the screen height times (i %
        // 5) / 5. For example, i = 3 gives -0.18 of the height, and every fifth point returns to
        // the centre line.
        const double y = screen.center().y() + (i % 2 ? -1 : 1) * screen.height() * 0.3 * ((i % 5) / 5.0);
        trace.lineTo(x, y);
    }
    p.drawPath(trace);
    const QColor lamps[] = {QColor(60, 200, 80), QColor(230, 60, 50), QColor(60, 140, 230)};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(50, 50, 50), 1));
        p.setBrush(lamps[i]);
        // The three lamps sit 22 pixels in from the right edge, 20 pixels apart.
        p.drawEllipse(QPointF(box.right() - 22, box.top() + 22 + i * 20), 6, 6);
    }
    p.end();
    return pm;
}

QIcon ProgramIcon()
{
    return QIcon(ProductPicture(64, 64));
}

} // namespace ws
