// The rule that lets a reply count: the Kestrava answers a request only once
// its last byte is in and never sends unasked, and its replies carry no
// number of their own. So a byte that comes in before the last byte of the
// next request has gone out still belongs to the reply before: that reply
// was longer than it looked (or came in pieces) and counts for nothing.
//
// How an exchange of replies uses it:
//
//   reply of the wrong length:  control.DropUntilQuiet(); ask for the same again
//   reply of the right length:  if (SendRequestAfterReply(control, {next request}))
//                                   take the reply;
//                               else
//                                   the reply is void, and so is the answer to the
//                                   request just sent: drop it with the rest once it
//                                   comes (DropUntilQuiet), then ask again
//   after the last reply:       no request follows to show what comes after it:
//                               it counts only if DropUntilQuiet() drops nothing
#pragma once

#include "workstation/rules/device_protocol.h"

#include <initializer_list>

namespace ws {

class MSComm;

// Sends the request that follows a reply, byte by byte and gapMs apart (every
// value converted before the first byte goes out), and looks at the line just
// before the last byte: true when nothing had come in, so the reply before
// counts. The whole request goes out either way, since the device waits for
// it whole.
bool SendRequestAfterReply(MSComm &control, std::initializer_list<double> bytes, int gapMs = StandardByteGapMs);

} // namespace ws
