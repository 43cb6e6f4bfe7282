// What the live and calibration windows share besides the sampling loop:
// showing one in the frame and closing it with its frame window.
#pragma once

#include "workstation/platform/form_window.h"

#include <QPointer>
#include <QString>

class QAction;
class QWidget;

namespace ws {

struct CommonDialog;
class LiveSampler;

// Shows the window as a child of the frame (or on its own without a frame),
// or brings it to the front.
void ShowInFrame(QWidget *window);

// Opens the one window of its kind, or brings the open one forward.
template <typename Window>
Window *ShowOnlyOne()
{
    static QPointer<Window> window;
    if (!window)
        window = new Window;
    ShowInFrame(window);
    return window;
}

// "&File" in Talvane, "&Data" in Talvorn: the first menu of the live and
// calibration windows.
QString LiveWindowDataMenuCaption();

// The checked "Sa&ve" item of a live window: switching it on creates the
// data file of the window's kind; without a file it stays off. A Cancel in
// the dialog keeps recording into the file the window chose before, only
// while DataFileName still names that one. recording holds the number of the
// window's own recording (SwitchRecordingOn): the window switches off that
// one only, never one another window started since.
void ToggleLiveRecording(QAction *mnuSave, CommonDialog &dialog, const QString &kind, int &recording);

// Where a live window's sample goes: the file of its own recording while that
// is the current one, else nowhere (empty), and Save is shown off once a
// download or another window has started a recording since.
QString LiveRecordingFile(QAction *mnuSave, int recording);

// A live window that goes away takes its sampling and its own recording with it.
void EndLiveWindow(LiveSampler &sampler, QAction *mnuSample, QAction *mnuSave, int recording);

} // namespace ws
