// The loader's main window: menus, tool buttons, the current HEX file and
// the recent files, the Options marks that steer the Program command, the
// commands themselves, the settings file and the command line.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QToolButton;
class QWidget;

namespace pintra {

struct RunStep;
struct SettingsRead;

inline constexpr const char *BannerText = "Vendrik Loader 2.01\n";
inline constexpr const char *SettingsMissingText = "Unable to open PINTRA.INI.\nUsing defaults.";

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    bool OpenHexFile(QString name);
    void ResetFile();
    void SelectCommPort(int n);
    void SelectBaudRate(int rate);

    // Settings file "pintra.ini" in ProgramDir.
    bool ReadSettings();
    void WriteSettings();

    // The command line (program name excluded), handled once at the first
    // activation.
    void HandleCommandLine(const QStringList &args);

    // The current file (the Open dialog's file name); empty for none.
    QString OpenDialogFileName;
    // Runs the Open dialog: the chosen name, or nothing on Cancel. Replaced
    // by tests.
    std::function<std::optional<QString>()> OpenDialogExecute;
    // The program file and arguments the first activation works from; the
    // running program's unless set otherwise (tests).
    QString ProgramFile;
    QStringList Arguments;

    // The recent files as the File menu shows them, most recent first.
    QStringList recentFiles() const;

    // One command at a time. Every menu item, tool button and shortcut runs
    // its handler through RunCommand: while a command runs (a device
    // operation with its connection, a dialog, the command line), any other
    // is refused and the items and buttons are disabled. The window's close
    // box is refused as well; the program itself may still close it.
    void RunCommand(void (TMainForm::*handler)());
    bool CommandRunning() const { return m_commandRunning; }

    // Controls.
    QWidget *Panel1;
    QToolButton *OpenButton, *ProgramButton, *VerifyButton, *ReadButton, *EraseButton, *GoButton;
    QAction *FileOpenItem, *FileCOM1, *FileCOM2, *FileCOM3, *FileCOM4, *FileCOM5, *FileCOM6;
    QAction *FileBaud19200, *FileBaud115200;
    QAction *FileName1, *FileName2, *FileName3, *FileName4, *FileSeparator, *FileExitItem;
    QAction *ViewCodeItem, *ViewDataItem, *ViewCloseAllItem, *ViewStayOnTopItem;
    QAction *LoadProgramItem, *LoadVerifyItem, *LoadReadItem, *LoadEraseItem, *LoadGoItem, *LoadGetTargetInfoItem;
    QAction *OptionsProgramCodeItem, *OptionsProgramDataItem, *OptionsRereadFileItem,
        *OptionsEraseBeforeProgrammingItem, *OptionsVerifyAfterProgrammingItem, *OptionsGoAfterProgrammingItem,
        *OptionsDisableCompletionItem;
    QAction *HelpHelpItem, *HelpReadmeItem, *HelpAboutItem;

signals:
    // The main window has closed: the program ends.
    void closed();

public slots:
    void FormActivate();
    void FileOpen();
    void FileName1Click();
    void FileName2Click();
    void FileName3Click();
    void FileName4Click();
    void FileExit();
    void FileCOM1Click();
    void FileCOM2Click();
    void FileCOM3Click();
    void FileCOM4Click();
    void FileCOM5Click();
    void FileCOM6Click();
    void FileBaud19200Click();
    void FileBaud115200Click();
    void ViewCodeItemClick();
    void ViewDataItemClick();
    void ViewCloseAllItemClick();
    void ViewStayOnTopItemClick();
    void ProgramButtonClick();
    void VerifyButtonClick();
    void ReadButtonClick();
    void EraseButtonClick();
    void GoButtonClick();
    void LoadGetTargetInfoItemClick();
    void OptionsProgramCodeItemClick();
    void OptionsProgramDataItemClick();
    void OptionsRereadFileItemClick();
    void OptionsEraseBeforeProgrammingItemClick();
    void OptionsVerifyAfterProgrammingItemClick();
    void OptionsGoAfterProgrammingItemClick();
    void OptionsDisableCompletionItemClick();
    void HelpHelpItemClick();
    void HelpReadmeItemClick();
    void HelpAboutItemClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormClose();
    void buildPanel();
    void buildFileMenu(QMenu *menu);
    void buildViewMenu(QMenu *menu);
    void buildLoadMenu(QMenu *menu);
    void buildOptionsMenu(QMenu *menu);
    void buildHelpMenu(QMenu *menu);
    QAction *addItem(QMenu *menu, const QString &caption, void (TMainForm::*handler)(),
                     const QKeySequence &shortcut = {});
    QAction *addMark(QMenu *menu, const QString &caption, void (TMainForm::*handler)(), bool marked);
    QAction *addRadio(QMenu *menu, QActionGroup *group, const QString &caption, void (TMainForm::*handler)(),
                      bool marked);
    void setRecentFiles(const QStringList &names);
    void openRecent(QAction *item);
    void setStayOnTopStyle(bool on);
    void rebuildViews();
    void applySettings(const SettingsRead &s);
    void runStep(const RunStep &step);
    void openHelpDocument(const char *name);
    void print(const char *text);

    // Holds the one-command state for its lifetime; held() is false when
    // another command was running already.
    class CommandScope {
    public:
        explicit CommandScope(TMainForm &form);
        ~CommandScope();
        bool held() const { return m_held; }
    private:
        TMainForm &m_form;
        bool m_held;
    };
    void setCommandsEnabled(bool enabled);

    QActionGroup *m_portGroup;
    QActionGroup *m_baudGroup;
    QList<QAction *> m_commandItems;  // every item that runs a handler
    QList<QAction *> m_heldItems;     // those disabled by the running command
    bool m_commandRunning = false;
};

class TAboutForm;

// The form objects, created at start-up in this order and kept until the end:
// MainForm, AboutForm, CodeForm, DataForm, DeviceForm, ResetForm.
inline TMainForm *MainForm = nullptr;
void CreateLoaderForms();
void DestroyLoaderForms();

} // namespace pintra
