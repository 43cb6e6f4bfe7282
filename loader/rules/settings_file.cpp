/*
 * Reads and writes the settings file's text. ParseSettingsText walks the lines with LineReader and
 * hands each known section to readKeys, which stores ParseValue's result in the optional field its
 * Key table points at, or to readFiles for the recent names. Keys that never appear stay empty,
 * and PlaceFromSettings and ExtentFromSettings later turn a value or its absence into a bounded
 * number. FormatSettingsText writes a SettingsState back in a fixed section and key order that the
 * reader accepts.
 */
#include "loader/rules/settings_file.h"

#include "loader/rules/leading_decimal.h"
#include "loader/rules/recent_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <limits>

namespace pintra {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal digits up to the first that does not fit, as an unsigned
// 32-bit number (saturating), then taken as signed: FFFFFFFF reads as -1.
int32_t readHex(std::string_view s)
{
    // Empty text, or text whose first character is no hex digit, gives 0; "FG" reads 15.
    uint64_t v = 0;
    for (char c : s) {
        const int d = hexDigit(c);
        if (d < 0) break;
        v = std::min<uint64_t>(v * 16 + static_cast<uint64_t>(d), 0xFFFFFFFFu);
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// Drops the first character, then any blanks, and keeps the run of
// non-blank characters that follows.
std::string_view dropFirst(std::string_view s)
{
    s.remove_prefix(1);
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    std::size_t end = 0;
    while (end < s.size() && !isBlank(s[end])) ++end;
    return s.substr(0, end);
}

// One line of the file and whether a line end followed it.
struct Line {
    std::string_view text;
    bool ended = false;
};

class LineReader {
public:
    explicit LineReader(std::string_view text) : m_rest(text) {}
    // Splits at LF only and drops one CR before it; a text ending in LF yields no empty last line,
    // and a lone CR stays in the text.
    std::optional<Line> next()
    {
        if (m_rest.empty()) return std::nullopt;
        const std::size_t nl = m_rest.find('\n');
        Line line;
        if (nl == std::string_view::npos) {
            line.text = m_rest;
            m_rest = {};
        } else {
            line.text = m_rest.substr(0, nl);
            line.ended = true;
            m_rest.remove_prefix(nl + 1);
        }
        if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
        return line;
    }

private:
    std::string_view m_rest;
};

// Pairs a line prefix, matched in either letter case, with the field its value goes to.
struct Key {
    const char *name;
    std::optional<int32_t> *target;
};

// Reads key lines until the end of the file or a line beginning with '[';
// returns that line (or nothing at the end of the file).
template <std::size_t N>
std::optional<Line> readKeys(LineReader &in, const std::array<Key, N> &keys)
{
    for (;;) {
        std::optional<Line> line = in.next();
        if (!line || (!line->text.empty() && line->text.front() == '[')) return line;
        // Each matching line overwrites the field, so a key given twice keeps its last value;
        // lines matching no key are skipped.
        for (const Key &k : keys) {
            if (KeyMatches(k.name, line->text)) {
                *k.target = ParseValue(line->text);
                break;
            }
        }
    }
}

std::array<Key, 6> viewKeys(ViewSettings &v)
{
    return {{{"Height=", &v.Height}, {"Left=", &v.Left}, {"Top=", &v.Top},
             {"Width=", &v.Width}, {"Ascii=", &v.Ascii}, {"Visible=", &v.Visible}}};
}

// Each name taken becomes the next menu item from the first on; a second
// [Files] section starts again at the first item and keeps the items it
// does not reach.
void readFiles(LineReader &in, std::vector<std::string> &files)
{
    std::size_t item = 0;
    // At most four lines are read, and a skipped line still uses one of them; a last line with no
    // LF after it is never taken.
    for (int k = 0; k < RecentFileCount; ++k) {
        const std::optional<Line> line = in.next();
        if (!line || line->text.empty()) return;
        if (!line->ended || line->text.size() > MaxFileNameLength) continue;
        if (item < files.size())
            files[item] = std::string(line->text);
        else
            files.emplace_back(line->text);
        ++item;
    }
}

// The whole line must equal the header, letters in either case; a blank after the ']' makes it no
// header.
bool isSection(const std::optional<Line> &line, std::string_view name)
{
    return line && equalsNoCase(line->text, name);
}

} // namespace

// Prefix test in either letter case, so "port=3" matches "Port=" but "Port = 3" does not.
bool KeyMatches(std::string_view key, std::string_view line)
{
    return line.size() >= key.size() && equalsNoCase(line.substr(0, key.size()), key);
}

int32_t ParseValue(std::string_view line)
{
    std::string_view copy = line;
    // Characters are dropped one at a time until the dropped one is '='; each dropFirst also cuts
    // the text at its first blank, so "Port=3 4" leaves "3", and "Port=" shrinks below two
    // characters and reads 0.
    for (;;) {
        if (copy.size() < 2) return 0;
        const char dropped = copy.front();
        copy = dropFirst(copy);
        if (dropped == '=') break;
    }
    if (copy.empty()) return 0;
    // The forms are tried in this order: "$1F", "1Fh" and "0x1F" each read 31, while "0x10h" takes
    // the h form and stops at the x, reading 0.
    if (copy.front() == '$') return readHex(copy.substr(1));
    if (copy.back() == 'h' || copy.back() == 'H') return readHex(copy.substr(0, copy.size() - 1));
    if (copy.size() >= 2 && copy[0] == '0' && (copy[1] == 'x' || copy[1] == 'X'))
        return readHex(copy.substr(2));
    return LeadingDecimal(copy);
}

int32_t PlaceFromSettings(std::optional<int32_t> read, int32_t current)
{
    // A missing value keeps current, but either one is bounded to -16384..16384.
    return std::clamp<int32_t>(read.value_or(current), -16384, 16384);
}

int32_t ExtentFromSettings(std::optional<int32_t> read, int32_t current)
{
    // Only a read value is bounded: Width=0 gives 1, while a missing one keeps current as it is.
    return read ? std::clamp<int32_t>(*read, 1, 16384) : current;
}

SettingsRead ParseSettingsText(std::string_view text)
{
    SettingsRead s;
    const std::array<Key, 2> mainKeys{{{"Left=", &s.MainLeft}, {"Top=", &s.MainTop}}};
    const std::array<Key, 10> optionKeys{{{"ProgramCode=", &s.ProgramCode},
                                          {"ProgramData=", &s.ProgramData},
                                          {"RereadFile=", &s.RereadFile},
                                          {"EraseBeforeProgramming=", &s.EraseBeforeProgramming},
                                          {"VerifyAfterProgramming=", &s.VerifyAfterProgramming},
                                          {"GoAfterProgramming=", &s.GoAfterProgramming},
                                          {"DisableCompletion=", &s.DisableCompletion},
                                          {"Port=", &s.Port},
                                          {"Baud=", &s.Baud},
                                          {"StayOnTop=", &s.StayOnTop}}};
    LineReader in(text);
    std::optional<Line> line = in.next();
    while (line) {
        // Each section header is compared only with the sections that come
        // after the one just read.
        if (isSection(line, "[Main]")) line = readKeys(in, mainKeys);
        if (isSection(line, "[Code]")) line = readKeys(in, viewKeys(s.Code));
        if (isSection(line, "[Data]")) line = readKeys(in, viewKeys(s.Data));
        if (isSection(line, "[Options]")) line = readKeys(in, optionKeys);
        if (isSection(line, "[Files]")) readFiles(in, s.Files);
        // Moving on here drops a header that no check in this pass matched: with [Data] before
        // [Main], the [Main] line returned by the [Data] read is passed over, and its keys fall
        // through as plain lines.
        line = in.next();
    }
    return s;
}

namespace {

void appendKey(std::string &out, const char *key, int32_t value)
{
    out += key;
    // Values are written in decimal, so a hex form read in comes back decimal.
    out += std::to_string(value);
    out += '\n';
}

void appendView(std::string &out, const char *section, const ViewState &v)
{
    out += section;
    out += '\n';
    appendKey(out, "Height=", v.Height);
    appendKey(out, "Left=", v.Left);
    appendKey(out, "Top=", v.Top);
    appendKey(out, "Width=", v.Width);
    // Flags are written as 0 or 1 whatever value they hold.
    appendKey(out, "Ascii=", v.Ascii ? 1 : 0);
    appendKey(out, "Visible=", v.Visible ? 1 : 0);
    out += '\n';
}

} // namespace

std::string FormatSettingsText(const SettingsState &s)
{
    std::string out = "[Main]\n";
    appendKey(out, "Left=", s.MainLeft);
    appendKey(out, "Top=", s.MainTop);
    out += '\n';
    appendView(out, "[Code]", s.Code);
    appendView(out, "[Data]", s.Data);
    out += "[Options]\n";
    appendKey(out, "ProgramCode=", s.ProgramCode);
    appendKey(out, "ProgramData=", s.ProgramData);
    appendKey(out, "RereadFile=", s.RereadFile);
    appendKey(out, "EraseBeforeProgramming=", s.EraseBeforeProgramming);
    appendKey(out, "VerifyAfterProgramming=", s.VerifyAfterProgramming);
    appendKey(out, "GoAfterProgramming=", s.GoAfterProgramming);
    appendKey(out, "DisableCompletion=", s.DisableCompletion);
    appendKey(out, "Port=", s.Port);
    appendKey(out, "Baud=", s.Baud);
    appendKey(out, "StayOnTop=", s.StayOnTop);
    out += "\n[Files]\n";
    // An empty name is skipped too, since read back an empty line would end the [Files] section
    // early.
    for (const std::string &f : s.Files) {
        // A name with a line end in it would split into two entries.
        if (f.empty() || f.find_first_of("\r\n") != std::string::npos) continue;
        out += f;
        out += '\n';
    }
    // This empty line stops readFiles when fewer than four names were written; each name line
    // above ends in LF, as readFiles requires.
    out += '\n';
    return out;
}

} // namespace pintra
