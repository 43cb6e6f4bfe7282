// The code view: CodeImage as text by word address, in hexadecimal or as
// characters. Opened and closed from the View menu, whose item it marks
// while it is open; rebuilt whenever the images change.
#pragma once

#include "loader/rules/view_text.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QGroupBox;
class QPlainTextEdit;
class QRadioButton;

namespace pintra {

class TCodeForm : public QWidget {
    Q_OBJECT
public:
    explicit TCodeForm(QWidget *parent = nullptr);

    // Rebuilds the text from the image. The code view does nothing while
    // its View item is not marked (the window is closed).
    virtual void UpdateView();

    // The View menu item this window marks while it is open.
    void setViewItem(QAction *item);
    QAction *viewItem() const { return m_viewItem; }

    // Hex or Ascii, as the radio buttons show.
    ViewMode mode() const;
    void setAscii(bool ascii);

    QGroupBox *GroupBox;
    QRadioButton *HexButton;
    QRadioButton *AsciiButton;
    QPlainTextEdit *RichEdit;

public slots:
    virtual void FormShow();
    void FormClose();
    void HexButtonClick();
    void AsciiButtonClick();

protected:
    TCodeForm(QWidget *parent, const QString &caption, int width, int left, int top);
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void setText(const std::string &text);

private:
    QPointer<QAction> m_viewItem;
};

inline TCodeForm *CodeForm = nullptr;

} // namespace pintra
