// The recent files of the File menu: the most recent first, at most four,
// as the settings file keeps them under [Files]; and the captions that show
// them in the menu.
#pragma once

#include <QString>
#include <QStringList>

namespace pintra {

inline constexpr int RecentFileCount = 4;

// The list after name was opened: name moves to the top. Found in the first
// three places, only the names above it move down one; otherwise every name
// moves down and the last beyond the limit is dropped. Letter case counts.
QStringList WithRecentFile(QStringList names, const QString &name);

// A menu caption that shows the name as it is: '&' does not become a mnemonic.
QString RecentFileCaption(const QString &name);

} // namespace pintra
