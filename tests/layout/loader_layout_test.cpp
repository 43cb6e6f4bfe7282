// Every window of Pintra shows all it holds. Set KS_LAYOUT_SHOTS to a folder
// to keep a picture of each.
#include "layout_check.h"
#include "loader/platform/loader_report.h"
#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"
#include "loader/ui/about_form.h"
#include "loader/ui/code_form.h"
#include "loader/ui/data_form.h"
#include "loader/ui/device_form.h"
#include "loader/ui/main_form.h"
#include "loader/ui/reset_form.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

using namespace pintra;

namespace {

// Nothing is asked of the user here; whatever the forms report is answered Ok.
class QuietUi : public LoaderUi {
public:
    // Every report is answered Ok at once, so no form waits on a dialog during the test.
    ReportAnswer messageBox(const QString &, const QString &, ReportButtons, ReportIcon) override
    {
        return ReportAnswer::Ok;
    }
    void writeStdout(const QString &) override {}
    void beep(BeepKind) override {}
};

// A named case whose opener returns the loader window to check.
struct FormCase {
    const char *name;
    std::function<QWidget *()> open;
};

// Test listings name the case, not the bytes of its opener.
inline void PrintTo(const FormCase &c, std::ostream *out) { *out << c.name; }

class FormLayout : public ::testing::TestWithParam<FormCase> {
protected:
    // Runs before each case. State is reset before ProgramDir points into a fresh temporary
    // folder, the folder ending in '/'.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Images are cleared and the quiet UI installed before the forms are created, so anything
        // the forms report while being built goes to QuietUi.
        resetState();
        state().ProgramDir = dir.path() + QLatin1Char('/');
        ClearImages();
        setLoaderUi(&ui);
        CreateLoaderForms();
    }
    // Runs after each case, undoing SetUp in reverse: the forms go before the UI they report
    // through is removed.
    void TearDown() override
    {
        DestroyLoaderForms();
        setLoaderUi(nullptr);
    }
    QTemporaryDir dir;
    QuietUi ui;
};

// Shows the window and lets three rounds of queued events run, so layout and resizing are done
// before the check reads geometry.
QWidget *Shown(QWidget *w)
{
    w->show();
    for (int k = 0; k < 3; ++k)
        QCoreApplication::processEvents();
    return w;
}

// Each opener refers to a form global that CreateLoaderForms in SetUp has just made, so an opener
// must only be called after SetUp.
const FormCase Cases[] = {
    {"LoaderMain", [] { return Shown(MainForm); }},
    {"LoaderProgress", [] { return Shown(DeviceForm); }},
    {"LoaderReset", [] { return Shown(ResetForm); }},
    {"LoaderCode", [] { return Shown(CodeForm); }},
    {"LoaderData", [] { return Shown(DataForm); }},
    {"LoaderAbout", [] { return Shown(AboutForm); }},
};

} // namespace

TEST_P(FormLayout, ShowsEverythingItHolds)
{
    QWidget *window = GetParam().open();
    const QStringList faults = layoutcheck::LayoutFaults(window);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    layoutcheck::SaveShot(window, QString::fromLatin1(GetParam().name));
}

// The case name becomes the test name, so a failure names the window and SaveShot's file uses the
// same word.
INSTANTIATE_TEST_SUITE_P(EveryWindow, FormLayout, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<FormCase> &info) { return std::string(info.param.name); });
