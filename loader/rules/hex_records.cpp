/*
 * Turns Intel HEX text into the code and data images. HexTextReader gathers characters into lines
 * and passes each finished line to HexImageReader::readLine, which parses and sums one record and
 * hands each byte pair to storeWord, which places it by word address and the current mode. The
 * extended address and the mode carry over between lines, so lines must be read in file order.
 */
#include "loader/rules/hex_records.h"

#include "loader/rules/bootloader_protocol.h"

#include <array>

namespace pintra {

namespace {

constexpr uint32_t Pic16CodeWords = 0x2000;
constexpr uint32_t Pic18CodeWords = 0x8000;
constexpr uint32_t Pic16EepromWord = 0x2100;   // byte address 0x4200
constexpr uint32_t Pic18EepromByte = 0xF00000;

// The byte written as two hex digits at text[pos], or -1.
int hexByte(std::string_view text, size_t pos) { return int(hexField(text, pos, 2)); }

} // namespace

RecordStatus HexImageReader::readLine(std::string_view line)
{
    if (line.empty() || line[0] != ':')
        return RecordStatus::NotARecord;

    // Byte count, address (2), type, then up to count data bytes and the checksum.
    std::array<int, 4 + 256> bytes{};
    size_t have = 0;
    // Bytes are read two hex digits at a time until a pair fails or the header's count says the
    // checksum has just been read: with count 3 the loop stops at 4 + 3 + 1 = 8 bytes.
    for (size_t pos = 1; have < bytes.size(); pos += 2) {
        const int b = hexByte(line, pos);
        if (b < 0) break;
        bytes[have++] = b;
        if (have >= 4 && have == 4 + size_t(bytes[0]) + 1) break;
    }
    if (have < 4)
        return RecordStatus::ChecksumError;

    const size_t count = size_t(bytes[0]);
    const uint32_t address = uint32_t(bytes[1] << 8 | bytes[2]);
    const int type = bytes[3];
    // In a whole record the last byte read is the checksum, which the min keeps out of the data; a
    // cut-off record gives every byte it has as data.
    const size_t dataHave = std::min(have - 4, count);
    const int *data = bytes.data() + 4;
    const bool complete = have == 4 + count + 1;

    unsigned sum = 0;
    for (size_t i = 0; i < have; ++i) sum += unsigned(bytes[i]);

    if (type == 0) {
        const uint64_t base = (uint64_t{m_upper} << 16) + address;
        for (size_t j = 0; j < dataHave;) {
            const uint64_t b = base + j;
            // An odd byte address fills only the high half of its word: three bytes at address 1
            // go to word 0 (high) and word 1 (low, high).
            if (b % 2 == 0) {
                storeWord(b / 2, data[j], j + 1 < dataHave ? data[j + 1] : -1);
                j += 2;
            } else {
                storeWord(b / 2, -1, data[j]);
                j += 1;
            }
        }
    } else if (type == 4 && dataHave >= 2) {
        m_upper = uint32_t(data[0] << 8 | data[1]);
    }
    return complete && sum % 256 == 0 ? RecordStatus::Good : RecordStatus::ChecksumError;
}

// Stores the bytes of word address w that the record holds (-1: not given).
void HexImageReader::storeWord(uint64_t w, int lo, int hi)
{
    if (w >= Pic18EepromByte / 2 && w < (Pic18EepromByte + DataImageSize) / 2) {
        const size_t e = size_t(w * 2 - Pic18EepromByte);
        if (lo >= 0) m_data[e] = lo;
        if (hi >= 0) m_data[e + 1] = hi;
        return;
    }
    const uint64_t codeWords = m_mode == 14 ? Pic16CodeWords : Pic18CodeWords;
    if (w < codeWords) {
        // A byte the record leaves out keeps the entry's, or the erased value.
        int32_t current = m_code[w];
        // Example in mode 14 with an empty entry and only lo = 0x12: the high half comes from
        // 0x3FFF, giving 0x3F12.
        if (current < 0) current = m_mode == 14 ? 0x3FFF : 0xFFFF;
        const int32_t word = (hi >= 0 ? hi : current >> 8) << 8 | (lo >= 0 ? lo : current & 0xFF);
        m_code[w] = word;
        if (m_mode == 14 && (word & 0xC000))
            m_mode = 18;
        return;
    }
    if (m_mode == 14 && w >= Pic16EepromWord && w < Pic16EepromWord + DataImageSize) {
        if (lo >= 0) m_data[w - Pic16EepromWord] = lo;
    }
}

bool HexTextReader::endLine()
{
    const std::string_view line = m_line;
    if (m_records.readLine(line) == RecordStatus::ChecksumError && !m_continue()) m_rejected = true;
    m_line.clear();
    return !m_rejected;
}

bool HexTextReader::feed(std::string_view piece)
{
    for (const char c : piece) {
        if (m_rejected) return false;
        // m_afterCr outlives the call, so a CR and LF in separate pieces still end one line; LF LF
        // gives an empty line, which readLine skips as not a record.
        const bool lfOfCrLf = c == '\n' && m_afterCr;
        m_afterCr = c == '\r';
        if (lfOfCrLf) continue;
        if (c == '\r' || c == '\n')
            endLine();
        else if (m_line.size() < MaxHexLineKept)
            m_line += c;
    }
    return !m_rejected;
}

bool HexTextReader::finish()
{
    if (!m_rejected && !m_line.empty()) endLine();
    return !m_rejected;
}

bool ReadHexText(std::string_view text, CodeImageArray &code, DataImageArray &data,
                 const std::function<bool()> &continueAfterChecksumError)
{
    HexTextReader reader(code, data, continueAfterChecksumError);
    return reader.feed(text) && reader.finish();
}

} // namespace pintra
