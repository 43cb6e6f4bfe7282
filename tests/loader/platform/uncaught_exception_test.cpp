// An exception that reaches the top, here from a slot run by an event: a
// window run shows it in a box and goes on; a run nobody watches says it on
// standard output with "Exiting." and ends (status 0). Each case runs in a
// child process, so that a run that wrongly ends cannot pass for one that
// went on.
#include "loader/platform/loader_application.h"
#include "loader/rules/loader_state.h"
#include "scripted_link.h"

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

namespace {

constexpr int WentOn = 7; // the child's status when the program went on

enum class RunKind { Window, Silent, Information, NoDisplay };

class UncaughtException : public loadertest::LoaderLinkTest {};

} // namespace

TEST_F(UncaughtException, WindowRunShowsItAndGoesOnOthersSayItAndEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("stdout.txt"));
    const QByteArray box = "box \"Vendrik Loader\" with the error icon: ";
    struct Case {
        const char *what;
        RunKind run;
        std::function<void()> fault;
        int status;
        QByteArray said; // on standard output, then the boxes shown
    };
    const Case cases[] = {
        {"window run, out of memory", RunKind::Window, [] { throw std::bad_alloc(); }, WentOn, box + "Out of memory.\n"},
        {"window run, a library's error", RunKind::Window, [] { throw std::runtime_error("Port gone."); }, WentOn,
         box + "Port gone.\n"},
        {"window run, anything else", RunKind::Window, [] { throw 42; }, WentOn, box + "Unexpected error.\n"},
        {"silent run (/S)", RunKind::Silent, [] { throw std::bad_alloc(); }, 0, "Out of memory.\nExiting.\n"},
        {"target information run (/I)", RunKind::Information, [] { throw std::runtime_error("Port gone."); }, 0,
         "Port gone.\nExiting.\n"},
        {"no display", RunKind::NoDisplay, [] { throw 42; }, 0, "Unexpected error.\nExiting.\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EXIT(
            {
                if (!std::freopen(QFile::encodeName(out).constData(), "w", stdout)) std::exit(2);
                pintra::state().SilentMode = c.run == RunKind::Silent;
                ui.askable = c.run != RunKind::NoDisplay;
                // The timer's slot fails once; the next tick is delivered as usual.
                int ticks = 0;
                QTimer timer;
                QObject::connect(&timer, &QTimer::timeout, [&] {
                    if (++ticks == 1) c.fault();
                });
                timer.start(1000);
                QTimerEvent tick(timer.timerId());
                for (int i = 0; i < 2; ++i)
                    pintra::DeliverOrHandle(c.run == RunKind::Information,
                                            [&] { return QCoreApplication::sendEvent(&timer, &tick); });
                for (const loadertest::ShownBox &b : ui.boxes) {
                    const bool errorBox = b.icon == pintra::ReportIcon::Error && b.buttons == pintra::ReportButtons::Ok;
                    std::printf("box \"%s\" with the %s icon: %s\n", qPrintable(b.title),
                                errorBox ? "error" : "wrong", qPrintable(b.text));
                }
                std::printf("%s", qPrintable(ui.out));
                std::fflush(stdout);
                std::exit(ticks == 2 ? WentOn : 3);
            },
            ::testing::ExitedWithCode(c.status), "")
            << c.what;
        QFile said(out);
        ASSERT_TRUE(said.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(said.readAll().toStdString(), c.said.toStdString()) << c.what;
    }
}
