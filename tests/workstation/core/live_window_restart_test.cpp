// A live window started again after a stop. The device answers every
// request, and the window asks again as soon as a reply is in, so sampling
// stops with one request unanswered. Its reply comes while the port is
// closed and stays on the line (a pseudo-terminal keeps it, as a USB
// adapter's buffer does), or, on a line that holds replies back, only once
// the port has opened again. Either way the next session must begin with its
// own first reply and lose none.
#include "live_window_fixture.h"

#include "udp_peer.h"
#include "udp_test_ports.h"
#include "workstation/core/accelerometers_window.h"
#include "workstation/core/angles_window.h"
#include "workstation/core/calibrate_window.h"
#include "workstation/core/remote_session.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/mscomm.h"
#include "workstation/rules/angle_datagram.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <functional>

using namespace ws;
using testsupport::SentStamps;
using testsupport::waitUntil;

namespace {

constexpr auto Hang = std::chrono::milliseconds(testsupport::HangMs); // only a hang reaches it
// The second session gets this many replies, then its next request goes
// unanswered: the loop falls silent and what it took is final.
constexpr int Answered = 5;

enum class Window { Accelerometers, Angles, Calibrate, RemoteSession };

// What the device holds: in the first session (the reply left over from it
// is made of these), for the second session's first reply, and for every
// reply after it; the last two as a window takes them ("x,y,z" counts, "x,y"
// degrees).
enum class Phase { Before, First, Later };

struct DeviceSamples {
    std::uint8_t request;
    std::vector<std::uint8_t> leftOver;
    std::function<void(kestrava::Emulator &, Phase)> set;
    QString first, later;
};

const DeviceSamples Accelerometer{
    'a',
    {0, 46, 2, 136, 1, 198}, // 46, 648, 454
    [](kestrava::Emulator &emu, Phase phase) {
        emu.setAccelerometers(phase == Phase::Before  ? kestrava::AccelerometerCounts{46, 648, 454}
                              : phase == Phase::First ? kestrava::AccelerometerCounts{477, 116, 496}
                                                      : kestrava::AccelerometerCounts{478, 117, 497});
    },
    QStringLiteral("477,116,496"),
    QStringLiteral("478,117,497")};

const DeviceSamples Angle{
    'A',
    {0x6A, 0xAA, 0x4F, 0x13}, // 150 and 55.6 degrees
    [](kestrava::Emulator &emu, Phase phase) {
        emu.setAngleWords(phase == Phase::Before  ? kestrava::AngleWords{0x6AAA, 0x4F13}
                          : phase == Phase::First ? kestrava::AngleWords{0x08BF, 0xBF25}
                                                  : kestrava::AngleWords{0x7FFF, 0x8000});
    },
    QStringLiteral("12.3,-45.6"),
    QStringLiteral("180,-90")};

struct Restart {
    const char *name;
    Window window;
    const DeviceSamples *samples;
    bool paced; // the emulator at the real line rate
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const Restart &r, std::ostream *os) { *os << r.name; }

const Restart Restarts[] = {
    {"Accelerometers", Window::Accelerometers, &Accelerometer, false},
    {"AccelerometersAtTheLineRate", Window::Accelerometers, &Accelerometer, true},
    {"Angles", Window::Angles, &Angle, false},
    {"Calibrate", Window::Calibrate, &Accelerometer, false},
    {"RemoteSessionSender", Window::RemoteSession, &Angle, false},
};

// A window under test, as the user works it.
struct Live {
    MSComm *port = nullptr;           // the port it samples on
    std::function<void()> sample;     // clicks Sample
    std::function<void()> keep;       // between the sessions: starts recording or sending
    std::function<QStringList()> took; // what it recorded or sent since keep, one entry a sample
    bool changesOnly = false;          // took holds a sample only where it differs from the one before
    // Bytes it writes on a port of its own opening before it samples
    // (Calibrate switches the shaker off), 0 for none.
    std::size_t writesFirst = 0;
};

class LiveWindowRestart : public testsupport::LiveWindowTest, public testing::WithParamInterface<Restart> {
protected:
    void TearDown() override
    {
        delete window.data();
        RemoteSession::SetSessionPorts(DefaultSendPort, DefaultReceivePort);
        LiveWindowTest::TearDown();
    }

    Live open(Window kind)
    {
        startShell(kind == Window::RemoteSession); // the remote session is Talvorn's
        CommPortNumber = 1;
        switch (kind) {
        case Window::Accelerometers: {
            auto *w = place(new Accelerometers);
            return recording(w->MSComm1, w->mnuSample, w->mnuSave);
        }
        case Window::Angles: {
            auto *w = place(new Angles);
            return recording(w->MSComm1, w->mnuSample, w->mnuSave);
        }
        case Window::Calibrate: {
            auto *w = place(new Calibrate);
            // Calibrate keeps no record: what it showed, each time it changed.
            QObject::connect(w->txtZ, &QLineEdit::textChanged, w, [this, w](const QString &z) {
                if (!z.isEmpty())
                    shown << QStringList{w->txtX->text(), w->txtY->text(), z}.join(QLatin1Char(','));
            });
            Live live{w->MSComm1, [w] { w->mnuSample->trigger(); }, [this] { shown.clear(); },
                      [this] { return shown; }};
            live.changesOnly = true;
            live.writesFirst = 3; // 'p', the shaker cell, 0
            return live;
        }
        case Window::RemoteSession: {
            const auto [senderPort, receiverPort] = testsupport::TwoFreeUdpPorts();
            RemoteSession::SetSessionPorts(senderPort, receiverPort);
            peer = std::make_unique<testsupport::Peer>("127.0.0.1", receiverPort);
            auto *w = place(new RemoteSession);
            EXPECT_TRUE(waitUntil([w] { return w->cmdReset->isEnabled(); })); // the host is looked up
            return {w->MSComm1, [w] { w->mnuSample->trigger(); }, [w] { w->optSend->click(); },
                    [this] {
                        peer->receive(0); // loopback datagrams are queued as they are sent
                        QStringList angles;
                        for (const QByteArray &d : peer->got) // "KSx/yKS"
                            angles << QString::fromLatin1(d.mid(2, d.size() - 4)).replace(QLatin1Char('/'),
                                                                                          QLatin1Char(','));
                        return angles;
                    }};
        }
        }
        return {};
    }

    // The window under test, shown on its own.
    template <class W> W *place(W *w)
    {
        window = w;
        w->show();
        return w;
    }

    // A window that records into a data file (Save).
    Live recording(MSComm *port, QAction *mnuSample, QAction *mnuSave)
    {
        const QString path = QDir(programDir()).filePath(QStringLiteral("restart.qdf"));
        return {port, [mnuSample] { mnuSample->trigger(); },
                [this, path, mnuSave] {
                    ui.queueFile(path);
                    mnuSave->trigger();
                },
                [path] {
                    QStringList samples;
                    for (const QString &line : fileLines(path).mid(10)) // after the header
                        samples << line.section(QLatin1Char(','), 1);
                    return samples;
                }};
    }

    // The second session took its own first reply, then the later ones, and
    // nothing was reported.
    void expectSecondSessionWhole(Live &w, const DeviceSamples &s)
    {
        QStringList expected{s.first};
        for (int k = 1; k < (w.changesOnly ? 2 : Answered); ++k)
            expected << s.later;
        EXPECT_EQ(w.took().join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
        for (const auto &m : ui.messages)
            EXPECT_FALSE(m.text.contains(QStringLiteral("Number:"))) << qPrintable(m.text);
    }

    QPointer<QWidget> window;
    QStringList shown;
    std::unique_ptr<testsupport::Peer> peer;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Windows, LiveWindowRestart, testing::ValuesIn(Restarts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(LiveWindowRestart, TheFirstSampleIsTheNewSessionsFirstReply)
{
    const Restart &c = GetParam();
    const DeviceSamples &s = *c.samples;
    if (c.paced)
        emu->setPacing(kestrava::Emulator::kLineBaud);
    Live w = open(c.window);

    // The first session stops while its third request waits for a reply.
    emu->injectFault({.kind = kestrava::FaultKind::Silence, .onlyCommand = s.request, .skip = 2});
    w.sample();
    ASSERT_TRUE(waitUntil([&] { return emu->armedFaults() == 0; }));
    w.sample();
    ASSERT_FALSE(w.port->PortOpen());
    // That reply comes now, with the port closed; for a window that writes
    // before it samples, once that write is whole, on the line when sampling
    // opens the port.
    const auto replyLate = [&] {
        emu->sendUnsolicited(s.leftOver);
        ASSERT_TRUE(emu->waitForOutputDrained(Hang));
    };
    if (!w.writesFirst)
        replyLate();

    w.keep();
    emu->injectFault({.kind = kestrava::FaultKind::Silence, .onlyCommand = s.request, .skip = Answered});
    s.set(emu.emu(), Phase::First);
    SentStamps handed(*w.port);
    QObject::connect(w.port, &MSComm::Sent, window, [&] {
        if (w.writesFirst && handed.bytes().size() == w.writesFirst)
            replyLate();
        // The device has the first request (and so its reply) before the
        // window reads anything: from here on it answers with the later values.
        if (handed.bytes().size() == w.writesFirst + 1) {
            ASSERT_TRUE(emu->waitForCommands(handed.commands().size(), Hang));
            ASSERT_EQ(emu->commands().back().command, s.request);
            s.set(emu.emu(), Phase::Later);
        }
    });
    emu->clearLog();
    w.sample();
    // The request left unanswered is sent only after the reply before it was taken.
    ASSERT_TRUE(waitUntil([&] { return emu->armedFaults() == 0; }));
    expectSecondSessionWhole(w, s);
}

// The line holds every reply back (a radio or Bluetooth serial link), and the
// user stops sampling and starts it again at once, while the answer to the
// window's last request is still on its way: it reaches the port after the
// port has opened again. The stop and the start come the moment the window
// has handed that request over.
TEST_P(LiveWindowRestart, AnAnswerStillOnItsWayIsNoSampleOfTheNextSession)
{
    const Restart &c = GetParam();
    const DeviceSamples &s = *c.samples;
    if (c.paced)
        emu->setPacing(kestrava::Emulator::kLineBaud);
    // Calibrate's start switches the shaker off and waits a second before it
    // samples: its line holds replies back longer than that.
    const int lateMs = c.window == Window::Calibrate ? 1500 : 400;
    // The first session stops with its second request out, one reply taken.
    constexpr std::size_t StopAt = 2;
    emu->injectFault({.kind = kestrava::FaultKind::Delay, .times = 100000, .amount = lateMs, .onlyCommand = s.request});
    emu->injectFault(
        {.kind = kestrava::FaultKind::Silence, .onlyCommand = s.request, .skip = int(StopAt) + Answered});
    Live w = open(c.window);
    s.set(emu.emu(), Phase::Before);

    SentStamps handed(*w.port);
    bool restarted = false;
    std::size_t requestsSeen = 0;
    QObject::connect(w.port, &MSComm::Sent, window, [&] {
        const auto commands = handed.commands();
        const auto requests = std::size_t(std::count_if(commands.begin(), commands.end(),
                                                        [&](const auto &r) { return r.command == s.request; }));
        if (requests == requestsSeen)
            return; // another byte (Calibrate's shaker write)
        requestsSeen = requests;
        if (requests == StopAt) {
            QTimer::singleShot(0, window, [&, handedCommands = commands.size()] {
                // The device has the request, so its answer carries the first
                // session's values; the second session's are set before it starts.
                ASSERT_TRUE(emu->waitForCommands(handedCommands, Hang));
                w.sample();
                w.keep();
                s.set(emu.emu(), Phase::First);
                w.sample();
                restarted = true;
            });
        } else if (requests == StopAt + 1) {
            ASSERT_TRUE(emu->waitForCommands(commands.size(), Hang));
            s.set(emu.emu(), Phase::Later);
        }
    });
    w.sample();
    // The second session's replies are in once its last request, the one the
    // device leaves unanswered, is out.
    ASSERT_TRUE(waitUntil([&] { return emu->armedFaults() == 1; }));
    ASSERT_TRUE(restarted);

    expectSecondSessionWhole(w, s);
}
