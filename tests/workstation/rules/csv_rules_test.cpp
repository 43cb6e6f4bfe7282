/*
 * Tests how a CSV file name is made from a data file's name, and how one sample line splits into
 * CSV rows and column headings by its channel text.
 */
#include "workstation/rules/csv_rules.h"

#include <gtest/gtest.h>

using namespace ws::rec;

TEST(LinearCsv, NameReplacesTheExtensionOrAppendsOne)
{
    // Per the table, a final suffix in the file name is replaced with ".csv". A name that is only
    // a suffix, a name already ending in ".csv" in any case, or a dot that sits only in a folder
    // name gets ".csv" appended instead.
    const struct { const char *data, *csv; } cases[] = {
        {"/d/Data Files/run1.qdf", "/d/Data Files/run1.csv"},
        {"/d/Data Files/run1", "/d/Data Files/run1.csv"},
        {"/d/Data Files/run1.data.qdf", "/d/Data Files/run1.data.csv"},
        {"/d/my.folder/run1", "/d/my.folder/run1.csv"},
        {"/d/Data Files/.qdf", "/d/Data Files/.qdf.csv"},
        {"/d/Data Files/run1.csv", "/d/Data Files/run1.csv.csv"},
        {"/d/Data Files/RUN1.CSV", "/d/Data Files/RUN1.CSV.csv"},
        {"run1.txt", "run1.csv"},
        {"r", "r.csv"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CsvFileName(QString::fromLatin1(c.data)), QString::fromLatin1(c.csv)) << c.data;
}

TEST(LinearCsv, SampleLinesByChannel)
{
    // The first field is dropped. Channel "3" takes the remaining fields two to a row, and channel
    // "1" one to a row. An odd field left over, like the 3 in "7,1,2,3", makes no row. Channel "0"
    // gives no rows and an empty heading.
    EXPECT_EQ(CsvSampleLines(QStringLiteral("7,1.4,.7,BP,BP,-1.4,-.7"), QStringLiteral("3")),
              (QStringList{"1.4,.7", "BP,BP", "-1.4,-.7"}));
    EXPECT_EQ(CsvSampleLines(QStringLiteral("7,1,2,3"), QStringLiteral("3")), (QStringList{"1,2"}));
    EXPECT_EQ(CsvSampleLines(QStringLiteral("7,"), QStringLiteral("3")), QStringList{});
    EXPECT_EQ(CsvSampleLines(QStringLiteral("1,1.4,-177.2,0"), QStringLiteral("1")),
              (QStringList{"1.4", "-177.2", "0"}));
    EXPECT_EQ(CsvSampleLines(QStringLiteral("3,"), QStringLiteral("2")), QStringList{QString()});
    EXPECT_EQ(CsvSampleLines(QStringLiteral("3,5"), QStringLiteral("0")), QStringList{});
    EXPECT_EQ(CsvColumnLine(QStringLiteral("1")), QStringLiteral("X angle"));
    EXPECT_EQ(CsvColumnLine(QStringLiteral("2")), QStringLiteral("Y angle"));
    EXPECT_EQ(CsvColumnLine(QStringLiteral("3")), QStringLiteral("X angle,Y angle"));
    EXPECT_EQ(CsvColumnLine(QStringLiteral("0")), QString());
}
