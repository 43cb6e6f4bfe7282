#include "workstation/core/eeprom_write.h"

#include "workstation/core/device_link.h"
#include "workstation/platform/error_log.h"

namespace ws {

bool WriteRoutine(MSComm &control, double address, double value)
{
    return Trap(QStringLiteral("WriteRoutine"), [&] { SendCommand(control, {double(Cmd::WriteByte), address, value}); });
}

} // namespace ws
