// The multiple-document frame: its navigation bar (Talvane only), the area
// that holds the child windows, and the start-up done when it loads.
#pragma once

#include <QMainWindow>

class QMdiArea;
class QMdiSubWindow;

namespace ws {

class ListBar;
class ListBarTab;
class ListBarItem;
class FormWindow;

class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(QWidget *parent = nullptr);
    ~MDIForm1() override;

    // Start-up; false when the program must end (a second instance).
    bool MDIForm_Load();

    ListBar *ListBar1() const { return m_listBar; } // nullptr in the earlier build
    QMdiArea *area() const { return m_area; }

    // Shows a window as a child of the frame, or brings it to the front.
    void showChild(QWidget *window);
    // The window whose menus the menu bar shows.
    void updateMenus();

public slots:
    void ListBar1_ItemClick(ws::ListBarTab *tab, ws::ListBarItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Makes a child window large enough to show all it holds, growing the
    // frame for it within the screen, and keeps it inside the area.
    void fitChild(QMdiSubWindow *sub);
    void makeRoom(QSize childSize);
    static QSize decoration(QMdiSubWindow *sub);
    QSize openingSize();

    QMdiArea *m_area;
    ListBar *m_listBar = nullptr;
};

// The one frame (nullptr before it is made).
MDIForm1 *Frame();

// Navigation items 1 to 4 of the bar; no-ops without a bar.
void SetNavItemEnabled(int item, bool on);
bool NavItemEnabled(int item);
void RefreshNavBar();

// A window that keeps items 1 to 4 disabled for as long as it is open (the
// Download and Configuration windows): holding switches them off at once,
// and while any window holds them nothing switches them on. Releasing the
// last hold switches them on again.
void HoldNavigation(QObject *window);
void ReleaseNavigation(QObject *window);

// The start-up routines.
void GetAppVersion();
void TestForFileFolders();

// The single-instance guard: a lock in the user's runtime folder, else in the
// temporary folder (common/instance_lock.h); tests may move its lock file.
// Empty when the lock is held; otherwise the text that tells the user why the
// program does not start.
QString DefaultInstanceLockPath();
QString AcquireInstanceLock();
void ReleaseInstanceLock();
void SetInstanceLockPath(const QString &path);

} // namespace ws
