/*
 * Builds the dialog fixture on top of the link fixture and writes throwaway files for tests.
 */
#include "loader_test_support.h"

#include <QTemporaryDir>
#include <fstream>

namespace loadertest {

void LoaderCoreTest::SetUp()
{
    LoaderLinkTest::SetUp();
    mainForm = std::make_unique<QWidget>();
    codeForm = std::make_unique<QWidget>();
    dataForm = std::make_unique<QWidget>();
    device = std::make_unique<pintra::TDeviceForm>();
    reset = std::make_unique<pintra::TResetForm>(device.get());
    device->setResetForm(reset.get());
    device->setBusyWindows(mainForm.get(), codeForm.get(), dataForm.get());
}

void LoaderCoreTest::TearDown()
{
    // The device form goes before the reset form it was given, and both go before the base
    // teardown.
    device.reset();
    reset.reset();
    LoaderLinkTest::TearDown();
}

std::string writeTempFile(const std::string &name, const std::string &text)
{
    // The folder is static, so it is one per process and is removed at exit. A repeated name
    // overwrites the earlier file.
    static QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace loadertest
