// Reading HEX files with the loader's reports and the main window's hooks.
#include "loader/engine/hex_file.h"
#include "loader_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace pintra;
using namespace loadertest;

namespace {

class HexFileTest : public LoaderCoreTest {
protected:
    int resets = 0, updates = 0;
    // The reset hook clears the images itself, so a rejected file leaves them empty; updates
    // counts the single call after a file was taken.
    HexFileHooks hooks{[this] { ++resets; ClearImages(); }, [this] { ++updates; }};
};

TEST_F(HexFileTest, MissingFileIsReportedAndImagesStay)
{
    CodeImage[3] = 0x1234;
    EXPECT_FALSE(ReadHexFile(QString::fromStdString(writeTempFile("x.hex", "")) + ".missing", hooks));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Unable to open file.");
    EXPECT_EQ(ui.boxes[0].title, LoaderTitle);
    EXPECT_EQ(ui.boxes[0].icon, ReportIcon::Warning);
    EXPECT_EQ(CodeImage[3], 0x1234);
    EXPECT_EQ(resets + updates, 0);
}

TEST_F(HexFileTest, MissingFileInSilentModeIsPrinted)
{
    state().SilentMode = 1;
    EXPECT_FALSE(ReadHexFile("/nonexistent/dir/file.hex", hooks));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.out, "Unable to open file.\n");
}

// Each path can be named but holds no HEX image a reader could finish; it must get the open-file
// report, leave the images alone and call no hook.
TEST_F(HexFileTest, WhatNoHexImageCanBeIsRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo.hex"));
    // A FIFO with no writer would block a plain read-only open; 0600 lets only the owner use it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Sparse: no gigabytes written to make it.
    const QString giant = dir.filePath(QStringLiteral("giant.hex"));
    {
        QFile f(giant);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(":020000000528D1\n");
        // One byte past MaxHexFileSize is enough for a refusal, even though a valid record starts
        // the file.
        ASSERT_TRUE(f.resize(MaxHexFileSize + 1));
    }
    struct Case { const char *name; QString path; };
    const Case cases[] = {
        {"a FIFO without a writer", fifo},
        {"a folder", dir.path()},
        {"a file over 64 MiB", giant},
        {"a device that never ends", QStringLiteral("/dev/zero")},
    };
    for (const Case &c : cases) {
        // Boxes and word 3 are reset in each pass so each case is judged by itself.
        ui.boxes.clear();
        CodeImage[3] = 0x1234;
        EXPECT_FALSE(ReadHexFile(c.path, hooks)) << c.name;
        ASSERT_EQ(ui.boxes.size(), 1u) << c.name;
        EXPECT_EQ(ui.boxes[0].text, "Unable to open file.") << c.name;
        EXPECT_EQ(CodeImage[3], 0x1234) << c.name;
        EXPECT_EQ(resets + updates, 0) << c.name;
    }
}

TEST_F(HexFileTest, LongFileWithCrOnlyLineEndsIsReadWhole)
{
    // Far more than one piece of the reader, every line ended by CR alone.
    std::string text;
    char line[32];
    for (int w = 0; w < 0x2000; ++w) {
        // The checksum sums the count 2, both address bytes, type 0 and the two data bytes; for
        // w=1 that is 2+0x00+0x02+0x01+0x20=0x25, giving DB.
        const int sum = 2 + ((w * 2) >> 8) + ((w * 2) & 0xFF) + (w & 0xFF) + 0x20;
        // Each record holds data bytes w&0xFF then 0x20, which gives word 0x2000|(w&0xFF) at byte
        // address 2w.
        std::snprintf(line, sizeof line, ":02%04X00%02X20%02X\r", w * 2, w & 0xFF, (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
    }
    text += ":00000001FF\r";
    // Each record is 15 characters plus CR, so 0x2000 of them make exactly 128 KiB, and the end
    // record pushes the text past it.
    ASSERT_GT(text.size(), size_t(128 * 1024));
    EXPECT_TRUE(ReadHexFile(QString::fromStdString(writeTempFile("cr.hex", text)), hooks));
    EXPECT_TRUE(ui.boxes.empty());
    // Words at both ends and on both sides of 0x1000 show that no line was lost or split between
    // pieces.
    for (int w : {0, 1, 0x0FFF, 0x1000, 0x1FFF}) EXPECT_EQ(CodeImage[size_t(w)], 0x2000 | (w & 0xFF)) << w;
    EXPECT_EQ(updates, 1);
}

TEST_F(HexFileTest, GoodFileReplacesImagesAndRebuildsViews)
{
    CodeImage[100] = 1;
    const auto path = writeTempFile("good.hex", ":020000000528D1\r\n:00000001FF\r\n");
    EXPECT_TRUE(ReadHexFile(QString::fromStdString(path), hooks));
    EXPECT_EQ(CodeImage[0], 0x2805);
    // Word 100 comes back as -1 without the reset hook, so the reader empties the image before
    // loading.
    EXPECT_EQ(CodeImage[100], -1);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(HexFileTest, ChecksumErrorAnsweredOkKeepsTheRecord)
{
    // D2 is one above the correct D1, and the second record's checksum should be CE, not 00, so
    // each record raises a question.
    const auto path = writeTempFile("bad.hex", ":020000000528D2\n:02000200062800\n");
    ui.answers = {ReportAnswer::Ok, ReportAnswer::Ok};
    EXPECT_TRUE(ReadHexFile(QString::fromStdString(path), hooks));
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "File checksum error.\nContinue anyway?");
    EXPECT_EQ(ui.boxes[0].icon, ReportIcon::Error);
    EXPECT_EQ(ui.boxes[0].buttons, ReportButtons::OkCancel);
    EXPECT_EQ(CodeImage[0], 0x2805);
    EXPECT_EQ(CodeImage[1], 0x2806);
    EXPECT_EQ(updates, 1);
}

TEST_F(HexFileTest, ChecksumErrorAnsweredCancelRejectsTheFile)
{
    const auto path = writeTempFile("bad2.hex", ":020000000528D2\n:02000200062800\n");
    ui.answers = {ReportAnswer::Cancel};
    EXPECT_FALSE(ReadHexFile(QString::fromStdString(path), hooks));
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(updates, 0);
    // Cancel at the first question leaves one box and runs the reset hook, and the first record is
    // not left in the image.
    EXPECT_EQ(CodeImage[0], -1);
}

TEST_F(HexFileTest, ChecksumErrorInSilentModeIsPrintedAndRejects)
{
    state().SilentMode = 1;
    const auto path = writeTempFile("bad3.hex", ":020000000528D2\n");
    EXPECT_FALSE(ReadHexFile(QString::fromStdString(path), hooks));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.out, "File checksum error.\n");
    EXPECT_EQ(resets, 1);
}

} // namespace
