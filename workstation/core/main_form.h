// The main child window: product picture and name, the File/Tools/Display/
// Help menus, the keyboard switches, and the controls the launch uses.
#pragma once

#include "workstation/platform/form_window.h"

class QAction;
class QGroupBox;
class QProgressBar;
class QTimer;

namespace ws {

class MSComm;

class Main : public FormWindow {
    Q_OBJECT
public:
    explicit Main(QWidget *parent = nullptr);
    ~Main() override;

    // Menus (top level) and items.
    QMenu *mnuFile, *mnuTools, *mnuDisplay, *mnuHelp;
    QAction *mnuConnect, *mnuExit;
    QAction *mnuDownloadErase, *mnuConfiguration, *mnuLaunch, *mnuGraph, *mnuGBP, *mnuCalibrate;
    QAction *mnuAcc, *mnuAngles, *mnuRemote;
    QAction *mnuHelpHelp, *mnuAbout;

    // The launch's controls.
    QGroupBox *fraErase;
    QProgressBar *PBar;
    QTimer *Timer1;
    MSComm *MSComm1;

    // Enable state of a top-level menu.
    static void setMenuEnabled(QMenu *menu, bool on);
    static bool menuEnabled(QMenu *menu);

public slots:
    void mnuConnect_Click();
    void mnuDownloaderase_Click();
    void mnuConfiguration_Click();
    void mnuLaunch_Click();
    void mnuAcc_Click();
    void mnuAngles_Click();
    void mnuCalibrate_Click();
    void mnuRemote_Click();
    void mnuGraph_Click();
    void mnuGBP_Click();
    void mnuAbout_Click();
    void mnuHelpHelp_Click();
    void mnuExit_Click();
    // Returns true when the key was one of the switches.
    bool Form_KeyDown(int key, Qt::KeyboardModifiers shift);

protected:
    // Main lives as long as the frame: its close box does nothing.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
};

// The one main window (nullptr before it is made).
Main *MainForm();

// "No comm port has been selected!" when no port is set; true when one is.
bool PortCheck();

} // namespace ws
