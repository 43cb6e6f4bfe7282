// The one-byte EEPROM write of the timed writers (configuration and
// calibration): 'p', the address and the value, 12 ms apart, on a control
// that is already open; nothing is read back.
#pragma once

namespace ws {

class MSComm;

// Sends one WriteByte command. The address and the value (rounded, halves
// to even) must each fit a byte; both are checked before the first byte
// goes out, so a bad one sends nothing at all. A failure (a value out of
// range, a closed port) goes to the error log with Source "WriteRoutine" and
// the routine returns normally: false when the command was not sent.
bool WriteRoutine(MSComm &control, double address, double value);

} // namespace ws
