/*
 * Lets a window see key presses aimed at itself or at any widget inside it before they are
 * delivered. An application-wide event filter, parented to the window, passes each such press to
 * the handler, and the key is consumed only when the handler returns true.
 */
#include "key_preview.h"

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
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !m_window || (w != m_window && !m_window->isAncestorOf(w)))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // ShortcutOverride is let through untouched, so only the KeyPress itself reaches the
        // handler.
        if (event->type() == QEvent::ShortcutOverride)
            return false;
        return m_handler(key->key(), key->modifiers());
    }

private:
    QPointer<QWidget> m_window;
    std::function<bool(int, Qt::KeyboardModifiers)> m_handler;
};
} // namespace

void InstallKeyPreview(QWidget *window, std::function<bool(int, Qt::KeyboardModifiers)> handler)
{
    // The window is the filter's parent, so the filter is deleted with the window.
    qApp->installEventFilter(new KeyPreviewFilter(window, std::move(handler)));
}

} // namespace ws
