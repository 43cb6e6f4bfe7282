/*
 * Builds the About dialog in code: a sunken panel with an icon, the bold product name, a version
 * line and a short description, above a default OK button that accepts the dialog; the labels and
 * the button stay reachable as public members.
 */
#include "loader/ui/about_form.h"

#include "loader/rules/loader_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace pintra {

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About ") + LoaderTitle);
    // Removes the context help button that the title bar of a dialog can carry by default on some
    // platforms.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *icon = new QLabel(panel);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    ProductName = new QLabel(LoaderTitle, panel);
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    Version = new QLabel(QStringLiteral("Version 2.10"), panel);
    Version->setAlignment(Qt::AlignCenter);
    Comments = new QLabel(QStringLiteral("Serial bootloader programmer for\nPIC16F87x, PIC16F818/819 and PIC18F devices."),
                          panel);

    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(ProductName, 1);
    auto *inner = new QVBoxLayout(panel);
    inner->addLayout(top);
    inner->addWidget(Version);
    inner->addWidget(Comments);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // Fixing the size at the size hint, once the layout is filled, keeps the dialog just as large
    // as its contents and stops it being resized.
    setFixedSize(sizeHint());
}

} // namespace pintra
