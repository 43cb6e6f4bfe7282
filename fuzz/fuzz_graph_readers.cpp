// Feeds arbitrary bytes, as a data file, to every reader of the graph
// windows: the head lines, the page-pair search with its degree spreading,
// and the linear sample readers with their push list. Besides surviving,
// what they return must keep its shape.
#include "workstation/rules/graph_data.h"

#include <cstdlib>

using namespace ws;
using namespace ws::rec;

namespace {

// Aborting makes the fuzzer record any broken expectation as a crash, with the input that caused
// it.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Every reader result, even a failed one, ends both arrays with a 0 and has at least one push
// entry. On tooShort or error only that trailing 0 is left. Otherwise each array that holds data
// has whole lines of perLine samples plus the trailing 0: with perLine 8, a size of 17 passes and
// 16 aborts.
void checkSamples(const LinearSamples &s, size_t perLine)
{
    require(!s.x.empty() && !s.y.empty());
    require(s.x.back() == 0 && s.y.back() == 0);
    require(!s.pushes.empty());
    if (s.tooShort || s.error) {
        require(s.x.size() == 1 && s.y.size() == 1);
        return;
    }
    for (const std::vector<int16_t> *a : {&s.x, &s.y})
        require(a->size() == 1 || (a->size() - 1) % perLine == 0);
}

// Push indexes must be non-negative and strictly rising. When the read succeeded and there is more
// than one entry, each index must fall before x's trailing 0 and point at an x sample equal to 0.
void checkPushes(const LinearSamples &s)
{
    for (size_t k = 0; k < s.pushes.size(); ++k) {
        require(s.pushes[k] >= 0);
        if (k > 0)
            require(s.pushes[k] > s.pushes[k - 1]);
        if (!s.error && s.pushes.size() > 1)
            require(s.pushes[k] < double(s.x.size() - 1) && s.x[size_t(s.pushes[k])] == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));

    const DataFileHead head = ReadDataFileHead(content);
    // head.empty must be true exactly when the input has zero bytes.
    require(head.empty == (size == 0));
    require(head.lineCount >= 0 && head.lineCount <= HeaderLineCount);
    const double channel = LinearChannelOf(head.channelLine);
    require(channel >= 0 && channel <= 9);
    (void)IsButtonPushLayout(head);

    // Tries the first X page, the next pair's X page and the highest page number.
    for (int page : {1, 3, 2047}) {
        try {
            const PagePair pair = ReadPagePair(content, page);
            const DegreeArrays d = ConvertPointArraysToDegreeArrays(pair.x, pair.y);
            // The spreading is checked only when a whole pair was found: bin 66 of 132 must land
            // on degree entry 180 of x and 90 of y.
            if (pair.found == PagePairFound::Pair)
                require(d.x[180] == pair.x[66] && d.y[90] == pair.y[66]);
        } catch (const RuntimeError &e) {
            // A thrown error is allowed only with number 5, 6 or 13.
            require(e.number() == 5 || e.number() == 6 || e.number() == 13);
        }
    }

    for (double c : {1.0, 2.0}) {
        const LinearSamples s = ReadSingleChannel(content, c);
        checkSamples(s, LinearFieldCount);
        // A single-channel read always returns just the push entry 0, and the axis it does not
        // read keeps only its trailing 0.
        require(s.pushes.size() == 1 && s.pushes[0] == 0);
        require(c == 1 ? s.y.size() == 1 : s.x.size() == 1);
    }
    const LinearSamples both = ReadDoubleChannel(content);
    // Channel 3 carries X and Y in pairs, so each axis gets half a line's fields.
    checkSamples(both, LinearFieldCount / 2);
    if (!both.error && !both.tooShort)
        require(both.x.size() == both.y.size());
    checkPushes(both);
    // A failed double-channel read may carry only error 5 or 6.
    if (both.error)
        require(both.error->number() == 5 || both.error->number() == 6);
    return 0;
}
