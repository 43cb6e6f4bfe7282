#include "workstation/rules/angle_datagram.h"

#include "common/runtime_error.h"
#include "workstation/rules/number_text.h"

namespace ws {

namespace {

const QString FrameMarker = QStringLiteral("KS");

std::optional<int16_t> WholeDegrees(const QString &part)
{
    try {
        return ToInteger(LeadingNumberOrOverflow(part));
    } catch (const RuntimeError &) {
        return std::nullopt; // beyond 16 bits: the axis keeps its value
    }
}

} // namespace

QString AngleDatagram(double angleX, double angleY)
{
    return FrameMarker + NumberText(angleX) + QLatin1Char('/') + NumberText(angleY) + FrameMarker;
}

DecodedAngles DecodeAngleDatagram(const QString &text)
{
    DecodedAngles out;
    // Both markers must be there in full: "KS" alone is not a frame.
    if (text.size() < 2 * FrameMarker.size() || !text.startsWith(FrameMarker) || !text.endsWith(FrameMarker))
        return out;
    out.framed = true;
    const QString inner = text.mid(FrameMarker.size(), text.size() - 2 * FrameMarker.size());
    const int slash = inner.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        out.x = WholeDegrees(inner.left(slash));
    out.y = WholeDegrees(inner.mid(slash + 1));
    return out;
}

} // namespace ws
