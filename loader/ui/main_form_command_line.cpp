// The command line, handled once at the first activation after the settings
// file has been read, so that its options win over the file. The plan says
// what to do; the window does it.
#include "loader/ui/main_form.h"

#include "loader/rules/command_line_plan.h"
#include "loader/rules/loader_state.h"
#include "loader/ui/device_ops.h"

#include <QAction>

namespace pintra {

void TMainForm::HandleCommandLine(const QStringList &args)
{
    const CommandLinePlan plan = PlanCommandLine(ParseCommandLine(ArgumentList(args)));
    LoaderState &st = state();
    if (plan.port) SelectCommPort(*plan.port);
    if (plan.waitTime) st.WaitTime = *plan.waitTime;
    if (plan.asked.info) st.InfoOption = 1;
    if (plan.asked.program) st.ProgramOption = 1;
    if (plan.asked.silent) st.SilentMode = 1;
    if (plan.exitAfter) st.ExitAfterProgramming = 1;
    if (!plan.said.empty()) print(plan.said.c_str());

    const bool loaded = !plan.load.empty() && OpenHexFile(QString::fromStdString(plan.load));
    for (const RunStep &step : plan.afterLoad(loaded)) runStep(step);
}

void TMainForm::runStep(const RunStep &step)
{
    using K = RunStep::Kind;
    switch (step.kind) {
    case K::Unattended:
        setEnabled(false);
        ViewCloseAllItemClick();
        state().SilentMode = 1;
        break;
    case K::ShowTargetInfo: DeviceForm->ShowTargetInfo(); break;
    case K::ProgramUnattended:
        OptionsDisableCompletionItem->setChecked(true);
        OptionsRereadFileItem->setChecked(false);
        OptionsGoAfterProgrammingItem->setChecked(true);
        DeviceForm->setEnabled(false); // its Cancel can't be used
        ProgramButtonClick();
        break;
    case K::Program: ProgramButtonClick(); break;
    case K::Print: print(step.text.c_str()); break;
    case K::End: close(); break;
    }
}

} // namespace pintra
