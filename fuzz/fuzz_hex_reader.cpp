// Fuzzes the HEX reader: any text must end, stay within the images and leave
// only words and bytes in them. The first byte picks the answer to checksum
// questions (go on or reject).
#include "loader/rules/hex_records.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

#if defined(__clang__)
// The scan of 33,792 entries is no branch of the reader: leave it out of the
// coverage tracing, which would otherwise cost more than the reading itself.
__attribute__((no_sanitize("coverage")))
#endif
void checkImages(const pintra::CodeImageArray &code, const pintra::DataImageArray &data)
{
    for (int32_t w : code)
        if (w < -1 || w > 0xFFFF) std::abort();
    for (int32_t b : data)
        if (b < -1 || b > 0xFF) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static pintra::CodeImageArray code;
    static pintra::DataImageArray data_;
    // Every byte 0xFF: every entry -1 (empty).
    std::memset(code.data(), 0xFF, sizeof code);
    std::memset(data_.data(), 0xFF, sizeof data_);
    const bool goOn = size > 0 && (data[0] & 1);
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    int asked = 0;
    pintra::ReadHexText(text, code, data_, [&] { return ++asked, goOn; });
    checkImages(code, data_);
    return 0;
}
