// Recordings laid out as the download reads them, and the byte and word
// encodings they and the EEPROM use.
#include "recordings.h"

#include "command_parser.h"
#include "emulator.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kestrava;

namespace {

// How the workstation turns a linear byte back into degrees.
double linearDegrees(std::uint8_t b, double fullScale)
{
    // Inverse of the encoding checked below: byte 8 at 180 gives 8/128*180 = 11.25, and byte 254
    // gives 1/128*-180 = -1.40625.
    return b <= 128 ? b / 128.0 * fullScale : (255 - b) / 128.0 * -fullScale;
}

// The byte is a step count of fullScale/128 degrees. Positive angles take 0 to 128, and negatives
// count down from 255; angles beyond full scale clamp to 128 or 129.
TEST(LinearByte, MatchesTheDeviceScale)
{
    struct Case { double degrees, fullScale; std::uint8_t byte; };
    // Worked steps at 180 full scale: one step is 180/128 = 1.40625 degrees, so 1.4 rounds to 1,
    // 11.25 is exactly 8 steps, -1.4 gives 254 and -0.3 rounds to the last negative byte, 255.
    const Case cases[] = {{0, 180, 0}, {180, 180, 128}, {90, 90, 128}, {-180, 180, 129},
                          {1.4, 180, 1}, {-1.4, 180, 254}, {-0.3, 180, 255}, {11.25, 180, 8},
                          {500, 180, 128}, {-500, 90, 129}};
    for (const Case &c : cases)
        EXPECT_EQ(linearByte(c.degrees, c.fullScale), c.byte) << c.degrees << " of " << c.fullScale;
}

// Half a step, fullScale/256, is the most rounding can move an angle; 1e-9 absorbs floating-point
// error.
TEST(LinearByte, RoundTripsWithinHalfAStep)
{
    // Stepping by fullScale/97 is not a multiple of the byte step, so the samples land at varying
    // offsets within a step.
    for (double fullScale : {180.0, 90.0})
        for (double a = -fullScale * 0.98; a <= fullScale; a += fullScale / 97)
            EXPECT_NEAR(linearDegrees(linearByte(a, fullScale), fullScale), a, fullScale / 256 + 1e-9) << a;
}

// The word spans full scale with 32767 steps. Negative angles wrap as 16-bit two's complement:
// -180 of 180 is 65536 - 32767 = 32769.
TEST(AngleWord, EncodesTwosComplementAtFullScale)
{
    EXPECT_EQ(angleWord(180, 180), 32767);
    EXPECT_EQ(angleWord(-180, 180), 32769);
    EXPECT_EQ(angleWord(-90, 90), 32769);
    EXPECT_EQ(angleWord(0, 90), 0);
    // Half of full scale, 90 of 180, is 16384, half of 32768.
    EXPECT_EQ(angleWord(90, 180), 16384);
    // -0.0055 degrees is about one step below zero (180/32768 is roughly 0.0055), so it encodes as
    // -1, that is 65535.
    EXPECT_EQ(angleWord(-0.0055, 180), 65535);
}

// Page 0 precedes the data pages, pages 1 to dataPages hold data, and the last page is an erased
// page, which is what marks the end.
void expectFramed(const Recording &r, int dataPages)
{
    // ASSERT stops this helper before the indexing below if the page count is wrong.
    ASSERT_EQ(static_cast<int>(r.pages.size()), dataPages + 2);
    for (int n = 1; n <= dataPages; ++n)
        EXPECT_FALSE(isEndOfDataPage(r.pages[n])) << "data page " << n << " reads as the end";
    EXPECT_FALSE(isEndOfDataPage(r.pages[0]));
    EXPECT_EQ(r.pages.back(), erasedPage());
}

TEST(Recording, BinPagesAreHistogramPairsThenTheEnd)
{
    const Recording r = makeBinRecording(6);
    EXPECT_EQ(r.mode, 0);
    expectFramed(r, 6);
    // each page: 132 counts whose peak stands well above the tails
    for (int n = 1; n <= 6; ++n) {
        int peak = 0;
        for (int k = 0; k < kPageSize / 2; ++k)
            peak = std::max(peak, r.pages[n][2 * k] << 8 | r.pages[n][2 * k + 1]);
        EXPECT_GT(peak, 500) << "page " << n;
        EXPECT_LE(peak, 1000) << "page " << n;
    }
}

TEST(Recording, LinearChannelsFillEveryByteThenTheEnd)
{
    for (int channel : {1, 2, 3}) {
        // For every channel count the recording is in linear mode (1) and keeps that count.
        const Recording r = makeLinearRecording(channel, 4);
        EXPECT_EQ(r.mode, 1);
        EXPECT_EQ(r.channels, channel);
        expectFramed(r, 4);
    }
}

TEST(Recording, ButtonPushesAreMarkedPairsAndNothingElseLooksLikeOne)
{
    // Pushes at the first sample and at neighbouring indices 131 and 132, plus one further on.
    const std::vector<int> pushes{0, 131, 132, 300};
    const Recording r = makeLinearRecording(3, 3, pushes);
    std::vector<int> found;
    // A sample's recording index is (page - 1) * kSamplesPerPairPage + k. Requiring found to equal
    // pushes exactly also means no ordinary sample has both bytes equal to kButtonPushByte.
    for (int n = 1; n <= 3; ++n)
        for (int k = 0; k < kSamplesPerPairPage; ++k)
            if (r.pages[n][2 * k] == kButtonPushByte && r.pages[n][2 * k + 1] == kButtonPushByte)
                found.push_back((n - 1) * kSamplesPerPairPage + k);
    EXPECT_EQ(found, pushes);
}

TEST(Recording, DemoHoldsBothAnglesWithPushesSpreadOverItAndEndsCleanly)
{
    // With these numbers pushes are expected at samples 2250, 6750, 11250 and onward, every 4500
    // from the first.
    const int pages = 300, every = 4500;
    const Recording r = makeDemoRecording(pages, every);
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.channels, 3);
    expectFramed(r, pages);
    std::vector<int> found;
    for (int n = 1; n <= pages; ++n)
        for (int k = 0; k < kSamplesPerPairPage; ++k)
            if (r.pages[n][2 * k] == kButtonPushByte && r.pages[n][2 * k + 1] == kButtonPushByte)
                found.push_back((n - 1) * kSamplesPerPairPage + k);
    std::vector<int> expected;
    // The first push sits at every/2, and further ones follow every `every` samples up to the end
    // of the data.
    for (int s = every / 2; s < pages * kSamplesPerPairPage; s += every)
        expected.push_back(s);
    EXPECT_EQ(found, expected);
}

TEST(Recording, AFullMemoryHasNoEndPage)
{
    // A request for more data pages than the memory holds gives exactly kPageCount pages, the last
    // still holding data.
    const Recording r = makeLinearRecording(1, 5000);
    EXPECT_EQ(static_cast<int>(r.pages.size()), kPageCount);
    EXPECT_FALSE(isEndOfDataPage(r.pages.back()));
}

TEST(Recording, LoadingSetsModeCellsAndErasesWhatWasBeyond)
{
    Emulator emu;
    // The first load fills pages 0 to 11 (10 data pages, then the end), so page 10 holds data
    // before the second load.
    emu.loadRecording(makeLinearRecording(3, 10));
    emu.loadRecording(makeBinRecording(2));
    // The bin load sets the mode cell to 0 but leaves LinearChannels at the 3 the first load
    // wrote.
    EXPECT_EQ(emu.eeprom(cell::BinLinearMode), 0);
    EXPECT_EQ(emu.eeprom(cell::LinearChannels), 3);
    // Two data pages after page 0 put the end page at 3, and page 10, left over from the first
    // load, must now read as erased.
    EXPECT_TRUE(isEndOfDataPage(emu.page(3)));
    EXPECT_EQ(emu.page(10), erasedPage());
}

TEST(CommandParser, AssemblesCommandsAcrossBytesAndTakesArgumentsAsGiven)
{
    CommandParser parser;
    // Commands here span three, two and one bytes: "dfr", "rf", the unknown 0x00, "peX" and "l".
    // The bytes after a command letter are taken as they come, whatever their value.
    const std::vector<std::uint8_t> stream{'d', 'f', 'r', 'r', 'f', 0x00, 'p', 'e', 'X', 'l'};
    std::vector<CommandRecord> got;
    for (std::size_t i = 0; i < stream.size(); ++i)
        if (auto rec = parser.feed(stream[i], static_cast<std::int64_t>(i) * 1000))
            got.push_back(*rec);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].bytes(), (std::vector<std::uint8_t>{'d', 'f', 'r'}));
    EXPECT_EQ(got[0].timesUs, (std::vector<std::int64_t>{0, 1000, 2000}));
    EXPECT_EQ(got[1].bytes(), (std::vector<std::uint8_t>{'r', 'f'}));
    EXPECT_FALSE(got[2].known);
    EXPECT_EQ(got[3].bytes(), (std::vector<std::uint8_t>{'p', 'e', 'X'}));
    EXPECT_EQ(got[4].bytes(), (std::vector<std::uint8_t>{'l'}));
    // The stream ends on the one-byte "l", so no command is left half assembled.
    EXPECT_FALSE(parser.midCommand());
}

} // namespace
