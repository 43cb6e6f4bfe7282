// The Configuration window's read sweep: one ReadByte request per cell of the
// sweep, each sent from the receive event of the previous reply. The device
// answers each request with exactly one byte and nothing else tells one byte
// from another, so a sweep is balanced only when every reply is one byte,
// nothing comes before the next request has gone out, and nothing more comes
// after the last cell while the line may still hold a reply back: twice the
// slowest byte the read has seen or the port's last reads showed
// (reply_latency.h). A sweep that is not balanced is ended there, the line
// let go quiet for as long, and the cells read again from the first. A read is taken only when two of its sweeps are
// balanced and agree byte for byte (read_agreement.h); the fields show its
// values only then, and a read that gives up leaves them as they were
// before it.
#include "workstation/core/configuration_window.h"

#include "workstation/core/device_link.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/param_sequence.h"
#include "workstation/core/reply_watch.h"
#include "workstation/core/request_after_reply.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/ui.h"
#include "workstation/rules/eeprom_map.h"
#include "workstation/rules/number_text.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

namespace ws {

QString UnreliableReadText()
{
    return QStringLiteral("The configuration could not be read reliably: in %1 reads the Kestrava's replies did "
                          "not match the requests. The fields keep the values they showed before the Read; check "
                          "the cable and read again.")
        .arg(CountWord(ReadAgreement::ReadLimit));
}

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
        m_shownBeforeRead = shownValues();
        ClearParameters();
        PBar->setMaximum(LastSweepIndex() - FirstSweepIndex + 1);
        m_agreement.begin();
        MSComm1->setRThreshold(1);
        OpenCommPort(*MSComm1, this);
        m_replies->beginRead();
        startSweep();
    });
}

void Configuration::startSweep()
{
    ParamIndex = FirstSweepIndex;
    ReadArray = NewReadArray();
    PBar->setValue(0);
    m_replies->restart();
    sendSweepRequest();
}

void Configuration::sendSweepRequest()
{
    m_replies->ask({double(Cmd::ReadByte), double(SweepCell(ParamIndex))});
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
    CommBuffer = m_replies->input();
    if (CommBuffer.size() != 1) {
        sweepEnded(false);
        return;
    }
    ReadArray[ParamIndex] = CommBuffer.at(0);
    const int16_t next = int16_t(ParamIndex + 1);
    if (next <= LastSweepIndex()) {
        const bool quiet = SendRequestAfterReply(*MSComm1, {double(Cmd::ReadByte), double(SweepCell(next))});
        m_replies->asked();
        if (!quiet) {
            // More came after the byte: a byte came that nobody asked for.
            sweepEnded(false);
            return;
        }
    }
    ParamIndex = next;
    PBar->setValue(ParamIndex - FirstSweepIndex);
    fraProgress->setTitle(QStringLiteral("Reading %1").arg(ParamIndex));
    if (ParamIndex > LastSweepIndex()) {
        // Every request has had its byte: one more while the line may still
        // hold a reply back means one of them was not an answer.
        sweepEnded(m_replies->dropUntilQuiet() == 0);
    }
}

void Configuration::sweepEnded(bool balanced)
{
    if (!balanced) {
        // What is still on its way belongs to the void sweep.
        m_replies->dropUntilQuiet();
    }
    switch (m_agreement.ended(balanced, ReadArray)) {
    case ReadVerdict::Take:
        completeSweep();
        break;
    case ReadVerdict::ReadAgain:
        fraProgress->setTitle(QStringLiteral("Progress"));
        startSweep();
        break;
    case ReadVerdict::GiveUp:
        giveUpSweep();
        break;
    }
}

void Configuration::finishRead()
{
    m_replies->readEnded(); // taken or given up, the port keeps what the read saw
    MSComm1->setRThreshold(0);
    CloseCommPort(*MSComm1, this);
    m_state = State::Idle;
    endSequence();
    setCommandsEnabled(true);
    PBar->setValue(0);
    fraProgress->setTitle(QStringLiteral("Progress"));
    ui().setBusy(false);
}

void Configuration::completeSweep()
{
    m_writable = true;
    finishRead();
    BreakOutReadArray();
    DisplayParameters();
    MsgBox(QStringLiteral("Read completed!"));
}

void Configuration::giveUpSweep()
{
    showValues(m_shownBeforeRead);
    finishRead();
    MsgBox(UnreliableReadText());
}

Configuration::ShownValues Configuration::shownValues() const
{
    ShownValues shown;
    for (CWNumEdit *f : m_fields)
        shown.fields.push_back(f ? f->Value() : 0);
    shown.opt75 = opt75Hz->isChecked();
    shown.opt15 = opt15Hz->isChecked();
    return shown;
}

void Configuration::showValues(const ShownValues &shown)
{
    for (std::size_t k = 0; k < m_fields.size() && k < shown.fields.size(); ++k)
        if (m_fields[k])
            m_fields[k]->setValue(shown.fields[k]);
    selectRate(shown.opt75, shown.opt15);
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
