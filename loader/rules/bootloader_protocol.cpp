/*
 * Plain helpers for the bootloader's text protocol. hexField reads fixed-width hex fields, and the
 * reply parsers build on it. The rest format commands, data addresses, progress percentages and
 * the target information text.
 */
#include "loader/rules/bootloader_protocol.h"

#include <cstdio>

namespace pintra {

std::string formatCommand(const char *format, long value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    // At most 31 characters fit; longer output is cut.
    return buffer;
}

long hexField(std::string_view text, size_t from, size_t count)
{
    // Examples: hexField("1A2B", 0, 2) gives 26; hexField("1A", 0, 4) gives -1; any non-hex digit
    // also gives -1.
    if (text.size() < from + count) return -1;
    long value = 0;
    for (size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return -1;
        value = value * 16 + d;
    }
    return value;
}

bool parseVersionReply(std::string_view reply, int &version, long &statusAddress)
{
    const long v = hexField(reply, 0, 2), a = hexField(reply, 2, 4);
    // Example: "130F00" gives version 0x13 and status address 0x0F00. An address of 0 is rejected.
    if (v < 0 || a <= 0) return false;
    version = int(v);
    statusAddress = a;
    return true;
}

bool parseStatusWord(std::string_view reply, int &deviceCode, int &status)
{
    const long d = hexField(reply, 0, 2), s = hexField(reply, 2, 2);
    if (d < 0 || s < 0) return false;
    deviceCode = int(d);
    status = int(s);
    return true;
}

long dataAddress(int wordMode, long i) { return (wordMode == 14 ? 0x2100 : 0x8000) + i; }

const char *erasedWordCommand(int wordMode) { return wordMode == 14 ? "w3FFF\n" : "wFFFF\n"; }

// The +1 keeps the first step above 0. Example: codeSize 900, dataSize 100, k 450 gives 46.
int codeProgress(long k, long codeSize, long dataSize) { return int(k * 100 / (codeSize + dataSize) + 1); }

int dataProgress(long i, long codeSize, long dataSize)
{
    // Goes on from where the code part ended: i 50 with the sizes above gives (950*100)/1000+1 =
    // 96.
    return int((codeSize + i) * 100 / (codeSize + dataSize) + 1);
}

std::string targetInfoText(int version, std::string_view deviceName, int status)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "Target firmware version is %01X.%01X.\n%s\nTarget device is %.*s.\n\nUser code status: ",
                  unsigned(version >> 4), unsigned(version & 15), "", int(deviceName.size()), deviceName.data());
    // Only 0x55 counts as valid user code.
    return std::string(buffer) + (status == 0x55 ? "OK\n" : "Invalid/none\n");
}

} // namespace pintra
