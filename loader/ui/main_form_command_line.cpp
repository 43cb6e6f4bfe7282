// The command line, handled once at the first activation after the settings
// file has been read, so that its options win over the file.
#include "main_form.h"

#include "command_line.h"
#include "device_ops.h"
#include "loader_state.h"

#include <QAction>

namespace pintra {

std::vector<std::string> ArgumentList(const QStringList &args)
{
    std::vector<std::string> list;
    for (const QString &a : args) list.push_back(a.toStdString());
    return list;
}

CommandLineSummary SummariseArguments(const QStringList &args)
{
    return SummariseCommandLine(ParseCommandLine(ArgumentList(args)));
}

void TMainForm::HandleCommandLine(const QStringList &args)
{
    using K = CommandLineItem::Kind;
    LoaderState &st = state();
    const std::vector<CommandLineItem> items = ParseCommandLine(ArgumentList(args));

    bool helpGiven = false;
    for (const CommandLineItem &item : items) {
        switch (item.kind) {
        case K::SelectPort: SelectCommPort(item.number); break;
        case K::Info: st.InfoOption = 1; break;
        case K::Program: st.ProgramOption = 1; break;
        case K::Silent: st.SilentMode = 1; break;
        case K::WaitTime: st.WaitTime = item.number; break;
        case K::ExitAfter: st.ExitAfterProgramming = 1; break;
        case K::Help:
            for (const std::string &line : CommandLineHelpLines()) print(line.c_str());
            print(ExitingText);
            helpGiven = true;
            break;
        case K::Invalid: print(InvalidOptionText); break;
        case K::FileName: break;
        }
    }
    // Help ends the run once every argument has been looked at; nothing is
    // loaded or sent to the target.
    if (helpGiven) {
        close();
        return;
    }

    const QString fileName = QString::fromStdString(SummariseCommandLine(items).fileName);
    const bool loaded = !fileName.isEmpty() && OpenHexFile(fileName);

    // Each of the three runs below ends the program or leaves the window to
    // the user; once the program is ending, the later ones are not started.
    if (st.SilentMode) {
        setEnabled(false);
        ViewCloseAllItemClick();
        if (st.InfoOption) DeviceForm->ShowTargetInfo();
        if (loaded) {
            OptionsDisableCompletionItem->setChecked(true);
            OptionsRereadFileItem->setChecked(false);
            OptionsGoAfterProgrammingItem->setChecked(true);
            DeviceForm->setEnabled(false); // its Cancel can't be used
            ProgramButtonClick();
        } else if (fileName.isEmpty()) {
            print(FilenameRequiredText);
        }
        print(ExitingText);
        close();
        return;
    }
    if (st.InfoOption) {
        setEnabled(false);
        ViewCloseAllItemClick();
        st.SilentMode = 1;
        DeviceForm->ShowTargetInfo();
        print(ExitingText);
        close();
        return;
    }
    if (st.ProgramOption && (fileName.isEmpty() || loaded)) ProgramButtonClick();
}

} // namespace pintra
