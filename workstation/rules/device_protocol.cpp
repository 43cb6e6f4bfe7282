/*
 * Splits values into device bytes and converts angles between degrees and 16-bit words, both the
 * EEPROM's stored encoding and the live sampled form. The byte split and the stored-angle encoding
 * report run-time errors through Trap under their own names, then give 0.
 */
#include "workstation/rules/device_protocol.h"

#include "common/runtime_error.h"
#include "workstation/rules/error_trap.h"
#include "workstation/rules/number_text.h"

namespace ws {

int16_t ValueToMSB(int32_t value)
{
    int16_t result = 0;
    Trap(QStringLiteral("ValueToMSB"), [] { return QStringLiteral("Communications"); }, [&] {
        // Integer division truncates toward zero, so -300 / 256 gives -1.
        const int32_t q = value / 256;
        if (q < -32768 || q > 32767)
            RaiseError(err::Overflow);
        result = int16_t(q);
    });
    return result;
}

int16_t ValueToLSB(int32_t value) { return int16_t(value & 255); }

double ToSigned16(double x) { return x > 32767 ? x - 65536 : x; }

static double angleToInteger(double angle, double fullScale, const char *source)
{
    double v = 0;
    Trap(QString::fromLatin1(source), [] { return QStringLiteral("General"); }, [&] {
        // 90 degrees at full scale 180 gives 16383.5, and -90 gives -16383.5, which wraps to
        // 49152.5, a word not yet rounded.
        double r = angle * 32767.0 / fullScale;
        if (r > 32767)
            r -= 65536;
        if (r < 0)
            r += 65536;
        v = r;
    });
    return v;
}

double AngleToInteger90(double angle) { return angleToInteger(angle, 90.0, "AngleToInteger90"); }
double AngleToInteger180(double angle) { return angleToInteger(angle, 180.0, "AngleToInteger180"); }

double StoredAngleDegrees(double word, double fullScale) { return ToSigned16(word) / 32767.0 * fullScale; }

double LiveAngleWord(int high, int low)
{
    // Bytes 0x80 0x00 form 32768, which becomes -32767, and 0xFF 0xFF form 65535, which becomes 0.
    double w = high * 256 + low;
    if (w > 32767)
        w -= 65535;
    return w;
}

double LiveAngleX(double reducedWord) { return RoundHalfEven(reducedWord / 32767.0 * 180.0, 1); }
double LiveAngleY(double reducedWord) { return RoundHalfEven(reducedWord / 32767.0 * 90.0, 1); }

} // namespace ws
