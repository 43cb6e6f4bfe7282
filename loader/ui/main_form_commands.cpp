// Start-up and the Load and Help commands of the main window.
#include "loader/ui/main_form.h"

#include "loader/rules/loader_state.h"
#include "loader/ui/about_form.h"
#include "loader/ui/code_form.h"
#include "loader/ui/data_form.h"
#include "loader/ui/device_ops.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <utility>

namespace pintra {

// Converts the text as Latin-1 and writes it to standard output through the loader UI, with no
// newline added.
void TMainForm::print(const char *text) { loaderUi().writeStdout(QString::fromLatin1(text)); }

// One command at a time ------------------------------------------------------

TMainForm::CommandScope::CommandScope(TMainForm &form) : m_form(form), m_held(!form.m_commandRunning)
{
    // When a command is already running, this scope holds nothing and its destructor does nothing,
    // so a nested scope can't re-enable the items before the outer one ends.
    if (!m_held) return;
    m_form.m_commandRunning = true;
    m_form.setCommandsEnabled(false);
}

TMainForm::CommandScope::~CommandScope()
{
    if (!m_held) return;
    m_form.setCommandsEnabled(true);
    m_form.m_commandRunning = false;
}

void TMainForm::setCommandsEnabled(bool enabled)
{
    if (enabled) {
        // Only the items that the disabling call recorded are enabled again; std::exchange empties
        // the list, so a second enable changes nothing.
        for (QAction *item : std::exchange(m_heldItems, {})) item->setEnabled(true);
    } else {
        for (QAction *item : m_commandItems) {
            // Items already disabled for some other reason are skipped and not recorded, so they
            // stay disabled afterwards.
            if (!item->isEnabled()) continue;
            item->setEnabled(false);
            m_heldItems << item;
        }
    }
    Panel1->setEnabled(enabled);
}

void TMainForm::RunCommand(void (TMainForm::*handler)())
{
    const CommandScope scope(*this);
    // A refused command is dropped without any notice.
    if (scope.held()) (this->*handler)();
}

void TMainForm::FormActivate()
{
    LoaderState &st = state();
    // Only the first call does anything: FirstActivation is cleared at once.
    if (!st.FirstActivation) return;
    st.FirstActivation = 0;
    print(BannerText);
    ClearImages();
    // Ends in '/' so that openHelpDocument can append a bare file name.
    st.ProgramDir = QFileInfo(ProgramFile).absolutePath() + QLatin1Char('/');
    // Read before the command line so that its options override the file; the result is not
    // checked here.
    ReadSettings();
    if (!Arguments.isEmpty()) {
        // The command line's run is a command like any other.
        const CommandScope scope(*this);
        HandleCommandLine(Arguments);
    }
    if (!DeviceForm) return;
    // After 500 ms, the mark and the window style follow the StayOnTop value that the settings or
    // the command line left.
    DeviceForm->ArmStartupOneShot(500, [this] {
        ViewStayOnTopItem->setChecked(state().StayOnTop != 0);
        setStayOnTopStyle(ViewStayOnTopItem->isChecked());
    });
}

void TMainForm::ProgramButtonClick()
{
    // With Reread marked, the current file is read again, or the dialog asks for one when there is
    // none; Cancel or a failed read ends the command before the device is touched.
    if (OptionsRereadFileItem->isChecked()) {
        QString name = OpenDialogFileName;
        if (name.isEmpty()) {
            const std::optional<QString> chosen = OpenDialogExecute();
            if (!chosen) return;
            name = *chosen;
        }
        if (!OpenHexFile(name)) return;
    }
    // Each stage ends the command on failure: erase if marked, then program, then verify if
    // marked.
    if (OptionsEraseBeforeProgrammingItem->isChecked() && !DeviceForm->EraseDevice()) return;
    if (!DeviceForm->ProgramDevice()) return;
    const bool verify = OptionsVerifyAfterProgrammingItem->isChecked();
    if (verify && !DeviceForm->VerifyDevice()) return;
    // For example, with Verify After Programming marked, the message is ProgramVerifyComplete.
    const LoaderMessage done = verify ? LoaderMessage::ProgramVerifyComplete : LoaderMessage::ProgrammingComplete;

    // A silent run prints the result and may start the device, but never beeps and doesn't apply
    // ExitAfterProgramming here.
    if (state().SilentMode) {
        Report(done); // printed
        if (OptionsGoAfterProgrammingItem->isChecked()) DeviceForm->RunDevice();
        return;
    }
    if (OptionsDisableCompletionItem->isChecked())
        InformationBeep();
    else
        Report(done);
    if (OptionsGoAfterProgrammingItem->isChecked()) DeviceForm->RunDevice();
    if (state().ExitAfterProgramming) FileExit();
}

void TMainForm::VerifyButtonClick()
{
    if (!DeviceForm->VerifyDevice()) return;
    if (OptionsDisableCompletionItem->isChecked())
        InformationBeep();
    else
        Report(LoaderMessage::VerifyComplete);
}

void TMainForm::ReadButtonClick()
{
    // A device read replaces the images, so the title, the current name and the images are cleared
    // before the read.
    setWindowTitle(LoaderTitle);
    OpenDialogFileName.clear();
    ClearImages();
    DeviceForm->ReadDevice();
    rebuildViews();
    InformationBeep();
}

void TMainForm::EraseButtonClick()
{
    if (DeviceForm->EraseDevice()) InformationBeep();
}

void TMainForm::GoButtonClick()
{
    if (DeviceForm->RunDevice()) InformationBeep();
}

void TMainForm::LoadGetTargetInfoItemClick() { DeviceForm->ShowTargetInfo(); }

void TMainForm::openHelpDocument(const char *name)
{
    // A missing document is not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(state().ProgramDir + QLatin1String(name)));
}

void TMainForm::HelpHelpItemClick() { openHelpDocument("pintra.htm"); }

void TMainForm::HelpReadmeItemClick() { openHelpDocument("readme.txt"); }

void TMainForm::HelpAboutItemClick()
{
    if (AboutForm) AboutForm->exec();
}

} // namespace pintra
