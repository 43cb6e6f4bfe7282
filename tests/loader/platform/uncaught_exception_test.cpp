// An exception that reaches the top, here from a slot run by an event, is
// said on standard output with "Exiting." and ends the program (status 0).
#include "loader/platform/loader_application.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

TEST(UncaughtException, FromASlotIsSaidAndEndsTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("stdout.txt"));
    struct Case { const char *name; std::function<void()> fault; QByteArray said; };
    const Case cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory.\nExiting.\n"},
        {"a library's error", [] { throw std::runtime_error("Port gone."); }, "Port gone.\nExiting.\n"},
        {"anything else", [] { throw 42; }, "Unexpected error.\nExiting.\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EXIT(
            {
                if (!std::freopen(QFile::encodeName(out).constData(), "w", stdout)) std::exit(2);
                QTimer timer;
                QObject::connect(&timer, &QTimer::timeout, c.fault);
                timer.start(1000);
                QTimerEvent tick(timer.timerId());
                pintra::DeliverOrEnd([&] { return QCoreApplication::sendEvent(&timer, &tick); });
                std::exit(3); // not reached
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
        QFile said(out);
        ASSERT_TRUE(said.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(said.readAll(), c.said) << c.name;
    }
}
