// What every device exchange of a window has in common: opening and closing
// the window's port, sending a command byte by byte, and the text that names
// the window in the error log. The protocol itself is in device_protocol.h,
// the waits in timing.h.
#pragma once

#include "workstation/platform/timing.h"
#include "workstation/rules/device_protocol.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>

class QWidget;

namespace ws {

class MSComm;

// Opens the control on CommPortNumber (read returns everything waiting) if it
// is closed; errors go to the error log with Source "OpenCommPort".
void OpenCommPort(MSComm &control, QWidget *window);
void CloseCommPort(MSComm &control, QWidget *window);

// Sends a command: each value converted to a byte (Overflow when outside
// 0..255), put alone into CommBuffer and written, with a Delay of gapMs
// between the bytes.
void SendCommand(MSComm &control, std::initializer_list<double> bytes, int gapMs = StandardByteGapMs);

// The two halves of SendCommand. CommandBytes converts every value before
// anything goes out (Overflow when one does not fit a byte), so that a bad
// argument never leaves a lone command byte waiting in the device; SendBytes
// writes the bytes one at a time through CommBuffer, gapMs apart.
QByteArray CommandBytes(std::initializer_list<double> bytes);
void SendBytes(MSComm &control, const QByteArray &bytes, int gapMs = StandardByteGapMs);

// Bytes waiting before a request are no answer to it: drops them, with
// whatever of them is still to come, so that what the request's answer is
// counted from starts empty.
void ClearLine(MSComm &control);

// A text that names a window in the error log (its caption, else its class).
QString WindowText(QWidget *window);

} // namespace ws
