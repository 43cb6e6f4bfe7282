// The text one PC sends the other for every live sample: "KS" + X + "/" + Y
// + "KS", both angles in degrees in the plain number form (KS12.3/-.5KS),
// and how a receiver reads whole degrees back out of it.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace ws {

inline constexpr int DefaultSendPort = 1001;    // the sender binds this port
inline constexpr int DefaultReceivePort = 1002; // and sends to this one

// The datagram for a sample whose angles are already rounded to one decimal.
QString AngleDatagram(double angleX, double angleY);

// What a received text yields. A text counts only when it begins and ends
// with "KS"; then X is the number before the first "/" and Y the number after
// it (the whole inner text when there is no "/"), each rounded half to even
// to whole degrees. An axis is absent when its part is missing or its number
// does not fit 16 bits: the receiver then keeps what it showed for it.
struct DecodedAngles {
    bool framed = false;
    std::optional<int16_t> x;
    std::optional<int16_t> y;
};

DecodedAngles DecodeAngleDatagram(const QString &text);

} // namespace ws
