// The frame's navigation bar: tabs of items with icons, each item with a
// display name and an enabled state; an item click names the tab and item.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QToolButton;
class QLabel;
class QVBoxLayout;

namespace ws {

class ListBarItem {
public:
    QString DisplayName;
    QString Key;
    QIcon Icon;
    bool Enabled = true;
    QToolButton *button = nullptr;
};

class ListBarTab {
public:
    int Index = 1;
    QString DisplayName;
    QString Key;
    std::vector<std::unique_ptr<ListBarItem>> items;
    // 1-based, as the bar's users count.
    ListBarItem &Items(int k) { return *items.at(size_t(k - 1)); }
};

class ListBar : public QWidget {
    Q_OBJECT
public:
    explicit ListBar(QWidget *parent = nullptr);
    ListBarTab &addTab(const QString &displayName);
    ListBarItem &addItem(ListBarTab &tab, const QString &displayName, const QIcon &icon, bool enabled);
    ListBarTab &Tabs(int k) { return *m_tabs.at(size_t(k - 1)); }
    // Redraws after changes of Enabled.
    void Refresh();
    // As a click on the item does.
    void click(int tab, int item);
signals:
    void ItemClick(ws::ListBarTab *tab, ws::ListBarItem *item);
private:
    std::vector<std::unique_ptr<ListBarTab>> m_tabs;
    QVBoxLayout *m_layout;
};

} // namespace ws
