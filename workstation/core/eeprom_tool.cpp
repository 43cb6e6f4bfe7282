/*
 * A modal service dialog that reads or writes a single EEPROM cell by address. A read validates
 * the address and opens MSComm1. It clears the line, records the address and sends the first
 * ReadByte through the dialog's ReplyWatch, then starts TimerEEPROM. On the tick,
 * TimerEEPROM_Timer stops the timer and runs a proven read that repeats the request, then shows
 * the byte or reports a bad packet. A write validates the address and value and sends a three-byte
 * WriteByte without waiting for any answer. Every path, including Escape and the close box, ends
 * in backToIdle, which stops the timer, closes the port and re-enables the controls. AccessMode
 * tells the timer whether a read is under way.
 */
#include "workstation/core/eeprom_tool.h"

#include "workstation/core/device_link.h"
#include "workstation/core/reply_watch.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/interval_timer.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/text_fit.h"
#include "workstation/platform/ui.h"
#include "workstation/rules/number_text.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace ws {

namespace {
constexpr int AnswerCheckMs = 100;
// The address the dialog opens on.
constexpr double FirstAddress = 2;
constexpr int16_t Backspace = 8, CarriageReturn = 13, Minus = '-';

QString ReadText() { return QStringLiteral("Read"); }
QString WriteText() { return QStringLiteral("Write"); }
} // namespace

void NumericKeyFilter(const QString &boxText, int16_t &KeyAscii)
{
    // Backspace and the digits 0 to 9 always pass unchanged.
    if (KeyAscii == Backspace || (KeyAscii >= '0' && KeyAscii <= '9'))
        return;
    // A minus passes only as the first character; "5" followed by "-" is turned into a carriage
    // return.
    if (KeyAscii == Minus && boxText.isEmpty())
        return;
    // Every other code becomes 13, which eventFilter then swallows.
    KeyAscii = CarriageReturn;
}

std::optional<uint8_t> CellByte(double value)
{
    try {
        // ToByte raises a RuntimeError for a value outside 0..255, and that becomes nullopt here.
        // For example, -1 or 300 both give nullopt.
        return ToByte(value);
    } catch (const RuntimeError &) {
        return std::nullopt;
    }
}

EEPROM::EEPROM(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("EEPROM"));
    setModal(true);
    // The field goes up to 263, but an address above 255 is turned away by CellByte before
    // anything is sent.
    NumEditAddress = new CWNumEdit(0, 263, this);
    txtValue = new QLineEdit(this);
    FitToText(txtValue, QStringLiteral("-255")); // a byte, or the minus the key filter lets in
    cmdRead = new QPushButton(QStringLiteral("Read"), this);
    cmdWrite = new QPushButton(QStringLiteral("Write"), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    for (QPushButton *b : {cmdRead, cmdWrite, cmdOK})
        b->setAutoDefault(false);
    TimerEEPROM = new IntervalTimer(this, AnswerCheckMs);
    MSComm1 = new MSComm(this);
    // Bound to MSComm1 for the dialog's lifetime; a read's request and its answer both go through
    // it.
    m_replies = std::make_unique<ReplyWatch>(*MSComm1);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Address"), this), 0, 0);
    grid->addWidget(NumEditAddress, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Value"), this), 1, 0);
    grid->addWidget(txtValue, 1, 1);
    grid->addWidget(cmdRead, 2, 0);
    grid->addWidget(cmdWrite, 2, 1);
    grid->addWidget(cmdOK, 3, 0, 1, 2);

    // Every key typed into txtValue passes through eventFilter first, then through the numeric key
    // filter.
    txtValue->installEventFilter(this);
    connect(cmdRead, &QPushButton::clicked, this, &EEPROM::cmdRead_Click);
    connect(cmdWrite, &QPushButton::clicked, this, &EEPROM::cmdWrite_Click);
    connect(cmdOK, &QPushButton::clicked, this, &EEPROM::cmdOK_Click);
    connect(TimerEEPROM, &QTimer::timeout, this, &EEPROM::TimerEEPROM_Timer);
    Form_Load();
}

EEPROM::~EEPROM() = default;

void EEPROM::Form_Load() { NumEditAddress->setValue(FirstAddress); }

bool EEPROM::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtValue && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Tab and Shift+Tab move the focus on; they type nothing.
        const bool focusKey = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        const QString text = key->text();
        // Only keys that produce one character are filtered; arrows, Delete and similar keys reach
        // the box untouched.
        if (text.size() == 1 && !focusKey) {
            int16_t code = int16_t(text.at(0).unicode());
            txtValue_KeyPress(code);
            // Digits, Backspace and an allowed minus fall through to the box; a replaced key is
            // consumed.
            if (code == CarriageReturn)
                return true; // replaced: nothing reaches the box
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EEPROM::txtValue_KeyPress(int16_t &KeyAscii) { NumericKeyFilter(txtValue->text(), KeyAscii); }

void EEPROM::setControlsEnabled(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(cmdRead), static_cast<QWidget *>(cmdWrite),
                       static_cast<QWidget *>(cmdOK), static_cast<QWidget *>(NumEditAddress)})
        w->setEnabled(on);
}

// The one way back to the idle state, whether a read finished, a write was sent, or the dialog is
// closing.
void EEPROM::backToIdle()
{
    TimerEEPROM->stop();
    MSComm1->setPortOpen(false);
    setControlsEnabled(true);
    ui().setBusy(false);
}

void EEPROM::cmdRead_Click()
{
    // The address is checked before anything goes out, so that a command
    // byte never reaches the device without its address.
    const std::optional<uint8_t> address = CellByte(NumEditAddress->Value());
    if (!address) {
        MsgBox(QStringLiteral("The address must be a whole number from 0 to 255!"));
        return;
    }
    const bool ok = Trap(QStringLiteral("cmdRead_Click"), [&] {
        ui().setBusy(true);
        AccessMode = ReadText();
        OpenCommPort(*MSComm1, this);
        ClearLine(*MSComm1);
        // Kept for the timer, which asks for the same cell again during its proven read.
        m_readAddress = *address;
        m_replies->beginRead();
        m_replies->ask({double(Cmd::ReadByte), double(m_readAddress)});
        txtValue->clear();
        setControlsEnabled(false);
        // The answer is examined on the first tick, AnswerCheckMs after the first request.
        TimerEEPROM->start();
    });
    // If the body failed, the timer may not be running, so the dialog is put back to idle at once.
    if (!ok)
        backToIdle();
}

void EEPROM::TimerEEPROM_Timer()
{
    // Only a read waits on the timer; a tick after a write, which sets AccessMode to "Write", does
    // nothing.
    if (AccessMode != ReadText())
        return;
    // Stopped before the read, because readProven waits inside this slot and a running timer could
    // tick again during it.
    TimerEEPROM->stop(); // one check per read, never one inside another
    Trap(QStringLiteral("TimerEEPROM_Timer"), [this] {
        // The one byte that answers the request and nothing more: the answer
        // is waited for as long as a line may hold one back, then the line
        // must stay quiet for twice the slowest byte the line has shown, so
        // that a stray byte beside it makes two; and the byte is shown only
        // when a second such read gives it again.
        const std::optional<QByteArray> cell = m_replies->readProven(
            [this](ReplyWatch &run) {
                run.ask({double(Cmd::ReadByte), double(m_readAddress)});
                run.wait(AnswerCheckMs);
            },
            true);
        if (cell)
            txtValue->setText(QString::number(uint8_t(cell->at(0))));
        else
            MsgBox(QStringLiteral("Read EEPROM error: packet length is <> 1 byte!"));
    });
    CloseCommPort(*MSComm1, this);
    backToIdle();
}

void EEPROM::cmdWrite_Click()
{
    if (txtValue->text().isEmpty()) {
        MsgBox(QStringLiteral("No value has been entered!"));
        return;
    }
    const std::optional<uint8_t> address = CellByte(NumEditAddress->Value());
    if (!address) {
        MsgBox(QStringLiteral("The address must be a whole number from 0 to 255!"));
        return;
    }
    // The leading number of the text is checked as a byte, so "-1" is refused with a message.
    const std::optional<uint8_t> value = CellByte(LeadingNumber(txtValue->text()));
    if (!value) {
        MsgBox(QStringLiteral("The value must be a whole number from 0 to 255!"));
        return;
    }
    Trap(QStringLiteral("cmdWrite_Click"), [&] {
        ui().setBusy(true);
        AccessMode = WriteText();
        setControlsEnabled(false);
        OpenCommPort(*MSComm1, this);
        // Three bytes go out: the WriteByte command, the address and the value. No answer is read
        // back.
        SendCommand(*MSComm1, {double(Cmd::WriteByte), double(*address), double(*value)});
        CloseCommPort(*MSComm1, this);
    });
    // Reached whether the send succeeded or Trap caught an error, so the controls always come
    // back.
    backToIdle();
}

void EEPROM::cmdOK_Click()
{
    Trap(QStringLiteral("cmdOK_Click"), [this] { CloseCommPort(*MSComm1, this); });
    accept();
}

void EEPROM::reject()
{
    // The close box and Escape leave as OK does.
    backToIdle();
    QDialog::reject();
}

void ShowEepromTool(QWidget *parent)
{
    EEPROM dialog(parent);
    dialog.exec();
}

} // namespace ws
