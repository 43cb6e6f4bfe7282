/*
 * Works out, once, the EEPROM cells that hold the X tare, Y tare and update time increment, in
 * that order, and turns a one-byte-per-cell reply to reads of those cells into a
 * DeviceParameterSet. The decoder reads bytes at fixed places that follow the order of the cell
 * list.
 */
#include "workstation/rules/onboard_parameters.h"

#include "workstation/rules/device_protocol.h"
#include "workstation/rules/eeprom_map.h"

namespace ws {

const std::vector<int> &OnboardParameterCells()
{
    // Built on the first call only; each member's map entry adds its cells one after another,
    // starting at its first cell.
    static const std::vector<int> cells = [] {
        std::vector<int> out;
        for (auto member : {&DeviceParameterSet::XTare, &DeviceParameterSet::YTare,
                            &DeviceParameterSet::UpdateTimeIncrement}) {
            const EepromParameter &p = *MapEntryFor(member);
            for (int k = 0; k < p.cellCount(); ++k)
                out.push_back(p.cell + k);
        }
        return out;
    }();
    return cells;
}

bool DecodeOnboardParameters(const QByteArray &reply, DeviceParameterSet &parameters)
{
    // A reply of any other length leaves parameters untouched.
    if (reply.size() != int(OnboardParameterCells().size()))
        return false;
    // Each byte is read as unsigned, so 0xFF gives 255, not -1.
    const auto b = [&](int k) { return int(uint8_t(reply.at(k))); };
    parameters.XTare = LiveAngleX(LiveAngleWord(b(0), b(1)));
    parameters.YTare = LiveAngleY(LiveAngleWord(b(2), b(3)));
    parameters.UpdateTimeIncrement = b(4);
    return true;
}

} // namespace ws
