// Intel HEX records into the loader's memory images. Plain C++, no Qt.
//
// Byte address b = U * 65536 + record address (+ offset in the record), with U
// the last extended linear address, computed wide enough that nothing wraps:
// bytes beyond every memory are ignored. Words are little-endian byte pairs at
// word address w = b / 2:
//   PIC16 mode (14): w 0..0x1FFF -> code word, w 0x2100..0x24FF -> EEPROM
//                    byte w - 0x2100 (the low byte of the word),
//   PIC18 mode (18): w 0..0x7FFF -> code word,
//   both modes: byte addresses 0xF00000..0xF003FF -> EEPROM byte b - 0xF00000
//                    (PIC18 tools put one EEPROM byte at each byte address).
// Every file starts in mode 14; the first code word with bit 14 or 15 set
// (impossible in a 14-bit instruction) switches to mode 18 for the words after it.
#pragma once

#include "loader/rules/images.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pintra {

enum class RecordStatus {
    NotARecord,      // the line does not start with ':' (skipped)
    Good,
    ChecksumError,   // wrong checksum, or a record too short or with non-hex text
};

class HexImageReader {
public:
    HexImageReader(CodeImageArray &code, DataImageArray &data) : m_code(code), m_data(data) {}

    // Handles one line (without its line end). A damaged record still
    // stores the whole bytes it holds before its fault.
    RecordStatus readLine(std::string_view line);

    int mode() const { return m_mode; }
    uint32_t upperAddress() const { return m_upper; }

private:
    void storeWord(uint64_t wordAddress, int lo, int hi);

    CodeImageArray &m_code;
    DataImageArray &m_data;
    int m_mode = 14;
    uint32_t m_upper = 0;
};

// A HEX text given in pieces of any size (as a file is read): split into
// lines at CR, LF or CR LF, each line read as it ends. For each record with a
// checksum error, continueAfterChecksumError() decides: true keeps what the
// record stored and goes on, false rejects the text.
class HexTextReader {
public:
    HexTextReader(CodeImageArray &code, DataImageArray &data, std::function<bool()> continueAfterChecksumError)
        : m_records(code, data), m_continue(std::move(continueAfterChecksumError))
    {
    }

    // False once the text has been rejected; the rest is then not looked at.
    bool feed(std::string_view piece);
    // Reads a last line without a line end. False when the text was rejected.
    bool finish();

    const HexImageReader &records() const { return m_records; }

private:
    bool endLine();

    HexImageReader m_records;
    std::function<bool()> m_continue;
    std::string m_line;
    bool m_afterCr = false;
    bool m_rejected = false;
};

// The longest record line is 521 characters (255 data bytes); of a longer
// line only this much is kept, which holds every record whole.
inline constexpr std::size_t MaxHexLineKept = 1024;

// Reads a whole HEX text into the (already cleared) images, as HexTextReader
// does (result false when the text was rejected).
bool ReadHexText(std::string_view text, CodeImageArray &code, DataImageArray &data,
                 const std::function<bool()> &continueAfterChecksumError);

} // namespace pintra
