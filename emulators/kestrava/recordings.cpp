/*
 * Builds the memory images the emulator loads. Each Recording opens with a session page holding
 * the mode byte (0 for bin, 1 for linear) and the channel byte. Data pages follow, then one erased
 * page when the memory still has room. Bin recordings alternate X and Y histogram pages. Linear
 * recordings fill pages with sine swings encoded by linearByte, as X/Y pairs for channel 3 and as
 * single bytes otherwise. The demo is a channel-3 recording with evenly spaced button pushes. Data
 * page counts are clamped to kPageCount-1 so the session page always fits.
 */
#include "recordings.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace kestrava {

namespace {

constexpr int kMaxDataPages = kPageCount - 1;

Recording startRecording(std::uint8_t mode, std::uint8_t channels)
{
    Recording r;
    r.mode = mode;
    r.channels = channels;
    Page session{};
    session[0] = mode;
    session[1] = channels;
    r.pages.push_back(session);
    return r;
}

void finishRecording(Recording &r)
{
    // A full memory (session page plus kPageCount-1 data pages) gets no erased end page.
    if (static_cast<int>(r.pages.size()) < kPageCount)
        r.pages.push_back(erasedPage());
}

double swing(double amplitude, int sample, double period)
{
    return amplitude * std::sin(2.0 * std::numbers::pi * sample / period);
}

// Bin counts of one histogram page: a bell around centre over the bins of
// an axis spanning +-fullScale degrees.
Page histogramPage(double centre, double fullScale)
{
    Page page{};
    const int bins = kPageSize / 2;
    for (int i = 0; i < bins; ++i) {
        // Bins step by (2*fullScale+1)/bins from -fullScale upward. The spread is fullScale/9,
        // i.e. 20 degrees at 180. A bin at the centre counts 1000, and one a spread away counts
        // round(1000·e^-1) = 368.
        const double angle = (2 * fullScale + 1) / bins * i - fullScale;
        const double spread = fullScale / 9.0;
        const double x = (angle - centre) / spread;
        const auto count = static_cast<std::uint16_t>(std::lround(1000.0 * std::exp(-x * x)));
        // Each count is stored high byte first in two bytes.
        page[2 * i] = static_cast<std::uint8_t>(count >> 8);
        page[2 * i + 1] = static_cast<std::uint8_t>(count & 0xFF);
    }
    return page;
}

// A data page of channel-3 pairs, page n (from 1) of a recording whose
// angles at a sample are xAt(sample) and yAt(sample) degrees.
template <typename XAt, typename YAt>
Page pairPage(int n, const std::set<int> &pushes, XAt xAt, YAt yAt)
{
    Page page{};
    for (int k = 0; k < kSamplesPerPairPage; ++k) {
        const int sample = (n - 1) * kSamplesPerPairPage + k;
        std::uint8_t x = linearByte(xAt(sample), 180.0);
        std::uint8_t y = linearByte(yAt(sample), 90.0);
        // A push writes the push byte into both halves. A plain sample that would also give that
        // byte in both has Y lowered by one so it cannot be mistaken for a push.
        if (pushes.count(sample))
            x = y = kButtonPushByte;
        else if (x == kButtonPushByte && y == kButtonPushByte)
            y = kButtonPushByte - 1; // a plain sample must not read as a push
        page[2 * k] = x;
        page[2 * k + 1] = y;
    }
    return page;
}

} // namespace

std::uint8_t linearByte(double degrees, double fullScale)
{
    // Positive angles map to 0..128 and negative ones to 129..255. At a full scale of 180, 90°
    // gives 64, -90° gives 255-64 = 191 and -180° gives 255-126 = 129.
    const double steps = std::round(std::abs(degrees) / fullScale * 128.0);
    if (degrees >= 0)
        return static_cast<std::uint8_t>(std::min(steps, 128.0));
    return static_cast<std::uint8_t>(255 - static_cast<int>(std::min(steps, 126.0)));
}

Recording makeBinRecording(int dataPages)
{
    dataPages = std::clamp(dataPages, 0, kMaxDataPages);
    Recording r = startRecording(0, 3);
    for (int n = 1; n <= dataPages; ++n) {
        // Pages 1 and 2 share pair 0: odd pages hold X (±120° over 17 pairs) and even pages hold Y
        // (±60° over 11 pairs).
        const int pair = (n - 1) / 2;
        const bool xPage = (n % 2) == 1;
        r.pages.push_back(xPage ? histogramPage(swing(120.0, pair, 17.0), 180.0)
                                : histogramPage(swing(60.0, pair, 11.0), 90.0));
    }
    finishRecording(r);
    return r;
}

Recording makeLinearRecording(int channel, int dataPages, const std::vector<int> &buttonPushes)
{
    dataPages = std::clamp(dataPages, 0, kMaxDataPages);
    Recording r = startRecording(1, static_cast<std::uint8_t>(channel));
    const std::set<int> pushes(buttonPushes.begin(), buttonPushes.end());
    for (int n = 1; n <= dataPages; ++n) {
        Page page{};
        if (channel == 3) {
            page = pairPage(n, pushes, [](int s) { return swing(150.0, s, 400.0); },
                            [](int s) { return swing(60.0, s, 260.0); });
        } else {
            // Single-channel pages hold one byte per sample. The full scale is 90 for channel 2
            // and 180 for any other channel, and the angle swings to 80% of it with a period of
            // 500 samples.
            const double fullScale = channel == 2 ? 90.0 : 180.0;
            for (int k = 0; k < kPageSize; ++k) {
                const int sample = (n - 1) * kPageSize + k;
                page[k] = linearByte(swing(fullScale * 0.8, sample, 500.0), fullScale);
            }
        }
        r.pages.push_back(page);
    }
    finishRecording(r);
    return r;
}

Recording makeDemoRecording(int dataPages, int pushEvery)
{
    dataPages = std::clamp(dataPages, 0, kMaxDataPages);
    Recording r = startRecording(1, 3);
    std::set<int> pushes;
    // Pushes start half an interval in: with 4500 they fall on samples 2250, 6750 and so on. A
    // pushEvery of zero or less gives no pushes.
    for (int sample = pushEvery / 2; pushEvery > 0 && sample < dataPages * kSamplesPerPairPage; sample += pushEvery)
        pushes.insert(sample);
    // A slow lean over minutes with a light sway on top.
    const auto x = [](int s) { return swing(40.0, s, 9000.0) + swing(5.0, s, 330.0); };
    const auto y = [](int s) { return swing(25.0, s + 2000, 13000.0) + swing(3.0, s, 210.0); };
    for (int n = 1; n <= dataPages; ++n)
        r.pages.push_back(pairPage(n, pushes, x, y));
    finishRecording(r);
    return r;
}

} // namespace kestrava
