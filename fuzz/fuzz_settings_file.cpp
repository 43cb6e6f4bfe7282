// Feeds arbitrary text to the settings-file reader and the value parser.
// Besides surviving, the state read must survive being written and read
// back unchanged.
#include "loader/rules/settings_file.h"

#include <cstdlib>
#include <string>

using namespace pintra;

namespace {

// An absent key counts as a mismatch, just like a different number.
void requireEqual(std::optional<int32_t> read, int32_t written)
{
    if (!read || *read != written) std::abort();
}

// Any non-zero number reads as true; an absent value takes the fallback.
bool flag(std::optional<int32_t> v, bool fallback) { return v ? *v != 0 : fallback; }

// Missing numbers become 0 and missing flags false. This mirrors how the program would fill a view
// before writing it.
ViewState viewState(const ViewSettings &v)
{
    return {v.Height.value_or(0), v.Left.value_or(0), v.Top.value_or(0), v.Width.value_or(0),
            flag(v.Ascii, false), flag(v.Visible, false)};
}

// Flags are compared as numbers, so a written true must read back as exactly 1 and false as 0.
void requireView(const ViewSettings &r, const ViewState &w)
{
    requireEqual(r.Height, w.Height);
    requireEqual(r.Left, w.Left);
    requireEqual(r.Top, w.Top);
    requireEqual(r.Width, w.Width);
    requireEqual(r.Ascii, w.Ascii);
    requireEqual(r.Visible, w.Visible);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // ParseValue and KeyMatches only have to return without crashing on any text.
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    (void)ParseValue(text);
    (void)KeyMatches("Left=", text);
    const SettingsRead r = ParseSettingsText(text);
    // No text may yield more than four file names.
    if (r.Files.size() > 4) std::abort();

    // Builds the state to write from what was read, with a default for each absent key; for
    // example, a text with no Baud line writes 19200.
    SettingsState w;
    w.MainLeft = r.MainLeft.value_or(0);
    w.MainTop = r.MainTop.value_or(0);
    w.Code = viewState(r.Code);
    w.Data = viewState(r.Data);
    w.ProgramCode = flag(r.ProgramCode, true);
    w.ProgramData = flag(r.ProgramData, true);
    w.RereadFile = flag(r.RereadFile, false);
    w.EraseBeforeProgramming = flag(r.EraseBeforeProgramming, true);
    w.VerifyAfterProgramming = flag(r.VerifyAfterProgramming, true);
    w.GoAfterProgramming = flag(r.GoAfterProgramming, false);
    w.DisableCompletion = flag(r.DisableCompletion, false);
    w.Port = r.Port.value_or(0);
    w.Baud = r.Baud.value_or(19200);
    w.StayOnTop = flag(r.StayOnTop, true);
    w.Files = r.Files;

    // Formats the state and parses it again. Each field compared below must come back exactly as
    // written.
    const SettingsRead back = ParseSettingsText(FormatSettingsText(w));
    requireEqual(back.MainLeft, w.MainLeft);
    requireEqual(back.MainTop, w.MainTop);
    requireView(back.Code, w.Code);
    requireView(back.Data, w.Data);
    requireEqual(back.Port, w.Port);
    requireEqual(back.Baud, w.Baud);
    requireEqual(back.StayOnTop, w.StayOnTop);
    requireEqual(back.RereadFile, w.RereadFile);
    // Names that would break the one-name-a-line form are not written.
    std::vector<std::string> kept;
    // The expected list is the written one without any name holding a carriage return, with the
    // rest in the same order.
    for (const std::string &f : w.Files)
        if (f.find('\r') == std::string::npos) kept.push_back(f);
    if (back.Files != kept) std::abort();
    return 0;
}
