// The pintra program itself, run as a batch file runs it: its own program
// folder (so its own pintra.ini), its own runtime and configuration folders
// (so its own instance lock and user settings), no display, COM ports mapped
// to the bootloader emulator or to paths that do not exist. Standard output
// is what a batch learns; the exit status is always 0.
#pragma once

#include "shell_fixture.h"

#include "bootloader_emulator.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

namespace shelltest {

class Pintra : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bootemu::BootloaderEmulator &startTarget(bootemu::Config config = {});

    struct Run {
        QString out;
        int exitCode = -1;
        bool finished = false;
    };

    QProcessEnvironment environment(const QString &comPort) const;
    // Runs the program to its end. The program's wake-up wait (100 ms, then
    // 10 ms after the reset pulse) is shorter than a busy machine may keep
    // the emulator's thread from running, and the program can't be made to
    // wait on it: a run that finds no target is run again (twice at most)
    // when the emulator's log shows that its answer to the first poll left
    // only after the next poll had come, that is after the whole wait.
    Run run(const QStringList &args, const QString &comPort = QStringLiteral("COM1"));
    // Starts the program and leaves it running.
    void start(QProcess &p, const QStringList &args, const QString &comPort = QStringLiteral("COM1"));

    QString firmware();
    bool settingsWritten() const;
    void writeSettings(const QByteArray &text);

    QTemporaryDir dir;
    QString program;
    QString runtimeDir, configDir; // the user's runtime and configuration folders
    QProcessEnvironment extraEnvironment; // added to every run
    qint64 fileSizeLimit = 0;             // bytes; every run is held to it when set
    std::unique_ptr<bootemu::BootloaderEmulator> emulator;

private:
    bool targetSlept(size_t from) const;
};

inline const QString Banner = QStringLiteral("Vendrik Loader 2.01\n");
inline const QString Exiting = QStringLiteral("Exiting.\n");

} // namespace shelltest
