// Feeds arbitrary datagrams to the receiver's decode, and the first four
// bytes as a device sample through the sender's side: the text it builds
// must be a well-formed datagram that decodes to the sample's whole degrees.
#include "workstation/rules/angle_datagram.h"
#include "workstation/rules/device_protocol.h"
#include "workstation/rules/number_text.h"

#include <QString>
#include <cstdlib>

using namespace ws;

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

void checkDecode(const QString &text)
{
    const DecodedAngles d = DecodeAngleDatagram(text);
    if (!d.framed) {
        require(!d.x && !d.y);
        return;
    }
    require(text.startsWith(QStringLiteral("KS")) && text.endsWith(QStringLiteral("KS")) && text.size() >= 4);
    if (!text.mid(2, text.size() - 4).contains(QLatin1Char('/')))
        require(!d.x);
}

void checkRoundTrip(const uint8_t *data)
{
    const double x = LiveAngleX(LiveAngleWord(data[0], data[1]));
    const double y = LiveAngleY(LiveAngleWord(data[2], data[3]));
    const QString text = AngleDatagram(x, y);
    require(text.size() >= 7 && text.size() <= 16);
    const DecodedAngles d = DecodeAngleDatagram(text);
    require(d.framed && d.x && d.y);
    require(*d.x == ToInteger(x) && *d.y == ToInteger(y));
    require(*d.x >= -180 && *d.x <= 180 && *d.y >= -90 && *d.y <= 90);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    checkDecode(text);
    if (size >= 4)
        checkRoundTrip(data);
    return 0;
}
