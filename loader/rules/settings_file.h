// The loader's settings file "pintra.ini": plain text, five sections in a
// fixed order ([Main] [Code] [Data] [Options] [Files]), "Key=value" lines
// with whole numbers, and up to four recent file names under [Files].
// This is the text side only: reading the lines into values, where the
// values place a window, and writing the values back as text. The main
// window applies them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pintra {

inline constexpr const char *SettingsFileName = "pintra.ini";

// True when the line begins with the key, letter case ignored.
bool KeyMatches(std::string_view key, std::string_view line);

// The signed 32-bit number after the '=' of a key line: "$64", "64h" and
// "0x64" are hexadecimal, anything else decimal with an optional sign.
// Reading stops at the first character that does not fit; an empty value,
// a blank right after the '=' or a line without '=' gives 0.
int32_t ParseValue(std::string_view line);

// One view window's keys ([Code] and [Data] hold the same six).
struct ViewSettings {
    std::optional<int32_t> Height, Left, Top, Width, Ascii, Visible;
};

// What a settings file held: a key that was missing stays empty, so that
// the window keeps its default for it.
struct SettingsRead {
    std::optional<int32_t> MainLeft, MainTop;
    ViewSettings Code, Data;
    std::optional<int32_t> ProgramCode, ProgramData, RereadFile, EraseBeforeProgramming,
        VerifyAfterProgramming, GoAfterProgramming, DisableCompletion, Port, Baud, StayOnTop;
    std::vector<std::string> Files; // at most four, the first is the most recent
};

// Where a window goes by what the file held: a place (Left=, Top=) or a
// size (Width=, Height=) that was missing keeps the current one. Damaged
// values must not put a window out of all reach or make its size
// meaningless: places are kept within -16384..16384, sizes within 1..16384;
// real screen coordinates pass unchanged.
int32_t PlaceFromSettings(std::optional<int32_t> read, int32_t current);
int32_t ExtentFromSettings(std::optional<int32_t> read, int32_t current);

// Reads the text of a settings file. A section that stands after a section
// of a later place in the fixed order is passed over with its keys; lines
// that match no key are ignored.
SettingsRead ParseSettingsText(std::string_view text);

// The state at closing, as written.
struct ViewState {
    int32_t Height = 0, Left = 0, Top = 0, Width = 0;
    bool Ascii = false, Visible = false;
};

struct SettingsState {
    int32_t MainLeft = 0, MainTop = 0;
    ViewState Code, Data;
    bool ProgramCode = true, ProgramData = true, RereadFile = false, EraseBeforeProgramming = true,
         VerifyAfterProgramming = true, GoAfterProgramming = false, DisableCompletion = false;
    int32_t Port = 0, Baud = 19200;
    bool StayOnTop = true;
    std::vector<std::string> Files;
};

// The text written at closing: every section in the fixed order, an empty
// line after each, the recent files under [Files].
std::string FormatSettingsText(const SettingsState &s);

// Longest recent-file name taken from the file; longer names can't be
// loaded and are passed over.
inline constexpr std::size_t MaxFileNameLength = 255;

} // namespace pintra
