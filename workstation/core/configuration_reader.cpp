// The Configuration window's read sweep: one ReadByte request per cell of the
// sweep, each sent from the receive event of the previous reply. A reply
// counts only when it is one byte and nothing follows it before the next
// request has gone out (request_after_reply.h); any other reply is dropped
// with whatever is still coming, and the same cell is asked for again.
#include "workstation/core/configuration_window.h"

#include "workstation/core/device_link.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/param_sequence.h"
#include "workstation/core/request_after_reply.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/ui.h"
#include "workstation/rules/eeprom_map.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>

namespace ws {

void Configuration::Form_Load()
{
    HoldNavigation(this);
    mnuRead_Click();
}

void Configuration::mnuRead_Click()
{
    Trap(QStringLiteral("mnuRead_Click"), [this] {
        if (!ParamSequence::beginOrTell(ConfigurationReadName(), this))
            return;
        ui().setBusy(true);
        m_state = State::Reading;
        setCommandsEnabled(false);
        ClearParameters();
        ParamIndex = FirstSweepIndex;
        PBar->setMaximum(LastSweepIndex() - FirstSweepIndex + 1);
        ReadArray = NewReadArray();
        m_replyInVain = false;
        MSComm1->setRThreshold(1);
        OpenCommPort(*MSComm1, this);
        sendSweepRequest();
    });
}

void Configuration::sendSweepRequest()
{
    SendCommand(*MSComm1, {double(Cmd::ReadByte), double(SweepCell(ParamIndex))});
}

void Configuration::MSComm1_OnComm()
{
    // A receive event that comes while an error box of this one is open
    // waits: the sweep never runs inside itself.
    if (m_inEvent || m_state != State::Reading)
        return;
    m_inEvent = true;
    Trap(QStringLiteral("MSComm1_OnComm"), [this] { takeSweepReply(); });
    m_inEvent = false;
}

void Configuration::takeSweepReply()
{
    CommBuffer = MSComm1->Input();
    if (CommBuffer.size() != 1 || m_replyInVain) {
        askSweepCellAgain();
        return;
    }
    const char cellByte = CommBuffer.at(0);
    const int16_t next = int16_t(ParamIndex + 1);
    if (next <= LastSweepIndex()) {
        if (!SendRequestAfterReply(*MSComm1, {double(Cmd::ReadByte), double(SweepCell(next))})) {
            // More came after the byte: it was part of a longer reply. The
            // answer to the request just sent goes with the rest, and this
            // cell is asked for again.
            m_replyInVain = true;
            return;
        }
    } else if (MSComm1->DropUntilQuiet() > 0) {
        // No request follows the last cell to show what comes after it: the
        // line itself must stay quiet.
        sendSweepRequest();
        return;
    }
    ReadArray[ParamIndex] = cellByte;
    ParamIndex = next;
    PBar->setValue(ParamIndex - FirstSweepIndex);
    fraProgress->setTitle(QStringLiteral("Reading %1").arg(ParamIndex));
    if (ParamIndex > LastSweepIndex())
        completeSweep();
}

void Configuration::askSweepCellAgain()
{
    // The device sends nothing unasked: what is on the line belongs to a
    // reply that went wrong, and must be gone before the cell is asked again.
    m_replyInVain = false;
    MSComm1->DropUntilQuiet();
    sendSweepRequest();
}

void Configuration::completeSweep()
{
    setCommandsEnabled(true);
    MSComm1->setRThreshold(0);
    CloseCommPort(*MSComm1, this);
    m_state = State::Idle;
    endSequence();
    BreakOutReadArray();
    DisplayParameters();
    PBar->setValue(0);
    fraProgress->setTitle(QStringLiteral("Progress"));
    ui().setBusy(false);
    MsgBox(QStringLiteral("Read completed!"));
}

void Configuration::BreakOutReadArray()
{
    Trap(QStringLiteral("BreakOutReadArray"), [this] {
        ws::BreakOutReadArray(ReadArray, DeviceParameters, [this](const EepromParameter &p, const QString &text) {
            if (QLineEdit *box = shownBox(QString::fromLatin1(p.control)))
                box->setText(text);
        });
    });
}

} // namespace ws
