/*
 * Puts a built program into a test's folder by hard link, or by copy when linking fails, and gives
 * an empty path with a test failure when both fail.
 */
#include "program_in_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace testsupport {

QString ProgramInFolder(const QString &name, const QString &folder)
{
    // The programs are built beside the test programs.
    const QString built = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    const QString program = QDir(folder).filePath(name);
    // Hard links fail across file systems, where QFile::copy takes over.
    if (::link(QFile::encodeName(built).constData(), QFile::encodeName(program).constData()) == 0 ||
        QFile::copy(built, program))
        return program;
    ADD_FAILURE() << "cannot put " << qPrintable(built) << " into " << qPrintable(folder);
    return {};
}

} // namespace testsupport
