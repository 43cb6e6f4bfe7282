// The settings file "pintra.ini" in the program's folder, or in the user's
// configuration folder where the program's folder can't be written (a
// system-wide install): read at the first activation, written when the main
// window closes (not in silent mode).
#include "loader/ui/main_form.h"

#include "loader/platform/loader_report.h"
#include "loader/rules/command_line_plan.h"
#include "loader/rules/loader_state.h"
#include "loader/rules/settings_file.h"
#include "loader/ui/code_form.h"
#include "loader/ui/data_form.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>


namespace pintra {

namespace {

constexpr qint64 MaxSettingsFileSize = 1 << 20;

QString besideProgram() { return state().ProgramDir + QLatin1String(SettingsFileName); }

QString inUserConfiguration()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/pintra/") +
           QLatin1String(SettingsFileName);
}

// The file can be replaced as a whole (written beside, then renamed).
bool canReplace(const QString &path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable() && (!file.exists() || (file.isFile() && file.isWritable()));
}

// Beside the program when it can be written there, else the user's own.
QString settingsPath()
{
    const QString beside = besideProgram();
    return canReplace(beside) ? beside : inUserConfiguration();
}

// The user's own file, else the one beside the program (an administrator's
// settings for everyone). Only a regular file is read: a FIFO would wait.
bool openForReading(QFile &file)
{
    for (const QString &path : {settingsPath(), besideProgram()}) {
        if (!QFileInfo(path).isFile()) continue;
        file.setFileName(path);
        if (file.open(QIODevice::ReadOnly)) return true;
    }
    return false;
}

void applyView(TCodeForm *view, const ViewSettings &v)
{
    view->move(PlaceFromSettings(v.Left, view->x()), PlaceFromSettings(v.Top, view->y()));
    view->resize(ExtentFromSettings(v.Width, view->width()), ExtentFromSettings(v.Height, view->height()));
    if (v.Ascii) view->setAscii(*v.Ascii != 0);
    if (v.Visible) {
        if (*v.Visible)
            view->show();
        else
            view->close();
    }
}

ViewState viewState(const TCodeForm *view)
{
    return {view->height(), view->x(), view->y(), view->width(), view->mode() == ViewMode::Ascii,
            view->viewItem() && view->viewItem()->isChecked()};
}

} // namespace

void TMainForm::applySettings(const SettingsRead &s)
{
    move(PlaceFromSettings(s.MainLeft, x()), PlaceFromSettings(s.MainTop, y()));
    applyView(CodeForm, s.Code);
    applyView(DataForm, s.Data);
    const std::pair<const std::optional<int32_t> &, QAction *> marks[] = {
        {s.ProgramCode, OptionsProgramCodeItem},
        {s.ProgramData, OptionsProgramDataItem},
        {s.RereadFile, OptionsRereadFileItem},
        {s.EraseBeforeProgramming, OptionsEraseBeforeProgrammingItem},
        {s.VerifyAfterProgramming, OptionsVerifyAfterProgrammingItem},
        {s.GoAfterProgramming, OptionsGoAfterProgrammingItem},
        {s.DisableCompletion, OptionsDisableCompletionItem},
    };
    for (const auto &[value, item] : marks)
        if (value) item->setChecked(*value != 0);
    if (s.Port) SelectCommPort(*s.Port);
    if (s.Baud) SelectBaudRate(*s.Baud);
    // Applied to the window by the start-up one-shot.
    if (s.StayOnTop) state().StayOnTop = *s.StayOnTop != 0 ? 1 : 0;
    if (!s.Files.empty()) {
        QStringList names;
        for (const std::string &f : s.Files) names << QString::fromStdString(f);
        setRecentFiles(names);
    }
}

bool TMainForm::ReadSettings()
{
    move(0, 0);
    CodeForm->move(0, 100);
    DataForm->move(0, 200);

    QFile file;
    if (!openForReading(file)) {
        // A batch run that ends by itself must not wait on a box.
        if (!state().SilentMode && !SummariseArguments(Arguments).endsByItself())
            loaderUi().messageBox(LoaderTitle, QString::fromLatin1(SettingsMissingText), ReportButtons::Ok,
                                  ReportIcon::Warning);
        return false;
    }
    // A real settings file is a few hundred bytes; of a damaged giant only
    // the beginning is looked at.
    const QByteArray text = file.read(MaxSettingsFileSize);
    applySettings(ParseSettingsText(std::string_view(text.constData(), size_t(text.size()))));
    return true;
}

void TMainForm::WriteSettings()
{
    SettingsState s;
    s.MainLeft = x();
    s.MainTop = y();
    s.Code = viewState(CodeForm);
    s.Data = viewState(DataForm);
    s.ProgramCode = OptionsProgramCodeItem->isChecked();
    s.ProgramData = OptionsProgramDataItem->isChecked();
    s.RereadFile = OptionsRereadFileItem->isChecked();
    s.EraseBeforeProgramming = OptionsEraseBeforeProgrammingItem->isChecked();
    s.VerifyAfterProgramming = OptionsVerifyAfterProgrammingItem->isChecked();
    s.GoAfterProgramming = OptionsGoAfterProgrammingItem->isChecked();
    s.DisableCompletion = OptionsDisableCompletionItem->isChecked();
    s.Port = state().PortIndex;
    s.Baud = state().BaudRate;
    // The state, not the mark: the mark takes the value read only when the
    // start-up one-shot fires, and a run that ends before that (/?) must not
    // lose the setting.
    s.StayOnTop = state().StayOnTop != 0;
    for (const QString &name : recentFiles()) s.Files.push_back(name.toStdString());

    // Written whole or not at all: a failed write leaves the old file. A
    // failure is not reported.
    const std::string text = FormatSettingsText(s);
    const QString path = settingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    // A write that fails only when the buffer goes out (a full disk, a file
    // size limit) must still keep the new file from replacing the old one.
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush())
        file.cancelWriting();
    file.commit();
}

} // namespace pintra
