// A write past the file-size limit (a quota, "ulimit -f") must fail as a full
// disk does, so that the program's own disk-full handling tells the user and
// cuts the file back, instead of the kernel's SIGXFSZ ending the program in
// the middle of a line. Each program calls this first thing in main().
#pragma once

namespace common {

void IgnoreFileSizeSignal();

} // namespace common
