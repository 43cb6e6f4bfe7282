// The device parameter set shared by the windows: 26 values in EEPROM order.
#pragma once

#include <array>
#include <cstddef>

namespace ws {

struct DeviceParameterSet {
    double XOffset = 0, YOffset = 0, ZOffset = 0;
    double XGain = 0, YGain = 0, ZGain = 0;
    double XTare = 0, YTare = 0;
    double XLowAlarm = 0, XHighAlarm = 0, YLowAlarm = 0, YHighAlarm = 0;
    double MinBinAngle = 0, MaxBinAngle = 0;
    double UpdateTimeIncrement = 0;
    double Averages = 0, ShakerEnable = 0, FilterLevel = 0, TareEnable = 0;
    double BinLinearMode = 0, LinearChannels = 0;
    double DAC1 = 0, DAC2 = 0, DAC3 = 0, DAC4 = 0;
    double LinearUpdateRate = 0;

    static constexpr std::size_t Count = 26;
    // Member k in EEPROM order (0 = XOffset … 25 = LinearUpdateRate).
    double &at(std::size_t k) { return reinterpret_cast<double *>(this)[k]; }
    double at(std::size_t k) const { return reinterpret_cast<const double *>(this)[k]; }
};
static_assert(sizeof(DeviceParameterSet) == DeviceParameterSet::Count * sizeof(double));

} // namespace ws
