/*
 * Builds and runs the Download window: a menu, four read-only boxes, a progress frame, two
 * serial-port controls and a one-second timer. Starting a download reads four parameter groups
 * through MSComm3, asks for the data file, then opens MSComm1, starts the watchdog timer and asks
 * the device for page 0; from there MSComm1_OnComm and TimerSampling_Timer carry it on. The check
 * mark of the Download item is the download state: startDownload sets it, and stopDownload,
 * finishDownload and a failed start clear it. Only one window exists at a time, kept in g_window.
 */
#include "workstation/recordings/download_window.h"

#include "workstation/core/device_link.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/interval_timer.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/text_fit.h"
#include "workstation/platform/ui.h"
#include "workstation/rules/build_info.h"
#include "workstation/rules/data_file_format.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace ws::rec {

namespace {
// QPointer turns null once the window is deleted on close, so ShowDownloadErase builds a fresh
// window the next time.
QPointer<DownloadErase> g_window;
// The progress frame's caption whenever no download runs.
const QString IdleCaption = QStringLiteral("Download Progress");
} // namespace

DownloadErase::DownloadErase(QWidget *parent) : FormWindow(parent)
{
    setWindowTitle(QStringLiteral("Download"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    buildMenus();
    buildControls();
    // MSComm1 carries the pages and raises the receive event; MSComm3 only serves the parameter
    // reads before a download.
    MSComm1 = new MSComm(this);
    MSComm3 = new MSComm(this);
    // One tick a second, so each tick adds one second to the download's timer box.
    TimerSampling = new IntervalTimer(this, 1000);
    connect(MSComm1, &MSComm::OnComm, this, &DownloadErase::MSComm1_OnComm);
    connect(TimerSampling, &QTimer::timeout, this, &DownloadErase::TimerSampling_Timer);
}

DownloadErase::~DownloadErase() = default;

void DownloadErase::buildMenus()
{
    // The earlier kind of build names the menu Data and hides both graph items.
    const bool earlier = IsTalvorn();
    mnuData = addFormMenu(earlier ? QStringLiteral("&Data") : QStringLiteral("&File"));
    mnuDownload = mnuData->addAction(QStringLiteral("&Download"));
    mnuDownload->setCheckable(true);
    // The command decides the check mark itself (start or stop).
    connect(mnuDownload, &QAction::triggered, this, [this](bool checked) {
        // Qt flips the check before this runs; putting it back lets downloading() report the state
        // before the click, and only startDownload or stopDownload change it. Example: idle, a
        // click gives checked true, the mark goes back off, and startDownload runs.
        mnuDownload->setChecked(!checked);
        mnuDownload_Click();
    });
    mnuErase = mnuData->addAction(QStringLiteral("&Erase"));
    // Erase is never shown by this window.
    mnuErase->setVisible(false);
    mnuGraph = mnuData->addAction(QStringLiteral("&Graph"), this, &DownloadErase::mnuGraph_Click);
    mnuGBP = mnuData->addAction(QStringLiteral("Graph &Button Pushes"), this, &DownloadErase::mnuGBP_Click);
    mnuGraph->setVisible(!earlier);
    mnuGBP->setVisible(!earlier);
    mnuSep = mnuData->addSeparator();
    mnuReturn = mnuData->addAction(QStringLiteral("&Return"), this, &DownloadErase::mnuReturn_Click);
}

void DownloadErase::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Each box is read-only and becomes a labelled row of the form.
    auto box = [this, form](const QString &label) {
        auto *edit = new QLineEdit(this);
        edit->setReadOnly(true);
        form->addRow(label, edit);
        return edit;
    };
    txtMode = box(QStringLiteral("Mode"));
    txtChannels = box(QStringLiteral("Channels"));
    txtTimer = box(QStringLiteral("Timer Advance"));
    txtBufferLen = box(QStringLiteral("Buffer Len"));
    // Each box is sized for its widest possible text so no value is clipped.
    FitToText(txtMode, ModeText(1));
    FitToText(txtChannels, WidestByteText());
    FitToText(txtTimer, QStringLiteral("99999")); // seconds of silence
    FitToText(txtBufferLen, WidestWordText());
    layout->addLayout(form);
    fraPBar = new QGroupBox(IdleCaption, this);
    auto *barLayout = new QVBoxLayout(fraPBar);
    PBar = new QProgressBar(fraPBar);
    // Four steps, one for each parameter read; startDownload widens the range to PageCount once
    // the reads are done.
    PBar->setRange(0, 4);
    PBar->setValue(0);
    barLayout->addWidget(PBar);
    layout->addWidget(fraPBar);
    lblWarning = new QLabel(QStringLiteral("Comm failure: attempting re-sample"), this);
    lblWarning->setStyleSheet(QStringLiteral("color: red"));
    lblWarning->setVisible(false);
    layout->addWidget(lblWarning);
    layout->addStretch();
    resize(360, 260);
}

// The check mark is the only record that a download runs.
bool DownloadErase::downloading() const { return mnuDownload->isChecked(); }

void DownloadErase::showEvent(QShowEvent *event)
{
    FormWindow::showEvent(event);
    // Open, the window keeps the navigation items off, active or not.
    HoldNavigation(this);
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // Activation is followed only for an MDI sub window; the flag keeps a later show from
    // connecting the signal a second time.
    if (!sub || !sub->mdiArea() || m_activationHooked)
        return;
    m_activationHooked = true;
    connect(sub->mdiArea(), &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow *active) {
        if (active == sub)
            Form_Activate();
    });
    // A window already active at its first show gets no activation signal, so Form_Activate runs
    // here.
    if (sub->mdiArea()->activeSubWindow() == sub)
        Form_Activate();
}

void DownloadErase::Form_Activate() { HoldNavigation(this); }

void DownloadErase::mnuDownload_Click()
{
    // A failure anywhere in start or stop puts the pointer back and clears the mark, so the next
    // click starts afresh.
    Trap(
        QStringLiteral("mnuDownload_Click"), ActiveScreen,
        [this] {
            if (downloading())
                stopDownload();
            else
                startDownload();
        },
        [this] {
            ui().setBusy(false);
            mnuDownload->setChecked(false);
        });
}

void DownloadErase::endStart(const QString &message)
{
    // An empty message shows no box; the frame goes back to idle either way.
    if (!message.isEmpty())
        MsgBox(message);
    fraPBar->setTitle(IdleCaption);
    PBar->setValue(0);
}

void DownloadErase::startDownload()
{
    txtMode->clear();
    txtChannels->clear();
    // Download stays disabled through the reads so a second click cannot start another;
    // processEvents paints the new caption before the reads.
    mnuDownload->setEnabled(false);
    fraPBar->setTitle(QStringLiteral("Retrieving on-board parameters"));
    PBar->setRange(0, 4);
    QCoreApplication::processEvents();

    // The groups are read in this order, each one step of the bar; the first that fails names its
    // group in the message and the rest are not read.
    const struct {
        bool (DownloadErase::*read)();
        const char *group;
    } reads[] = {{&DownloadErase::GetModeParameters, "MODE"},
                 {&DownloadErase::GetFirmwareParameters, "FIRMWARE"},
                 {&DownloadErase::GetHeader1Parameters, "HEADER(1)"},
                 {&DownloadErase::GetHeader2Parameters, "HEADER(2)"}};
    int step = 0;
    for (const auto &r : reads) {
        if (!(this->*r.read)()) {
            endStart(QStringLiteral("Download %1 parameters were not retrieved! Download failed!")
                         .arg(QLatin1String(r.group)));
            mnuDownload->setEnabled(true); // not while the message is up
            return;
        }
        PBar->setValue(++step);
    }

    // Cleared first, so an empty name afterwards can only mean the dialog was cancelled.
    CommonDialog1.FileName.clear();
    CreateDataFile(CommonDialog1, KindDownloadPages());
    if (CommonDialog1.FileName.isEmpty()) {
        SwitchRecordingOff(m_recording);
        mnuDownload->setEnabled(true);
        endStart(QStringLiteral("Download operation cancelled!"));
        return;
    }
    mnuDownload->setEnabled(true);
    if (DataFileName.isEmpty()) {
        // CreateDataFile has told why the file could not be written. Without
        // a file of its own the download takes no recording over: a live
        // window's recording goes on into its file.
        endStart(QString());
        return;
    }
    // Kept so closeEvent can switch the recording off and releaseDataFile can tell the download's
    // own file from one a live window chose.
    m_recording = SwitchRecordingOn();
    m_dataFile = DataFileName;

    ui().setBusy(true);
    mnuDownload->setChecked(true);
    DownloadPage = 0;
    DownloadSeconds = 0;
    PBar->setRange(0, PageCount);
    fraPBar->setTitle(QStringLiteral("Downloading page 0"));
    PBar->setValue(0);
    // The receive event comes once a whole page's bytes are in.
    MSComm1->setRThreshold(PageSize);
    DownloadEndReached = false;
    // The port is open before the watchdog starts and the first request goes out; the page rule is
    // started before page 0 is asked for and told of the request after it.
    OpenCommPort(*MSComm1, this);
    TimerSampling->start();
    m_requests.start(PageCount);
    requestPage();
    m_requests.asked();
}

void DownloadErase::stopDownload()
{
    // The same ending as finishDownload, without the linear file and the graph question; here the
    // data file is given up.
    TimerSampling->stop();
    CloseCommPort(*MSComm1, this);
    fraPBar->setTitle(IdleCaption);
    PBar->setValue(0);
    mnuDownload->setChecked(false);
    txtBufferLen->clear();
    txtTimer->clear();
    releaseDataFile();
    CommonDialog1.FileName.clear();
    ui().setBusy(false);
}

void DownloadErase::releaseDataFile()
{
    // A live window that chose a file of its own meanwhile keeps it.
    if (DataFileName == m_dataFile)
        DataFileName.clear();
    m_dataFile.clear();
}

// closeByFlag closes the port by its flag alone, as the mode read needs; the other reads go
// through CloseCommPort. The reply is empty and false comes back when the read gave nothing.
bool DownloadErase::runRead(const HeaderReadPlan &plan, bool closeByFlag, QByteArray &reply)
{
    try {
        OpenCommPort(*MSComm3, this);
        const std::optional<QByteArray> taken = RunHeaderRead(*MSComm3, plan);
        if (closeByFlag)
            MSComm3->setPortOpen(false);
        else
            CloseCommPort(*MSComm3, this);
        reply = taken.value_or(QByteArray());
        return taken.has_value();
    } catch (const std::exception &) {
        // A failed read says nothing itself; the port does not stay open.
        MSComm3->setPortOpen(false);
        return false;
    }
}

bool DownloadErase::GetModeParameters()
{
    QByteArray r;
    if (!runRead(ModeReadPlan(), true, r))
        return false;
    // The first reply byte is the mode and the second the channel count; a mode other than 0 or 1
    // leaves both boxes as startDownload cleared them.
    DeviceParameters.BinLinearMode = uint8_t(r.at(0));
    DeviceParameters.LinearChannels = uint8_t(r.at(1));
    if (DeviceParameters.BinLinearMode == 0) {
        txtMode->setText(ModeText(0));
        txtChannels->clear();
    } else if (DeviceParameters.BinLinearMode == 1) {
        txtMode->setText(ModeText(1));
        txtChannels->setText(GeneralNumber(DeviceParameters.LinearChannels));
    }
    return true;
}

bool DownloadErase::GetFirmwareParameters()
{
    QByteArray r;
    if (!runRead(FirmwareReadPlan(), false, r))
        return false;
    // A successful read sets its shared values; a failed one leaves them as they were.
    FirmwareVersion = FirmwareVersionText(r);
    SamplingFrequency = SamplingFrequencyText(r);
    return true;
}

bool DownloadErase::GetHeader1Parameters()
{
    QByteArray r;
    if (!runRead(Header1ReadPlan(), false, r))
        return false;
    SerialNumber = SerialNumberOf(r);
    LaunchTime = LaunchTimeText(r);
    return true;
}

bool DownloadErase::GetHeader2Parameters()
{
    QByteArray r;
    if (!runRead(Header2ReadPlan(), false, r))
        return false;
    ChannelGains = ChannelGainsText(r);
    ChannelOffsets = ChannelOffsetsText(r);
    Tares = TaresText(r);
    return true;
}

void DownloadErase::mnuGraph_Click() { Open(Openers().Graph); }
void DownloadErase::mnuGBP_Click() { Open(Openers().GraphBP); }

void DownloadErase::mnuReturn_Click() { CloseForm(this); }

void DownloadErase::closeEvent(QCloseEvent *event)
{
    // However the window is left, a download still running is stopped as
    // the Download command stops it: port closed, watchdog off, pointer back.
    if (downloading())
        stopDownload();
    // Navigation is given back only outside the earlier build; the recording is switched off
    // however the window closes.
    if (!IsTalvorn())
        ReleaseNavigation(this);
    SwitchRecordingOff(m_recording);
    event->accept();
}

void ShowDownloadErase()
{
    // One window at a time: a later call shows the existing one.
    if (!g_window)
        g_window = new DownloadErase;
    // Inside the main frame when there is one, else as a top-level window.
    if (Frame())
        Frame()->showChild(g_window);
    else
        g_window->show();
}

// Null while no Download window is open.
DownloadErase *DownloadWindow() { return g_window; }

} // namespace ws::rec
