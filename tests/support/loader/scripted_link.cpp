/*
 * The scripted user interface records each box and hands out queued answers. The scripted kit
 * records each serial call as text and feeds input from a queue and its hooks. The fixture resets
 * loader state for each case and installs either kit or an emulator, whose command log it reads
 * back.
 */
#include "scripted_link.h"

#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"

#include <QDir>
#include <algorithm>
#include <chrono>
#include <thread>

namespace loadertest {

pintra::ReportAnswer ScriptedLoaderUi::messageBox(const QString &title, const QString &text,
                                                  pintra::ReportButtons buttons, pintra::ReportIcon icon)
{
    boxes.push_back({title, text, buttons, icon});
    // onBox runs before an answer is taken, so it may queue the answer for this box.
    if (onBox) onBox(boxes.back());
    if (answers.empty()) return pintra::ReportAnswer::Ok;
    const pintra::ReportAnswer a = answers.front();
    answers.pop_front();
    return a;
}

QStringList ScriptedLoaderUi::texts() const
{
    QStringList out;
    for (const ShownBox &b : boxes) out << b.text;
    return out;
}

void ScriptedKit::note(const std::string &call)
{
    calls.push_back(call);
    if (onCall) onCall(*this, call);
}

int ScriptedKit::Reset(int port, int, int)
{
    note("Reset " + std::to_string(port));
    // A failed open still records the attempt.
    return openFails ? -1 : 0;
}

int ScriptedKit::Putc(int, int ch)
{
    note(std::string("Putc ") + char(ch));
    // A stuck line fails Putc with -1 and Puts with 0 bytes, yet both calls are still recorded.
    return outputStuck ? -1 : ch;
}

int ScriptedKit::Puts(int, const char *text, int length)
{
    note("Puts " + std::string(text, size_t(length)));
    return outputStuck ? 0 : length;
}

int ScriptedKit::Getc(int)
{
    if (input.empty()) return -1;
    const int c = input.front();
    input.pop_front();
    return c;
}

bool ScriptedKit::WaitInput(int, int ms)
{
    if (onWait) onWait(*this);
    // It sleeps the full ms only when onWait left the queue empty, like a real wait that times
    // out.
    if (input.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return !input.empty();
}

bool ScriptedKit::WaitOutput(int, int ms)
{
    if (outputStuck) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return !outputStuck;
}

void LoaderLinkTest::SetUp()
{
    pintra::resetState();
    pintra::ClearImages();
    pintra::TargetInfo = {};
    pintra::setLoaderUi(&ui);
    // Nothing a test opens may reach a real port.
    qputenv("COM1", QDir::tempPath().toLocal8Bit() + "/no-such-port-for-loader-tests");
}

void LoaderLinkTest::TearDown()
{
    // The emulator kit holds a reference to the emulator, so it goes before the emulator stops.
    // The global kit and user interface are then cleared so that no stale pointer outlives the
    // case.
    emulatorKit.reset();
    if (emulator) emulator->stop();
    pintra::setSerialKit(nullptr);
    pintra::setLoaderUi(nullptr);
}

bootemu::BootloaderEmulator &LoaderLinkTest::startEmulator(bootemu::Config config)
{
    // Any earlier kit is dropped before the emulator it refers to is replaced.
    emulatorKit.reset();
    emulator = std::make_unique<bootemu::BootloaderEmulator>(std::move(config));
    EXPECT_TRUE(emulator->start());
    qputenv("COM1", QByteArray::fromStdString(emulator->portPath()));
    emulatorKit = std::make_unique<EmulatorKit>(*emulator);
    return *emulator;
}

ScriptedKit &LoaderLinkTest::useScriptedKit()
{
    kit = std::make_unique<ScriptedKit>();
    pintra::setSerialKit(kit.get());
    return *kit;
}

std::vector<std::string> LoaderLinkTest::afterConnect() const
{
    const std::vector<std::string> all = commands();
    // For example, "*", "rFFFF", "a1234", "r1", "w5" passes and leaves only "w5".
    const bool connection = all.size() >= 4 && all[0] == "*" && all[1] == "rFFFF" && all[2].size() == 5 &&
                            all[2][0] == 'a' && all[3] == "r1";
    if (!connection) {
        ADD_FAILURE() << "the exchange does not begin with one connection";
        return all;
    }
    return {all.begin() + 4, all.end()};
}

long LoaderLinkTest::countOf(const std::string &command) const
{
    long n = 0;
    // Only whole-line matches count, and each bool adds 0 or 1.
    for (const std::string &c : commands()) n += c == command;
    return n;
}

} // namespace loadertest
