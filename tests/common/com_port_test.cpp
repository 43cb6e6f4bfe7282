/*
 * Checks that comPortPath(n) gives the COMn environment variable when it is set and not empty,
 * else /dev/ttyS(n-1). For example, port 12 with COM12 unset gives /dev/ttyS11.
 */
#include "common/com_port.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct PathCase {
    const char *what;
    int port;
    std::optional<QByteArray> variable; // nullopt: not set
    QString path;
};

} // namespace

TEST(ComPortPath, VariableWhenSetAndNotEmptyElseTtyS)
{
    const PathCase cases[] = {
        {"mapped", 7, QByteArray("/tmp/some-pty"), QStringLiteral("/tmp/some-pty")},
        {"unset", 12, std::nullopt, QStringLiteral("/dev/ttyS11")},
        {"set but empty", 3, QByteArray(), QStringLiteral("/dev/ttyS2")},
        {"the first port", 1, std::nullopt, QStringLiteral("/dev/ttyS0")},
        {"a path with spaces", 2, QByteArray("/tmp/my ports/a"), QStringLiteral("/tmp/my ports/a")},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The variable's name comes from the port number: port 7 reads COM7.
        const QByteArray name = "COM" + QByteArray::number(c.port);
        if (c.variable)
            qputenv(name.constData(), *c.variable);
        else
            qunsetenv(name.constData());
        EXPECT_EQ(common::comPortPath(c.port), c.path);
        // Unset after each case so its variable cannot reach a later case or test.
        qunsetenv(name.constData());
    }
}
