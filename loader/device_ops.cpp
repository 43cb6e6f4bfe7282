// Program, verify, read, erase and run: one pass each of connect, exchange, close.
#include "device_ops.h"

#include "bootloader_protocol.h"
#include "loader_state.h"

#include <QPushButton>

namespace pintra {

namespace {
// Reading and erasing stop this many words below CodeSize.
constexpr long BootloaderWords = 256;  // the bootloader's top of program memory: never read or erased
constexpr int WordsPerEraseRow = 8;    // an erase row is this many blocks

// Image entries hold -1 where nothing was loaded, and any negative entry counts as empty.
bool isEmpty(int32_t entry) { return entry < 0; }
} // namespace

// Succeeds only when the target answers the command with a line feed. Every failure path in
// SendCommand and ReadAck has already closed the port and reported.
bool TDeviceForm::sendAndAck(const char *format, long value)
{
    return SendCommand(formatCommand(format, value).c_str()) && ReadAck();
}

// pointer_ is moved only after the target acknowledges, so a failed set leaves it unchanged.
bool TDeviceForm::setAddress(long address)
{
    if (!sendAndAck("a%04lX\n", address)) return false;
    pointer_ = address;
    return true;
}

// Skips the command when the pointer is already there. After a write to word 10 the pointer is 11,
// so writing 11 sends no "a" command.
bool TDeviceForm::setAddressUnlessNext(long address)
{
    return pointer_ == address || setAddress(address);
}

// "r1\n": the word at the pointer, which moves on by one.
bool TDeviceForm::readWordText(char (&reply)[6])
{
    // Up to five characters fit, plus the terminator.
    if (!SendCommand("r1\n") || !ReadReply(reply, 5)) return false;
    ++pointer_;
    return true;
}

bool TDeviceForm::readWord(long &value)
{
    char reply[6];
    if (!readWordText(reply)) return false;
    // Takes the first four characters as hex; a negative result means they were not hex digits.
    value = hexField(reply, 0, 4);
    if (value < 0) return invalidReply();
    return true;
}

// A write answered by one character, which must be a line feed.
bool TDeviceForm::writeExpectingLineFeed(const char *format, long value, LoaderMessage failure, long reported)
{
    if (!SendCommand(formatCommand(format, value).c_str())) return false;
    const int c = ReadChar();
    if (c < 0) return false;
    // The pointer is counted as moved whatever character came back.
    ++pointer_;
    if (c != '\n') {
        ClosePort();
        closeDialog();
        Report(failure, reported);
        return false;
    }
    return true;
}

bool TDeviceForm::PadBlock(long address)
{
    // Writes erased words up to the next multiple of BlockSize. With BlockSize 4 and address 9 it
    // writes 9, 10 and 11 and stops at 12; an address already on a multiple writes nothing.
    for (long a = address; a % TargetInfo.BlockSize != 0; ++a) {
        if (!sendAndAck(erasedWordCommand(TargetInfo.WordMode), 0)) return false;
        ++pointer_;
    }
    return true;
}

bool TDeviceForm::ProgramBlock(long start)
{
    const long size = TargetInfo.BlockSize;
    // Entries past the end of the image read as EmptyEntry, so a block may run beyond
    // CodeImageSize.
    auto entry = [&](long j) { return start + j < CodeImageSize ? CodeImage[size_t(start + j)] : EmptyEntry; };
    bool any = false;
    for (long j = 0; j < size; ++j) any = any || !isEmpty(entry(j));
    // A block with no loaded word sends no command at all.
    if (!any) return true;

    if (!setAddress(start)) return false;
    for (long j = 0; j < size; ++j) {
        // Empty slots inside a loaded block are filled with the erased word, so the whole block is
        // sent.
        const bool ok = isEmpty(entry(j)) ? sendAndAck(erasedWordCommand(TargetInfo.WordMode), 0)
                                          : sendAndAck("w%04lX\n", entry(j));
        if (!ok) return false;
        ++pointer_;
    }
    // Rewinds and reads the block back. Only loaded words are compared, and a difference closes
    // quietly so that the caller reports the block error.
    if (!setAddress(start)) return false;
    for (long j = 0; j < size; ++j) {
        long word = 0;
        if (!readWord(word)) return false;
        if (!isEmpty(entry(j)) && word != entry(j)) return failQuietly();
    }
    return true;
}

bool TDeviceForm::ProgramDevice()
{
    const long statusAddress = ConnectTarget();
    if (!statusAddress) return false;
    beginOperation("%s - Programming...");
    // The operation works from a copy of the target's details.
    const TargetInfoRecord t = TargetInfo;

    if (codeSelected()) {
        if (!t.CanErase) {
            // No erase: the old program is overwritten in place, so mark it
            // invalid first.
            int deviceCode = 0;
            if (!readStatusCode(statusAddress, deviceCode) || !setAddress(statusAddress)) return false;
            // The status word is sent as the device code's two hex digits followed by FF here, and
            // by 55 once everything is written.
            if (!writeExpectingLineFeed("w%02lXFF\n", deviceCode, LoaderMessage::CannotProgramUserStatus, 0))
                return false;
            if (!PadBlock(statusAddress + 1)) return false;
        }
        for (long k = 0; k < t.CodeSize; k += t.BlockSize) {
            // With one-word blocks, each loaded word is written alone and answered by a line feed,
            // with no read-back; empty words are skipped.
            if (t.BlockSize == 1) {
                if (!isEmpty(CodeImage[size_t(k)])) {
                    if (!setAddressUnlessNext(k)) return false;
                    if (!writeExpectingLineFeed("w%04lX\n", CodeImage[size_t(k)],
                                                LoaderMessage::CodeProgrammingError, k))
                        return false;
                }
            } else if (!ProgramBlock(k)) {
                if (!TargetInfo.Cancelled) Report(LoaderMessage::CodeBlockProgrammingError, k);
                return false;
            }
            // Progress is updated after each block; a false return means Cancel was pressed.
            if (!setProgress(codeProgress(k, t.CodeSize, t.DataSize))) return false;
        }
    }

    if (dataSelected()) {
        for (long i = 0; i < t.DataSize; ++i) {
            const int32_t byte = DataImage[size_t(i)];
            if (!isEmpty(byte)) {
                // Where a data byte lives on the target depends on the word mode.
                const long address = dataAddress(t.WordMode, i);
                if (!setAddressUnlessNext(address)) return false;
                if (!writeExpectingLineFeed("w%04lX\n", byte, LoaderMessage::DataProgrammingError, i)) return false;
                // On targets with blocks larger than one word, each data byte is read back and
                // only the low byte is compared.
                if (t.BlockSize != 1) {
                    long readBack = 0;
                    if (!setAddress(address) || !readWord(readBack)) return false;
                    if ((readBack & 0xFF) != byte) {
                        failQuietly();
                        Report(LoaderMessage::DataProgrammingError, i);
                        return false;
                    }
                }
            }
            if (!setProgress(dataProgress(i, t.CodeSize, t.DataSize))) return false;
        }
    }

    // A complete program: mark the user code valid.
    int deviceCode = 0;
    // The device code is read again, and the rest of the status block is padded as after the FF
    // mark.
    if (!readStatusCode(statusAddress, deviceCode) || !setAddress(statusAddress)) return false;
    if (!sendAndAck("w%02lX55\n", deviceCode)) return false;
    ++pointer_;
    if (!PadBlock(statusAddress + 1)) return false;
    ClosePort();
    closeDialog();
    return true;
}

bool TDeviceForm::askToContinue(LoaderMessage difference, long address, long read, long want)
{
    // Ok lets the verify go on; any other answer ends it with the port closed and no further
    // message.
    if (Report(difference, address, read, want) == ReportAnswer::Ok) return true;
    return failQuietly();
}

bool TDeviceForm::VerifyDevice()
{
    if (!ConnectTarget()) return false;
    beginOperation("%s - Verifying...");
    const TargetInfoRecord t = TargetInfo;

    if (codeSelected()) {
        for (long k = 0; k < t.CodeSize; ++k) {
            const int32_t want = CodeImage[size_t(k)];
            if (isEmpty(want)) continue;
            long word = 0;
            if (!setAddressUnlessNext(k) || !readWord(word)) return false;
            // Consecutive loaded words need no new address, because each read moves the pointer on
            // by one.
            if (word != want && !askToContinue(LoaderMessage::CodeVerifyError, k, word, want)) return false;
            if (!setProgress(codeProgress(k, t.CodeSize, t.DataSize))) return false;
        }
    }
    if (dataSelected()) {
        for (long i = 0; i < t.DataSize; ++i) {
            const int32_t want = DataImage[size_t(i)];
            if (isEmpty(want)) continue;
            long word = 0;
            if (!setAddressUnlessNext(dataAddress(t.WordMode, i)) || !readWord(word)) return false;
            // Only the low byte of a data word is compared and reported.
            if ((word & 0xFF) != want && !askToContinue(LoaderMessage::DataVerifyError, i, word & 0xFF, want))
                return false;
            if (!setProgress(dataProgress(i, t.CodeSize, t.DataSize))) return false;
        }
    }
    ClosePort();
    closeDialog();
    return true;
}

bool TDeviceForm::ReadDevice()
{
    if (!ConnectTarget()) return false;
    beginOperation("%s - Reading...");
    const TargetInfoRecord t = TargetInfo;

    if (!setAddress(0)) return false;
    // Each "r8" reply carries eight four-digit words, parsed at offsets 0, 4 and so on up to 28.
    // For CodeSize 8192 the last command starts at word 7928, so 7936 words are read; words past
    // CodeImageSize are dropped.
    for (long k = 0; k < t.CodeSize - BootloaderWords; k += 8) {
        char reply[42];
        if (!SendCommand("r8\n") || !ReadReply(reply, 41)) return false;
        pointer_ += 8;
        for (long j = 0; j < 8; ++j) {
            const long word = hexField(reply, size_t(j * 4), 4);
            if (word < 0) return invalidReply();
            if (k + j < CodeImageSize) CodeImage[size_t(k + j)] = int32_t(word);
        }
        if (!setProgress(codeProgress(k, t.CodeSize, t.DataSize))) return false;
    }
    if (!setAddress(dataAddress(t.WordMode, 0))) return false;
    for (long i = 0; i < t.DataSize; ++i) {
        long word = 0;
        if (!readWord(word)) return false;
        // Only the low byte of each data word is stored.
        if (i < DataImageSize) DataImage[size_t(i)] = int32_t(word & 0xFF);
        if (!setProgress(dataProgress(i, t.CodeSize, t.DataSize))) return false;
    }
    ClosePort();
    closeDialog();
    return true;
}

bool TDeviceForm::EraseDevice()
{
    const long statusAddress = ConnectTarget();
    if (!statusAddress) return false;
    // Returns success without showing the dialog or sending any erase.
    if (!TargetInfo.CanErase) {
        // This bootloader can't erase; programming overwrites in place.
        ClosePort();
        return true;
    }
    beginOperation("%s - Erasing...");
    const TargetInfoRecord t = TargetInfo;
    int deviceCode = 0;
    if (!readStatusCode(statusAddress, deviceCode)) return false;

    // An erase can't be cancelled.
    CancelBtn->setEnabled(false);
    // Re-enables Cancel on every return from here on, whether the erase succeeds or fails.
    struct EnableCancel {
        QPushButton *button;
        ~EnableCancel() { button->setEnabled(true); }
    } enableCancel{CancelBtn};

    // Each "e" command erases one row: with BlockSize 4 that is 32 words.
    const long row = long(t.BlockSize) * WordsPerEraseRow;
    for (long b = 0; b < t.CodeSize - BootloaderWords; b += row) {
        if (!setAddress(b) || !sendAndAck("e\n", 0)) return false;
        // The result is ignored because Cancel is disabled for the whole erase.
        setProgress(int(b * 100 / t.CodeSize));
    }
    // After the erase, the status word gets the FF mark and its block is padded.
    if (!setAddress(statusAddress) || !sendAndAck("w%02lXFF\n", deviceCode)) return false;
    ++pointer_;
    if (!PadBlock(statusAddress + 1)) return false;
    ClosePort();
    closeDialog();
    return true;
}

bool TDeviceForm::RunDevice()
{
    if (!ConnectTarget()) return false;
    // The "g" command gets no acknowledgement: the port is closed straight after sending it, and
    // no dialog is shown.
    if (!SendCommand("g\n")) return false;
    ClosePort();
    return true;
}

} // namespace pintra
