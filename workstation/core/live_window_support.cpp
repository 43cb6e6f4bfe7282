#include "workstation/core/live_window_support.h"

#include "workstation/core/data_file.h"
#include "workstation/core/live_sampler.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/rules/build_info.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QWidget>

namespace ws {

QString LiveWindowDataMenuCaption() { return IsTalvorn() ? QStringLiteral("&Data") : QStringLiteral("&File"); }

void ShowInFrame(QWidget *window)
{
    if (Frame())
        Frame()->showChild(window);
    else
        window->show();
}

void ToggleLiveRecording(QAction *mnuSave, CommonDialog &dialog, const QString &kind, int &recording)
{
    if (mnuSave->isChecked()) {
        mnuSave->setChecked(false);
        SwitchRecordingOff(recording);
    } else {
        mnuSave->setChecked(true);
        CreateDataFile(dialog, kind);
        // Only a file this window chose is its own: after a Cancel,
        // DataFileName may name a download's file or another window's.
        if (!dialog.FileName.isEmpty() && DataFileName == dialog.FileName)
            recording = SwitchRecordingOn();
    }
    // No file of its own (none chosen, or none that could be written):
    // nothing to record into.
    if (RecordingFile(recording).isEmpty()) {
        mnuSave->setChecked(false);
        SwitchRecordingOff(recording);
    }
}

QString LiveRecordingFile(QAction *mnuSave, int recording)
{
    const QString file = RecordingFile(recording);
    if (file.isEmpty())
        mnuSave->setChecked(false);
    return file;
}

void EndLiveWindow(LiveSampler &sampler, QAction *mnuSample, QAction *mnuSave, int recording)
{
    if (mnuSample->isChecked()) {
        sampler.Stop();
        mnuSample->setChecked(false);
        mnuSave->setEnabled(true);
    }
    if (mnuSave->isChecked()) {
        mnuSave->setChecked(false);
        SwitchRecordingOff(recording);
    }
}

} // namespace ws
