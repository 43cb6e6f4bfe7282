/*
 * A view window that shows CodeImage as text. Radio buttons pick Hex or Ascii, and UpdateView
 * rebuilds the read-only text with BuildViewText when the mode changes or the window is shown. The
 * window marks its View menu item while open and clears the mark on close; UpdateView does nothing
 * while the item is unmarked. The protected constructor lets TDataForm reuse the whole layout with
 * its own caption, width and place.
 */
#include "loader/ui/code_form.h"

#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pintra {

// Code view defaults: width 508, placed at (362, 256); both views get a height of 275.
TCodeForm::TCodeForm(QWidget *parent) : TCodeForm(parent, LoaderTitle + QStringLiteral(" - Code"), 508, 362, 256) {}

TCodeForm::TCodeForm(QWidget *parent, const QString &caption, int width, int left, int top) : QWidget(parent, Qt::Window)
{
    setWindowTitle(caption);
    // Closing a view only hides it; it lives until the program ends.
    setAttribute(Qt::WA_QuitOnClose, false);

    GroupBox = new QGroupBox(QStringLiteral("View as"), this);
    HexButton = new QRadioButton(QStringLiteral("Hex"), GroupBox);
    AsciiButton = new QRadioButton(QStringLiteral("Ascii"), GroupBox);
    HexButton->setChecked(true);
    auto *buttons = new QHBoxLayout(GroupBox);
    buttons->addWidget(HexButton);
    buttons->addWidget(AsciiButton);
    buttons->addStretch();

    RichEdit = new QPlainTextEdit(this);
    RichEdit->setReadOnly(true);
    RichEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    RichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit->setFocusPolicy(Qt::ClickFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(GroupBox);
    layout->addWidget(RichEdit, 1);

    connect(HexButton, &QRadioButton::clicked, this, &TCodeForm::HexButtonClick);
    connect(AsciiButton, &QRadioButton::clicked, this, &TCodeForm::AsciiButtonClick);

    resize(width, 275);
    move(left, top);
}

void TCodeForm::setViewItem(QAction *item) { m_viewItem = item; }

ViewMode TCodeForm::mode() const { return AsciiButton->isChecked() ? ViewMode::Ascii : ViewMode::Hex; }

void TCodeForm::setAscii(bool ascii)
{
    if (ascii)
        AsciiButton->setChecked(true);
    else
        HexButton->setChecked(true);
}

void TCodeForm::setText(const std::string &text)
{
    // The view text is single-byte, so Latin-1 converts it directly; in Ascii mode ViewChar has
    // already replaced unprintable bytes.
    RichEdit->setPlainText(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

void TCodeForm::UpdateView()
{
    // m_viewItem is a QPointer, so a menu item that has been deleted reads as null and the text is
    // not rebuilt.
    if (!m_viewItem || !m_viewItem->isChecked()) return;
    setText(BuildViewText(CodeImage, ViewKind::Code, mode()));
}

void TCodeForm::FormShow()
{
    if (m_viewItem) m_viewItem->setChecked(true);
    UpdateView();
}

void TCodeForm::FormClose()
{
    if (m_viewItem) m_viewItem->setChecked(false);
}

void TCodeForm::HexButtonClick() { UpdateView(); }

void TCodeForm::AsciiButtonClick() { UpdateView(); }

void TCodeForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a show the program asked for marks the item and rebuilds; a spontaneous show, such as
    // restoring from minimised, leaves the text as it was.
    if (!event->spontaneous()) FormShow();
}

void TCodeForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

} // namespace pintra
