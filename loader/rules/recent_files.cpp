/*
 * Maintains the recent-file list and its menu captions.
 */
#include "loader/rules/recent_files.h"

namespace pintra {

QStringList WithRecentFile(QStringList names, const QString &name)
{
    // Only the first three places are searched: with [a,b,c,d], opening d prepends it and the cut
    // to four drops the old d.
    const int found = names.mid(0, RecentFileCount - 1).indexOf(name);
    if (found < 0) {
        names.prepend(name);
        return names.mid(0, RecentFileCount);
    }
    for (int i = found; i > 0; --i) names[i] = names[i - 1];
    names[0] = name;
    return names;
}

QString RecentFileCaption(const QString &name)
{
    QString caption = name;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace pintra
