/*
 * Turns error numbers into texts and RuntimeError values through one fixed table, searched entry
 * by entry. ErrorText gives a number's plain text, or the generic text when the table lacks it.
 * MakeError builds on it: with details it takes the number's own detailed format when there is
 * one, or the plain text followed by ": %1", and fills in the details in one pass. Both RaiseError
 * overloads throw what MakeError builds.
 */
#include "common/runtime_error.h"

#include <algorithm>
#include <iterator>

namespace common {

namespace {

struct Entry {
    int number;
    const char *text;
    const char *detailed; // the text with details %1, %2...; nullptr: "<text>: %1"
};

// Every number appears once; PortLost is the only entry with a detailed format, so every other
// number with details reads "<text>: <first detail>".
constexpr Entry Vocabulary[] = {
    {err::InvalidProcedureCall, "Invalid procedure call or argument", nullptr},
    {err::Overflow, "Overflow", nullptr},
    {err::SubscriptOutOfRange, "Subscript out of range", nullptr},
    {err::DivisionByZero, "Division by zero", nullptr},
    {err::TypeMismatch, "Type mismatch", nullptr},
    {err::InternalError, "Internal error", nullptr},
    {err::FileNotFound, "File not found", nullptr},
    {err::BadFileMode, "Bad file mode", nullptr},
    {err::DiskFull, "Disk full", nullptr},
    {err::InputPastEndOfFile, "Input past end of file", nullptr},
    {err::PathFileAccess, "Path/File access error", nullptr},
    {err::PathNotFound, "Path not found", nullptr},
    {err::InvalidPropertyValue, "Invalid property value", nullptr},
    {err::InvalidPortNumber, "Invalid port number", nullptr},
    {err::PortAlreadyOpen, "Port already open", nullptr},
    {err::DeviceNotAvailable, "The device is not open", nullptr},
    {err::PortNotOpen, "Operation valid only when the port is open", nullptr},
    {err::PortLost, "The connection was lost; the port has been closed",
     "The connection on %1 was lost (%2); the port has been closed"},
    {err::SocketPermissionDenied, "Permission denied", nullptr},
    {err::AddressInUse, "Address in use", nullptr},
    {err::SocketHostNotFound, "Host not found", nullptr},
    {err::InvalidOperationAtCurrentState, "Invalid operation at current state", nullptr},
};

constexpr const char *UnknownErrorText = "Application-defined or object-defined error";

const Entry *find(int number)
{
    const auto it = std::find_if(std::begin(Vocabulary), std::end(Vocabulary),
                                 [number](const Entry &e) { return e.number == number; });
    // The pointer is into the static table, so it stays valid; nullptr means the number is not in
    // it.
    return it == std::end(Vocabulary) ? nullptr : it;
}

// The format with %1, %2... replaced by the details, in one pass: a detail
// that holds a '%' itself (a file name) is taken as it stands.
QString withDetails(const QString &format, const QStringList &details)
{
    QString text;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // Only one digit after '%' counts, and %1 names details[0]: with details {"COM1", "EOF"},
        // "%1 (%2)" gives "COM1 (EOF)". "%0", "%9" with fewer details, or a '%' at the end of the
        // text stay as they are.
        const int k = i + 1 < format.size() && format[i] == QLatin1Char('%') ? format[i + 1].digitValue() - 1 : -1;
        if (k >= 0 && k < details.size()) {
            text += details[k];
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

} // namespace

QString ErrorText(int number)
{
    const Entry *e = find(number);
    return QString::fromLatin1(e ? e->text : UnknownErrorText);
}

RuntimeError MakeError(int number, const QStringList &details)
{
    // Without details even PortLost takes its plain text, so no "%1" is ever left in a
    // description.
    if (details.isEmpty())
        return RuntimeError(number, ErrorText(number));
    const Entry *e = find(number);
    // Here the format holds only %1, so a second detail is dropped: DiskFull with {"page 7", "x"}
    // reads "Disk full: page 7".
    const QString format =
        e && e->detailed ? QString::fromLatin1(e->detailed) : ErrorText(number) + QStringLiteral(": %1");
    return RuntimeError(number, withDetails(format, details));
}

void RaiseError(int number) { throw MakeError(number); }

void RaiseError(int number, const QStringList &details) { throw MakeError(number, details); }

} // namespace common
