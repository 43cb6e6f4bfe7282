/*
 * Builds Intel HEX text for the shell tests and prepares and clears each case. SetUp gives every
 * case a temporary program folder, points XDG_CONFIG_HOME at a config folder inside it, resets the
 * loader's state and images, and attaches the scripted UI before creating the forms. TearDown
 * undoes this in reverse order: forms first, then the UI, then the emulator kit before the
 * emulator it wraps. startTarget adds an optional bootloader emulator that the loader reaches as
 * COM1.
 */
#include "shell_fixture.h"

#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"
#include "loader/ui/main_form.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace shelltest {

QString hexRecord(int address, int type, const std::vector<int> &bytes)
{
    // The checksum covers the byte count, both address bytes, the type and every data byte; the
    // last field is the two's complement of the sum's low byte, so hexRecord(0, 1, {}) sums to 1
    // and yields ":00000001FF".
    int sum = int(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
    QString line = QStringLiteral(":%1%2%3")
                       .arg(bytes.size(), 2, 16, QLatin1Char('0'))
                       .arg(address & 0xFFFF, 4, 16, QLatin1Char('0'))
                       .arg(type, 2, 16, QLatin1Char('0'));
    for (int b : bytes) {
        line += QStringLiteral("%1").arg(b & 0xFF, 2, 16, QLatin1Char('0'));
        sum += b & 0xFF;
    }
    line += QStringLiteral("%1").arg((0x100 - (sum & 0xFF)) & 0xFF, 2, 16, QLatin1Char('0'));
    return line.toUpper() + QLatin1Char('\n');
}

QString hexFile(const std::map<int, int> &words, const std::map<int, int> &dataBytes)
{
    // Starts with an extended address record of 0 (sum 6, checksum FA) and ends with the end
    // record; program words go at byte address w * 2, low byte first, so word 5 = 0x3FFF becomes
    // bytes FF 3F at 000A.
    QString text = hexRecord(0, 4, {0, 0});
    for (auto [w, value] : words) text += hexRecord(w * 2, 0, {value & 0xFF, value >> 8});
    // Each data EEPROM byte takes a whole word at (0x2100 + i) * 2, with a zero high byte.
    for (auto [i, value] : dataBytes) text += hexRecord((0x2100 + i) * 2, 0, {value & 0xFF, 0});
    return text + hexRecord(0, 1, {});
}

void ShellTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    pintra::resetState();
    pintra::state().ProgramDir = dir.path() + QLatin1Char('/');
    // The user's configuration folder of this case alone.
    savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
    pintra::ClearImages();
    // The UI is attached before the forms are created, so any message raised while they are built
    // goes to the fake.
    pintra::setLoaderUi(&ui);
    pintra::CreateLoaderForms();
    pintra::MainForm->ProgramFile = dir.filePath(QStringLiteral("pintra"));
    pintra::MainForm->Arguments.clear();
}

void ShellTest::TearDown()
{
    pintra::DestroyLoaderForms();
    pintra::setLoaderUi(nullptr);
    // The kit holds a reference to the emulator, so it is dropped before the emulator is stopped.
    emulatorKit.reset();
    if (emulator) emulator->stop();
    // A variable that was empty and one that was unset both end unset.
    if (savedConfigHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
}

bootemu::BootloaderEmulator &ShellTest::startTarget(bootemu::Config config)
{
    // The old kit is released before its emulator is replaced.
    emulatorKit.reset();
    emulator = std::make_unique<bootemu::BootloaderEmulator>(std::move(config));
    if (!emulator->start()) ADD_FAILURE() << "no pseudo-terminal";
    // The COM1 environment variable carries the pseudo-terminal path of the emulator, which is how
    // the loader's COM1 reaches it.
    qputenv("COM1", QByteArray::fromStdString(emulator->portPath()));
    emulatorKit = std::make_unique<loadertest::EmulatorKit>(*emulator);
    return *emulator;
}

QString ShellTest::writeFile(const QString &name, const QString &text) const
{
    const QString p = path(name);
    // Creates any missing parent folders; if the file can't be opened, nothing is written, and the
    // path is returned anyway.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toLatin1());
    return p;
}

QString ShellTest::readFile(const QString &name) const
{
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace shelltest
