// Reading "Download Pages" data files back for the graph windows: the lines
// the windows check, the page-pair search of the histogram view, the spreading
// of a page's 132 counts over whole degrees, and the linear sample arrays with
// their button pushes. Plain C++ over the file's bytes, no widgets.
#pragma once

#include "common/runtime_error.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ws::rec {

inline constexpr int PageValueCount = 132;   // counts in one bin page line
inline constexpr int LinearFieldCount = 264; // angle fields in one linear page line
inline constexpr int HeaderLineCount = 12;   // lines before the first page line

// The file's lines. A line ends at CR LF, CR or LF; a last line without an
// end counts as a line, an end at the very end of the file starts none.
std::vector<std::string_view> DataFileLines(const QByteArray &content);

// Reads a whole data file; RuntimeError 53 when it cannot be opened.
QByteArray ReadDataFileBytes(const QString &path);

// The lines of the first twelve that the windows compare (empty when the
// file has fewer lines; lineCount tells how many there are, at most 12).
struct DataFileHead {
    bool empty = true;   // zero bytes
    int lineCount = 0;
    QString kind;        // line 2
    QString modeLine;    // line 10
    QString channelLine; // line 11
    QString columnLine;  // line 12
};
DataFileHead ReadDataFileHead(const QByteArray &content);

// The channel digit of a linear file: the number in the last character of
// the channel line (0 when it is not a digit or the line is empty).
double LinearChannelOf(const QString &channelLine);

// Lines 10 to 12 of a linear download of both channels, the only files the
// button-push graph shows.
bool IsButtonPushLayout(const DataFileHead &head);

// One page pair of a bin download: the line whose page number is the asked
// page, and whatever line follows it.
enum class PagePairFound { Pair, PageMissing, EndReached };
struct PagePair {
    PagePairFound found = PagePairFound::PageMissing;
    std::array<double, PageValueCount> x{}; // filled once the X line is found
    std::array<double, PageValueCount> y{}; // filled only for a whole pair
};
// Throws RuntimeError for a page line with fewer than 132 values (5) or a
// value that is not a number (13) or too large for a double (6).
PagePair ReadPagePair(const QByteArray &content, int page);

// The 132 values of a bin page line after its page number.
std::array<double, PageValueCount> PageLineValues(std::string_view line);

// Whole-degree slots of the histograms, -180..180 and -90..90.
struct DegreeArrays {
    std::array<double, 361> x{}; // x[d + 180] is degree d
    std::array<double, 181> y{}; // y[d + 90] is degree d
};
// The degree that value i of a page lands on: 361/132 x i - 180 (X) and
// 181/132 x i - 90 (Y), rounded to a whole degree, halves to even.
int XDegreeOf(int i);
int YDegreeOf(int i);
DegreeArrays ConvertPointArraysToDegreeArrays(const std::array<double, PageValueCount> &xPoints,
                                              const std::array<double, PageValueCount> &yPoints);

// The samples of a linear download in whole degrees, in file order, each array
// followed by one more element 0. A read that fails leaves both arrays at the
// single element 0 and says why in `error`; a file too short to hold its
// header block says so in `tooShort`.
struct LinearSamples {
    std::vector<int16_t> x{0};
    std::vector<int16_t> y{0};
    std::vector<double> pushes{0}; // sample indexes of "BP" X fields; {0} when none
    bool tooShort = false;
    std::optional<RuntimeError> error;
};
// Channel 1 fills x, channel 2 fills y (264 samples per line); any other
// channel reads nothing.
LinearSamples ReadSingleChannel(const QByteArray &content, double channel);
// 132 (X, Y) pairs per line; an X field of exactly "BP" is a button push.
LinearSamples ReadDoubleChannel(const QByteArray &content);

// A linear field as a whole degree: its leading number, halves to even;
// Overflow (6) beyond the 16-bit range.
int16_t LinearFieldDegrees(std::string_view field);

} // namespace ws::rec
