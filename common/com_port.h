// Where serial port number n (1-based, "COMn") lives on this machine: "COMn"
// itself on Windows; elsewhere the path in the environment variable COMn when
// it is set and not empty, else /dev/ttyS(n-1).
#pragma once

#include <QString>

namespace common {

QString comPortPath(int n);

} // namespace common
