// Base fixture of the workstation tests: a fresh program folder, the scripted
// UI, zeroed shared state, and (on request) the frame with its main window.
#pragma once

#include "fake_ui.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace testsupport {

class WorkstationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Picks a build (Talvane unless told otherwise) and runs the start-up:
    // frame, MDIForm_Load, main window shown in the frame.
    void startShell(bool talvorn = false);

    QString programDir() const { return m_dir.path(); }
    // The program's folder of that name under the user's data location.
    QString userDataFolder(const QString &name) const;

    FakeUi ui;
    std::unique_ptr<ws::MDIForm1> frame;
    ws::Main *main = nullptr;

private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_dataHome; // XDG_DATA_HOME before the test
};

} // namespace testsupport
