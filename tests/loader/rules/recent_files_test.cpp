// The File menu's recent files: a file opened moves to the top, a name found
// again moves up instead of twice, four at most; what the settings file
// keeps of them; their captions.
#include "loader/rules/recent_files.h"
#include "loader/rules/settings_file.h"

#include <gtest/gtest.h>

using namespace pintra;

namespace {

QStringList split(const char *names) { return QString::fromLatin1(names).split(' ', Qt::SkipEmptyParts); }

TEST(RecentFiles, OpenedFileMovesToTheTop)
{
    struct Case { const char *before, *opened, *after; };
    const Case cases[] = {
        {"", "a", "a"},
        {"a", "b", "b a"},
        {"a", "a", "a"},
        {"c b a", "d", "d c b a"},
        {"d c b a", "e", "e d c b"},    // the fourth drops out
        {"d c b a", "c", "c d b a"},    // found: only the names above it move down
        {"d c b a", "b", "b d c a"},
        {"d c b a", "d", "d c b a"},
        {"d c b a", "a", "a d c b"},    // found in fourth place: taken as new
        {"d c b a", "D", "D d c b"},    // letter case counts
    };
    for (const Case &c : cases)
        EXPECT_EQ(WithRecentFile(split(c.before), QString::fromLatin1(c.opened)), split(c.after))
            << c.before << " + " << c.opened;
}

TEST(RecentFiles, SettingsFileKeepsTheMenuInItsOrder)
{
    QStringList menu;
    for (const char *name : {"/fw/one.hex", "two.hex", "/fw/one.hex", "/a b/three.hex", "four.hex", "five.hex"})
        menu = WithRecentFile(menu, QString::fromLatin1(name));
    ASSERT_EQ(menu.size(), RecentFileCount);

    SettingsState state;
    for (const QString &name : menu) state.Files.push_back(name.toStdString());
    const std::string text = FormatSettingsText(state);
    EXPECT_NE(text.find("[Files]\nfive.hex\nfour.hex\n/a b/three.hex\n/fw/one.hex\n\n"), std::string::npos) << text;

    QStringList read;
    for (const std::string &name : ParseSettingsText(text).Files) read << QString::fromStdString(name);
    EXPECT_EQ(read, menu);
}

TEST(RecentFiles, CaptionsShowNamesAsTheyAre)
{
    EXPECT_EQ(RecentFileCaption(QStringLiteral("/fw/R&D/a&&b.hex")), QStringLiteral("/fw/R&&D/a&&&&b.hex"));
    EXPECT_EQ(RecentFileCaption(QStringLiteral("plain.hex")), QStringLiteral("plain.hex"));
}

} // namespace
