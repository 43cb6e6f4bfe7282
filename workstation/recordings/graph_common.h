// What the two graph windows share: the open dialog for data files, a framed
// graph, the axis ticks of the views, and closing or showing a window.
#pragma once

#include "workstation/platform/ui.h"

#include <QPointer>
#include <QSize>
#include <QString>

class QGroupBox;
class QWidget;

namespace ws {
class CWGraph;
}

namespace ws::rec {

// Both windows' size; the earlier build's graph frames are 104 pixels wider.
QSize GraphWindowSize();

// The open dialog of both windows: the "Data Files" folder, QDF files only,
// the file must exist; `fileName` is the name the dialog offers.
FileDialogRequest OpenDataFileRequest(const QString &fileName);

// A group box with the given caption holding a new graph.
QGroupBox *MakeGraphFrame(const QString &caption, CWGraph *&graph, QWidget *parent);

// Axis ticks: a fixed step in degrees with minor ticks between, or the
// plot's own choice.
void SetDegreeTicks(CWGraph *graph, int axis, double step, double minorStep);
void SetAutomaticTicks(CWGraph *graph, int axis);
// The axis's present range cut into `divisions` equal parts from its lower
// end, with `subTicks` minor ticks in each.
void SetDivisionTicks(CWGraph *graph, int axis, int divisions, int subTicks);

// Shows the one instance of a child window, making it when there is none.
template <typename W> W *ShowSingleWindow(QPointer<W> &instance)
{
    if (!instance)
        instance = new W;
    ShowChildWindow(instance);
    return instance;
}
void ShowChildWindow(QWidget *window);

} // namespace ws::rec
