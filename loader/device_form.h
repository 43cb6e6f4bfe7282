// The progress dialog of the loader and the protocol engine that runs inside
// it: its timer supplies every time-out, its Cancel button stops every long
// operation. One instance (DeviceForm), reused for every operation.
#pragma once

#include "loader_report.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QFrame;
class QProgressBar;
class QPushButton;
class QTimer;

namespace pintra {

class TResetForm;

class TDeviceForm : public QDialog {
    Q_OBJECT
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

    // Serial link. A character must come within ReplyTimeOut ms.
    int ReplyTimeOut = 10000;
    bool OpenPort();
    void ClosePort();
    // Sends one command line; false when the port does not take it within
    // ReplyTimeOut (reported as a lost target) or on Cancel.
    bool SendCommand(const char *command);
    int ReadChar();
    bool ReadAck();
    bool ReadReply(char *buffer, int maxDigits);

    // Target connection: the status address, or 0 on failure (reported).
    long ConnectTarget();
    bool ShowTargetInfo();

    // Device operations.
    bool ProgramDevice();
    bool ProgramBlock(long start);
    bool PadBlock(long address);
    bool VerifyDevice();
    bool ReadDevice();
    bool EraseDevice();
    bool RunDevice();

    // Controls.
    QFrame *Bevel1;
    QProgressBar *ProgressBar;
    QPushButton *CancelBtn;
    QTimer *Timer1;

    // Starts the timer as a time-out of ms, clearing TimedOut.
    void startTimeOut(int ms);
    // Waits until TimedOut is set (processing messages).
    void waitForTimeOut();

public slots:
    void CancelBtnClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormShow();
    void FormClose();
    void closeDialog();
    void fireStartupOneShot();
    void beginOperation(const char *captionFormat);
    bool sendAndAck(const char *format, long value);
    bool setAddress(long address);
    bool setAddressUnlessNext(long address);
    bool readWordText(char (&reply)[6]); // "r1\n": the word at the pointer as hex digits
    bool readWord(long &value);
    bool readVersion(int &version, long &statusAddress);
    bool readStatusWord(long statusAddress, char (&reply)[6]);
    bool readStatusCode(long statusAddress, int &deviceCode);
    bool writeExpectingLineFeed(const char *format, long value, LoaderMessage failure, long reported);
    bool setProgress(int percent);
    void lostTarget();
    bool wakeUp(int waitMs);
    bool askToContinue(LoaderMessage difference, long address, long read, long want);
    bool failQuietly();
    bool invalidReply();
    bool codeSelected() const;
    bool dataSelected() const;

    long pointer_ = -1;  // the target's address pointer, -1 when not known
    QPointer<QWidget> busyWindows_[3];
    QPointer<TResetForm> resetForm_;
    bool startupOneShot_ = false;
    std::function<void()> startupAction_;
};

// The form objects, created by the program at start-up.
inline TDeviceForm *DeviceForm = nullptr;

} // namespace pintra
