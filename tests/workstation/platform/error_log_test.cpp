/*
 * Checks SimpleErrorHandler and the log it writes. Each report appends a framed entry of CRLF
 * lines to Logs/error.log beside the program and shows a message with Retry and Cancel. Cancel
 * brings a second message and ends the program. A missing Logs folder is made again, and when no
 * log can be written anywhere the handler shows its own failure, with the error, under an Ok
 * button. The selected build sets the entries' application and version, and Trap runs a body,
 * reporting any RuntimeError it throws.
 */
#include "workstation/app/builds.h"
#include "workstation/platform/error_log.h"
#include "workstation/rules/build_info.h"
#include "workstation_test.h"

#include <QDir>
#include <QFile>

using namespace ws;
using testsupport::WorkstationTest;

class ErrorLog : public WorkstationTest {
protected:
    // Reads the log beside the program, or gives an empty array when the file cannot be opened.
    QByteArray logText()
    {
        QFile f(programDir() + QStringLiteral("/Logs/error.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST(ErrorLogText, DateOnA12HourClock)
{
    // Day, month, then year, on a 12-hour clock with am or pm: 14:05 becomes 02:05 pm, midnight
    // becomes 12 am and noon 12 pm.
    EXPECT_EQ(LogDateText(QDateTime(QDate(2006, 3, 7), QTime(14, 5, 9))), QStringLiteral("07/03/2006 02:05:09 pm"));
    EXPECT_EQ(LogDateText(QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0))), QStringLiteral("31/12/2026 12:00:00 am"));
    EXPECT_EQ(LogDateText(QDateTime(QDate(2026, 1, 1), QTime(12, 30, 0))), QStringLiteral("01/01/2026 12:30:00 pm"));
}

TEST_F(ErrorLog, TwoEntriesInOrderWithTheFullFrame)
{
    QDir(programDir()).mkdir(QStringLiteral("Logs"));
    SimpleErrorHandler(6, QStringLiteral("mnuSample_Click"), QStringLiteral("Angles"), QStringLiteral("Overflow"));
    SimpleErrorHandler(8002, QStringLiteral("OpenCommPort"), QStringLiteral("Main"),
                       QStringLiteral("Invalid port number"));
    // Splitting on the newline alone leaves each line's carriage return in place.
    const QList<QByteArray> lines = logText().split('\n');
    // Ten lines per entry, and the final newline adds an empty last element: 2 × 10 + 1 = 21.
    ASSERT_EQ(lines.size(), 21); // two entries of ten lines, then the end of the file
    // The nullptr skips the Date line, whose text depends on the clock.
    const char *expected[] = {"----------", nullptr, "Number: 6", "Source: mnuSample_Click", "Screen: Angles",
                              "Description: Overflow", "Application: Talvane", "Version: 3.2.4", "----------", ""};
    for (int i = 0; i < 10; ++i) {
        // Every line of the entry ends in a carriage return, so each line ends in CRLF.
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
        if (expected[i]) {
            EXPECT_EQ(lines[i].chopped(1), QByteArray(expected[i])) << i;
        }
    }
    EXPECT_TRUE(lines[1].startsWith("Date: "));
    // The second entry starts at index 10, so its Number and Source lines fall at 12 and 13.
    EXPECT_EQ(lines[12], "Number: 8002\r");
    EXPECT_EQ(lines[13], "Source: OpenCommPort\r");
    EXPECT_EQ(lines[20], "");

    ASSERT_EQ(ui.messages.size(), 2u);
    const auto &m = ui.messages[0];
    // Retry is both offered and the default, and with no answer queued the program is not ended.
    EXPECT_EQ(m.buttons, Buttons::RetryCancel);
    EXPECT_EQ(m.defaultAnswer, Answer::Retry);
    EXPECT_EQ(m.icon, Icon::None);
    EXPECT_EQ(m.title, QStringLiteral("Kestrava"));
    EXPECT_TRUE(m.text.startsWith(QStringLiteral(
        "The error shown below has occurred!\r\nThe data being generated at this time may have been corrupted.\r\n"
        "Please correct the error or contact Brelton for customer support.\r\n\r\nDate: ")));
    EXPECT_TRUE(m.text.endsWith(QStringLiteral(
        "Version: 3.2.4\r\n\r\nRETRY will allow application to continue.\r\nCANCEL will terminate application.\r\n")));
    EXPECT_EQ(ui.programEnded, 0);
}

TEST_F(ErrorLog, CancelEndsTheProgramAfterTheMessage)
{
    QDir(programDir()).mkdir(QStringLiteral("Logs"));
    // Cancel is queued for the first message, which leads to the closing message and one end of
    // the program.
    ui.queueAnswer(Answer::Cancel);
    SimpleErrorHandler(75, QStringLiteral("Timer1_Timer"), QStringLiteral("Main"), QStringLiteral("x"));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text,
              QStringLiteral("Application will terminate; correct error cause and run application again!"));
    EXPECT_EQ(ui.programEnded, 1);
}

TEST_F(ErrorLog, MissingLogFolderIsMadeAgain)
{
    // No Logs folder is made beforehand; the handler creates it and still writes the entry.
    SimpleErrorHandler(6, QStringLiteral("Big"), QStringLiteral("General"), QStringLiteral("Overflow"));
    EXPECT_TRUE(logText().contains("Number: 6\r\nSource: Big\r\n"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().buttons, Buttons::RetryCancel);
}

TEST_F(ErrorLog, LogThatCannotBeWrittenAnywhereShowsItsOwnFailureWithTheError)
{
    // "Logs" beside the program is a file, and the user's data location
    // cannot be made either.
    for (const char *name : {"Logs", "blocker"}) {
        QFile f(QDir(programDir()).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The user's data location lies beneath the plain file blocker, so it cannot be created
    // either.
    qputenv("XDG_DATA_HOME", QFile::encodeName(programDir() + QStringLiteral("/blocker/data")));
    SimpleErrorHandler(6, QStringLiteral("Big"), QStringLiteral("General"), QStringLiteral("Overflow"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.startsWith(QStringLiteral("The SimpleErrorHandler sub routine has errored!\r\n\r\nDate: ")));
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 6\r\nSource: Big\r\nScreen: General\r\nDescription: Overflow")));
    // The failure message has only Ok and does not end the program.
    EXPECT_EQ(ui.last().buttons, Buttons::Ok);
    EXPECT_EQ(ui.programEnded, 0);
}

TEST_F(ErrorLog, TalvornEntriesCarryItsTitleAndVersion)
{
    // Selecting the second build changes the Application and Version lines of later entries.
    app::SelectBuild(app::TalvornBuild());
    QDir(programDir()).mkdir(QStringLiteral("Logs"));
    SimpleErrorHandler(6, QStringLiteral("Big"), QStringLiteral("General"), QStringLiteral("Overflow"));
    const QByteArray text = logText();
    EXPECT_TRUE(text.contains("Application: Talvorn\r\nVersion: 3.2.3\r\n"));
}

TEST_F(ErrorLog, TrapReportsAndLeaves)
{
    QDir(programDir()).mkdir(QStringLiteral("Logs"));
    bool after = false;
    // Trap takes the source name, a function giving the screen name, and the body; the throw
    // leaves the body, so after stays false, and Trap returns false after logging the source and
    // the screen.
    const bool ok = Trap(QStringLiteral("cmdOK_Click"), [] { return QStringLiteral("Connect"); }, [&] {
        throw RuntimeError(8018, QStringLiteral("Operation valid only when the port is open"));
        after = true;
    });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(after);
    EXPECT_TRUE(logText().contains("Source: cmdOK_Click\r\nScreen: Connect\r\n"));
}
