// A run-time error: a number and a description, as the error log shows them,
// and the one vocabulary of the errors the programs raise: each number has
// its constant (err::...) and its text, and every raise goes through
// RaiseError, so that a number always reads the same.
#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <string>

namespace common {

class RuntimeError : public std::exception {
public:
    RuntimeError(int number, QString description)
        : m_number(number), m_description(std::move(description)), m_what(m_description.toStdString()) {}

    int number() const { return m_number; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    int m_number;
    QString m_description;
    std::string m_what;
};

// Error numbers the programs raise.
namespace err {
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int DivisionByZero = 11;
inline constexpr int TypeMismatch = 13;
inline constexpr int InternalError = 51; // an exception that is no run-time error
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEndOfFile = 62;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int InvalidPropertyValue = 380;
inline constexpr int InvalidPortNumber = 8002;
inline constexpr int PortAlreadyOpen = 8005;
inline constexpr int DeviceNotAvailable = 8012;
inline constexpr int PortNotOpen = 8018;
inline constexpr int PortLost = 8020; // the port failed while open (hang-up, unplugged, I/O error)
inline constexpr int SocketPermissionDenied = 10013;
inline constexpr int AddressInUse = 10048;
inline constexpr int SocketHostNotFound = 11001;
inline constexpr int InvalidOperationAtCurrentState = 40020;
} // namespace err

// The text of an error number; a number outside the vocabulary reads
// "Application-defined or object-defined error".
QString ErrorText(int number);

// The error with its text; with details, the text that names them: "<text>:
// <detail>" (e.g. "Disk full: page 7 could not be written to ..."), or the
// number's own wording of them (the lost port names the port and the cause).
RuntimeError MakeError(int number, const QStringList &details = {});

[[noreturn]] void RaiseError(int number);
[[noreturn]] void RaiseError(int number, const QStringList &details);

} // namespace common

// The workstation names them as its own.
namespace ws {
using common::ErrorText;
using common::MakeError;
using common::RaiseError;
using common::RuntimeError;
namespace err = common::err;
} // namespace ws
