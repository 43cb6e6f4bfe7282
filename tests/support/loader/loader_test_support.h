// Helpers for the loader's dialog-level tests: the windowless link fixture
// (scripted user interface, scripted serial kit, optional bootloader emulator
// mapped to COM1) plus the progress and reset dialogs and the windows they
// disable.
#pragma once

#include "loader/rules/loader_state.h"
#include "loader/ui/device_ops.h"
#include "scripted_link.h"
#include "wait.h"

#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

namespace loadertest {

class LoaderCoreTest : public LoaderLinkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<QWidget> mainForm, codeForm, dataForm;
    std::unique_ptr<pintra::TDeviceForm> device;
    std::unique_ptr<pintra::TResetForm> reset;
};

// A temporary file holding text.
std::string writeTempFile(const std::string &name, const std::string &text);

} // namespace loadertest
