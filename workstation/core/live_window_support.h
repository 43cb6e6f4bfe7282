// What the live and calibration windows share besides the sampling loop:
// showing one in the frame and closing it with its frame window.
#pragma once

#include <QString>

class QWidget;

namespace ws {

// Shows the window as a child of the frame (or on its own without a frame),
// or brings it to the front.
void ShowInFrame(QWidget *window);

// "&File" in Talvane, "&Data" in Talvorn: the first menu of the live and
// calibration windows.
QString LiveWindowDataMenuCaption();

// Closes the window together with the frame's child window around it.
void CloseForm(QWidget *window);

} // namespace ws
