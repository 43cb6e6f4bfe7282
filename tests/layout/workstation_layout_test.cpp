// Every window of Talvane and Talvorn, in every state it can be in, shows all
// it holds. Set KS_LAYOUT_SHOTS to a folder to keep a picture of each.
#include "live_window_fixture.h" // first: the emulator's header comes before Qt's keywords

#include "layout_check.h"
#include "udp_test_ports.h"
#include "workstation/core/about_form.h"
#include "workstation/core/accelerometers_window.h"
#include "workstation/core/angles_window.h"
#include "workstation/core/calibrate_window.h"
#include "workstation/core/configuration_window.h"
#include "workstation/core/connect_form.h"
#include "workstation/core/eeprom_tool.h"
#include "workstation/core/main_form.h"
#include "workstation/core/remote_session.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/instruments.h"
#include "workstation/recordings/download_window.h"
#include "workstation/recordings/graph_bp_window.h"
#include "workstation/recordings/graph_window.h"
#include "workstation/rules/angle_datagram.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <functional>
#include <ostream>

using namespace ws;
using layoutcheck::BoxText;
using testsupport::waitUntil;

namespace {

// The longest texts the boxes can be given: a decoded angle word with its 15
// digits, a 16-bit word, a signed count, a byte, a live angle.
const QString XAngle = QStringLiteral("-179.994506668294");
const QString YAngle = QStringLiteral("-89.9972533341472");
const QString Word = QStringLiteral("65535");
const QString Count = QStringLiteral("-32768");
const QString LiveAngle = QStringLiteral("-179.9");

// A window to check plus the boxes in it that must show given texts whole.
struct Opened {
    QWidget *window = nullptr;
    std::vector<BoxText> texts;
};

// Declared ahead so Opener can take the fixture before its definition.
class WindowLayout;
using Opener = std::function<Opened(WindowLayout &)>;

// talvorn picks which program startShell starts before the case opens its window.
struct WindowCase {
    const char *name;
    bool talvorn;
    Opener open;
};

// Test listings name the case, not the bytes of its opener.
inline void PrintTo(const WindowCase &c, std::ostream *out) { *out << c.name; }

class WindowLayout : public testsupport::LiveWindowTest, public ::testing::WithParamInterface<WindowCase> {
public:
    using testsupport::WorkstationTest::main;
    using testsupport::WorkstationTest::ui;
    // The window the frame shows in front.
    QWidget *front() const
    {
        // Returns null when no child window is active, so a failed opener shows up as a null
        // window.
        QMdiSubWindow *sub = Frame()->area()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }
    // Calls the opener, lets layout finish, then returns the front child cast to W. The cast gives
    // null if the front window is of another type.
    template <class W> W *openChild(const std::function<void()> &opener)
    {
        opener();
        settle();
        return qobject_cast<W *>(front());
    }
    // Lets queued layout and resize work finish.
    static void settle()
    {
        for (int k = 0; k < 3; ++k)
            QCoreApplication::processEvents();
    }
    // Sends Ctrl+key straight to the widget and waits for it to settle, so the result is in place
    // before the check; the Ctrl+F8 cases below use it.
    static void ctrl(QWidget *w, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QCoreApplication::sendEvent(w, &press);
        settle();
    }
    // Waits until the shell's UI has recorded a message after the window opens, then settles, so
    // the window is checked after that message has been shown.
    Configuration *configuration()
    {
        auto *w = openChild<Configuration>(Openers().Configuration);
        EXPECT_TRUE(waitUntil([&] { return !ui.messages.empty(); }));
        settle();
        return w;
    }
    // Decoded angle words need the longest texts: X boxes get XAngle, Y boxes YAngle, and box 30 a
    // three-digit byte.
    static std::vector<BoxText> configurationTexts(Configuration *w)
    {
        return {{w->NumEdit(14)->editor(), XAngle}, {w->NumEdit(18)->editor(), XAngle},
                {w->NumEdit(16)->editor(), YAngle}, {w->NumEdit(24)->editor(), YAngle},
                {w->NumEdit(30)->editor(), QStringLiteral("255")}};
    }
    // The Ctrl+F8 cases show further boxes, which hold 16-bit words and a four-digit year.
    static std::vector<BoxText> launchTexts(Configuration *w)
    {
        auto texts = configurationTexts(w);
        texts.push_back({w->NumEdit(2)->editor(), Word});
        texts.push_back({w->NumEdit(62)->editor(), Word});
        texts.push_back({w->shownBox(QStringLiteral("txtSerialNumber")), Word});
        texts.push_back({w->shownBox(QStringLiteral("txtYear")), QStringLiteral("2024")});
        return texts;
    }
    static std::vector<BoxText> accTexts(Accelerometers *w)
    {
        return {{w->txtX, Count}, {w->txtY, Count}, {w->txtZ, Count}};
    }
    static std::vector<BoxText> dacTexts(Accelerometers *w)
    {
        auto texts = accTexts(w);
        for (QLineEdit *box : {w->txtSX, w->txtSY, w->txtSZ})
            texts.push_back({box, Word});
        return texts;
    }
    static std::vector<BoxText> angleTexts(Angles *w)
    {
        return {{w->txtWordX, Word}, {w->txtTareX, XAngle}, {w->txtTareY, YAngle}, {w->txtX, LiveAngle}};
    }
    static std::vector<BoxText> calibrateTexts(Calibrate *w)
    {
        return {{w->txtX, Count}, {w->txtMinZ, Count}, {w->txtOffsetY, QStringLiteral("-32767.5")},
                {w->txtGainX, QStringLiteral("32767.5")}};
    }
    // Two free UDP ports are set before the session opens, so it does not bind the defaults
    // another process may hold. Ctrl+F8 goes to the main form before the menu opens the window.
    RemoteSession *remote()
    {
        const auto [send, receive] = testsupport::TwoFreeUdpPorts();
        RemoteSession::SetSessionPorts(send, receive);
        main->Form_KeyDown(Qt::Key_F8, Qt::ControlModifier);
        return openChild<RemoteSession>([this] { main->mnuRemote_Click(); });
    }
    static std::vector<BoxText> remoteTexts(RemoteSession *w)
    {
        return {{w->txtX, LiveAngle}, {w->txtPort, Word}, {w->txtBind, Word}, {w->txtLH1, QStringLiteral("255")}};
    }
    // Restores the default ports so a later case that opens a session starts from the defaults.
    void TearDown() override
    {
        RemoteSession::SetSessionPorts(DefaultSendPort, DefaultReceivePort);
        LiveWindowTest::TearDown();
    }
};

// Texts are built only when a text function is given and the window opened, so a missing window
// yields an empty list rather than a crash.
template <class W> Opened Child(WindowLayout &t, const std::function<void()> &opener, std::vector<BoxText> (*texts)(W *) = nullptr)
{
    W *w = t.openChild<W>(opener);
    return {w, texts && w ? texts(w) : std::vector<BoxText>{}};
}

// The dialog is parented to the main form and deleted by Qt when closed. It has no MDI sub-window,
// so the test below checks it alone.
template <class Dialog> Opened Dialog_(WindowLayout &t)
{
    auto *d = new Dialog(t.main);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    WindowLayout::settle();
    return {d, {}};
}

// Each case opens one window in one state; cases marked true run under Talvorn.
const WindowCase Cases[] = {
    {"Main", false, [](WindowLayout &t) { return Opened{t.main, {}}; }},
    {"MainErasing", false,
     [](WindowLayout &t) {
         // Shows the erase frame of the main form, which is not visible in the plain Main case.
         t.main->fraErase->setVisible(true);
         WindowLayout::settle();
         return Opened{t.main, {}};
     }},
    {"MainTalvorn", true, [](WindowLayout &t) { return Opened{t.main, {}}; }},
    {"Connect", false,
     [](WindowLayout &t) {
         Opened o = Dialog_<Connect>(t);
         // "16" is the widest port number this case asks the box to show.
         o.texts = {{static_cast<Connect *>(o.window)->NumEditCommPort->editor(), QStringLiteral("16")}};
         return o;
     }},
    {"About", false, [](WindowLayout &t) { return Dialog_<About>(t); }},
    {"Eeprom", false,
     [](WindowLayout &t) {
         Opened o = Dialog_<EEPROM>(t);
         auto *d = static_cast<EEPROM *>(o.window);
         // Address 263 and -255 are the widest texts this case gives the address and value boxes.
         o.texts = {{d->NumEditAddress->editor(), QStringLiteral("263")}, {d->txtValue, QStringLiteral("-255")}};
         return o;
     }},
    {"Configuration", false,
     [](WindowLayout &t) {
         Configuration *w = t.configuration();
         return Opened{w, WindowLayout::configurationTexts(w)};
     }},
    {"ConfigurationService", false,
     [](WindowLayout &t) {
         Configuration *w = t.configuration();
         WindowLayout::ctrl(w, Qt::Key_F8);
         return Opened{w, WindowLayout::launchTexts(w)};
     }},
    {"ConfigurationTalvorn", true,
     [](WindowLayout &t) {
         Configuration *w = t.configuration();
         return Opened{w, WindowLayout::configurationTexts(w)};
     }},
    {"ConfigurationServiceTalvorn", true,
     [](WindowLayout &t) {
         Configuration *w = t.configuration();
         WindowLayout::ctrl(w, Qt::Key_F8);
         return Opened{w, WindowLayout::launchTexts(w)};
     }},
    {"Accelerometers", false,
     [](WindowLayout &t) { return Child<Accelerometers>(t, Openers().Accelerometers, &WindowLayout::accTexts); }},
    {"AccelerometersDac", false,
     [](WindowLayout &t) {
         Opened o = Child<Accelerometers>(t, Openers().Accelerometers, &WindowLayout::dacTexts);
         WindowLayout::ctrl(o.window, Qt::Key_F8);
         return o;
     }},
    {"AccelerometersDacSampling", false,
     [](WindowLayout &t) {
         Opened o = Child<Accelerometers>(t, Openers().Accelerometers, &WindowLayout::dacTexts);
         auto *w = static_cast<Accelerometers *>(o.window);
         WindowLayout::ctrl(w, Qt::Key_F8);
         // Sampling fills the boxes, and the wait on txtX ensures values are shown before the
         // check.
         w->mnuSample->trigger();
         EXPECT_TRUE(waitUntil([&] { return !w->txtX->text().isEmpty(); }));
         WindowLayout::settle();
         return o;
     }},
    {"AccelerometersDacTalvorn", true,
     [](WindowLayout &t) {
         Opened o = Child<Accelerometers>(t, [&t] { t.main->mnuAcc_Click(); }, &WindowLayout::dacTexts);
         WindowLayout::ctrl(o.window, Qt::Key_F8);
         return o;
     }},
    {"Angles", false, [](WindowLayout &t) { return Child<Angles>(t, Openers().Angles, &WindowLayout::angleTexts); }},
    {"AnglesSampling", false,
     [](WindowLayout &t) {
         Opened o = Child<Angles>(t, Openers().Angles, &WindowLayout::angleTexts);
         auto *w = static_cast<Angles *>(o.window);
         w->mnuSample->trigger();
         EXPECT_TRUE(waitUntil([&] { return !w->txtX->text().isEmpty(); }));
         w->cmdTareX->click(); // the caption turns to "Tare X"
         WindowLayout::settle();
         return o;
     }},
    {"Calibrate", false,
     [](WindowLayout &t) { return Child<Calibrate>(t, Openers().Calibrate, &WindowLayout::calibrateTexts); }},
    {"CalibrateSampling", true,
     [](WindowLayout &t) {
         Opened o = Child<Calibrate>(t, [&t] { t.main->mnuCalibrate_Click(); }, &WindowLayout::calibrateTexts);
         auto *w = static_cast<Calibrate *>(o.window);
         w->mnuSample->trigger();
         // Waits for the offsets to appear, so the sampled texts are on screen when the layout is
         // checked.
         EXPECT_TRUE(waitUntil([&] { return !w->txtOffsetX->text().isEmpty(); }));
         WindowLayout::settle();
         return o;
     }},
    {"RemoteSessionSender", true,
     [](WindowLayout &t) {
         RemoteSession *w = t.remote();
         return Opened{w, WindowLayout::remoteTexts(w)};
     }},
    {"RemoteSessionReceiver", true,
     [](WindowLayout &t) {
         RemoteSession *w = t.remote();
         // Switching to the second option changes which controls the session window shows.
         w->optSession2->click();
         WindowLayout::settle();
         return Opened{w, WindowLayout::remoteTexts(w)};
     }},
    {"Download", false,
     [](WindowLayout &t) {
         auto *w = t.openChild<rec::DownloadErase>(Openers().DownloadErase);
         return Opened{w, {{w->txtMode, QStringLiteral("Linear")}, {w->txtBufferLen, Word}}};
     }},
    {"DownloadWatchdog", true,
     [](WindowLayout &t) {
         auto *w = t.openChild<rec::DownloadErase>(Openers().DownloadErase);
         // The progress title is given its longest form and the warning is made visible, so both
         // occupy their room as in a long watchdog download.
         w->fraPBar->setTitle(QStringLiteral("Downloading page 2047"));
         w->lblWarning->setVisible(true);
         WindowLayout::settle();
         return Opened{w, {{w->txtTimer, QStringLiteral("99999")}}};
     }},
    {"Graph", false,
     [](WindowLayout &t) {
         auto *w = t.openChild<rec::Graph>(Openers().Graph);
         return Opened{w, {{w->txtPageNumberX, QStringLiteral("2047")}}};
     }},
    {"GraphTalvorn", true, [](WindowLayout &t) { return Opened{t.openChild<rec::Graph>(Openers().Graph), {}}; }},
    {"GraphBP", false,
     [](WindowLayout &t) {
         auto *w = t.openChild<rec::GraphBP>(Openers().GraphBP);
         // Both boxes are checked against the same six-digit text.
         return Opened{w, {{w->txtBPNumber, QStringLiteral("270204")}, {w->txtBPValue, QStringLiteral("270204")}}};
     }},
    {"GraphBPTalvorn", true, [](WindowLayout &t) { return Opened{t.openChild<rec::GraphBP>(Openers().GraphBP), {}}; }},
};

} // namespace

TEST_P(WindowLayout, ShowsEverythingItHolds)
{
    const WindowCase &c = GetParam();
    // The shell starts as the case's program before anything else is set.
    startShell(c.talvorn);
    CommPortNumber = 1;
    // Items 2 to 4 of the navigation bar are enabled before any window opens.
    for (int item = 2; item <= 4; ++item)
        SetNavItemEnabled(item, true);
    // The frame's size is taken before opening, so a frame that grows to hold the child is caught
    // below.
    const QSize frameSize = Frame()->size();
    const Opened opened = c.open(*this);
    ASSERT_NE(opened.window, nullptr);
    settle();
    const QStringList faults = layoutcheck::LayoutFaults(opened.window, opened.texts);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

    // Child windows sit in a QMdiSubWindow; dialogs do not and stop after their picture.
    auto *sub = qobject_cast<QMdiSubWindow *>(opened.window->parentWidget());
    // The sub-window is pictured with its title bar and border rather than the bare contents.
    layoutcheck::SaveShot(sub ? static_cast<QWidget *>(sub) : opened.window, QString::fromLatin1(c.name));
    if (!sub)
        return;
    // The child window stands whole inside the frame, and the frame on the
    // screen.
    const QRect area = Frame()->area()->viewport()->rect();
    EXPECT_TRUE(area.contains(sub->geometry())) << "child window " << sub->geometry().width() << "x"
                                                << sub->geometry().height() << " outside the frame's area "
                                                << area.width() << "x" << area.height();
    EXPECT_EQ(Frame()->size(), frameSize) << "the frame does not hold this child window as it opens";
    // frameGeometry includes the window decoration, which must also fit the screen's available
    // area.
    const QRect screen = Frame()->screen()->availableGeometry();
    EXPECT_LE(Frame()->frameGeometry().width(), screen.width());
    EXPECT_LE(Frame()->frameGeometry().height(), screen.height());
    // LeftOut skips everything inside the MDI area, so this checks only the frame's own controls
    // with the child open.
    const QStringList frameFaults = layoutcheck::LayoutFaults(Frame());
    EXPECT_TRUE(frameFaults.isEmpty()) << frameFaults.join(QLatin1Char('\n')).toStdString();
}

// The case name becomes the test name and matches the picture's file name.
INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowLayout, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<WindowCase> &info) {
                             return std::string(info.param.name);
                         });
