// Recordings as the logger leaves them in its page memory, for loading into
// the emulator: page 0 is the session page (the download drops it unread),
// data pages from page 1 on, then one end-of-data page (all 0xFF; the marker
// is its first six bytes) unless the data fill the memory to page 2047.
//
// Bin recordings hold histograms in page pairs: an X page (odd page number)
// of 132 bin counts, each a word high byte first, over -180..180 degrees,
// then the Y page after it over -90..90 degrees.
// Linear recordings hold one angle per byte (0..128 = 0..+F degrees,
// 129..255 = -F..0 degrees, F = 180 for X and 90 for Y): channel 1 all X,
// channel 2 all Y, channel 3 pairs (X, Y); the pair (127, 127) marks a push
// of the device's button.
#pragma once

#include "device_memory.h"

#include <cstdint>
#include <vector>

namespace kestrava {

struct Recording {
    std::uint8_t mode = 1;     // EEPROM cell 42: 0 bin, 1 linear
    std::uint8_t channels = 3; // EEPROM cell 43: 1 X, 2 Y, 3 X and Y
    std::vector<Page> pages;   // from page 0 on; the rest of the memory stays erased
};

constexpr int kSamplesPerPairPage = kPageSize / 2; // channel-3 samples per page
constexpr std::uint8_t kButtonPushByte = 127;

// The device's linear byte for an angle (see above); never produces the
// button-push byte pair on its own for a channel-3 pair (see makeLinearRecording).
std::uint8_t linearByte(double degrees, double fullScale);

// dataPages data pages (1..2047) of histograms: a bell of counts around a
// slowly moving angle, different in every pair.
Recording makeBinRecording(int dataPages);

// dataPages data pages (1..2047) of linear samples of channel 1, 2 or 3: slow
// sine swings of the angles. buttonPushes lists sample indexes (counted from
// the first sample of page 1, kSamplesPerPairPage per page) that carry a
// button-push mark; only channel 3 can carry them (ignored otherwise).
Recording makeLinearRecording(int channel, int dataPages, const std::vector<int> &buttonPushes = {});

// A recording to look at: dataPages data pages of both angles (channel 3)
// leaning slowly over minutes with a light sway on top, and a push of the
// button every pushEvery samples from the middle of the first such stretch on.
Recording makeDemoRecording(int dataPages, int pushEvery);

} // namespace kestrava
