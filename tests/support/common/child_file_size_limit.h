// A child program started under a file-size limit, as a quota or "ulimit -f"
// sets one. Between fork and exec the child gets the limit and the default
// action of SIGXFSZ (which ends the process), whatever the test process has:
// only the program itself may choose to ignore the signal. (A limit on the
// test process itself must ignore the signal to live; this one proves that
// the program does so on its own.)
#pragma once

#include <QProcess>

namespace testsupport {

void LimitFileSizeOfChild(QProcess &process, qint64 bytes);

} // namespace testsupport
