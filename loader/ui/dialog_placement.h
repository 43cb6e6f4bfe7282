// Where the loader's dialogs appear.
#pragma once

class QWidget;

namespace pintra {

// Moves window so that its frame is centred on the available area of the
// screen it is on.
void CentreOnScreen(QWidget *window);

} // namespace pintra
