/*
 * Builds the main window: a centred picture and name, a hidden erase group with its progress bar,
 * a timer, a serial control, and menus whose items and order depend on the build. Each item opens
 * its window through Openers(), and the items that talk to the device pass PortCheck first.
 * Ctrl+F7 and Ctrl+F8, caught by a key preview, switch which Display items show and whether that
 * menu counts as enabled.
 */
#include "workstation/core/main_form.h"

#include "workstation/core/about_form.h"
#include "workstation/core/artwork.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/interval_timer.h"
#include "workstation/platform/key_preview.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/ui.h"
#include "workstation/rules/build_info.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace ws {

namespace {
Main *g_main = nullptr;
}

Main *MainForm() { return g_main; }

bool PortCheck()
{
    // Zero means no port was chosen; any other number passes without being checked against the
    // ports that are present.
    if (CommPortNumber == 0) {
        MsgBox(QStringLiteral("No comm port has been selected!"));
        return false;
    }
    return true;
}

Main::Main(QWidget *parent) : FormWindow(parent)
{
    // The last Main constructed is the one that MainForm() returns.
    g_main = this;
    setWindowTitle(QStringLiteral("Main"));
    buildMenus();

    auto *layout = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setPixmap(ProductPicture(220, 150));
    picture->setAlignment(Qt::AlignCenter);
    auto *name = new QLabel(QStringLiteral("Kestrava"), this);
    QFont f = name->font();
    f.setPointSize(28);
    f.setBold(true);
    name->setFont(f);
    name->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(picture);
    layout->addWidget(name);
    layout->addStretch(1);

    fraErase = new QGroupBox(QStringLiteral("Erase"), this);
    auto *eraseLayout = new QVBoxLayout(fraErase);
    PBar = new QProgressBar(fraErase);
    // The bar spans 0 to 2047 and starts empty; nothing in this file moves it.
    PBar->setRange(0, 2047);
    PBar->setValue(0);
    eraseLayout->addWidget(PBar);
    // The erase group stays hidden until something shows it; it sits below the name.
    fraErase->setVisible(false);
    layout->addWidget(fraErase);

    Timer1 = new IntervalTimer(this, 250);
    MSComm1 = new MSComm(this);

    // The handler's result decides whether a key is consumed, and only the two switches handled by
    // Form_KeyDown are.
    InstallKeyPreview(this, [this](int key, Qt::KeyboardModifiers mods) { return Form_KeyDown(key, mods); });
    setMinimumSize(420, 320);
}

Main::~Main()
{
    // It is cleared only while it still points here, so destroying an older Main leaves a newer
    // one registered.
    if (g_main == this)
        g_main = nullptr;
}

void Main::closeEvent(QCloseEvent *event) { event->ignore(); }

// A hidden action reports itself disabled, so the enabled state of a menu
// is kept beside it: Talvane's hidden Display menu still has one.
void Main::setMenuEnabled(QMenu *menu, bool on)
{
    // Both are set: the property keeps the state for menuEnabled, and the action greys the menu
    // out.
    menu->setProperty("menuEnabled", on);
    menu->menuAction()->setEnabled(on);
}

bool Main::menuEnabled(QMenu *menu)
{
    const QVariant stored = menu->property("menuEnabled");
    // A menu never passed to setMenuEnabled has no such property, so the action's own state is
    // read instead.
    return stored.isValid() ? stored.toBool() : menu->menuAction()->isEnabled();
}

void Main::buildMenus()
{
    // earlier chooses the Tools order (Launch, Configuration, Download, or else Download-View
    // Data, Configure Device, Launch), and it alone shows Graph, Graph Button Pushes, Calibrate
    // and the Display menu.
    const bool earlier = IsTalvorn();
    mnuFile = addFormMenu(QStringLiteral("&File"));
    mnuConnect = mnuFile->addAction(QStringLiteral("&Connect"), this, &Main::mnuConnect_Click);
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"), this, &Main::mnuExit_Click);

    mnuTools = addFormMenu(QStringLiteral("&Tools"));
    if (earlier) {
        mnuLaunch = mnuTools->addAction(QStringLiteral("&Launch"), this, &Main::mnuLaunch_Click);
        mnuConfiguration = mnuTools->addAction(QStringLiteral("&Configuration"), this, &Main::mnuConfiguration_Click);
        mnuDownloadErase = mnuTools->addAction(QStringLiteral("&Download"), this, &Main::mnuDownloaderase_Click);
    } else {
        mnuDownloadErase =
            mnuTools->addAction(QStringLiteral("&Download-View Data"), this, &Main::mnuDownloaderase_Click);
        mnuConfiguration =
            mnuTools->addAction(QStringLiteral("&Configure Device"), this, &Main::mnuConfiguration_Click);
        mnuLaunch = mnuTools->addAction(QStringLiteral("&Launch"), this, &Main::mnuLaunch_Click);
    }
    mnuGraph = mnuTools->addAction(QStringLiteral("&Graph"), this, &Main::mnuGraph_Click);
    mnuGBP = mnuTools->addAction(QStringLiteral("Graph &Button Pushes"), this, &Main::mnuGBP_Click);
    mnuCalibrate = mnuTools->addAction(QStringLiteral("Cali&brate"), this, &Main::mnuCalibrate_Click);
    mnuGraph->setVisible(earlier);
    mnuGBP->setVisible(earlier);
    mnuCalibrate->setVisible(earlier);
    // Tools starts disabled, and nothing in this file enables it.
    setMenuEnabled(mnuTools, false);

    mnuDisplay = addFormMenu(QStringLiteral("&Display"));
    mnuAcc = mnuDisplay->addAction(QStringLiteral("A&ccelerometers"), this, &Main::mnuAcc_Click);
    mnuAngles = mnuDisplay->addAction(QStringLiteral("&Angles"), this, &Main::mnuAngles_Click);
    mnuRemote = mnuDisplay->addAction(QStringLiteral("&Remote Session"), this, &Main::mnuRemote_Click);
    mnuRemote->setVisible(false);
    // Display is hidden unless earlier is set and starts disabled either way; its stored state
    // still toggles under Ctrl+F7 while it is hidden.
    mnuDisplay->menuAction()->setVisible(earlier);
    setMenuEnabled(mnuDisplay, false);

    mnuHelp = addFormMenu(QStringLiteral("&Help"));
    mnuHelpHelp = mnuHelp->addAction(QStringLiteral("&Help"), this, &Main::mnuHelpHelp_Click);
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About"), this, &Main::mnuAbout_Click);
}

void Main::mnuConnect_Click() { Open(Openers().Connect); }

// Items that talk to the device pass PortCheck first; Connect, Launch, Graph and Graph Button
// Pushes open without it.
void Main::mnuDownloaderase_Click()
{
    if (PortCheck())
        Open(Openers().DownloadErase);
}

void Main::mnuConfiguration_Click()
{
    if (PortCheck())
        Open(Openers().Configuration);
}

void Main::mnuLaunch_Click() { Open(Openers().Launch); }

void Main::mnuAcc_Click()
{
    if (PortCheck())
        Open(Openers().Accelerometers);
}

void Main::mnuAngles_Click()
{
    if (PortCheck())
        Open(Openers().Angles);
}

void Main::mnuCalibrate_Click()
{
    if (PortCheck())
        Open(Openers().Calibrate);
}

void Main::mnuRemote_Click()
{
    if (PortCheck())
        Open(Openers().RemoteSession);
}

void Main::mnuGraph_Click() { Open(Openers().Graph); }
void Main::mnuGBP_Click() { Open(Openers().GraphBP); }

void Main::mnuAbout_Click()
{
    // About runs modally on the stack and is destroyed when exec returns.
    About about(this);
    about.exec();
}

void Main::mnuHelpHelp_Click()
{
    MsgBox(QStringLiteral("Please refer to the Software Help Manual located on the distribution media!"));
}

void Main::mnuExit_Click() { ui().endProgram(); }

bool Main::Form_KeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Unless CtrlOnly accepts the modifiers, no key is handled, and returning false lets the key
    // reach its target.
    if (!CtrlOnly(shift))
        return false;
    if (key == Qt::Key_F8) {
        // Ctrl+F8 only flips whether Remote Session is visible and leaves the Display menu's state
        // alone.
        mnuRemote->setVisible(!mnuRemote->isVisible());
        return true;
    }
    if (key == Qt::Key_F7) {
        // Ctrl+F7 swaps two sets. From the start state (disabled, with Accelerometers and Angles
        // shown and Remote hidden), one press enables Display and leaves only Remote visible, and
        // a second press restores the start state.
        if (menuEnabled(mnuDisplay)) {
            setMenuEnabled(mnuDisplay, false);
            mnuAcc->setVisible(true);
            mnuAngles->setVisible(true);
            mnuRemote->setVisible(false);
        } else {
            setMenuEnabled(mnuDisplay, true);
            mnuAcc->setVisible(false);
            mnuRemote->setVisible(true);
            mnuAngles->setVisible(false);
        }
        return true;
    }
    return false;
}

} // namespace ws
