// The loader's side of the bootloader's line protocol as plain functions:
// command texts, reply parsing, progress steps and the target information text.
#pragma once

#include <string>
#include <string_view>

namespace pintra {

// A command line from a printf format with one number ("a%04lX\n", "w%02lX55\n" ...).
std::string formatCommand(const char *format, long value);

// The value of count hex digits (either case) of text from position from;
// -1 when text holds fewer digits there.
long hexField(std::string_view text, size_t from, size_t count);

// The reply to "rFFFF\n": two digits of version V, four of status address A.
// False when it is too short or A is 0 (no bootloader reports that).
bool parseVersionReply(std::string_view reply, int &version, long &statusAddress);

// The user-code status word: device code D (high byte), status S (low byte).
bool parseStatusWord(std::string_view reply, int &deviceCode, int &status);

// Data address of EEPROM byte i: 0x2100 + i on PIC16, 0x8000 + i on PIC18.
long dataAddress(int wordMode, long i);

// The erased-word command of a word width.
const char *erasedWordCommand(int wordMode);

// Progress of program, verify and read after code step k / data byte i.
int codeProgress(long k, long codeSize, long dataSize);
int dataProgress(long i, long codeSize, long dataSize);

// The text shown by "Get Target Information".
std::string targetInfoText(int version, std::string_view deviceName, int status);

} // namespace pintra
