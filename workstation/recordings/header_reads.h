// Running a header-read plan (header_read_plans.h) over the serial control:
// the four groups of on-board facts read before every download.
#pragma once

#include "workstation/rules/header_read_plans.h"

#include <QByteArray>
#include <optional>

namespace ws {
class MSComm;
}

namespace ws::rec {

// Runs a plan on an open control until two of its runs agree (at most
// ReadAgreement::ReadLimit runs, read_agreement.h). First drops what is waiting (and what
// follows until the line is quiet). Each run sends the requests with their
// waits and takes the replies until the line has stayed quiet for longer
// than the line has shown it may hold a reply back (reply_watch.h); it counts when exactly
// one byte has come for each byte the plan expects. Returns the bytes of the
// run taken, or nothing; CommBuffer holds the last run's bytes either way.
// Errors of the control propagate.
std::optional<QByteArray> RunHeaderRead(MSComm &control, const HeaderReadPlan &plan);

} // namespace ws::rec
