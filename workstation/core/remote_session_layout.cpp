// The controls of the Remote Session window and where they stand.
#include "workstation/core/remote_session.h"

#include "workstation/platform/instruments.h"
#include "workstation/platform/text_fit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ws {

namespace {

// A box wide enough for the longest text it takes.
QLineEdit *Box(QWidget *parent, const QString &widest, bool readOnly = false)
{
    // The width comes from the widest sample text, not from a value, so the box starts empty;
    // read-only boxes only display.
    auto *box = new QLineEdit(parent);
    box->setReadOnly(readOnly);
    FitToText(box, widest);
    return box;
}

// A computer's name (Windows keeps them to 15 characters) or a host's.
QString HostNameText() { return QStringLiteral("WORKSTATION-015"); }

// Qt radio buttons with the same parent exclude each other, so the parent chosen here decides
// which options form one group.
QRadioButton *Option(const QString &caption, QWidget *parent, bool selected = false)
{
    auto *option = new QRadioButton(caption, parent);
    option->setChecked(selected);
    return option;
}

// A frame holding two options side by side.
QGroupBox *Choice(const QString &caption, QRadioButton *&first, const QString &firstCaption, QRadioButton *&second,
                  const QString &secondCaption, bool firstSelected, QWidget *parent)
{
    auto *frame = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(frame);
    // The second option gets the opposite state, so exactly one of the pair starts checked.
    first = Option(firstCaption, frame, firstSelected);
    second = Option(secondCaption, frame, !firstSelected);
    // Each pair sits in its own frame, so the three choices do not exclude one another.
    layout->addWidget(first);
    layout->addWidget(second);
    return frame;
}

} // namespace

void RemoteSession::buildControls()
{
    // The grid is created on the window before the build steps, and they must all run before the
    // addWidget calls, which use the pointers they set.
    auto *layout = new QGridLayout(this);
    buildParameters();
    buildChoices();
    buildAngles();
    buildTexts();
    // The parameters frame spans all three columns, so the three choice frames of row 1 share its
    // width below it.
    layout->addWidget(fraParameters, 0, 0, 1, 3);
    layout->addWidget(fraSession, 1, 0);
    layout->addWidget(fraSend, 1, 1);
    layout->addWidget(fraDial, 1, 2);
    auto *angles = new QHBoxLayout;
    angles->addWidget(fraX);
    angles->addWidget(fraY);
    // Rows 0 to 4 hold the parameters, the choices, the two axis frames, the texts with their
    // Clear buttons, and the strangers label.
    layout->addLayout(angles, 2, 0, 1, 3);
    auto *texts = new QGridLayout;
    texts->addWidget(new QLabel(QStringLiteral("Send"), this), 0, 0);
    texts->addWidget(new QLabel(QStringLiteral("Receive"), this), 0, 1);
    texts->addWidget(txtSend, 1, 0);
    texts->addWidget(txtReceive, 1, 1);
    texts->addWidget(cmdClearSend, 2, 0);
    texts->addWidget(cmdClearReceive, 2, 1);
    layout->addLayout(texts, 3, 0, 1, 3);
    lblStrangers = new QLabel(this);
    lblStrangers->setWordWrap(true);
    // A hidden widget takes no room in a Qt layout, so row 4 stays empty until the label is shown;
    // word wrap lets a long list grow downward rather than widen the window.
    lblStrangers->setVisible(false);
    layout->addWidget(lblStrangers, 4, 0, 1, 3);
    resize(620, 640);
}

void RemoteSession::buildParameters()
{
    fraParameters = new QGroupBox(QStringLiteral("Set Session Parameters"), this);
    auto *grid = new QGridLayout(fraParameters);
    // The "Who am I?" box and the four local-address boxes are read-only, while the remote host
    // boxes and ports are editable.
    txtWhoAmI = Box(fraParameters, HostNameText(), true);
    txtLH1 = Box(fraParameters, WidestByteText(), true);
    txtLH2 = Box(fraParameters, WidestByteText(), true);
    txtLH3 = Box(fraParameters, WidestByteText(), true);
    txtLH4 = Box(fraParameters, WidestByteText(), true);
    // Both remote-host options share fraParameters as their parent, so they form one exclusive
    // group; the name option starts checked.
    optRemoteHost1 = Option(QString(), fraParameters);
    txtRH1 = Box(fraParameters, WidestByteText());
    txtRH2 = Box(fraParameters, WidestByteText());
    txtRH3 = Box(fraParameters, WidestByteText());
    txtRH4 = Box(fraParameters, WidestByteText());
    optRemoteHost2 = Option(QString(), fraParameters, true);
    txtRH5 = Box(fraParameters, HostNameText());
    txtPort = Box(fraParameters, WidestWordText());
    txtBind = Box(fraParameters, WidestWordText());
    cmdReset = new QPushButton(QStringLiteral("Reset"), fraParameters);

    grid->addWidget(new QLabel(QStringLiteral("Who am I?"), fraParameters), 0, 0);
    grid->addWidget(txtWhoAmI, 0, 1, 1, 4);
    // The arrays let the loop place the four byte boxes in columns 1 to 4, under the name box that
    // spans those columns.
    QLineEdit *local[] = {txtLH1, txtLH2, txtLH3, txtLH4};
    for (int k = 0; k < 4; ++k)
        grid->addWidget(local[k], 1, 1 + k);
    grid->addWidget(new QLabel(QStringLiteral("Remote Host"), fraParameters), 2, 0);
    // The options have no caption and sit right-aligned in the label column, beside the boxes they
    // select.
    grid->addWidget(optRemoteHost1, 3, 0, Qt::AlignRight);
    QLineEdit *remote[] = {txtRH1, txtRH2, txtRH3, txtRH4};
    for (int k = 0; k < 4; ++k)
        grid->addWidget(remote[k], 3, 1 + k);
    grid->addWidget(optRemoteHost2, 4, 0, Qt::AlignRight);
    grid->addWidget(txtRH5, 4, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Remote Port"), fraParameters), 5, 0);
    grid->addWidget(txtPort, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Bind"), fraParameters), 5, 2);
    grid->addWidget(txtBind, 5, 3);
    grid->addWidget(cmdReset, 5, 4);
}

void RemoteSession::buildChoices()
{
    // The session starts as sender, and both Send and Display Receive Data start on their second
    // option, No Send and No.
    fraSession = Choice(QStringLiteral("Select Session"), optSession1, QStringLiteral("I will send the data"),
                        optSession2, QStringLiteral("I will receive the data"), true, this);
    fraSend = Choice(QStringLiteral("Select Send"), optSend, QStringLiteral("Send"), optNoSend,
                     QStringLiteral("No Send"), false, this);
    fraDial = Choice(QStringLiteral("Display Receive Data"), optDialYes, QStringLiteral("Yes"), optDialNo,
                     QStringLiteral("No"), false, this);
}

void RemoteSession::buildAngles()
{
    fraX = new QGroupBox(QStringLiteral("X Axis"), this);
    fraY = new QGroupBox(QStringLiteral("Y Axis"), this);
    txtX = Box(fraX, WidestLiveAngleText());
    txtY = Box(fraY, WidestLiveAngleText());
    dialX = new CWKnob(fraX, -179.99, 179.99);
    dialY = new CWKnob(fraY, -89.9, 89.9);
    auto *x = new QVBoxLayout(fraX);
    x->addWidget(txtX);
    // Stretch factor 1 gives the knob all extra height in the frame, while the text box keeps its
    // own height.
    x->addWidget(dialX, 1);
    auto *y = new QVBoxLayout(fraY);
    y->addWidget(txtY);
    y->addWidget(dialY, 1);
}

void RemoteSession::buildTexts()
{
    txtSend = new QPlainTextEdit(this);
    // A scroll bar that is always shown keeps the text width fixed as lines fill the box, so the
    // text does not reflow when the bar would appear.
    txtSend->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtReceive = new QPlainTextEdit(this);
    txtReceive->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cmdClearSend = new QPushButton(QStringLiteral("Clear"), this);
    cmdClearReceive = new QPushButton(QStringLiteral("Clear"), this);
}

} // namespace ws
