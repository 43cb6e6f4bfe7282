#include "workstation/platform/list_bar.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace ws {

namespace {

// The items' buttons name their label's colour and the ground behind it in
// every state: left to the style, a hovered or pressed button gets the
// style's light panel under its white label. Under the mouse and pressed the
// label turns black on a light panel, on which the icons keep their dark
// strokes too; a greyed label stays legible on the bar. Of rules that match
// alike the last wins, so a disabled button under the mouse stays greyed.
const char *const ItemButtonStyle =
    "QToolButton { color: white; background: transparent; border: 1px solid transparent; border-radius: 3px; }"
    "QToolButton:hover { color: black; background: rgb(228, 232, 238); border-color: rgb(60, 72, 96); }"
    "QToolButton:pressed { color: black; background: rgb(200, 205, 215); border-color: rgb(60, 72, 96); }"
    "QToolButton:disabled { color: rgb(205, 210, 220); background: transparent; border-color: transparent; }";

} // namespace

ListBar::ListBar(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(6);
    m_layout->addStretch(1);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(96, 112, 140));
    setPalette(pal);
    setStyleSheet(QString::fromLatin1(ItemButtonStyle));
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
