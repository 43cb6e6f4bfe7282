// Shared by the shell's window tests: a scripted user interface in place of
// message boxes, standard output and beeps; a per-test program folder; HEX
// files made on the spot; the six forms of the loader.
#pragma once

#include "bootloader_emulator.h"
#include "emulator_kit.h"
#include "loader/platform/loader_report.h"
#include "scripted_link.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace shelltest {

// The loader's one scripted user interface, as the link tests use it.
using Box = loadertest::ShownBox;
using FakeUi = loadertest::ScriptedLoaderUi;

// Intel HEX text: PIC16 program words by word address, data EEPROM bytes
// by index (word 0x2100 + i), an end record.
QString hexFile(const std::map<int, int> &words, const std::map<int, int> &dataBytes = {});
// One record line with its checksum.
QString hexRecord(int address, int type, const std::vector<int> &bytes);

// Every case: its own program folder (ProgramDir), the fake interface, the
// loader's state at its defaults, the six forms; a bootloader emulator on
// COM1 on request.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString &name) const { return dir.filePath(name); }
    QString writeFile(const QString &name, const QString &text) const;
    QString readFile(const QString &name) const;
    // Starts an emulator, maps COM1 to it and reaches it through an
    // EmulatorKit.
    bootemu::BootloaderEmulator &startTarget(bootemu::Config config = {});

    QTemporaryDir dir;
    FakeUi ui;
    std::unique_ptr<bootemu::BootloaderEmulator> emulator;
    std::unique_ptr<loadertest::EmulatorKit> emulatorKit;

private:
    QByteArray savedConfigHome;
};

} // namespace shelltest
