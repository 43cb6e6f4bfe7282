// Value boxes wide enough for the longest text their field can show: every
// window sizes its boxes through this one rule, from the box's own font.
#pragma once

#include <QString>
#include <QStyleOptionFrame>

class QLineEdit;

namespace ws {

// Makes box at least wide enough to show widest whole, in its own font and
// style (measured again when either changes), and keeps widest as the text
// the box is known to need.
void FitToText(QLineEdit *box, const QString &widest);

// How the style sees the box's frame, as QLineEdit describes it.
QStyleOptionFrame LineEditFrameOption(const QLineEdit *box);

// The text the box was fitted to (empty: none).
QString WidestText(const QLineEdit *box);

// The longest texts of the kinds of values the windows show.
inline QString WidestCountText() { return QStringLiteral("-32768"); }   // a signed 16-bit count
inline QString WidestWordText() { return QStringLiteral("65535"); }     // a 16-bit word
inline QString WidestByteText() { return QStringLiteral("255"); }       // a byte
inline QString WidestLiveAngleText() { return QStringLiteral("-179.9"); } // degrees to one decimal
// A file name: the box shows this much of it at least.
inline QString FileNameRoomText() { return QString(40, QLatin1Char('x')); }

} // namespace ws
