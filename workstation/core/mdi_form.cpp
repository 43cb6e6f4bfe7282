/*
 * Sets up the program's main window, a multiple-document frame that holds the child windows, and
 * runs the start-up steps, beginning with a single-instance lock. Each child window is wrapped in
 * a sub-window by showChild. fitChild then makes it large enough to show its contents, calling
 * makeRoom to grow the frame within the screen when the area is too small. A queued re-fit runs
 * whenever the child's layout changes. The menu bar shows the menus of the active child. Free
 * functions share the frame pointer through g_frame and keep the four navigation items off while
 * any window holds them.
 */
#include "workstation/core/mdi_form.h"

#include "workstation/core/artwork.h"
#include "workstation/core/configuration_window.h"
#include "workstation/core/device_link.h"
#include "workstation/core/main_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/app_settings.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/form_window.h"
#include "workstation/platform/list_bar.h"
#include "workstation/platform/program_folders.h"
#include "workstation/platform/ui.h"
#include "workstation/rules/build_info.h"
#include "workstation/rules/number_text.h"

#include "common/instance_lock.h"

#include <QApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <memory>

namespace ws {

namespace {
// Set by the constructor and cleared by the destructor only when it still points at that frame, so
// Frame() never returns a destroyed window.
MDIForm1 *g_frame = nullptr;
std::unique_ptr<common::InstanceLock> g_instanceLock;
QString g_lockPath;
// QPointer entries turn null when their window is destroyed, so a window deleted without releasing
// stops counting as a holder the next time navigationHeld runs.
QList<QPointer<QObject>> g_navigationHolders;

bool navigationHeld()
{
    g_navigationHolders.removeAll(nullptr);
    return !g_navigationHolders.isEmpty();
}

void setNavItems(bool on)
{
    // Each item goes through SetNavItemEnabled, so turning items on still leaves them off while
    // any hold remains.
    for (int item = 1; item <= 4; ++item)
        SetNavItemEnabled(item, on);
    RefreshNavBar();
}
} // namespace

MDIForm1 *Frame() { return g_frame; }

MDIForm1::MDIForm1(QWidget *parent) : QMainWindow(parent), m_area(new QMdiArea(this))
{
    g_frame = this;
    setWindowTitle(QStringLiteral("Brelton Kestrava"));
    setWindowIcon(ProgramIcon());
    m_area->setBackground(QColor(128, 128, 128));
    // With the navigation bar, a splitter puts the bar on the left. Stretch factor 1 on the area
    // makes window resizes go to the area while the bar keeps its width.
    if (CurrentBuild().navigationBar) {
        auto *split = new QSplitter(this);
        m_listBar = new ListBar(split);
        split->addWidget(m_listBar);
        split->addWidget(m_area);
        split->setStretchFactor(1, 1);
        setCentralWidget(split);
        ListBarTab &tab = m_listBar->addTab(QStringLiteral("Menu Items"));
        // Only Connect starts enabled. These captions are matched word for word in
        // ListBar1_ItemClick.
        m_listBar->addItem(tab, QStringLiteral("Connect"), NavigationIcon(NavIcon::Connect), true);
        m_listBar->addItem(tab, QStringLiteral("Download-View Data"), NavigationIcon(NavIcon::Download), false);
        m_listBar->addItem(tab, QStringLiteral("Configure Device"), NavigationIcon(NavIcon::Configure), false);
        m_listBar->addItem(tab, QStringLiteral("Launch"), NavigationIcon(NavIcon::Launch), false);
        connect(m_listBar, &ListBar::ItemClick, this, &MDIForm1::ListBar1_ItemClick);
    } else {
        setCentralWidget(m_area);
    }
    connect(m_area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *) { updateMenus(); });
    // The frame opens at the size the largest child needs, capped to the screen. If that size does
    // not fit on the screen, the frame opens maximized instead.
    const QSize size = openingSize();
    const QRect screen = this->screen()->availableGeometry();
    resize(size.boundedTo(screen.size()));
    if (size.width() > screen.width() || size.height() > screen.height())
        setWindowState(Qt::WindowMaximized);
}

namespace {
// The height of the menu bar once a child window has put its menus there.
int MenuBarHeight()
{
    // A temporary bar with one menu is measured, because the real bar has no menus yet when the
    // opening size is computed.
    QMenuBar bar;
    bar.addMenu(QStringLiteral("&File"));
    return bar.sizeHint().height();
}
} // namespace

QSize MDIForm1::openingSize()
{
    // The largest child window is the Configuration window with its service
    // frames shown; the graph windows need no more than the frame's least.
    Configuration largest;
    largest.Form_KeyDown(Qt::Key_F8, Qt::ControlModifier);
    const QSize child = largest.sizeHint();
    const int frameWidth = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int titleHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int bar = m_listBar ? m_listBar->sizeHint().width() + style()->pixelMetric(QStyle::PM_SplitterWidth) : 0;
    // The width adds both frame sides and, when present, the navigation bar plus the splitter
    // handle. The height adds the title bar, one frame edge and the menu bar. For example, a
    // 900x600 child with a 4-pixel frame, a 22-pixel title, a 21-pixel menu bar and no navigation
    // bar gives 908x647, which is then raised to 1000x720.
    const QSize room(child.width() + 2 * frameWidth + bar,
                     child.height() + titleHeight + frameWidth + MenuBarHeight());
    return room.expandedTo(QSize(1000, 720));
}

MDIForm1::~MDIForm1()
{
    // Cuts the area's signals to this frame before its children are torn down, so
    // subWindowActivated cannot call updateMenus on a half-destroyed frame.
    m_area->disconnect(this);
    if (g_frame == this)
        g_frame = nullptr;
}

bool MDIForm1::MDIForm_Load()
{
    // The lock comes first. A second instance gets a message and false, and none of the start-up
    // steps run.
    if (const QString refused = AcquireInstanceLock(); !refused.isEmpty()) {
        MsgBox(refused);
        return false;
    }
    // Errors raised inside the steps are handled by Trap under the routine name and the form name.
    // The port number is the leading number of the saved port text.
    Trap(QStringLiteral("MDIForm_Load"), [] { return QStringLiteral("MDIForm1"); }, [] {
        PerfFrequency = PerformanceFrequency;
        GetAppVersion();
        PageCount = 2048;
        CommPortNumber = ToInteger(LeadingNumber(SavedCommPortText()));
        TestForFileFolders();
    });
    return true;
}

void MDIForm1::showChild(QWidget *window)
{
    // A window that is already shown is restored from minimized or maximized, activated, raised
    // and given the menu bar, and nothing else changes.
    for (QMdiSubWindow *sub : m_area->subWindowList()) {
        if (sub->widget() == window) {
            sub->showNormal();
            m_area->setActiveSubWindow(sub);
            sub->raise();
            updateMenus();
            return;
        }
    }
    // A window opens at the size it gave itself, else at the size it asks
    // for; fitChild() grows it where that does not show all it holds.
    const QSize own = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    // The size is read before addSubWindow because embedding the widget can change it. The
    // sub-window deletes itself, and with it the window, when it is closed.
    QMdiSubWindow *sub = m_area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose, true);
    sub->setWindowIcon(windowIcon());
    window->show();
    // The sub-window is sized to hold the window's own size plus its frame and title bar.
    sub->resize(own + decoration(sub));
    sub->show();
    m_area->setActiveSubWindow(sub);
    updateMenus(); // the menu bar takes its height before the window is fitted
    fitChild(sub);
    // A panel shown later makes the window grow to show it.
    window->installEventFilter(this);
}

bool MDIForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // Measured once the child's layout has taken in the change.
        QPointer<QWidget> window = qobject_cast<QWidget *>(watched);
        // Queued so the size is measured after the layout has settled. The QPointer skips a window
        // deleted in the meantime, and a window no longer inside a sub-window is left alone. The
        // event is never consumed.
        QMetaObject::invokeMethod(this, [this, window] {
            if (auto *sub = window ? qobject_cast<QMdiSubWindow *>(window->parentWidget()) : nullptr)
                fitChild(sub);
        }, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

QSize MDIForm1::decoration(QMdiSubWindow *sub)
{
    // The child window's frame and title bar around the window itself.
    const QMargins m = sub->contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void MDIForm1::fitChild(QMdiSubWindow *sub)
{
    QWidget *window = sub->widget();
    const QSize least = window->minimumSizeHint();
    const QSize hint = window->sizeHint();
    const QSize around = decoration(sub);
    // The area as the menu bar leaves it once it has taken the active
    // window's menus (its height follows later).
    const int menusToCome =
        menuBar()->actions().isEmpty() ? 0 : qMax(0, menuBar()->sizeHint().height() - centralWidget()->y());
    const QSize inside = m_area->viewport()->size() - around - QSize(0, menusToCome);
    // Only a side too short for what the window holds grows: towards the
    // size the window asks for as far as the area has room, and at least to
    // what it holds; the frame grows only for what the area cannot take.
    QSize wanted = window->size();
    if (wanted.width() < least.width())
        wanted.setWidth(qMax(least.width(), qMin(hint.width(), inside.width())));
    if (wanted.height() < least.height())
        wanted.setHeight(qMax(least.height(), qMin(hint.height(), inside.height())));
    wanted += around;
    makeRoom(wanted);
    if (wanted != sub->size())
        sub->resize(wanted);
    const QSize room = m_area->viewport()->size();
    // Moves the window back so its top-left corner keeps it inside the area. A window larger than
    // the area is placed at 0.
    sub->move(qBound(0, sub->x(), qMax(0, room.width() - sub->width())),
              qBound(0, sub->y(), qMax(0, room.height() - sub->height())));
}

void MDIForm1::makeRoom(QSize childSize)
{
    const QSize room = m_area->viewport()->size();
    // Nothing changes when the child already fits, or when the frame is maximized or full screen
    // and cannot grow.
    if ((room.width() >= childSize.width() && room.height() >= childSize.height()) || isMaximized() ||
        isFullScreen())
        return;
    // The frame grows only by each side's shortfall. Sides that already have room add 0.
    const QSize grown = size() + (childSize - room).expandedTo(QSize(0, 0));
    const QRect screen = this->screen()->availableGeometry();
    // The largest client size the screen allows once the frame's own border is subtracted. If the
    // grown size exceeds it, the frame is maximized instead.
    const QSize most = screen.size() - (frameGeometry().size() - size());
    if (grown.width() > most.width() || grown.height() > most.height()) {
        showMaximized();
    } else {
        resize(grown);
        // Moves the frame so it stays fully on the available screen area after growing.
        move(qBound(screen.left(), x(), screen.right() + 1 - frameGeometry().width()),
             qBound(screen.top(), y(), screen.bottom() + 1 - frameGeometry().height()));
    }
    // Applies the new size at once, so the viewport size that fitChild reads next reflects it.
    if (layout())
        layout()->activate();
}

void MDIForm1::updateMenus()
{
    QMdiSubWindow *sub = m_area->activeSubWindow();
    auto *form = sub ? qobject_cast<FormWindow *>(sub->widget()) : nullptr;
    // A child that is not a FormWindow also leaves the bar as it is.
    if (!form)
        return; // no active child: the bar keeps the last child's menus
    menuBar()->clear();
    for (QMenu *menu : form->formMenus())
        menuBar()->addMenu(menu);
}

void MDIForm1::ListBar1_ItemClick(ListBarTab *tab, ListBarItem *item)
{
    // Only items on the first tab act. Each is dispatched by its caption to the main form's menu
    // handler, and nothing happens while there is no main form.
    if (!tab || !item || tab->Index != 1)
        return;
    Main *m = MainForm();
    if (!m)
        return;
    const QString &name = item->DisplayName;
    if (name == QLatin1String("Connect"))
        m->mnuConnect_Click();
    else if (name == QLatin1String("Download-View Data"))
        m->mnuDownloaderase_Click();
    else if (name == QLatin1String("Configure Device"))
        m->mnuConfiguration_Click();
    else if (name == QLatin1String("Launch"))
        m->mnuLaunch_Click();
}

void SetNavItemEnabled(int item, bool on)
{
    if (g_frame && g_frame->ListBar1())
        g_frame->ListBar1()->Tabs(1).Items(item).Enabled = on && !navigationHeld();
}

void HoldNavigation(QObject *window)
{
    // A window that holds twice is kept only once, so one release frees it.
    if (!g_navigationHolders.contains(window))
        g_navigationHolders.append(window);
    setNavItems(false);
}

void ReleaseNavigation(QObject *window)
{
    g_navigationHolders.removeAll(window);
    // The items come back on only when this was the last hold.
    if (!navigationHeld())
        setNavItems(true);
}

bool NavItemEnabled(int item)
{
    if (g_frame && g_frame->ListBar1())
        return g_frame->ListBar1()->Tabs(1).Items(item).Enabled;
    return false;
}

void RefreshNavBar()
{
    if (g_frame && g_frame->ListBar1())
        g_frame->ListBar1()->Refresh();
}

void GetAppVersion()
{
    const BuildInfo &b = CurrentBuild();
    // For example, major 2, minor 1 and revision 7 give "2.1.7".
    AppVersion = QStringLiteral("%1.%2.%3").arg(b.major).arg(b.minor).arg(b.revision);
}

void TestForFileFolders()
{
    Trap(QStringLiteral("TestForFileFolders"), [] { return QStringLiteral("General"); }, [] {
        // Beside the executable, or under the user's data location.
        if (DataFilesFolder().isEmpty() || LogsFolder().isEmpty())
            RaiseError(err::PathFileAccess);
    });
}

void SetInstanceLockPath(const QString &path) { g_lockPath = path; }

void ReleaseInstanceLock() { g_instanceLock.reset(); }

QString DefaultInstanceLockPath()
{
    // The lock name is the lowercased build title followed by "-instance".
    return common::InstanceLock::defaultPath(CurrentBuild().title.toLower() + QStringLiteral("-instance"));
}

QString AcquireInstanceLock()
{
    // Once the lock is held, later calls succeed without making another lock.
    if (g_instanceLock)
        return {};
    auto lock = std::make_unique<common::InstanceLock>(g_lockPath.isEmpty() ? DefaultInstanceLockPath() : g_lockPath);
    switch (lock->acquire()) {
    case common::InstanceLock::Outcome::Held:
        // The held lock lives in g_instanceLock until ReleaseInstanceLock. On the other outcomes
        // the local lock is destroyed when the function returns.
        g_instanceLock = std::move(lock);
        return {};
    case common::InstanceLock::Outcome::Running:
        return QStringLiteral("The program is already running!");
    case common::InstanceLock::Outcome::NotMade:
        break;
    }
    return lock->failureText();
}

} // namespace ws
