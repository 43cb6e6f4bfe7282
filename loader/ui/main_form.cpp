/*
 * Builds the main window with its panel of tool buttons and five menus, and holds the handlers for
 * the port, baud rate, views, window style and Options marks. Each menu item comes from addItem,
 * addMark or addRadio, and each tool button from the panel's tool helper; all of them send their
 * click through RunCommand, so a click made while another command runs is dropped. Checkable marks
 * reach their handlers unchanged by the click, and each handler sets the mark itself.
 * CreateLoaderForms builds the global forms and wires them to this window, and DestroyLoaderForms
 * deletes them and clears the pointers.
 */
#include "loader/ui/main_form.h"

#include "loader/rules/loader_state.h"
#include "loader/ui/about_form.h"
#include "loader/ui/data_form.h"
#include "loader/ui/device_ops.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QStyle>
#include <QToolButton>

namespace pintra {

namespace {

// The Comm Port items' handlers, COM1 to COM6.
void (TMainForm::*const PortClicks[6])() = {&TMainForm::FileCOM1Click, &TMainForm::FileCOM2Click,
                                            &TMainForm::FileCOM3Click, &TMainForm::FileCOM4Click,
                                            &TMainForm::FileCOM5Click, &TMainForm::FileCOM6Click};

} // namespace

// The stays-on-top flag is set here to agree with the Stay On Top mark, which starts checked;
// FormActivate later applies the value kept in the loader state.
TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(LoaderTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setBackgroundRole(QPalette::Dark);

    buildPanel();
    buildFileMenu(menuBar()->addMenu(QStringLiteral("&File")));
    buildViewMenu(menuBar()->addMenu(QStringLiteral("&View")));
    buildLoadMenu(menuBar()->addMenu(QStringLiteral("&Load")));
    buildOptionsMenu(menuBar()->addMenu(QStringLiteral("&Options")));
    buildHelpMenu(menuBar()->addMenu(QStringLiteral("&Help")));

    // An empty name, which is what the dialog returns on Cancel, becomes no value; the dialog
    // opens at the current file.
    OpenDialogExecute = [this]() -> std::optional<QString> {
        const QString name = QFileDialog::getOpenFileName(
            this, QString(), OpenDialogFileName,
            QStringLiteral("Hex Files (*.hex);;Object Files (*.obj);;All Files (*)"));
        if (name.isEmpty()) return std::nullopt;
        return name;
    };
    ProgramFile = QCoreApplication::applicationFilePath();
    // mid(1) drops the program name, so Arguments holds only what HandleCommandLine parses;
    // FormActivate reads both fields, so they can be set before it runs.
    Arguments = QCoreApplication::arguments().mid(1);
    // Taken only after the panel and all five menus exist, so the fixed size covers the menu bar
    // and the 250 by 40 panel; the window can't be resized.
    setFixedSize(sizeHint());
}

TMainForm::~TMainForm() = default;

QAction *TMainForm::addItem(QMenu *menu, const QString &caption, void (TMainForm::*handler)(),
                            const QKeySequence &shortcut)
{
    QAction *item = menu->addAction(caption);
    item->setShortcut(shortcut);
    // Recorded so that setCommandsEnabled can disable the item while a command runs.
    m_commandItems << item;
    // The handler runs only through RunCommand, so a click or shortcut during another command is
    // dropped.
    connect(item, &QAction::triggered, this, [this, handler] { RunCommand(handler); });
    return item;
}

QAction *TMainForm::addMark(QMenu *menu, const QString &caption, void (TMainForm::*handler)(), bool marked)
{
    QAction *item = menu->addAction(caption);
    item->setCheckable(true);
    item->setChecked(marked);
    // A click flips the mark before "triggered" is sent; the handlers decide
    // about the mark themselves, so the flip is undone first.
    connect(item, &QAction::triggered, this, [item](bool checked) {
        // This connection is made before the RunCommand one, so Qt calls it first and the handler
        // sees the mark as it was before the click: a checked Stay On Top item, once clicked,
        // reaches its handler still checked, and the handler turns it off. The blocker keeps the
        // undo from sending toggled or changed. If RunCommand refuses the command, the mark stays
        // as it was.
        QSignalBlocker block(item);
        item->setChecked(!checked);
    });
    m_commandItems << item;
    connect(item, &QAction::triggered, this, [this, handler] { RunCommand(handler); });
    return item;
}

// A radio item: the group marks it; the handler marks it again.
QAction *TMainForm::addRadio(QMenu *menu, QActionGroup *group, const QString &caption,
                             void (TMainForm::*handler)(), bool marked)
{
    QAction *item = menu->addAction(caption);
    item->setCheckable(true);
    item->setChecked(marked);
    // The group is exclusive by default, so marking this item unmarks the port or rate marked
    // before.
    group->addAction(item);
    m_commandItems << item;
    connect(item, &QAction::triggered, this, [this, handler] { RunCommand(handler); });
    return item;
}

void TMainForm::buildPanel()
{
    Panel1 = new QWidget(this);
    // The tool buttons are not in m_commandItems; setCommandsEnabled disables them all at once by
    // disabling this panel.
    Panel1->setFixedSize(250, 40);
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(0);
    // Each button shows a standard icon from the style with its hint as tooltip, and, like the
    // menu items, calls its handler through RunCommand.
    auto tool = [this, row](QStyle::StandardPixmap pixmap, const QString &hint, void (TMainForm::*handler)()) {
        auto *button = new QToolButton(Panel1);
        button->setAutoRaise(true);
        button->setIcon(style()->standardIcon(pixmap));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(hint);
        connect(button, &QToolButton::clicked, this, [this, handler] { RunCommand(handler); });
        row->addWidget(button);
        return button;
    };
    OpenButton = tool(QStyle::SP_DialogOpenButton, QStringLiteral("Open..."), &TMainForm::FileOpen);
    row->addSpacing(12);
    ProgramButton = tool(QStyle::SP_ArrowDown, QStringLiteral("Program"), &TMainForm::ProgramButtonClick);
    VerifyButton = tool(QStyle::SP_DialogApplyButton, QStringLiteral("Verify"), &TMainForm::VerifyButtonClick);
    ReadButton = tool(QStyle::SP_ArrowUp, QStringLiteral("Read"), &TMainForm::ReadButtonClick);
    EraseButton = tool(QStyle::SP_TrashIcon, QStringLiteral("Erase"), &TMainForm::EraseButtonClick);
    row->addSpacing(12);
    GoButton = tool(QStyle::SP_MediaPlay, QStringLiteral("Go (Run)"), &TMainForm::GoButtonClick);
    row->addStretch();
    setCentralWidget(Panel1);
}

void TMainForm::buildFileMenu(QMenu *menu)
{
    FileOpenItem = addItem(menu, QStringLiteral("&Open..."), &TMainForm::FileOpen, QKeySequence(Qt::CTRL | Qt::Key_O));
    menu->addSeparator();
    QMenu *ports = menu->addMenu(QStringLiteral("Comm &Port"));
    m_portGroup = new QActionGroup(this);
    // These line up with PortClicks, so entry i is COM(i+1) and its handler sets PortIndex to i;
    // only COM1 starts marked.
    QAction **portItems[6] = {&FileCOM1, &FileCOM2, &FileCOM3, &FileCOM4, &FileCOM5, &FileCOM6};
    for (int i = 0; i < 6; ++i) {
        *portItems[i] = addRadio(ports, m_portGroup, QStringLiteral("COM&%1").arg(i + 1), PortClicks[i], i == 0);
    }
    QMenu *rates = menu->addMenu(QStringLiteral("&Baud Rate"));
    m_baudGroup = new QActionGroup(this);
    // 19,200 starts marked; each rate handler also stores its rate in the loader state.
    FileBaud19200 = addRadio(rates, m_baudGroup, QStringLiteral("1&9,200"), &TMainForm::FileBaud19200Click, true);
    FileBaud115200 = addRadio(rates, m_baudGroup, QStringLiteral("&115,200"), &TMainForm::FileBaud115200Click, false);
    menu->addSeparator();
    void (TMainForm::*recentHandlers[4])() = {&TMainForm::FileName1Click, &TMainForm::FileName2Click,
                                              &TMainForm::FileName3Click, &TMainForm::FileName4Click};
    QAction **recentItems[4] = {&FileName1, &FileName2, &FileName3, &FileName4};
    // The four recent-file items start hidden and without captions; setRecentFiles fills and shows
    // them.
    for (int i = 0; i < 4; ++i) {
        *recentItems[i] = addItem(menu, QString(), recentHandlers[i]);
        (*recentItems[i])->setVisible(false);
    }
    FileSeparator = menu->addSeparator();
    // Hidden along with the recent items, and shown by setRecentFiles once there is at least one.
    FileSeparator->setVisible(false);
    FileExitItem = addItem(menu, QStringLiteral("E&xit"), &TMainForm::FileExit, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void TMainForm::buildViewMenu(QMenu *menu)
{
    ViewCodeItem = addMark(menu, QStringLiteral("&Code"), &TMainForm::ViewCodeItemClick, false);
    ViewDataItem = addMark(menu, QStringLiteral("&Data"), &TMainForm::ViewDataItemClick, false);
    menu->addSeparator();
    ViewCloseAllItem = addItem(menu, QStringLiteral("Close &All Windows"), &TMainForm::ViewCloseAllItemClick,
                               QKeySequence(Qt::CTRL | Qt::Key_W));
    // Starts marked, to agree with the stays-on-top flag set in the constructor.
    ViewStayOnTopItem = addMark(menu, QStringLiteral("Stay On &Top"), &TMainForm::ViewStayOnTopItemClick, true);
}

void TMainForm::buildLoadMenu(QMenu *menu)
{
    LoadProgramItem = addItem(menu, QStringLiteral("&Program"), &TMainForm::ProgramButtonClick, QKeySequence(Qt::CTRL | Qt::Key_P));
    LoadVerifyItem = addItem(menu, QStringLiteral("&Verify"), &TMainForm::VerifyButtonClick, QKeySequence(Qt::CTRL | Qt::Key_V));
    LoadReadItem = addItem(menu, QStringLiteral("&Read"), &TMainForm::ReadButtonClick, QKeySequence(Qt::CTRL | Qt::Key_R));
    LoadEraseItem = addItem(menu, QStringLiteral("&Erase"), &TMainForm::EraseButtonClick, QKeySequence(Qt::CTRL | Qt::Key_E));
    LoadGoItem = addItem(menu, QStringLiteral("&Go (Run)"), &TMainForm::GoButtonClick, QKeySequence(Qt::CTRL | Qt::Key_G));
    LoadGetTargetInfoItem = addItem(menu, QStringLiteral("Get Target &Information"),
                                    &TMainForm::LoadGetTargetInfoItemClick, QKeySequence(Qt::CTRL | Qt::Key_I));
}

void TMainForm::buildOptionsMenu(QMenu *menu)
{
    // The two Program/Verify marks are read through the lambdas that CreateLoaderForms gives
    // DeviceForm, so a change takes effect at the next device operation.
    OptionsProgramCodeItem = addMark(menu, QStringLiteral("Program/Verify &Code"), &TMainForm::OptionsProgramCodeItemClick, true);
    OptionsProgramDataItem = addMark(menu, QStringLiteral("Program/Verify &Data"), &TMainForm::OptionsProgramDataItemClick, true);
    menu->addSeparator();
    OptionsRereadFileItem = addMark(menu, QStringLiteral("&Reread File Before Programming"),
                                    &TMainForm::OptionsRereadFileItemClick, false);
    OptionsEraseBeforeProgrammingItem = addMark(menu, QStringLiteral("&Erase Before Progamming"),
                                                &TMainForm::OptionsEraseBeforeProgrammingItemClick, true);
    OptionsVerifyAfterProgrammingItem = addMark(menu, QStringLiteral("&Verify After Programming"),
                                                &TMainForm::OptionsVerifyAfterProgrammingItemClick, true);
    OptionsGoAfterProgrammingItem = addMark(menu, QStringLiteral("&Go (Run) After Programming"),
                                            &TMainForm::OptionsGoAfterProgrammingItemClick, false);
    OptionsDisableCompletionItem = addMark(menu, QStringLiteral("Disable Completion &Messages"),
                                           &TMainForm::OptionsDisableCompletionItemClick, false);
}

void TMainForm::buildHelpMenu(QMenu *menu)
{
    HelpHelpItem = addItem(menu, QStringLiteral("&Help"), &TMainForm::HelpHelpItemClick);
    HelpReadmeItem = addItem(menu, QStringLiteral("&Readme"), &TMainForm::HelpReadmeItemClick);
    menu->addSeparator();
    HelpAboutItem = addItem(menu, QStringLiteral("&About..."), &TMainForm::HelpAboutItemClick);
}

// Port and rate ------------------------------------------------------------

void TMainForm::FileCOM1Click() { FileCOM1->setChecked(true); state().PortIndex = 0; }
// Each port handler marks its item again after the group did, and stores a zero-based index: COM2
// gives PortIndex 1.
void TMainForm::FileCOM2Click() { FileCOM2->setChecked(true); state().PortIndex = 1; }
void TMainForm::FileCOM3Click() { FileCOM3->setChecked(true); state().PortIndex = 2; }
void TMainForm::FileCOM4Click() { FileCOM4->setChecked(true); state().PortIndex = 3; }
void TMainForm::FileCOM5Click() { FileCOM5->setChecked(true); state().PortIndex = 4; }
void TMainForm::FileCOM6Click() { FileCOM6->setChecked(true); state().PortIndex = 5; }

// Called directly, not through RunCommand, by HandleCommandLine while its command scope is held;
// PortIndexFor's result indexes the six-entry table, so it must lie in 0 to 5.
void TMainForm::SelectCommPort(int n)
{
    (this->*PortClicks[PortIndexFor(n)])();
}

void TMainForm::FileBaud19200Click() { FileBaud19200->setChecked(true); state().BaudRate = 19200; }
void TMainForm::FileBaud115200Click() { FileBaud115200->setChecked(true); state().BaudRate = 115200; }

void TMainForm::SelectBaudRate(int rate)
{
    // Only a value that BaudRateFor turns into 115200 picks that rate; every other value falls
    // back to 19,200.
    if (BaudRateFor(rate) == 115200)
        FileBaud115200Click();
    else
        FileBaud19200Click();
}

// Views and window style -----------------------------------------------------

void TMainForm::ViewCodeItemClick()
{
    // The mark is still the one from before the click (see addMark): checked means the view is
    // open, so the click closes it. This handler doesn't change the mark.
    if (ViewCodeItem->isChecked())
        CodeForm->close();
    else
        CodeForm->show();
}

void TMainForm::ViewDataItemClick()
{
    // Works like the Code item, for the data view.
    if (ViewDataItem->isChecked())
        DataForm->close();
    else
        DataForm->show();
}

void TMainForm::ViewCloseAllItemClick()
{
    // The null checks let this run before CreateLoaderForms and after DestroyLoaderForms;
    // closeEvent and the command line's unattended step call it too.
    if (DataForm) DataForm->close();
    if (CodeForm) CodeForm->close();
}

void TMainForm::setStayOnTopStyle(bool on)
{
    // Read before the flag changes, because changing the flag hides a visible window.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible) show(); // changing the flags hides the window
}

void TMainForm::ViewStayOnTopItemClick()
{
    // The mark from before the click, inverted: a checked item turns stay-on-top off.
    const bool on = !ViewStayOnTopItem->isChecked();
    setStayOnTopStyle(on);
    ViewStayOnTopItem->setChecked(on);
    // Kept in the shared state as 1 or 0; FormActivate's start-up one-shot sets the mark and the
    // window style from this value.
    state().StayOnTop = on ? 1 : 0;
}

void TMainForm::rebuildViews()
{
    // Both views redraw from the current images; called after a file is read or reset and after a
    // device read.
    if (CodeForm) CodeForm->UpdateView();
    if (DataForm) DataForm->UpdateView();
}

// Options: each item flips its own mark, read when the commands run.
static void flip(QAction *item) { item->setChecked(!item->isChecked()); }
// Because addMark undoes Qt's own toggle, this flip is what changes the mark; ProgramButtonClick
// and the device form read the marks when they run.
void TMainForm::OptionsProgramCodeItemClick() { flip(OptionsProgramCodeItem); }
void TMainForm::OptionsProgramDataItemClick() { flip(OptionsProgramDataItem); }
void TMainForm::OptionsRereadFileItemClick() { flip(OptionsRereadFileItem); }
void TMainForm::OptionsEraseBeforeProgrammingItemClick() { flip(OptionsEraseBeforeProgrammingItem); }
void TMainForm::OptionsVerifyAfterProgrammingItemClick() { flip(OptionsVerifyAfterProgrammingItem); }
void TMainForm::OptionsGoAfterProgrammingItemClick() { flip(OptionsGoAfterProgrammingItem); }
void TMainForm::OptionsDisableCompletionItemClick() { flip(OptionsDisableCompletionItem); }

// Closing ------------------------------------------------------------------

void TMainForm::FileExit() { close(); }

void TMainForm::FormClose()
{
    // Silent runs leave the settings file as it was.
    if (!state().SilentMode) WriteSettings();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // The user can't close the window under a running command.
    if (m_commandRunning && event->spontaneous()) {
        // Only a spontaneous close from the window system is refused; close() from FileExit or the
        // command line's End step is not spontaneous and goes through even while a command runs.
        event->ignore();
        return;
    }
    // The settings are written first, then the window closes, the code and data views close, and
    // closed() tells main to quit; that connection is queued, so the quit happens after this event
    // returns.
    FormClose();
    QMainWindow::closeEvent(event);
    ViewCloseAllItemClick();
    emit closed();
}

// The forms ----------------------------------------------------------------

void CreateLoaderForms()
{
    // AboutForm and DeviceForm get MainForm as parent and are deleted with it; CodeForm and
    // DataForm have no parent, so DestroyLoaderForms deletes them itself.
    MainForm = new TMainForm;
    AboutForm = new TAboutForm(MainForm);
    CodeForm = new TCodeForm;
    DataForm = new TDataForm;
    DeviceForm = new TDeviceForm(MainForm);
    ResetForm = new TResetForm(DeviceForm, MainForm);
    CodeForm->setViewItem(MainForm->ViewCodeItem);
    DataForm->setViewItem(MainForm->ViewDataItem);
    DeviceForm->setResetForm(ResetForm);
    DeviceForm->setBusyWindows(MainForm, CodeForm, DataForm);
    // The lambdas capture this pointer, not the global, and read the Options marks each time the
    // device form asks, so a mark changed in the menu counts at the next operation.
    TMainForm *main = MainForm;
    DeviceForm->ProgramCodeSelected = [main] { return main->OptionsProgramCodeItem->isChecked(); };
    DeviceForm->ProgramDataSelected = [main] { return main->OptionsProgramDataItem->isChecked(); };
}

void DestroyLoaderForms()
{
    // The views with no parent are deleted before the main window; every pointer is then cleared,
    // so the null checks in ViewCloseAllItemClick, rebuildViews and HelpAboutItemClick find no
    // form.
    delete CodeForm;
    delete DataForm;
    CodeForm = nullptr;
    DataForm = nullptr;
    delete MainForm; // owns the About box, the progress and the reset dialog
    MainForm = nullptr;
    AboutForm = nullptr;
    DeviceForm = nullptr;
    ResetForm = nullptr;
}

} // namespace pintra
