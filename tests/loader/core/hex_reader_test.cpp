// Reading HEX files with the loader's reports and the main window's hooks.
#include "hex_reader.h"
#include "loader_test_support.h"

using namespace pintra;
using namespace loadertest;

namespace {

class HexFileTest : public LoaderCoreTest {
protected:
    int resets = 0, updates = 0;
    // The first hook is the reader's reject path and clears the images itself, so a rejected file
    // leaves them empty; the second is counted once after a file was taken.
    HexFileHooks hooks{[this] { ++resets; ClearImages(); }, [this] { ++updates; }};
};

TEST_F(HexFileTest, MissingFileIsReportedAndImagesStay)
{
    CodeImage[3] = 0x1234;
    // Appending .missing to a freshly written file gives a path whose folder exists but whose file
    // does not.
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

TEST_F(HexFileTest, GoodFileReplacesImagesAndRebuildsViews)
{
    // Word 100 is set beforehand: it comes back as -1 with no reset hook called, so the reader
    // empties the whole image before loading.
    CodeImage[100] = 1;
    // In :020000000528D1 the bytes 02+00+00+00+05+28 sum to 0x2F, and 0x100-0x2F gives D1; the
    // data bytes 05 28 land as word 0x2805.
    const auto path = writeTempFile("good.hex", ":020000000528D1\r\n:00000001FF\r\n");
    EXPECT_TRUE(ReadHexFile(QString::fromStdString(path), hooks));
    EXPECT_EQ(CodeImage[0], 0x2805);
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
    EXPECT_EQ(CodeImage[0], -1);
}

TEST_F(HexFileTest, ChecksumErrorInSilentModeIsPrintedAndRejects)
{
    // Silent mode asks nobody, so a checksum error rejects the file and prints the message without
    // its question.
    state().SilentMode = 1;
    const auto path = writeTempFile("bad3.hex", ":020000000528D2\n");
    EXPECT_FALSE(ReadHexFile(QString::fromStdString(path), hooks));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.out, "File checksum error.\n");
    EXPECT_EQ(resets, 1);
}

} // namespace
