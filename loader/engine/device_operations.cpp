// Program, verify, read, erase and run: one pass each of connect, exchange, close.
#include "loader/engine/bootloader_engine.h"

#include "loader/rules/bootloader_protocol.h"
#include "loader/rules/images.h"

namespace pintra {

namespace {
// Read and erase stop at CodeSize - BootloaderWords: with CodeSize 8192 both cover words 0 to 7935
// only.
constexpr long BootloaderWords = 256;  // the bootloader's top of program memory: never read or erased
// The erase loop steps by BlockSize times this: with BlockSize 4, one "e" command every 32 words.
constexpr int WordsPerEraseRow = 8;    // an erase row is this many blocks

// A negative entry is a word or byte the image does not hold. It is skipped, or written as an
// erased word when a whole block must go out.
bool isEmpty(int32_t entry) { return entry < 0; }
} // namespace

// ---- the operations, closed on any way out -------------------------------------

template <class Result> Result BootloaderEngine::closingOnException(Result (BootloaderEngine::*operation)())
{
    // On the normal path the result passes through untouched. On an exception the port and
    // progress are closed, then the same exception is rethrown.
    try {
        return (this->*operation)();
    } catch (...) {
        failQuietly();
        throw;
    }
}

long BootloaderEngine::ConnectTarget() { return closingOnException(&BootloaderEngine::connectTarget); }
bool BootloaderEngine::ShowTargetInfo() { return closingOnException(&BootloaderEngine::showTargetInfo); }
bool BootloaderEngine::ProgramDevice() { return closingOnException(&BootloaderEngine::programDevice); }
bool BootloaderEngine::VerifyDevice() { return closingOnException(&BootloaderEngine::verifyDevice); }
bool BootloaderEngine::ReadDevice() { return closingOnException(&BootloaderEngine::readDevice); }
bool BootloaderEngine::EraseDevice() { return closingOnException(&BootloaderEngine::eraseDevice); }
bool BootloaderEngine::RunDevice() { return closingOnException(&BootloaderEngine::runDevice); }

// ---- exchanges ----------------------------------------------------------------

bool BootloaderEngine::sendAndAck(const char *format, long value)
{
    // Both steps must succeed. SendCommand and ReadAck have already closed and reported on
    // failure, so callers only return false.
    return SendCommand(formatCommand(format, value).c_str()) && ReadAck();
}

bool BootloaderEngine::setAddress(long address)
{
    if (!sendAndAck("a%04lX\n", address)) return false;
    // The cached pointer changes only after the target acknowledged the address, so a failed "a"
    // command leaves the old value.
    m_pointer = address;
    return true;
}

bool BootloaderEngine::setAddressUnlessNext(long address)
{
    // After a write or read the target's pointer has moved on by one. For example, after writing
    // word 10 a request for 11 sends no address command.
    return m_pointer == address || setAddress(address);
}

// "r1\n": the word at the pointer, which moves on by one.
bool BootloaderEngine::readWordText(char (&reply)[6])
{
    if (!SendCommand("r1\n") || !ReadReply(reply, 5)) return false;
    // The target's pointer moves on by one after each read, and m_pointer follows it.
    ++m_pointer;
    return true;
}

bool BootloaderEngine::readWord(long &value)
{
    char reply[6];
    if (!readWordText(reply)) return false;
    // Only the first four hex digits make the value; a negative field counts as an invalid reply.
    value = hexField(reply, 0, 4);
    if (value < 0) return invalidReply();
    return true;
}

// A write answered by one character, which must be a line feed.
bool BootloaderEngine::writeExpectingLineFeed(const char *format, long value, LoaderMessage failure, long reported)
{
    if (!SendCommand(formatCommand(format, value).c_str())) return false;
    const int c = ReadChar();
    if (c < 0) return false;
    // The pointer is advanced for any character that came, even a wrong one, before the line feed
    // is checked.
    ++m_pointer;
    if (c != '\n') {
        // The caller's message is reported with its value (an address or a data index), after the
        // port and progress are closed.
        ClosePort();
        m_host.closeProgress();
        m_host.report(failure, reported);
        return false;
    }
    return true;
}

// The user-code status word ("w%02lX55\n" valid, "w%02lXFF\n" invalid), the
// rest of its block padded.
bool BootloaderEngine::writeStatus(long statusAddress, const char *format, int deviceCode)
{
    if (!setAddress(statusAddress) || !sendAndAck(format, deviceCode)) return false;
    // The acknowledged status write moved the pointer, and PadBlock fills the words from
    // statusAddress + 1 to the end of its block.
    ++m_pointer;
    return PadBlock(statusAddress + 1);
}

// ---- program ------------------------------------------------------------------

bool BootloaderEngine::PadBlock(long address)
{
    // The loop runs until the address is a multiple of BlockSize. With BlockSize 4 and address
    // 0x101 it pads 0x101 to 0x103 (three words); an aligned address, or BlockSize 1, pads none.
    for (long a = address; a % TargetInfo.BlockSize != 0; ++a) {
        if (!sendAndAck(erasedWordCommand(TargetInfo.WordMode), 0)) return false;
        ++m_pointer;
    }
    return true;
}

bool BootloaderEngine::ProgramBlock(long start)
{
    const long size = TargetInfo.BlockSize;
    // Entries past CodeImageSize count as empty, so a block that runs off the image's end is still
    // whole.
    auto entry = [&](long j) { return start + j < CodeImageSize ? CodeImage[size_t(start + j)] : EmptyEntry; };
    bool any = false;
    for (long j = 0; j < size; ++j) any = any || !isEmpty(entry(j));
    // A block with no word to write sends nothing at all.
    if (!any) return true;

    // Write pass: every word of the block goes out, with erased words in the empty places, so the
    // target receives the full block.
    if (!setAddress(start)) return false;
    for (long j = 0; j < size; ++j) {
        const bool ok = isEmpty(entry(j)) ? sendAndAck(erasedWordCommand(TargetInfo.WordMode), 0)
                                          : sendAndAck("w%04lX\n", entry(j));
        if (!ok) return false;
        ++m_pointer;
    }
    // Check pass: the block is read back from its start. Only words the image holds are compared,
    // and a difference closes without a message, since programCode reports it with the block's
    // address.
    if (!setAddress(start)) return false;
    for (long j = 0; j < size; ++j) {
        long word = 0;
        if (!readWord(word)) return false;
        if (!isEmpty(entry(j)) && word != entry(j)) return failQuietly();
    }
    return true;
}

bool BootloaderEngine::programCode(long statusAddress)
{
    // The target record is copied once, so the loop bounds stay fixed during the pass.
    const TargetInfoRecord t = TargetInfo;
    if (!t.CanErase) {
        // No erase: the old program is overwritten in place, so mark it
        // invalid first.
        int deviceCode = 0;
        // The device code is read first because the status word keeps it in its high byte; the
        // write below sets its low byte to FF.
        if (!readStatusCode(statusAddress, deviceCode) || !setAddress(statusAddress)) return false;
        if (!writeExpectingLineFeed("w%02lXFF\n", deviceCode, LoaderMessage::CannotProgramUserStatus, 0))
            return false;
        if (!PadBlock(statusAddress + 1)) return false;
    }
    // A target with one-word blocks writes each held word alone, each answered by a line feed.
    // Larger blocks go through ProgramBlock, which writes and checks each block.
    for (long k = 0; k < t.CodeSize; k += t.BlockSize) {
        if (t.BlockSize == 1) {
            if (!isEmpty(CodeImage[size_t(k)])) {
                if (!setAddressUnlessNext(k)) return false;
                if (!writeExpectingLineFeed("w%04lX\n", CodeImage[size_t(k)], LoaderMessage::CodeProgrammingError,
                                            k))
                    return false;
            }
        } else if (!ProgramBlock(k)) {
            // A Cancel has already reported itself, so no second message is added.
            if (!TargetInfo.Cancelled) m_host.report(LoaderMessage::CodeBlockProgrammingError, k);
            return false;
        }
        // Progress is updated after each block; a Cancel given there stops the pass.
        if (!setProgress(codeProgress(k, t.CodeSize, t.DataSize))) return false;
    }
    return true;
}

bool BootloaderEngine::programData()
{
    const TargetInfoRecord t = TargetInfo;
    for (long i = 0; i < t.DataSize; ++i) {
        const int32_t byte = DataImage[size_t(i)];
        if (!isEmpty(byte)) {
            // The data index is mapped to its target address by the word mode.
            const long address = dataAddress(t.WordMode, i);
            if (!setAddressUnlessNext(address)) return false;
            if (!writeExpectingLineFeed("w%04lX\n", byte, LoaderMessage::DataProgrammingError, i)) return false;
            // On targets with multi-word blocks each written byte is read back. setAddress rewinds
            // the pointer, which the write moved on.
            if (t.BlockSize != 1) {
                long readBack = 0;
                if (!setAddress(address) || !readWord(readBack)) return false;
                // Only the low byte of the word read is compared with the image's byte.
                if ((readBack & 0xFF) != byte) {
                    failQuietly();
                    m_host.report(LoaderMessage::DataProgrammingError, i);
                    return false;
                }
            }
        }
        if (!setProgress(dataProgress(i, t.CodeSize, t.DataSize))) return false;
    }
    return true;
}

bool BootloaderEngine::programDevice()
{
    const long statusAddress = connectTarget();
    if (!statusAddress) return false;
    beginOperation("%s - Programming...");
    // Code then data, each only when the host's Options ask for it. A failure has already closed
    // the port and progress.
    if (m_host.programCode() && !programCode(statusAddress)) return false;
    if (m_host.programData() && !programData()) return false;

    // A complete program: mark the user code valid.
    int deviceCode = 0;
    // Reached only when every write succeeded, so a failure earlier leaves the valid marker 55
    // unwritten.
    if (!readStatusCode(statusAddress, deviceCode) || !writeStatus(statusAddress, "w%02lX55\n", deviceCode))
        return false;
    ClosePort();
    m_host.closeProgress();
    return true;
}

// ---- verify -------------------------------------------------------------------

bool BootloaderEngine::verifyCode()
{
    const TargetInfoRecord t = TargetInfo;
    // Word by word, skipping entries the image does not hold. On a difference the user decides,
    // and declining closes without a further message.
    for (long k = 0; k < t.CodeSize; ++k) {
        const int32_t want = CodeImage[size_t(k)];
        if (isEmpty(want)) continue;
        long word = 0;
        if (!setAddressUnlessNext(k) || !readWord(word)) return false;
        if (word != want && !m_host.askToContinue(LoaderMessage::CodeVerifyError, k, word, want))
            return failQuietly();
        if (!setProgress(codeProgress(k, t.CodeSize, t.DataSize))) return false;
    }
    return true;
}

bool BootloaderEngine::verifyData()
{
    const TargetInfoRecord t = TargetInfo;
    for (long i = 0; i < t.DataSize; ++i) {
        const int32_t want = DataImage[size_t(i)];
        if (isEmpty(want)) continue;
        long word = 0;
        if (!setAddressUnlessNext(dataAddress(t.WordMode, i)) || !readWord(word)) return false;
        // Data bytes are compared on the low byte of the word read, and the user sees the masked
        // value.
        if ((word & 0xFF) != want && !m_host.askToContinue(LoaderMessage::DataVerifyError, i, word & 0xFF, want))
            return failQuietly();
        if (!setProgress(dataProgress(i, t.CodeSize, t.DataSize))) return false;
    }
    return true;
}

bool BootloaderEngine::verifyDevice()
{
    // connectTarget gives 0 on failure, after closing and reporting.
    if (!connectTarget()) return false;
    beginOperation("%s - Verifying...");
    if (m_host.programCode() && !verifyCode()) return false;
    if (m_host.programData() && !verifyData()) return false;
    ClosePort();
    m_host.closeProgress();
    return true;
}

// ---- read ---------------------------------------------------------------------

bool BootloaderEngine::readCode()
{
    const TargetInfoRecord t = TargetInfo;
    // Code is read in "r8" requests from address 0. Each reply holds 8 words of 4 digits, 32
    // digits within the 41 the buffer allows.
    if (!setAddress(0)) return false;
    // With CodeSize 8192 the last request starts at 7928 and covers 7928 to 7935.
    for (long k = 0; k < t.CodeSize - BootloaderWords; k += 8) {
        char reply[42];
        if (!SendCommand("r8\n") || !ReadReply(reply, 41)) return false;
        m_pointer += 8;
        for (long j = 0; j < 8; ++j) {
            const long word = hexField(reply, size_t(j * 4), 4);
            if (word < 0) return invalidReply();
            // Words that lie past CodeImageSize are read and dropped.
            if (k + j < CodeImageSize) CodeImage[size_t(k + j)] = int32_t(word);
        }
        if (!setProgress(codeProgress(k, t.CodeSize, t.DataSize))) return false;
    }
    return true;
}

bool BootloaderEngine::readData()
{
    const TargetInfoRecord t = TargetInfo;
    // One address command, then sequential reads: the target's pointer moves on after each word.
    if (!setAddress(dataAddress(t.WordMode, 0))) return false;
    for (long i = 0; i < t.DataSize; ++i) {
        long word = 0;
        if (!readWord(word)) return false;
        // Only the low byte of each word is stored as the data byte.
        if (i < DataImageSize) DataImage[size_t(i)] = int32_t(word & 0xFF);
        if (!setProgress(dataProgress(i, t.CodeSize, t.DataSize))) return false;
    }
    return true;
}

bool BootloaderEngine::readDevice()
{
    if (!connectTarget()) return false;
    beginOperation("%s - Reading...");
    // Unlike program and verify, read always takes both images, whatever the host's Options say.
    if (!readCode() || !readData()) return false;
    ClosePort();
    m_host.closeProgress();
    return true;
}

// ---- erase, run ---------------------------------------------------------------

bool BootloaderEngine::eraseDevice()
{
    const long statusAddress = connectTarget();
    if (!statusAddress) return false;
    if (!TargetInfo.CanErase) {
        // This bootloader can't erase; programming overwrites in place.
        ClosePort();
        // No progress was opened, and nothing is erased; the result is still true.
        return true;
    }
    beginOperation("%s - Erasing...");
    const TargetInfoRecord t = TargetInfo;
    int deviceCode = 0;
    // The device code is read before erasing so that the status word can be written back
    // afterwards with the same code.
    if (!readStatusCode(statusAddress, deviceCode)) return false;

    // An erase can't be cancelled.
    m_host.setCancelEnabled(false);
    // The destructor enables Cancel again on every way out, including early returns and
    // exceptions.
    struct EnableCancel {
        EngineHost &host;
        ~EnableCancel() { host.setCancelEnabled(true); }
    } enableCancel{m_host};

    const long row = long(t.BlockSize) * WordsPerEraseRow;
    for (long b = 0; b < t.CodeSize - BootloaderWords; b += row) {
        if (!setAddress(b) || !sendAndAck("e\n", 0)) return false;
        // The result is ignored because Cancel is off. The percent is taken over the full
        // CodeSize, so the bar ends short: with CodeSize 8192 and BlockSize 4 the last row, 7904,
        // shows 96.
        setProgress(int(b * 100 / t.CodeSize));
    }
    // The status word is marked FF (invalid) with the device code kept, and the rest of its block
    // padded.
    if (!writeStatus(statusAddress, "w%02lXFF\n", deviceCode)) return false;
    ClosePort();
    m_host.closeProgress();
    return true;
}

bool BootloaderEngine::runDevice()
{
    if (!connectTarget()) return false;
    // No acknowledge is read after "g"; the port is closed at once.
    if (!SendCommand("g\n")) return false;
    ClosePort();
    return true;
}

} // namespace pintra
