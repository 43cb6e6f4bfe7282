/*
 * Checks the data file's text rules as pure functions: the header and column lines, how page bytes
 * become angles or words, and the line builders. Then the DataFile fixture runs CreateDataFile and
 * the appenders against real files. The test queues the save dialog's answer, CreateDataFile
 * writes the header and sets DataFileName, and each appender later adds one CRLF-ended line to
 * that path. The appenders take their values from shared globals (PageDataLine, AngleX, AngleY,
 * AccX and the rest) at the moment of the call, so each test sets those globals just before
 * writing.
 */
#include "file_size_limit.h"
#include "workstation/core/data_file.h"
#include "workstation/core/device_link.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/rules/data_file_format.h"
#include "workstation/rules/number_text.h"
#include "workstation_test.h"

#include <QDir>
#include <QFile>
#include <optional>

using namespace ws;
using testsupport::WorkstationTest;

namespace {

// Gives a PageSize array filled with fill, with the head bytes written from offset 0. For example,
// page({1, 2}) is 1, 2 and then zeros.
QByteArray page(std::initializer_list<int> head, int fill = 0)
{
    QByteArray p(PageSize, char(fill));
    int k = 0;
    for (int b : head)
        p[k++] = char(b);
    return p;
}

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// rather than stopping the test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DataFileFormat, HeaderLinesInOrderWithTheirLabels)
{
    // The serial number is printed in decimal, and each value follows its label on a line of its
    // own in the fixed order.
    const DataFileHeader h{QStringLiteral("3.2.4"), QStringLiteral("2.1"), 4660, QStringLiteral("03/07/2006 09:05:30"),
                           QStringLiteral("7.5"), QStringLiteral("X=323 Y=324 Z=322"),
                           QStringLiteral("X=323 Y=408 Z=322"), QStringLiteral("X=0 Y=0")};
    EXPECT_EQ(HeaderLines(h, KindDownloadPages()),
              (QStringList{"Brelton Kestrava Data File Version 3.2.4", "Download Pages", "Firmware Version: 2.1",
                           "Serial Number: 4660", "Launch Time: 03/07/2006 09:05:30",
                           "Firmware Sampling Frequency: 7.5", "Channel Gains: X=323 Y=324 Z=322",
                           "Channel Offsets: X=323 Y=408 Z=322", "Tares: X=0 Y=0"}));
    // Before any download: empty values and a serial number of 0.
    EXPECT_EQ(HeaderLines(DataFileHeader{QStringLiteral("3.2.3")}, KindAngles()),
              (QStringList{"Brelton Kestrava Data File Version 3.2.3", "Angles", "Firmware Version: ",
                           "Serial Number: 0", "Launch Time: ", "Firmware Sampling Frequency: ", "Channel Gains: ",
                           "Channel Offsets: ", "Tares: "}));
}

TEST(DataFileFormat, ColumnLinesByKindModeAndChannel)
{
    // Only mode 1 with channels 1, 2 or 3 names data columns. Mode 0 gives "Page,Data-->" for any
    // channel count, and every other pair gives an empty third line. The channel count is printed
    // through NumberText, so 2.5 stays "2.5".
    const struct { double mode, channels; const char *line11, *line12; } cases[] = {
        {0, 0, "Linear Channel = 0", "Page,Data-->"},
        {0, 3, "Linear Channel = 3", "Page,Data-->"},
        {1, 1, "Linear Channel = 1", "Page,X Data-->"},
        {1, 2, "Linear Channel = 2", "Page,Y Data-->"},
        {1, 3, "Linear Channel = 3", "Page,X Data-->,Y Data-->"},
        {1, 0, "Linear Channel = 0", ""},
        {1, 4, "Linear Channel = 4", ""},
        {1, 2.5, "Linear Channel = 2.5", ""},
        {2, 1, "Linear Channel = 1", ""},
        {.5, 1, "Linear Channel = 1", ""},
    };
    for (const auto &c : cases) {
        const QStringList lines = ColumnLines(KindDownloadPages(), c.mode, c.channels);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], QStringLiteral("Bin/Linear Mode = ") + NumberText(c.mode));
        EXPECT_EQ(lines[1], QString::fromLatin1(c.line11)) << c.mode << " " << c.channels;
        EXPECT_EQ(lines[2], QString::fromLatin1(c.line12)) << c.mode << " " << c.channels;
    }
    EXPECT_EQ(ColumnLines(KindAngles(), 1, 3), QStringList{"Time(seconds),Angle X,Angle Y"});
    EXPECT_EQ(ColumnLines(KindAccelerometers(), 0, 0), QStringList{"Time(seconds),Acc X,Acc Y,Acc Z"});
}

// Bytes up to 128 scale by full/128, so byte 1 gives 1.40625 and shows as 1.4. Bytes above 128
// scale from 255, so 129 gives (129−255)×180/128 = −177.1875 and shows as −177.2. Byte 8 gives
// exactly 11.25 and shows as 11.2, while 24 gives 33.75 and shows as 33.8: ties round to the even
// digit.
TEST(DataFileFormat, LinearByteAngles)
{
    const struct { int b; double x, y; } cases[] = {
        {0, 0, 0},       {1, 1.4, .7},     {8, 11.2, 5.6},     {16, 22.5, 11.2},  {24, 33.8, 16.9},
        {127, 178.6, 89.3}, {128, 180, 90}, {129, -177.2, -88.6}, {254, -1.4, -.7}, {255, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LinearByteAngle(uint8_t(c.b), 180), c.x) << c.b;
        EXPECT_EQ(LinearByteAngle(uint8_t(c.b), 90), c.y) << c.b;
    }
    // The zero of the negative branch reads as zero whatever its sign.
    EXPECT_EQ(NumberText(LinearByteAngle(255, 180)), QStringLiteral("0"));
}

// Mode 0 reads the page as big-endian 16-bit words, so 0x01 0x02 gives 258 and 0xFF 0xFF gives
// 65535. The 132 fields are half the 264 bytes that the linear tests count.
TEST(DataFileFormat, BinPageIs132BigEndianWords)
{
    const QStringList fields = PageText(page({0x01, 0x02, 0xFF, 0xFF, 0x00, 0x07}), 0, 3).split(',');
    ASSERT_EQ(fields.size(), 132);
    EXPECT_EQ(fields[0], QStringLiteral("258"));
    EXPECT_EQ(fields[1], QStringLiteral("65535"));
    EXPECT_EQ(fields[2], QStringLiteral("7"));
    EXPECT_EQ(fields[131], QStringLiteral("0"));
}

// Channel 1 scales every byte to ±180 and channel 2 to ±90. Channel 3 alternates X (even offset,
// 180) and Y (odd offset, 90), so byte 16 at offset 3 reads as 11.2, not 22.5. A zero before the
// point is dropped, as ".7" shows.
TEST(DataFileFormat, LinearPagesByChannel)
{
    QByteArray p = page({1, 1, 8, 16, 128, 129, 254, 255});
    const QStringList x = PageText(p, 1, 1).split(',');
    ASSERT_EQ(x.size(), 264);
    EXPECT_EQ(x.mid(0, 8), (QStringList{"1.4", "1.4", "11.2", "22.5", "180", "-177.2", "-1.4", "0"}));
    const QStringList y = PageText(p, 1, 2).split(',');
    ASSERT_EQ(y.size(), 264);
    EXPECT_EQ(y.mid(0, 8), (QStringList{".7", ".7", "5.6", "11.2", "90", "-88.6", "-.7", "0"}));
    const QStringList pairs = PageText(p, 1, 3).split(',');
    ASSERT_EQ(pairs.size(), 264);
    EXPECT_EQ(pairs.mid(0, 8), (QStringList{"1.4", ".7", "11.2", "11.2", "180", "-88.6", "-1.4", "0"}));
}

// A 127,127 pair on an even offset becomes BP,BP. A pair where only one byte is 127 keeps both
// angles: 127,128 gives 178.6,90. The last pair, at offsets 262 and 263, is checked as well.
TEST(DataFileFormat, ButtonPushPairs)
{
    QByteArray p = page({127, 127, 127, 128, 128, 127});
    p[262] = p[263] = char(127);
    const QString text = PageText(p, 1, 3);
    EXPECT_TRUE(text.startsWith(QStringLiteral("BP,BP,178.6,90,180,89.3,0,0"))) << qPrintable(text.left(40));
    EXPECT_TRUE(text.endsWith(QStringLiteral(",0,0,BP,BP")));
    EXPECT_EQ(text.split(',').size(), 264);
    // Only channel 3 knows button pushes.
    EXPECT_TRUE(PageText(p, 1, 1).startsWith(QStringLiteral("178.6,178.6,178.6,180,180,178.6,")));
}

// A mode or channel count outside the known table gives no text at all, and PageRecordLine still
// writes the page number with a trailing comma.
TEST(DataFileFormat, UnknownModeOrChannelGivesAnEmptyPageText)
{
    const QByteArray p = page({1, 2, 3});
    for (auto [mode, channels] : {std::pair{1.0, 0.0}, {1.0, 4.0}, {2.0, 1.0}, {-1.0, 3.0}, {1.0, 1.5}})
        EXPECT_EQ(PageText(p, mode, channels), QString()) << mode << " " << channels;
    EXPECT_EQ(PageRecordLine(5, QString()), QStringLiteral("5,"));
    EXPECT_EQ(PageRecordLine(2047, QStringLiteral("1,2")), QStringLiteral("2047,1,2"));
}

// Only the first six bytes decide. A page that is 0xFF there and zero after still counts as the
// end, while an array shorter than six bytes never does, even if every byte is 0xFF.
TEST(DataFileFormat, EndOfDataMarkerIsTheFirstSixBytes)
{
    EXPECT_TRUE(IsEndOfDataPage(page({}, 0xFF)));
    EXPECT_TRUE(IsEndOfDataPage(page({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})));
    EXPECT_FALSE(IsEndOfDataPage(page({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, 0xFF)));
    EXPECT_FALSE(IsEndOfDataPage(page({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFF)));
    EXPECT_FALSE(IsEndOfDataPage(QByteArray(5, char(0xFF))));
}

TEST(DataFileFormat, LiveRecordLines)
{
    // The time is passed in as ready-made text, while the angles go through NumberText, which
    // drops the leading zero of .3.
    EXPECT_EQ(AnglesRecordLine(QStringLiteral("0"), -12.5, .3), QStringLiteral("0,-12.5,.3"));
    EXPECT_EQ(AnglesRecordLine(QStringLiteral(".5"), 0, -.3), QStringLiteral(".5,0,-.3"));
    EXPECT_EQ(AccelerometersRecordLine(QStringLiteral("12.03"), 512, 0, 1023), QStringLiteral("12.03,512,0,1023"));
}

// Sets AppVersion so the first header line is known, and makes the "Data Files" and "Logs" folders
// that the dialog and the error log expect under programDir. CommonDialog1 is the dialog state
// that CreateDataFile reads and fills.
class DataFile : public WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        AppVersion = QStringLiteral("3.2.4");
        QDir(programDir()).mkdir(QStringLiteral("Data Files"));
        QDir(programDir()).mkdir(QStringLiteral("Logs"));
    }
    QString dataPath(const QString &name) const { return programDir() + QStringLiteral("/Data Files/") + name; }
    CommonDialog CommonDialog1;
};

TEST_F(DataFile, DownloadHeaderByteForByte)
{
    FirmwareVersion = QStringLiteral("2.1");
    SerialNumber = 17;
    // Mode 1 with three channels selects the "X Data-->,Y Data-->" column line.
    DeviceParameters.BinLinearMode = 1;
    DeviceParameters.LinearChannels = 3;
    ui.queueFile(dataPath(QStringLiteral("run1.qdf")));
    CreateDataFile(CommonDialog1, KindDownloadPages());
    EXPECT_EQ(DataFileName, dataPath(QStringLiteral("run1.qdf")));
    EXPECT_EQ(CommonDialog1.FileName, DataFileName);
    EXPECT_EQ(readAll(DataFileName),
              QByteArray("Brelton Kestrava Data File Version 3.2.4\r\nDownload Pages\r\nFirmware Version: 2.1\r\n"
                         "Serial Number: 17\r\nLaunch Time: \r\nFirmware Sampling Frequency: \r\nChannel Gains: \r\n"
                         "Channel Offsets: \r\nTares: \r\nBin/Linear Mode = 1\r\nLinear Channel = 3\r\n"
                         "Page,X Data-->,Y Data-->\r\n"));
    EXPECT_TRUE(ui.messages.empty());

    // The dialog asked as the format wants it.
    ASSERT_EQ(ui.dialogs.size(), 1u);
    const auto &d = ui.dialogs[0];
    EXPECT_TRUE(d.save);
    EXPECT_EQ(d.request.filter, QStringLiteral("All Files (*.*);;Text Files(*.txt);;QDF Files (*.qdf)"));
    // Index 3 picks the third filter entry, the QDF one.
    EXPECT_EQ(d.request.filterIndex, 3);
    EXPECT_EQ(QDir(d.request.initialDir), QDir(programDir() + QStringLiteral("/Data Files")));
    EXPECT_TRUE(d.request.overwritePrompt);
    EXPECT_TRUE(d.request.defaultExt.isEmpty());
    EXPECT_TRUE(d.request.fileName.isEmpty());

    // WriteDownloadPagesToFile writes the page number, a comma and PageDataLine, so an empty
    // PageDataLine gives "2,".
    PageDataLine = QStringLiteral("1.4,.7");
    WriteDownloadPagesToFile(1);
    PageDataLine.clear();
    WriteDownloadPagesToFile(2);
    EXPECT_TRUE(readAll(DataFileName).endsWith("Page,X Data-->,Y Data-->\r\n1,1.4,.7\r\n2,\r\n"));
}

TEST_F(DataFile, CancelChangesNothing)
{
    DataFileName = QStringLiteral("earlier.qdf");
    CommonDialog1.FileName = QStringLiteral("earlier.qdf");
    // A null answer stands for Cancel on the save dialog.
    ui.queueFile(std::nullopt);
    CreateDataFile(CommonDialog1, KindAngles());
    EXPECT_EQ(DataFileName, QStringLiteral("earlier.qdf"));
    EXPECT_EQ(CommonDialog1.FileName, QStringLiteral("earlier.qdf"));
    // The earlier file name is put into the request, so the dialog offers it again.
    EXPECT_EQ(ui.dialogs.at(0).request.fileName, QStringLiteral("earlier.qdf")); // offered again
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(QDir(programDir() + QStringLiteral("/Data Files")).isEmpty());
}

TEST_F(DataFile, ExistingFileIsReplacedAndNamesWithoutExtensionStayAsTyped)
{
    const QString path = dataPath(QStringLiteral("run1"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
    }
    ui.queueFile(path);
    // The 5000 bytes already in the file must be gone, because the header truncates the file
    // rather than appending to it.
    CreateDataFile(CommonDialog1, KindAccelerometers());
    EXPECT_EQ(DataFileName, path);
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.startsWith("Brelton Kestrava Data File Version 3.2.4\r\nAccelerometers\r\n"));
    EXPECT_TRUE(text.endsWith("Tares: \r\nTime(seconds),Acc X,Acc Y,Acc Z\r\n"));
    EXPECT_FALSE(text.contains('x'));
    // A name typed without an extension is used as it stands; no ".qdf" is added.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".qdf")));
}

TEST_F(DataFile, LiveAppendersWriteTheirSamples)
{
    ui.queueFile(dataPath(QStringLiteral("live.qdf")));
    CreateDataFile(CommonDialog1, KindAngles());
    AngleX = -12.5;
    AngleY = .3;
    WriteAnglesToFile(QStringLiteral("0"), DataFileName);
    AngleX = 0;
    // AngleY still holds .3 here, because the appender reads the globals each time it is called.
    WriteAnglesToFile(QStringLiteral(".5"), DataFileName);
    EXPECT_TRUE(readAll(DataFileName).endsWith("Tares: \r\nTime(seconds),Angle X,Angle Y\r\n0,-12.5,.3\r\n.5,0,.3\r\n"));

    AccX = 512, AccY = 0, AccZ = 1023;
    WriteAccelerometersToFile(QStringLiteral("1.25"), DataFileName);
    EXPECT_TRUE(readAll(DataFileName).endsWith(".5,0,.3\r\n1.25,512,0,1023\r\n"));
}

// A live recording's file deleted after its header is made anew; the page
// lines of a download never go into a file without its header.
TEST_F(DataFile, DeletedFileIsMadeAnewOnlyForLiveSamples)
{
    ui.queueFile(dataPath(QStringLiteral("gone.qdf")));
    CreateDataFile(CommonDialog1, KindAngles());
    ASSERT_TRUE(QFile::remove(DataFileName));
    AngleX = 1, AngleY = 2;
    WriteAnglesToFile(QStringLiteral("0"), DataFileName);
    // Only the sample line is written; the header is not rebuilt.
    EXPECT_EQ(readAll(DataFileName), QByteArray("0,1,2\r\n"));

    ASSERT_TRUE(QFile::remove(DataFileName));
    PageDataLine = QStringLiteral("7");
    // The false return and error 53 show that a missing file blocks a page line, where the angle
    // appender above simply created the file.
    EXPECT_FALSE(WriteDownloadPagesToFile(3));
    EXPECT_FALSE(QFile::exists(DataFileName));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 53\r\nSource: WriteDownloadPagesToFile\r\n"
                                                       "Screen: General\r\nDescription: File not found: page 3 "
                                                       "could not be written to %1\r\n")
                                            .arg(QDir::toNativeSeparators(DataFileName))))
        << qPrintable(ui.last().text);
}

TEST_F(DataFile, AppenderFailureGoesToTheErrorLogAndTheRecordIsLost)
{
    // The folder does not exist, so every appender fails with error 76 ("Path not found").
    DataFileName = programDir() + QStringLiteral("/no such folder/x.qdf");
    const QString pageText = QStringLiteral(": page 1 could not be written to %1").arg(QDir::toNativeSeparators(DataFileName));
    // Only the page writer adds the page number and path to the description; the live appenders
    // add nothing after "Path not found".
    const struct { const char *source; std::function<void()> write; QString more; } cases[] = {
        {"WriteDownloadPagesToFile", [] { EXPECT_FALSE(WriteDownloadPagesToFile(1)); }, pageText},
        {"WriteAnglesToFile", [] { WriteAnglesToFile(QStringLiteral("0"), DataFileName); }, QString()},
        {"WriteAccelerometersToFile", [] { WriteAccelerometersToFile(QStringLiteral("0"), DataFileName); }, QString()},
    };
    for (const auto &c : cases) {
        ui.messages.clear();
        c.write();
        ASSERT_EQ(ui.messages.size(), 1u) << c.source;
        EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 76\r\nSource: %1\r\nScreen: General\r\n"
                                                           "Description: Path not found%2\r\n")
                                                .arg(QLatin1String(c.source), c.more)))
            << qPrintable(ui.last().text);
    }
    EXPECT_FALSE(QDir(programDir() + QStringLiteral("/no such folder")).exists());
}

// A name was chosen but the file cannot be written: the user hears of it
// once, and neither a file nor a path is left behind for the records to be
// appended to.
TEST_F(DataFile, FailureAfterOkIsToldOnceAndLeavesNothingBehind)
{
    // The 200-byte limit is smaller than the header written in DownloadHeaderByteForByte, so the
    // write fails partway through the header.
    const struct { QString path; rlim_t fileSizeLimit; } cases[] = {
        {programDir() + QStringLiteral("/no such folder/run.qdf"), 0},
        {QStringLiteral("/dev/full"), 0},
        {dataPath(QStringLiteral("full.qdf")), 200}, // a disk that fills within the header
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        ui.messages.clear();
        DataFileName = QStringLiteral("earlier.qdf");
        ui.queueFile(c.path);
        {
            // The limit lives only for the CreateDataFile call, so the checks after it run without
            // it.
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.fileSizeLimit > 0)
                limit.emplace(c.fileSizeLimit);
            CreateDataFile(CommonDialog1, KindDownloadPages());
        }
        // DataFileName is cleared even though it held an earlier name, so no later append can
        // reach a half-written or wrong file.
        EXPECT_TRUE(DataFileName.isEmpty());
        // The dialog still keeps the path the user chose.
        EXPECT_EQ(CommonDialog1.FileName, c.path);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.last().text.startsWith(QStringLiteral("The data file could not be written")));
        EXPECT_TRUE(ui.last().text.contains(c.path));
        EXPECT_EQ(ui.last().title, QStringLiteral("Kestrava"));
    }
    EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("full.qdf"))));
    EXPECT_TRUE(QFile::exists(QStringLiteral("/dev/full"))); // no file of ours to remove
    // This failure is told to the user only; it is not written to the error log.
    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("/Logs/error.log")));
}
