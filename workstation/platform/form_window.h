// A child window of the frame: it brings its own menus, which the frame's
// menu bar shows while the window is active.
#pragma once

#include <QList>
#include <QWidget>

class QMenu;

namespace ws {

class FormWindow : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(QWidget *parent = nullptr) : QWidget(parent) {}
    virtual QList<QMenu *> formMenus() const { return m_menus; }

protected:
    // Adds a top-level menu of this window.
    QMenu *addFormMenu(const QString &caption);
    QList<QMenu *> m_menus;
};

// Closes the window together with the frame's child window around it (or
// on its own without a frame).
void CloseForm(QWidget *window);

} // namespace ws
