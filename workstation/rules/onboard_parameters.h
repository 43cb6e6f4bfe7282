// The on-board parameters the Connect dialog reads from the device: which
// EEPROM cells, in which order, and what their reply gives.
#pragma once

#include "workstation/rules/device_parameters.h"

#include <QByteArray>
#include <vector>

namespace ws {

// The cells the dialog reads, in the order it asks for them (X tare word,
// Y tare word, update time increment).
const std::vector<int> &OnboardParameterCells();

// Takes the reply to those reads: exactly one byte per cell, else false and
// nothing changed. The tare words follow the live angle-word rule.
bool DecodeOnboardParameters(const QByteArray &reply, DeviceParameterSet &parameters);

} // namespace ws
