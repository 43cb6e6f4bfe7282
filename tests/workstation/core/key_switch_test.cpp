// The windows' hidden-control switches (Ctrl+F8, Ctrl+F7) act exactly once
// per press, whichever control of the window has the focus.
#include "live_window_fixture.h"

#include "workstation/core/accelerometers_window.h"
#include "workstation/core/configuration_window.h"
#include "workstation/core/main_form.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QTest>
#include <functional>

using namespace ws;

namespace {

class KeySwitch : public testsupport::LiveWindowTest {};

// Every control of the window that can take the focus now, and the window.
QList<QWidget *> focusableIn(QWidget *window)
{
    QList<QWidget *> out{window};
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->isVisibleTo(window))
            out << w;
    return out;
}

} // namespace

TEST_F(KeySwitch, EachPressTogglesOnceFromEveryControl)
{
    startShell(true);
    main->mnuAcc_Click();
    auto *acc = childOfFrame<Accelerometers>();
    main->mnuConfiguration_Click();
    auto *conf = childOfFrame<Configuration>();
    ASSERT_NE(acc, nullptr);
    ASSERT_NE(conf, nullptr);

    const struct {
        const char *what;
        QWidget *window;
        Qt::Key key;
        std::function<bool()> state;
    } cases[] = {
        {"Accelerometers Ctrl+F8", acc, Qt::Key_F8, [&] { return acc->fraHiddenSliders->isVisibleTo(acc); }},
        {"Configuration Ctrl+F8", conf, Qt::Key_F8, [&] { return conf->mnuEEPROM->isVisible(); }},
        {"Main Ctrl+F8", main, Qt::Key_F8, [&] { return main->mnuRemote->isVisible(); }},
        {"Main Ctrl+F7", main, Qt::Key_F7, [&] { return Main::menuEnabled(main->mnuDisplay); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        frame->showChild(c.window);
        // Reveal what the switch hides, so its controls are tried too.
        const bool before = c.state();
        QTest::keyClick(c.window, c.key, Qt::ControlModifier);
        ASSERT_NE(c.state(), before);
        const QList<QWidget *> controls = focusableIn(c.window);
        for (QWidget *w : controls) {
            SCOPED_TRACE(w->metaObject()->className() + (" " + w->objectName().toStdString()));
            w->setFocus();
            const bool was = c.state();
            QTest::keyClick(w, c.key, Qt::ControlModifier);
            EXPECT_NE(c.state(), was);
            QTest::keyClick(w, c.key, Qt::ControlModifier);
            EXPECT_EQ(c.state(), was);
        }
    }
}
