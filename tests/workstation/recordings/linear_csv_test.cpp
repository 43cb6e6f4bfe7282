#include "file_size_limit.h"
#include "workstation/recordings/linear_csv.h"
#include "workstation_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

using namespace ws;
using namespace ws::rec;
using testsupport::WorkstationTest;

namespace {

const char Header[] = "Brelton Kestrava Data File Version 3.2.4\r\nDownload Pages\r\nFirmware Version: 2.1\r\n"
                      "Serial Number: 17\r\nLaunch Time: \r\nFirmware Sampling Frequency: \r\nChannel Gains: \r\n"
                      "Channel Offsets: \r\nTares: \r\nBin/Linear Mode = 1\r\n";

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class LinearCsvFile : public WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        QDir(programDir()).mkdir(QStringLiteral("Data Files"));
        QDir(programDir()).mkdir(QStringLiteral("Logs"));
    }
    QString path(const QString &name) const { return programDir() + QStringLiteral("/Data Files/") + name; }
};

TEST_F(LinearCsvFile, ChannelTwoOneValuePerLineAndAnOldCsvReplaced)
{
    QString data = path(QStringLiteral("run1.qdf"));
    writeFile(data, QByteArray(Header) + "Linear Channel = 2\r\nPage,Y Data-->\r\n1,.7,-88.6,0\r\n3,\r\n");
    writeFile(path(QStringLiteral("run1.csv")), QByteArray(100000, 'x'));
    MakeLinearCSV(data);
    EXPECT_EQ(readFile(path(QStringLiteral("run1.csv"))),
              QByteArray(Header) + "Linear Channel = 2\r\nY angle\r\n.7\r\n-88.6\r\n0\r\n\r\n");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LinearCsvFile, ChannelThreePairsAndAnUnknownChannel)
{
    QString data = path(QStringLiteral("pairs.qdf"));
    writeFile(data, QByteArray(Header) +
                        "Linear Channel = 3\r\nPage,X Data-->,Y Data-->\r\n7,1.4,.7,BP,BP,-1.4,-.7\r\n8,\r\n");
    MakeLinearCSV(data);
    EXPECT_EQ(readFile(path(QStringLiteral("pairs.csv"))),
              QByteArray(Header) + "Linear Channel = 3\r\nX angle,Y angle\r\n1.4,.7\r\nBP,BP\r\n-1.4,-.7\r\n");

    QString other = path(QStringLiteral("zero.qdf"));
    writeFile(other, QByteArray(Header) + "Linear Channel = 0\r\n\r\n1,\r\n");
    MakeLinearCSV(other);
    EXPECT_EQ(readFile(path(QStringLiteral("zero.csv"))), QByteArray(Header) + "Linear Channel = 0\r\n");
}

// Without an extension the CSV goes beside the file under the name plus
// ".csv", never over a neighbour whose name happens to end the path.
TEST_F(LinearCsvFile, NameWithoutExtensionKeepsItsNeighboursSafe)
{
    QString data = path(QStringLiteral("run1"));
    writeFile(data, QByteArray(Header) + "Linear Channel = 1\r\nPage,X Data-->\r\n1,180\r\n");
    writeFile(programDir() + QStringLiteral("/Data Files/.csv"), "keep");
    MakeLinearCSV(data);
    EXPECT_EQ(readFile(path(QStringLiteral("run1.csv"))),
              QByteArray(Header) + "Linear Channel = 1\r\nX angle\r\n180\r\n");
    EXPECT_EQ(readFile(programDir() + QStringLiteral("/Data Files/.csv")), QByteArray("keep"));
    EXPECT_EQ(readFile(data), QByteArray(Header) + "Linear Channel = 1\r\nPage,X Data-->\r\n1,180\r\n");
}

TEST_F(LinearCsvFile, FailuresGoToTheErrorLog)
{
    const struct { QString data; QByteArray content; int number; } cases[] = {
        {path(QStringLiteral("missing.qdf")), QByteArray(), 53},
        {path(QStringLiteral("short.qdf")), QByteArray(Header), 62},
    };
    for (const auto &c : cases) {
        ui.messages.clear();
        if (!c.content.isEmpty())
            writeFile(c.data, c.content);
        QString name = c.data;
        MakeLinearCSV(name);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: %1\r\nSource: MakeLinearCSV\r\n").arg(c.number)))
            << qPrintable(ui.last().text);
    }
    // A CSV that was begun is not left half made.
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Input past end of file: the CSV file %1 was not finished "
                                                       "and has been removed")
                                            .arg(QDir::toNativeSeparators(path(QStringLiteral("short.csv"))))))
        << qPrintable(ui.last().text);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("short.csv"))));
}

// The disk fills while the CSV is written: no CSV ending mid-line is left,
// not even the older one it replaced, and the one report names it.
TEST_F(LinearCsvFile, DiskThatFillsLeavesNoCsvAndSaysWhich)
{
    QString data = path(QStringLiteral("full.qdf"));
    QByteArray content = QByteArray(Header) + "Linear Channel = 1\r\nPage,X Data-->\r\n";
    for (int page = 1; page <= 5; ++page) {
        content += QByteArray::number(page);
        for (int k = 0; k < 264; ++k)
            content += ",36.6";
        content += "\r\n";
    }
    writeFile(data, content);
    const QString csv = path(QStringLiteral("full.csv"));
    writeFile(csv, "an older export");
    {
        testsupport::FileSizeLimit limit(3000); // the CSV would be some 8 KB
        MakeLinearCSV(data);
    }
    EXPECT_FALSE(QFile::exists(csv));
    ASSERT_EQ(ui.messages.size(), 1u);
    const QString text = ui.last().text;
    EXPECT_TRUE(text.contains(QStringLiteral("Number: 61\r\nSource: MakeLinearCSV\r\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Description: Disk full: the CSV file %1 was not finished and has been "
                                             "removed\r\n")
                                  .arg(QDir::toNativeSeparators(csv))))
        << qPrintable(text);
    EXPECT_EQ(readFile(data), content);
}

// A CSV file that fails and cannot be removed either is reported as still
// there, by name.
class LinearCsvNotRemoved : public LinearCsvFile {
protected:
    void expectReportedAsLeft(const QString &csv, int number)
    {
        ASSERT_EQ(ui.messages.size(), 1u);
        const QString text = ui.last().text;
        EXPECT_TRUE(text.contains(QStringLiteral("Number: %1\r\nSource: MakeLinearCSV\r\n").arg(number)))
            << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral(": the CSV file %1 was not finished and could not be removed\r\n")
                                      .arg(QDir::toNativeSeparators(csv))))
            << qPrintable(text);
        EXPECT_TRUE(QFileInfo(csv).isSymLink() || QFileInfo::exists(csv));
    }
    const QByteArray linear = QByteArray(Header) + "Linear Channel = 1\r\nPage,X Data-->\r\n1,180\r\n";
};

// Its name links to a device: no file of ours to remove.
TEST_F(LinearCsvNotRemoved, ACsvNameThatLinksToAFullDevice)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    const QString data = path(QStringLiteral("device.qdf"));
    writeFile(data, linear);
    const QString csv = path(QStringLiteral("device.csv"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), csv));
    QString name = data;
    MakeLinearCSV(name);
    expectReportedAsLeft(csv, 61);
}

namespace {

// The folder of an older export turns read-only while that export stays
// writable: a new export can be written over the old one, but not removed.
// The folder's mode does that for a user; root, whom the mode does not
// bind, gets a mount namespace of its own thread (nothing is mounted for
// anyone else) in which the folder is a read-only bind mount and the export
// a writable bind mount of the file on top of it. notMade says why it could
// not be done here, if so.
class FolderTurnedReadOnly {
public:
    FolderTurnedReadOnly(const QString &folder, const QString &file)
        : m_folder(QFile::encodeName(folder)), m_file(QFile::encodeName(file))
    {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        if (!refusesNewFiles())
            notMade = mountReadOnly();
    }
    ~FolderTurnedReadOnly()
    {
        if (m_folderMounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
        if (m_fileMounted)
            ::umount2(m_file.constData(), MNT_DETACH);
        QFile::setPermissions(QFile::decodeName(m_folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString notMade;

private:
    // The mounts, in this thread's own mount namespace; empty when made, else
    // the step that failed and why.
    QString mountReadOnly()
    {
        const auto failed = [](const char *step) {
            return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
        };
        if (::unshare(CLONE_NEWNS) != 0)
            return failed("unshare(CLONE_NEWNS)");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return failed("making the mounts private");
        if (::mount(m_file.constData(), m_file.constData(), nullptr, MS_BIND, nullptr) != 0)
            return failed("binding the file");
        m_fileMounted = true;
        // Recursive: the file's mount comes along, and stays writable.
        if (::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return failed("binding the folder");
        m_folderMounted = true;
        if (::mount(nullptr, m_folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return failed("remounting the folder read-only");
        if (!refusesNewFiles())
            return QStringLiteral("the read-only mount still takes new files");
        return {};
    }
    bool refusesNewFiles() const
    {
        QFile probe(QFile::decodeName(m_folder) + QStringLiteral("/probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }
    QByteArray m_folder, m_file;
    bool m_fileMounted = false, m_folderMounted = false;
};

} // namespace

// Its folder turned read-only after an older export was made there: the
// export is written over the older one, fails (the data file ends early)
// and cannot be removed.
TEST_F(LinearCsvNotRemoved, ACsvInAFolderTurnedReadOnly)
{
    const QString folder = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString data = folder + QStringLiteral("/short.qdf");
    writeFile(data, QByteArray(Header));
    const QString csv = folder + QStringLiteral("/short.csv");
    writeFile(csv, "an older export");
    FolderTurnedReadOnly readOnly(folder, csv);
    if (!readOnly.notMade.isEmpty())
        GTEST_SKIP() << "the folder's mode does not bind root, and no read-only mount could be made here ("
                     << readOnly.notMade.toStdString() << ")";
    QString name = data;
    MakeLinearCSV(name);
    expectReportedAsLeft(csv, 62);
    EXPECT_NE(readFile(csv), QByteArray("an older export")) << "the new export was not begun over it";
}
