/*
 * Checks that RaiseError throws a RuntimeError whose number, description and what() match a fixed
 * vocabulary of error numbers and texts. Each test raises through the caught helper, which turns
 * the thrown error into a value so its fields can be compared. ErrorText gives the bare text for a
 * number, and MakeError builds the same error as RaiseError without throwing. Numbers outside the
 * vocabulary keep their number but get a general text, and details are worked into the text in a
 * wording that can differ by number.
 */
#include "common/runtime_error.h"

#include <gtest/gtest.h>
#include <functional>

using namespace common;

namespace {

// Runs the callable and returns the RuntimeError it threw. Only RuntimeError is caught, so any
// other exception leaves the helper and fails the test on its own.
RuntimeError caught(const std::function<void()> &raise)
{
    try {
        raise();
    } catch (const RuntimeError &e) {
        return e;
    }
    // Reaching this point means the callable returned without throwing. The empty error returned
    // after the failure only lets the caller go on and report its own mismatches.
    ADD_FAILURE() << "nothing was raised";
    return RuntimeError(0, QString());
}

} // namespace

TEST(RuntimeErrorVocabulary, EveryNumberRaisesItsText)
{
    const struct {
        int number;
        int expectedNumber; // the constant stands for the number users see
        const char *text;
    } cases[] = {
        {err::InvalidProcedureCall, 5, "Invalid procedure call or argument"},
        {err::Overflow, 6, "Overflow"},
        {err::SubscriptOutOfRange, 9, "Subscript out of range"},
        {err::DivisionByZero, 11, "Division by zero"},
        {err::TypeMismatch, 13, "Type mismatch"},
        {err::InternalError, 51, "Internal error"},
        {err::FileNotFound, 53, "File not found"},
        {err::BadFileMode, 54, "Bad file mode"},
        {err::DiskFull, 61, "Disk full"},
        {err::InputPastEndOfFile, 62, "Input past end of file"},
        {err::PathFileAccess, 75, "Path/File access error"},
        {err::PathNotFound, 76, "Path not found"},
        {err::InvalidPropertyValue, 380, "Invalid property value"},
        {err::InvalidPortNumber, 8002, "Invalid port number"},
        {err::PortAlreadyOpen, 8005, "Port already open"},
        {err::DeviceNotAvailable, 8012, "The device is not open"},
        {err::PortNotOpen, 8018, "Operation valid only when the port is open"},
        {err::PortLost, 8020, "The connection was lost; the port has been closed"},
        {err::SocketPermissionDenied, 10013, "Permission denied"},
        {err::AddressInUse, 10048, "Address in use"},
        {err::SocketHostNotFound, 11001, "Host not found"},
        {err::InvalidOperationAtCurrentState, 40020, "Invalid operation at current state"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Pins each constant to the number users see, so a renumbered constant fails here even
        // when its text still matches.
        EXPECT_EQ(c.number, c.expectedNumber);
        const RuntimeError e = caught([&] { RaiseError(c.number); });
        EXPECT_EQ(e.number(), c.expectedNumber);
        EXPECT_EQ(e.description(), QString::fromLatin1(c.text));
        // what() must hold the same characters as the description. For example, "Path/File access
        // error" is compared byte for byte.
        EXPECT_STREQ(e.what(), c.text);
        // ErrorText must agree with the raised description, so both give one wording for each
        // number.
        EXPECT_EQ(ErrorText(c.number), QString::fromLatin1(c.text));
    }
}

TEST(RuntimeErrorVocabulary, UnknownNumberStillRaisesWithAGeneralText)
{
    // Covers zero, a negative number and values past the largest known one. None of them may be
    // rejected, and each keeps its own number in the raised error.
    for (const int number : {0, 1, 7, 999, -5, 65535}) {
        SCOPED_TRACE(number);
        const RuntimeError e = caught([&] { RaiseError(number); });
        EXPECT_EQ(e.number(), number);
        EXPECT_EQ(e.description(), QStringLiteral("Application-defined or object-defined error"));
    }
}

TEST(RuntimeErrorVocabulary, DetailsAreNamedInTheNumbersOwnWording)
{
    const struct {
        const char *what;
        int number;
        QStringList details;
        QString text;
    } cases[] = {
        {"after the text", err::DiskFull, {QStringLiteral("page 7 could not be written to /d/a.qdf")},
         QStringLiteral("Disk full: page 7 could not be written to /d/a.qdf")},
        {"the lost port's own wording", err::PortLost,
         {QStringLiteral("COM3 (/dev/pts/4)"), QStringLiteral("the device hung up or was unplugged")},
         QStringLiteral("The connection on COM3 (/dev/pts/4) was lost (the device hung up or was unplugged); "
                        "the port has been closed")},
        {"a detail holding % signs is taken as it stands", err::PortLost,
         {QStringLiteral("COM1 (/tmp/%2%1)"), QStringLiteral("read error: 100%")},
         QStringLiteral("The connection on COM1 (/tmp/%2%1) was lost (read error: 100%); the port has been closed")},
        {"an unknown number", 4242, {QStringLiteral("more")},
         QStringLiteral("Application-defined or object-defined error: more")},
    };
    // Most numbers put the details after their text and a colon, as with DiskFull. PortLost
    // instead works its two details into its own sentence. Percent signs in a detail, as in "%2%1"
    // or "100%", must come out unchanged and must never be read as placeholders.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const RuntimeError e = caught([&] { RaiseError(c.number, c.details); });
        EXPECT_EQ(e.number(), c.number);
        EXPECT_EQ(e.description(), c.text);
        // MakeError must produce the same description as the raised error, without throwing.
        EXPECT_EQ(MakeError(c.number, c.details).description(), c.text);
    }
}
