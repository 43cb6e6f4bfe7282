#include "workstation/platform/key_preview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace ws {

namespace {
class KeyPreviewFilter : public QObject {
public:
    KeyPreviewFilter(QWidget *window, std::function<bool(int, Qt::KeyboardModifiers)> handler)
        : QObject(window), m_window(window), m_handler(std::move(handler))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease)
            m_lastPress = nullptr;
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !m_window || (w != m_window && !m_window->isAncestorOf(w)))
            return false;
        // A press nobody takes passes up from the focused control through
        // each of its parents: the window acts on it once, where it comes in.
        const bool passingUp = event == m_lastPress && m_lastWidget && m_lastWidget->parentWidget() == w;
        m_lastPress = event;
        m_lastWidget = w;
        if (passingUp)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        return m_handler(key->key(), key->modifiers());
    }

private:
    QPointer<QWidget> m_window;
    std::function<bool(int, Qt::KeyboardModifiers)> m_handler;
    const QEvent *m_lastPress = nullptr; // the press last seen, until its key is released
    QPointer<QWidget> m_lastWidget;      // where it was seen last
};
} // namespace

void InstallKeyPreview(QWidget *window, std::function<bool(int, Qt::KeyboardModifiers)> handler)
{
    qApp->installEventFilter(new KeyPreviewFilter(window, std::move(handler)));
}

} // namespace ws
