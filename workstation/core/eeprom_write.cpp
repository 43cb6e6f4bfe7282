#include "eeprom_write.h"

#include "device_link.h"
#include "error_log.h"

namespace ws {

bool WriteRoutine(MSComm &control, double address, double value)
{
    return Trap(QStringLiteral("WriteRoutine"), [&] { SendCommand(control, {double(Cmd::WriteByte), address, value}); });
}

} // namespace ws
