// The Download window: reads the on-board facts for the file header, asks
// for the data file, then fetches the device's memory pages one at a time
// (one line of the data file per page) until the end-of-data marker or the
// last page, with a watchdog that asks again once the line has been silent
// for two seconds of its whole-second clock (one to three seconds in all).
#pragma once

#include "workstation/core/data_file.h"
#include "workstation/platform/form_window.h"
#include "workstation/recordings/header_reads.h"
#include "workstation/rules/page_step.h"

#include <QByteArray>
#include <cstdint>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;

namespace ws {
class MSComm;
}

namespace ws::rec {

class DownloadErase : public FormWindow {
    Q_OBJECT
public:
    explicit DownloadErase(QWidget *parent = nullptr);
    ~DownloadErase() override;

    QMenu *mnuData;
    QAction *mnuDownload, *mnuErase, *mnuGraph, *mnuGBP, *mnuSep, *mnuReturn;
    QGroupBox *fraPBar;
    QProgressBar *PBar;
    QLineEdit *txtMode, *txtChannels, *txtTimer, *txtBufferLen;
    QLabel *lblWarning;
    MSComm *MSComm1, *MSComm3;
    QTimer *TimerSampling;
    CommonDialog CommonDialog1;

    bool downloading() const;

public slots:
    void Form_Activate();
    void mnuDownload_Click();
    void MSComm1_OnComm();
    void TimerSampling_Timer();
    void mnuGraph_Click();
    void mnuGBP_Click();
    void mnuReturn_Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildControls();
    void startDownload();
    void stopDownload();
    void finishDownload();
    void releaseDataFile(); // DataFileName cleared only while it names this download's file
    void requestPage();                  // DownloadPage, with the waits of a request
    bool requestNextPage(int32_t page);  // false: the reply before was longer than a page
    void askAgain();                     // lets the line go quiet, then asks for DownloadPage again
    void takeReply();
    void carryOut(const PageStep &step);
    bool writePage(int32_t page, const QByteArray &bytes); // false: its line could not be written (download stopped)
    template <typename Body>
    void runEvent(const char *source, bool pointerBackOnError, Body body);
    void endStart(const QString &message);
    bool GetModeParameters();
    bool GetFirmwareParameters();
    bool GetHeader1Parameters();
    bool GetHeader2Parameters();
    bool runRead(const HeaderReadPlan &plan, bool closeByFlag, QByteArray &reply);

    bool m_activationHooked = false;
    bool m_inEvent = false;      // a receive event or a watchdog tick is running
    bool m_receivePending = false;
    int m_recording = 0; // the download's own recording (SaveToFile)
    QString m_dataFile;  // the file this download writes, whatever DataFileName says meanwhile
    PageRequests m_requests; // the page requests whose answers may still come
};

// Shows the one Download window (made on first use).
void ShowDownloadErase();
DownloadErase *DownloadWindow(); // nullptr while it is not open

} // namespace ws::rec
