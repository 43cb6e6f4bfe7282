/*
 * Parses data files held in memory as bytes. LineReader and FieldCursor hand out views into those
 * bytes, so the QByteArray must outlive every view, including those from DataFileLines. Bin
 * downloads are read as page-line pairs, X then Y, and their values are placed on degree slots.
 * Linear downloads are read after the header block into vectors of whole degrees. Malformed text
 * raises a RuntimeError, which the linear readers catch and return in their result.
 */
#include "workstation/rules/graph_data.h"

#include "workstation/rules/number_text.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace ws::rec {

namespace {

// Walks the lines of a file's bytes without copying them.
class LineReader {
public:
    explicit LineReader(const QByteArray &content) : m_text(content.constData(), size_t(content.size())) {}

    bool next(std::string_view &line)
    {
        if (m_at >= m_text.size())
            return false;
        size_t end = m_at;
        // A line ends at CR, LF or CR LF, where a CR LF pair counts as one break. A file ending in
        // CR LF yields no empty last line, and text after the last break is still returned.
        while (end < m_text.size() && m_text[end] != '\r' && m_text[end] != '\n')
            ++end;
        line = m_text.substr(m_at, end - m_at);
        m_at = end;
        if (m_at < m_text.size() && m_text[m_at] == '\r')
            ++m_at;
        if (m_at < m_text.size() && m_text[m_at] == '\n')
            ++m_at;
        return true;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

// Hands out the comma-separated fields of a line one by one.
class FieldCursor {
public:
    explicit FieldCursor(std::string_view text) : m_rest(text) {}

    // The text up to the next comma; a missing comma means too few fields.
    std::string_view next()
    {
        const size_t comma = m_rest.find(',');
        if (comma == std::string_view::npos)
            RaiseError(err::InvalidProcedureCall);
        const std::string_view field = m_rest.substr(0, comma);
        m_rest.remove_prefix(comma + 1);
        return field;
    }
    std::string_view rest() const { return m_rest; }

private:
    std::string_view m_rest;
};

// The text after a line's first comma, the page number dropped.
std::string_view AfterPageNumber(std::string_view line)
{
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos)
        RaiseError(err::InvalidProcedureCall);
    return line.substr(comma + 1);
}

// A count of a bin page must be a number as a whole (blanks around it
// allowed); anything else is a type mismatch, too large a value an overflow.
double PageValue(std::string_view text)
{
    const WholeNumber n = ReadWholeNumber(text);
    if (n.kind == WholeNumber::Kind::NotANumber)
        RaiseError(err::TypeMismatch);
    if (n.kind == WholeNumber::Kind::TooLarge)
        RaiseError(err::Overflow);
    return n.value;
}

} // namespace

std::vector<std::string_view> DataFileLines(const QByteArray &content)
{
    std::vector<std::string_view> lines;
    LineReader reader(content);
    std::string_view line;
    while (reader.next(line))
        lines.push_back(line);
    return lines;
}

QByteArray ReadDataFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A failed open is split by whether the path exists: a missing path gives FileNotFound, an
        // existing but unopenable one gives PathFileAccess.
        if (!QFileInfo::exists(path))
            RaiseError(err::FileNotFound);
        RaiseError(err::PathFileAccess);
    }
    return file.readAll();
}

DataFileHead ReadDataFileHead(const QByteArray &content)
{
    DataFileHead head;
    head.empty = content.isEmpty();
    LineReader reader(content);
    std::string_view line;
    // Reads at most HeaderLineCount lines. lineCount then tells how many header lines the file
    // really has, and empty marks a zero-byte file.
    while (head.lineCount < HeaderLineCount && reader.next(line)) {
        ++head.lineCount;
        const QString text = QString::fromLatin1(line.data(), qsizetype(line.size()));
        switch (head.lineCount) {
        case 2: head.kind = text; break;
        case 10: head.modeLine = text; break;
        case 11: head.channelLine = text; break;
        case 12: head.columnLine = text; break;
        default: break;
        }
    }
    return head;
}

double LinearChannelOf(const QString &channelLine)
{
    if (channelLine.isEmpty())
        return 0;
    // Only the last character is read, so "Linear Channel = 3" gives 3; an empty line gives 0.
    return LeadingNumber(channelLine.right(1));
}

bool IsButtonPushLayout(const DataFileHead &head)
{
    return head.modeLine == QLatin1String("Bin/Linear Mode = 1") &&
           head.channelLine == QLatin1String("Linear Channel = 3") &&
           head.columnLine == QLatin1String("Page,X Data-->,Y Data-->");
}

std::array<double, PageValueCount> PageLineValues(std::string_view line)
{
    // Without a comma the whole line stands for the values.
    const size_t comma = line.find(',');
    // The first PageValueCount - 1 values each need a comma after them, and the last takes the
    // rest of the line. A line with too few fields therefore raises InvalidProcedureCall and
    // returns no values.
    FieldCursor fields(comma == std::string_view::npos ? line : line.substr(comma + 1));
    std::array<double, PageValueCount> values{};
    for (int i = 0; i < PageValueCount - 1; ++i)
        values[size_t(i)] = PageValue(fields.next());
    values[PageValueCount - 1] = PageValue(fields.rest());
    return values;
}

PagePair ReadPagePair(const QByteArray &content, int page)
{
    const QByteArray wanted = NumberText(page).toLatin1();
    const std::string_view number(wanted.constData(), size_t(wanted.size()));
    PagePair pair;
    LineReader reader(content);
    std::string_view line;
    while (reader.next(line)) {
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos || line.substr(0, comma) != number)
            continue;
        pair.x = PageLineValues(line);
        std::string_view yLine;
        // The line right after a matching X line is taken as Y whatever its page number. A match
        // on the file's last line gives EndReached with x already filled.
        if (!reader.next(yLine)) {
            pair.found = PagePairFound::EndReached;
            return pair;
        }
        pair.y = PageLineValues(yLine);
        pair.found = PagePairFound::Pair;
        return pair;
    }
    pair.found = PagePairFound::PageMissing;
    return pair;
}

namespace {
// numerator / denominator to a whole number, halves to even, exactly.
int RoundRatioHalfEven(int numerator, int denominator)
{
    // C++ division truncates toward zero, so a negative remainder is raised by the denominator and
    // q lowered by one, making q the floor. For -7 / 2, q -3 and r -1 become q -4 and r 1; 2r
    // equals 2 and -4 is even, so -3.5 rounds to -4.
    int q = numerator / denominator;
    int r = numerator % denominator;
    if (r < 0) {
        r += denominator;
        --q;
    }
    if (2 * r > denominator || (2 * r == denominator && (q % 2) != 0))
        ++q;
    return q;
}
} // namespace

// Computed on whole numbers: value 66 lands exactly half-way and must go to
// the even degree 0 whatever the floating-point error of 361/132.
int XDegreeOf(int i) { return RoundRatioHalfEven(361 * i - 180 * PageValueCount, PageValueCount); }
int YDegreeOf(int i) { return RoundRatioHalfEven(181 * i - 90 * PageValueCount, PageValueCount); }

DegreeArrays ConvertPointArraysToDegreeArrays(const std::array<double, PageValueCount> &xPoints,
                                              const std::array<double, PageValueCount> &yPoints)
{
    DegreeArrays d;
    for (int i = 0; i < PageValueCount; ++i) {
        // Index 0 lands on degree -180, slot 0. Adding 180 for X and 90 for Y turns negative
        // degrees into indexes from zero.
        d.x[size_t(XDegreeOf(i) + 180)] = xPoints[size_t(i)];
        d.y[size_t(YDegreeOf(i) + 90)] = yPoints[size_t(i)];
    }
    return d;
}

int16_t LinearFieldDegrees(std::string_view field)
{
    return ToInteger(LeadingNumberLatin1(field));
}

namespace {

// Skips the header block; false when the file ends inside it.
bool SkipHeader(LineReader &reader)
{
    std::string_view line;
    for (int k = 0; k < HeaderLineCount; ++k)
        if (!reader.next(line))
            return false;
    return true;
}

} // namespace

LinearSamples ReadSingleChannel(const QByteArray &content, double channel)
{
    LinearSamples r;
    LineReader reader(content);
    if (!SkipHeader(reader)) {
        r.tooShort = true;
        return r;
    }
    // Starts with one 0. Each field overwrites the last element and appends a new 0, so after n
    // fields the vector holds n samples and a trailing 0.
    std::vector<int16_t> work{0};
    try {
        std::string_view line;
        while (reader.next(line)) {
            FieldCursor fields(AfterPageNumber(line));
            for (int f = 0; f < LinearFieldCount; ++f) {
                work.back() = LinearFieldDegrees(f < LinearFieldCount - 1 ? fields.next() : fields.rest());
                work.push_back(0);
            }
        }
    } catch (const RuntimeError &e) {
        // On a parse error the error is returned with no samples; exceptions other than
        // RuntimeError are not caught here.
        r.error = e;
        return r;
    }
    // A channel other than 1 or 2 returns no samples and no error.
    if (channel == 1)
        r.x = std::move(work);
    else if (channel == 2)
        r.y = std::move(work);
    return r;
}

LinearSamples ReadDoubleChannel(const QByteArray &content)
{
    LinearSamples r;
    LineReader reader(content);
    if (!SkipHeader(reader)) {
        r.tooShort = true;
        return r;
    }
    std::vector<int16_t> x{0}, y{0};
    std::vector<double> pushes;
    // Fields alternate X then Y, so each line holds LinearFieldCount / 2 samples per axis.
    const int pairs = LinearFieldCount / 2;
    try {
        std::string_view line;
        while (reader.next(line)) {
            FieldCursor fields(AfterPageNumber(line));
            for (int k = 0; k < pairs; ++k) {
                const std::string_view xField = fields.next();
                // A "BP" X field records the index of the sample it fills, and the field itself
                // still goes through LinearFieldDegrees.
                if (xField == "BP")
                    pushes.push_back(double(x.size() - 1));
                x.back() = LinearFieldDegrees(xField);
                y.back() = LinearFieldDegrees(k < pairs - 1 ? fields.next() : fields.rest());
                x.push_back(0);
                y.push_back(0);
            }
        }
    } catch (const RuntimeError &e) {
        r.error = e;
    }
    // Pushes found before a parse error are kept, even though x and y are then left empty.
    if (!pushes.empty())
        r.pushes = std::move(pushes);
    if (!r.error) {
        r.x = std::move(x);
        r.y = std::move(y);
    }
    return r;
}

} // namespace ws::rec
