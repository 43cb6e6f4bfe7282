#include "workstation/platform/list_bar.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace ws {

ListBar::ListBar(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(6);
    m_layout->addStretch(1);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(96, 112, 140));
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::ButtonText, Qt::white);
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(165, 175, 190));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(165, 175, 190));
    setPalette(pal);
    setMinimumWidth(130);
}

ListBarTab &ListBar::addTab(const QString &displayName)
{
    auto tab = std::make_unique<ListBarTab>();
    tab->Index = int(m_tabs.size()) + 1;
    tab->DisplayName = displayName;
    tab->Key = displayName;
    auto *header = new QLabel(displayName, this);
    header->setAlignment(Qt::AlignCenter);
    header->setFrameShape(QFrame::Panel);
    header->setFrameShadow(QFrame::Raised);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, QColor(200, 205, 215));
    pal.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(pal);
    m_layout->insertWidget(m_layout->count() - 1, header);
    m_tabs.push_back(std::move(tab));
    return *m_tabs.back();
}

ListBarItem &ListBar::addItem(ListBarTab &tab, const QString &displayName, const QIcon &icon, bool enabled)
{
    auto item = std::make_unique<ListBarItem>();
    item->DisplayName = displayName;
    item->Key = displayName;
    item->Icon = icon;
    item->Enabled = enabled;
    auto *button = new QToolButton(this);
    button->setText(displayName);
    button->setIcon(icon);
    button->setIconSize(QSize(40, 40));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setEnabled(enabled);
    item->button = button;
    ListBarTab *tabPtr = &tab;
    ListBarItem *itemPtr = item.get();
    connect(button, &QToolButton::clicked, this, [this, tabPtr, itemPtr] { emit ItemClick(tabPtr, itemPtr); });
    m_layout->insertWidget(m_layout->count() - 1, button);
    tab.items.push_back(std::move(item));
    return *tab.items.back();
}

void ListBar::Refresh()
{
    for (auto &tab : m_tabs)
        for (auto &item : tab->items) {
            item->button->setEnabled(item->Enabled);
            item->button->setText(item->DisplayName);
        }
    update();
}

void ListBar::click(int tab, int item)
{
    ListBarTab &t = Tabs(tab);
    ListBarItem &i = t.Items(item);
    if (i.button->isEnabled())
        i.button->click();
}

} // namespace ws
