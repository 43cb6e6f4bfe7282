// The loader's messages: each with its box text, its standard-output form and its icon.
#include "loader_test_support.h"

#include <QGuiApplication>

using namespace pintra;
using namespace loadertest;

namespace {

// One row of the message table. The three numbers go to Report as they are, and `box` and `line`
// are the texts expected in the two modes. In these rows the line of a message that carries
// numbers has no final newline, while a plain message's line ends in "\n". FileChecksumError's
// line also drops the "Continue anyway?" that its box asks.
struct MessageCase {
    LoaderMessage message;
    long a, b, c;
    QString box, line;
    ReportIcon icon;
};

// A failing case prints as its box text, not as the bytes of its struct.
void PrintTo(const MessageCase &c, std::ostream *os) { *os << c.box.toStdString(); }

// Each row runs on a fresh LoaderCoreTest, so `ui.boxes` and `ui.out` start empty and SilentMode
// starts as the fixture leaves it.
class MessageTable : public LoaderCoreTest, public ::testing::WithParamInterface<MessageCase> {};

// The same message is reported twice on one fixture: first as a box, then, with SilentMode set, as
// printed text.
TEST_P(MessageTable, BoxInWindowModeLineInSilentMode)
{
    const MessageCase &m = GetParam();
    Report(m.message, m.a, m.b, m.c);
    // ASSERT, not EXPECT, so that a row that opened no box stops before `boxes[0]` is read.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, m.box);
    EXPECT_EQ(ui.boxes[0].title, "Vendrik Loader");
    EXPECT_EQ(ui.boxes[0].icon, m.icon);
    EXPECT_TRUE(ui.out.isEmpty());

    // The box count must stay 1 after the second Report, which shows that silent mode opened no
    // box. Because `out` was empty, it now holds exactly the silent line.
    state().SilentMode = 1;
    Report(m.message, m.a, m.b, m.c);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.out, m.line);
}

using M = LoaderMessage;
using I = ReportIcon;

// Numbers are written by kind: the port in decimal ("COM6"), addresses as four uppercase hex
// digits (0x1A gives "001A"), code words as four digits ("3FFF") and data bytes as two ("FF should
// be 41").
INSTANTIATE_TEST_SUITE_P(
    All, MessageTable,
    ::testing::Values(
        MessageCase{M::UnableToOpenPort, 6, 0, 0, "Unable to open serial port COM6.",
                    "Unable to open serial port COM6.", I::Error},
        MessageCase{M::LostCommunications, 0, 0, 0, "Lost communications with target.",
                    "Lost communications with target.\n", I::Error},
        MessageCase{M::BadAcknowledge, 0, 0, 0, "Bad acknowledge from target.", "Bad acknowledge from target.\n",
                    I::Error},
        MessageCase{M::InvalidResponse, 0, 0, 0, "Invalid response from target.",
                    "Invalid response from target.\n", I::Error},
        MessageCase{M::OperationCancelled, 0, 0, 0, "Operation cancelled.", "Operation cancelled.\n", I::Warning},
        MessageCase{M::TargetNotResponding, 0, 0, 0, "Target not responding.", "Target not responding.\n",
                    I::Error},
        MessageCase{M::UnknownTargetDevice, 0, 0, 0, "Unknown target device.", "Unknown target device.\n",
                    I::Error},
        MessageCase{M::CannotProgramUserStatus, 0, 0, 0, "Cannot program user status.",
                    "Cannot program user status.\n", I::Error},
        MessageCase{M::CodeProgrammingError, 0x1A, 0, 0, "Code programming error at 001A.",
                    "Code programming error at 001A.", I::Error},
        MessageCase{M::CodeBlockProgrammingError, 0x7FFC, 0, 0, "Code programming error at block 7FFC.",
                    "Code programming error at block 7FFC.", I::Error},
        MessageCase{M::DataProgrammingError, 0xFF, 0, 0, "Data programming error at 00FF.",
                    "Data programming error at 00FF.", I::Error},
        MessageCase{M::CodeVerifyError, 0x10, 0x3FFF, 0x2805,
                    "Code verify error at 0010.\n3FFF should be 2805.\nContinue verifying?",
                    "Code verify error at 0010.\n3FFF should be 2805.\nContinue verifying?", I::Question},
        MessageCase{M::DataVerifyError, 3, 0xFF, 0x41, "Data verify error at 0003.\nFF should be 41.\nContinue verifying?",
                    "Data verify error at 0003.\nFF should be 41.\nContinue verifying?", I::Question},
        MessageCase{M::UnableToOpenFile, 0, 0, 0, "Unable to open file.", "Unable to open file.\n", I::Warning},
        MessageCase{M::FileChecksumError, 0, 0, 0, "File checksum error.\nContinue anyway?", "File checksum error.\n",
                    I::Error},
        MessageCase{M::ProgrammingComplete, 0, 0, 0, "Programming complete.", "Programming complete.\n",
                    I::Information},
        MessageCase{M::ProgramVerifyComplete, 0, 0, 0, "Program/Verify complete.", "Program/Verify complete.\n",
                    I::Information},
        MessageCase{M::VerifyComplete, 0, 0, 0, "Verify complete.", "Verify complete.\n", I::Information}),
    // Each row by the first line of its box: "Unable to open serial port
    // COM6." becomes Unable_to_open_serial_port_COM6.
    [](const auto &info) {
        // Only the first line of the box is used. ASCII letters and digits are kept, and any run
        // of other characters becomes one underscore, never a leading one. So "Program/Verify
        // complete." gives "Program_Verify_complete_" before the trim below.
        std::string name;
        for (const QChar ch : info.param.box.section(QLatin1Char('\n'), 0, 0)) {
            if (ch.isLetterOrNumber() && ch.unicode() < 0x80)
                name += char(ch.unicode());
            else if (!name.empty() && name.back() != '_')
                name += '_';
        }
        // Drops the underscore left by a final full stop, so every row ends in a letter or digit
        // as a test name.
        while (!name.empty() && name.back() == '_')
            name.pop_back();
        return name;
    });

// In window mode, a question takes its answer from `ui.answers`. In silent mode it prints its line
// and answers Cancel, a notice answers Ok, and ReportText prints its text exactly as given.
TEST_F(LoaderCoreTest, QuestionsPrintedInSilentModeAnswerCancel)
{
    ui.answers = {ReportAnswer::Cancel};
    EXPECT_EQ(Report(LoaderMessage::FileChecksumError), ReportAnswer::Cancel);
    // FileChecksumError is a question, so its box gets OK and Cancel buttons.
    EXPECT_EQ(ui.boxes[0].buttons, ReportButtons::OkCancel);
    state().SilentMode = 1;
    EXPECT_EQ(Report(LoaderMessage::FileChecksumError), ReportAnswer::Cancel);
    EXPECT_EQ(Report(LoaderMessage::LostCommunications), ReportAnswer::Ok);
    // The title "t" is not printed; only the text reaches `out`, so `out` holds just the three
    // silent-mode reports.
    EXPECT_EQ(ReportText("t", "text\n", ReportIcon::Information), ReportAnswer::Ok);
    EXPECT_EQ(ui.out, "File checksum error.\nLost communications with target.\ntext\n");
}

// With `ui.askable` false, no box opens even outside silent mode. The queued Ok answers are not
// what comes back: questions answer Cancel and notices Ok.
TEST_F(LoaderCoreTest, WhereNoOneCanAnswerEveryBoxIsPrintedWithTheSilentAnswer)
{
    ui.askable = false;
    ui.answers = {ReportAnswer::Ok, ReportAnswer::Ok};
    EXPECT_EQ(Report(LoaderMessage::FileChecksumError), ReportAnswer::Cancel);
    // Code words print with four digits ("0002 should be 0003"). The line has no final newline, so
    // the next report runs straight on after "Continue verifying?" in `out`.
    EXPECT_EQ(Report(LoaderMessage::CodeVerifyError, 1, 2, 3), ReportAnswer::Cancel);
    EXPECT_EQ(Report(LoaderMessage::UnableToOpenFile), ReportAnswer::Ok);
    EXPECT_EQ(ReportText("t", "Target device is PIC16F877.\n", ReportIcon::Information), ReportAnswer::Ok);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.out, "File checksum error.\nCode verify error at 0001.\n0002 should be 0003.\nContinue verifying?"
                      "Unable to open file.\nTarget device is PIC16F877.\n");
}

// `setLoaderUi(nullptr)` takes the recording ui away, so reports and a direct `messageBox` go
// through `loaderUi()`. On the offscreen platform they must print and return at once rather than
// wait. With a display, a box could block the run, so the test is skipped.
TEST_F(LoaderCoreTest, RealBoxesNeverWaitOnTheOffscreenPlatform)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) GTEST_SKIP() << "a display is in use";
    setLoaderUi(nullptr);
    ::testing::internal::CaptureStdout();
    const ReportAnswer question = Report(LoaderMessage::FileChecksumError);
    const ReportAnswer notice = Report(LoaderMessage::UnableToOpenFile);
    // A direct question with OK and Cancel answers Cancel and prints its text followed by a
    // newline.
    const ReportAnswer direct =
        loaderUi().messageBox("t", "Asked directly.", ReportButtons::OkCancel, ReportIcon::Question);
    // Standard output is captured across all three calls, so `out` shows the order in which they
    // printed.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(question, ReportAnswer::Cancel);
    EXPECT_EQ(notice, ReportAnswer::Ok);
    EXPECT_EQ(direct, ReportAnswer::Cancel);
    EXPECT_EQ(out, "File checksum error.\nUnable to open file.\nAsked directly.\n");
}

} // namespace
