// ParamIndex is the one step counter of three sequences: the Configuration
// read sweep, the configuration write and the calibration write. Only one of
// them may run at a time; each claims the counter here before it sets
// ParamIndex and gives it back when it ends (or when its window goes away).
#pragma once

#include <QString>

namespace ws {

class ParamSequence {
public:
    // Claims the counter for a sequence. True when it was free or already
    // held by the same owner (a sequence that starts over); false, with
    // nothing changed, while another owner holds it.
    static bool tryBegin(const QString &name, const void *owner);
    // As tryBegin; when refused, tells the user which sequence is running.
    static bool beginOrTell(const QString &name, const void *owner);
    // Gives the counter back; only its holder can.
    static void end(const void *owner);

    static bool running();
    static bool heldBy(const void *owner);
    static QString runningName(); // "" when none runs

    // The message shown when a sequence is refused.
    static QString busyText(const QString &runningName);
};

// The names the three sequences claim the counter with.
inline QString ConfigurationReadName() { return QStringLiteral("configuration read"); }
inline QString ConfigurationWriteName() { return QStringLiteral("configuration write"); }
inline QString CalibrationWriteName() { return QStringLiteral("calibration write"); }

} // namespace ws
