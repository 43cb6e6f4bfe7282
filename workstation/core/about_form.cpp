/*
 * Shows a modal About dialog: a product picture beside four labels, with an OK button below. The
 * constructor creates and lays out the widgets, then calls Form_Load to fill in the texts,
 * including the version and the current build's suffix. OK closes the dialog as accepted.
 */
#include "workstation/core/about_form.h"
#include "workstation/core/artwork.h"

#include "workstation/core/shared_state.h"
#include "workstation/rules/build_info.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace ws {

About::About(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    auto *picture = new QLabel(this);
    picture->setPixmap(ProductPicture(96, 72));
    Label1 = new QLabel(this);
    Label2 = new QLabel(this);
    Label3 = new QLabel(this);
    Label4 = new QLabel(this);
    Label3->setWordWrap(true);
    Label4->setWordWrap(true);
    QFont f = Label1->font();
    f.setBold(true);
    // The first label is the title: bold and four points larger than the default font.
    f.setPointSize(f.pointSize() + 4);
    Label1->setFont(f);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &About::cmdOK_Click);

    auto *texts = new QVBoxLayout;
    texts->addWidget(Label1);
    texts->addWidget(Label2);
    texts->addWidget(Label3);
    texts->addWidget(Label4);
    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(cmdOK, 0, Qt::AlignRight);
    // Form_Load runs only after all four labels exist, because it writes into each of them.
    Form_Load();
    setMinimumWidth(380);
}

void About::Form_Load()
{
    Label1->setText(QStringLiteral("Kestrava Software"));
    // The version is AppVersion followed by the build's about suffix, which the Talvorn build sets
    // to " Beta".
    Label2->setText(QStringLiteral("Version ") + AppVersion + CurrentBuild().aboutSuffix);
    Label3->setText(QStringLiteral("Brelton Instruments. All rights reserved.\n"
                                   "For customer support contact Brelton through the distribution media."));
    // The fourth label is set empty.
    Label4->setText(QString());
}

void About::cmdOK_Click() { accept(); }

} // namespace ws
