// What the workstation benchmarks share: CPU clocks, a Ui that answers every
// box and file dialog and notes when a given message is shown, and the
// program's frame and main window in a folder of their own.
#pragma once

#include "workstation/app/builds.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/ui.h"

#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <sys/resource.h>

namespace bench {

inline double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline double processCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto sec = [](const timeval &tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
    return sec(ru.ru_utime) + sec(ru.ru_stime);
}

// Answers the file dialog with `file`, every box with its default (No to a
// question), and ends `loop` once the message `done` has been shown.
class BenchUi : public ws::Ui {
public:
    explicit BenchUi(QString doneText) : done(std::move(doneText)) {}
    QString done;
    QString file;
    bool completed = false;
    QStringList shown;
    QEventLoop *loop = nullptr;

    ws::Answer message(const QString &text, ws::Buttons buttons, ws::Icon, const QString &, ws::Answer) override
    {
        shown << text;
        if (text == done) {
            completed = true;
            if (loop)
                loop->quit();
        }
        return buttons == ws::Buttons::YesNo ? ws::Answer::No : ws::Answer::Ok;
    }
    std::optional<QString> saveFileName(const ws::FileDialogRequest &) override { return file; }
    std::optional<QString> openFileName(const ws::FileDialogRequest &) override { return std::nullopt; }
    void setBusy(bool) override {}
    void endProgram() override { std::exit(1); }
};

// Talvane's frame and main window, with the program's folder and lock in a
// temporary folder; the lock is let go before that folder goes.
class BenchShell {
public:
    BenchShell()
    {
        ws::SetProgramFolder(m_dir.path());
        ws::SetInstanceLockPath(m_dir.filePath(QStringLiteral("instance.lock")));
        ws::app::SelectBuild(ws::app::TalvaneBuild());
        m_frame = std::make_unique<ws::MDIForm1>();
        if (!m_frame->MDIForm_Load())
            std::exit(1);
        m_frame->show();
        main = new ws::Main;
        m_frame->showChild(main);
    }
    ~BenchShell()
    {
        m_frame.reset();
        ws::ReleaseInstanceLock();
    }
    QString folder() const { return m_dir.path(); }
    ws::Main *main = nullptr;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ws::MDIForm1> m_frame;
};

} // namespace bench
