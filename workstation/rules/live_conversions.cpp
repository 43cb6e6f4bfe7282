/*
 * Turns live sample replies into counts, angle words and degrees, and prepares the tare and DAC
 * values for EEPROM writes.
 */
#include "workstation/rules/live_conversions.h"

#include "workstation/rules/device_protocol.h"
#include "workstation/rules/number_text.h"

#include <cmath>

namespace ws {

AccelerometerCounts AccelerometerCountsFrom(const QByteArray &reply)
{
    AccelerometerCounts c;
    // ToInteger raises Overflow for any word above 32767.
    c.x = ToInteger(DeviceWord(reply, 0));
    c.y = ToInteger(DeviceWord(reply, 2));
    c.z = ToInteger(DeviceWord(reply, 4));
    return c;
}

AngleSample AngleSampleFrom(const QByteArray &reply)
{
    AngleSample s;
    s.wordX = DeviceWord(reply, 0);
    s.wordY = DeviceWord(reply, 2);
    s.reducedX = LiveAngleWord(uint8_t(reply.at(0)), uint8_t(reply.at(1)));
    s.reducedY = LiveAngleWord(uint8_t(reply.at(2)), uint8_t(reply.at(3)));
    s.degreesX = LiveAngleX(s.reducedX);
    s.degreesY = LiveAngleY(s.reducedY);
    return s;
}

double TareWord(double shownWord) { return shownWord < 0 ? shownWord + 65536 : shownWord; }

// A shown word of -100 becomes 65436, which gives a high byte of 255 and a low byte of 156.
double TareHighByte(double word) { return std::trunc(word / 256); }

double TareLowByte(double word) { return std::fmod(std::trunc(word), 256.0); }

double DacSliderValue(double typed)
{
    // The negated test also sends NaN to 0, since any comparison with NaN is false.
    if (!(typed >= 0)) // negative (or not a number)
        return 0;
    return typed > 1024 ? 1024 : typed;
}

} // namespace ws
