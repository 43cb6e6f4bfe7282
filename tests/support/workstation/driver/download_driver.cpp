// A test's hand on the real talvane or talvorn program: a Qt "generic" plugin
// (the kind that input devices use), loaded by the program itself when a test
// starts it with QT_PLUGIN_PATH naming this plugin's folder and
//   QT_QPA_GENERIC_PLUGINS=downloaddriver:<data file path>
// It does what a user does, through the program's own menus and dialogs: the
// Main window's Download item, the Download window's Download command, the
// data file's name typed into the Save As dialog, the first button of the
// kind asked for in every box (Retry, No, OK). Each box's text goes to
// standard output as one line "box: <text>" (line ends shown as |); once the
// download is over and nothing is open, "idle" is printed and the frame is
// closed, which ends the program. Without a data file it only starts: once
// the Main window shows, "started" is printed and the frame closed. The
// program's code knows nothing of it.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

QWidget *visibleOfClass(const char *className)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), className) == 0)
            return w;
    return nullptr;
}

QAction *actionOf(QWidget *form, const QStringList &texts)
{
    for (QMenu *menu : form->findChildren<QMenu *>())
        for (QAction *a : menu->actions())
            if (texts.contains(a->text()))
                return a;
    return nullptr;
}

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

class DownloadDriver : public QObject {
public:
    explicit DownloadDriver(const QString &dataFile) : m_dataFile(dataFile)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &DownloadDriver::step);
        timer->start(50);
    }

private:
    // A command runs from the event loop, not inside this timer's event: a
    // timer does not fire again while its own event is still running, and
    // the command's boxes and dialog wait in event loops of their own.
    static void later(QAction *action) { QTimer::singleShot(0, action, &QAction::trigger); }

    void step()
    {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            answer(box);
            return;
        }
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            dialog->selectFile(m_dataFile);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return;
        }
        switch (m_state) {
        case State::OpenWindow:
            if (QWidget *main = visibleOfClass("ws::Main")) {
                if (m_dataFile.isEmpty()) {
                    end(QStringLiteral("started"));
                    break;
                }
                // Talvane's Tools item, or Talvorn's.
                if (QAction *a = actionOf(main, {QStringLiteral("&Download-View Data"), QStringLiteral("&Download")})) {
                    later(a);
                    m_state = State::StartDownload;
                }
            }
            break;
        case State::StartDownload:
            if (QWidget *window = visibleOfClass("ws::rec::DownloadErase")) {
                m_download = actionOf(window, {QStringLiteral("&Download")});
                if (m_download) {
                    later(m_download);
                    m_state = State::Downloading;
                }
            }
            break;
        case State::Downloading:
            if (m_download && m_download->isChecked())
                m_started = true;
            else if (m_started && m_download && m_download->isEnabled())
                end(QStringLiteral("idle"));
            break;
        case State::Ended:
            break;
        }
    }

    void answer(QMessageBox *box)
    {
        if (m_answered.contains(box))
            return;
        m_answered.append(box);
        say(QStringLiteral("box: ") + box->text().replace(QStringLiteral("\r\n"), QStringLiteral("|")));
        for (QMessageBox::StandardButton b : {QMessageBox::Retry, QMessageBox::No, QMessageBox::Ok}) {
            if (QAbstractButton *button = box->button(b)) {
                QTimer::singleShot(0, button, &QAbstractButton::click);
                return;
            }
        }
    }

    void end(const QString &word)
    {
        m_state = State::Ended;
        say(word);
        if (QWidget *frame = visibleOfClass("ws::MDIForm1"))
            QTimer::singleShot(0, frame, &QWidget::close);
    }

    enum class State { OpenWindow, StartDownload, Downloading, Ended };
    State m_state = State::OpenWindow;
    QString m_dataFile;
    QPointer<QAction> m_download;
    bool m_started = false;
    QList<QPointer<QMessageBox>> m_answered;
};

class DownloadDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "download_driver.json")
public:
    // The text after the plugin's name in QT_QPA_GENERIC_PLUGINS is the data
    // file to download into.
    QObject *create(const QString &, const QString &dataFile) override
    {
        return new DownloadDriver(dataFile);
    }
};

} // namespace

#include "download_driver.moc"
