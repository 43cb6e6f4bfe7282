// Base of the live-window tests (Accelerometers, Angles, Calibrate): the
// shell started with the Kestrava emulator on COM1, and a few readings of
// what the emulator received (the program's waits: sent_stamps.h).
#pragma once

#include "kestrava_fixture.h" // first: the emulator's header must come before Qt's keywords

#include "sent_stamps.h"
#include "wait.h"
#include "workstation/core/mdi_form.h"
#include "workstation_test.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace testsupport {

class LiveWindowTest : public WorkstationTest {
protected:
    // The window of type W among the frame's children, or nullptr.
    template <class W> static W *childOfFrame()
    {
        for (QMdiSubWindow *sub : ws::Frame()->area()->subWindowList())
            if (auto *w = qobject_cast<W *>(sub->widget()))
                return w;
        return nullptr;
    }

    // The commands the emulator received with this command byte.
    std::vector<kestrava::CommandRecord> commandsOf(std::uint8_t command)
    {
        std::vector<kestrava::CommandRecord> out;
        for (const auto &c : emu->commands())
            if (c.command == command)
                out.push_back(c);
        return out;
    }
    std::size_t countOf(std::uint8_t command) { return commandsOf(command).size(); }

    // The bytes of every write command received, in order.
    std::vector<std::vector<std::uint8_t>> writes()
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto &c : commandsOf('p'))
            out.push_back(c.bytes());
        return out;
    }

    // True when the command right after the last write is a sample request.
    static bool sampleFollowsLastWrite(const std::vector<kestrava::CommandRecord> &all, std::uint8_t request)
    {
        auto last = std::find_if(all.rbegin(), all.rend(), [](const auto &c) { return c.command == 'p'; });
        if (last == all.rend() || last == all.rbegin())
            return false;
        return (last - 1)->command == request;
    }

    static QStringList fileLines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromLatin1(f.readAll());
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    KestravaOnPort emu{1};
};

} // namespace testsupport
