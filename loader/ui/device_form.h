// The progress dialog of the loader: it shows the running operation's
// caption and progress, its Cancel button stops every long operation and its
// timer supplies the time-outs of the bootloader engine it hosts. The
// engine's routines keep their names here as forwards. One instance
// (DeviceForm), reused for every operation.
#pragma once

#include "loader/engine/bootloader_engine.h"
#include "loader/platform/loader_report.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QFrame;
class QProgressBar;
class QPushButton;
class QTimer;

namespace pintra {

class TResetForm;

class TDeviceForm : public QDialog, public EngineHost {
    Q_OBJECT
    // First of all members: ReplyTimeOut refers into it.
    BootloaderEngine m_engine{*this};

public:
    explicit TDeviceForm(QWidget *parent = nullptr);
    ~TDeviceForm() override;

    // Windows disabled while this dialog or the reset dialog is shown
    // (the main window and the two views).
    void setBusyWindows(QWidget *mainForm, QWidget *codeForm, QWidget *dataForm);
    // Enables or disables those windows; dialog (a child of one of them)
    // keeps its own state.
    void setBusyWindowsEnabled(bool enabled, QWidget *dialog = nullptr);
    void setResetForm(TResetForm *resetForm);
    TResetForm *resetForm();

    // Whether program and verify handle the code and the data image (the
    // main window's Options marks). Both true unless set.
    std::function<bool()> ProgramCodeSelected;
    std::function<bool()> ProgramDataSelected;

    // The main window's start-up one-shot: after ms, the timer switches
    // itself off, goes back to its 100 ms interval and calls action.
    void ArmStartupOneShot(int ms, std::function<void()> action);

    // Serial link (the engine's). A character must come within ReplyTimeOut ms.
    int &ReplyTimeOut = m_engine.ReplyTimeOut;
    bool OpenPort() { return m_engine.OpenPort(); }
    void ClosePort() { m_engine.ClosePort(); }
    bool SendCommand(const char *command) { return m_engine.SendCommand(command); }
    int ReadChar() { return m_engine.ReadChar(); }
    bool ReadAck() { return m_engine.ReadAck(); }
    bool ReadReply(char *buffer, int maxDigits) { return m_engine.ReadReply(buffer, maxDigits); }

    // Target connection: the status address, or 0 on failure (reported).
    long ConnectTarget() { return m_engine.ConnectTarget(); }
    bool ShowTargetInfo() { return m_engine.ShowTargetInfo(); }

    // Device operations.
    bool ProgramDevice() { return m_engine.ProgramDevice(); }
    bool ProgramBlock(long start) { return m_engine.ProgramBlock(start); }
    bool PadBlock(long address) { return m_engine.PadBlock(address); }
    bool VerifyDevice() { return m_engine.VerifyDevice(); }
    bool ReadDevice() { return m_engine.ReadDevice(); }
    bool EraseDevice() { return m_engine.EraseDevice(); }
    bool RunDevice() { return m_engine.RunDevice(); }

    // Controls.
    QFrame *Bevel1;
    QProgressBar *ProgressBar;
    QPushButton *CancelBtn;
    QTimer *Timer1;

    // The engine's host: progress, Cancel, the reset dialog and the Options
    // marks; Timer1 times every wait.
    void showProgress(const QString &caption) override;
    void setProgress(int percent) override;
    void closeProgress() override;
    void setCancelEnabled(bool enabled) override;
    void breathe() override;
    // Starts the timer as a time-out of ms, clearing TimedOut.
    void startTimeOut(int ms) override;
    bool timedOut() override;
    void stopTimeOut() override;
    bool waitForReset() override;
    bool programCode() const override;
    bool programData() const override;

    // Waits until TimedOut is set (processing messages).
    void waitForTimeOut() { m_engine.waitForTimeOut(); }

public slots:
    void CancelBtnClick() { m_engine.Cancel(); }
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormShow();
    void FormClose();
    void fireStartupOneShot();

    QPointer<QWidget> m_busyWindows[3];
    QPointer<TResetForm> m_resetForm;
    bool m_startupOneShot = false;
    std::function<void()> m_startupAction;
};

// The form objects, created by the program at start-up.
inline TDeviceForm *DeviceForm = nullptr;

} // namespace pintra
