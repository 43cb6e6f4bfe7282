// A run-time error: a number and a description, as the error log shows them.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace ws {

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
inline constexpr int Overflow = 6;
inline constexpr int DivisionByZero = 11;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int InvalidPortNumber = 8002;
inline constexpr int PortAlreadyOpen = 8005;
inline constexpr int PortNotOpen = 8018;
inline constexpr int PortLost = 8020; // the port failed while open (hang-up, unplugged, I/O error)
inline constexpr int DeviceNotAvailable = 8012;
} // namespace err

[[noreturn]] inline void raiseOverflow() { throw RuntimeError(err::Overflow, QStringLiteral("Overflow")); }

} // namespace ws
