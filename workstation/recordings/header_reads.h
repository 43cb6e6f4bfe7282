// Running a header-read plan (header_read_plans.h) over the serial control:
// the four groups of on-board facts read before every download.
#pragma once

#include "workstation/rules/header_read_plans.h"

#include <QByteArray>

namespace ws {
class MSComm;
}

namespace ws::rec {

// Runs a plan on an open control: drops what is waiting (and what follows
// until the line is quiet), sends the requests with their waits, then takes
// every byte that comes until the line has stayed quiet for as long as a
// reply may be held back (also left in CommBuffer), so that its length counts
// the answers however late they come. Errors of the control propagate.
QByteArray RunHeaderRead(MSComm &control, const HeaderReadPlan &plan);

} // namespace ws::rec
