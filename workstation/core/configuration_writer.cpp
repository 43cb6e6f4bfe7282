// The Configuration window's write: one EEPROM byte per 500 ms tick, in the
// write order of the EEPROM map, taken from the fields as they stand at the
// tick. The port, the failed bytes and the end are the timed write's
// (eeprom_write.h).
#include "workstation/core/configuration_window.h"

#include "workstation/core/device_link.h"
#include "workstation/core/eeprom_write.h"
#include "workstation/core/param_sequence.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"
#include "workstation/rules/eeprom_map.h"

#include <QGroupBox>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

namespace ws {

void Configuration::mnuWrite_Click()
{
    Trap(QStringLiteral("mnuWrite_Click"), [this] {
        if (!ParamSequence::beginOrTell(ConfigurationWriteName(), this))
            return;
        m_state = State::Writing;
        setCommandsEnabled(false);
        ParamIndex = FirstWriteStep;
        PBar->setMaximum(int(WriteSteps().size()));
        m_write->Start();
    });
}

void Configuration::writeEnded()
{
    m_state = State::Idle;
    endSequence();
    setCommandsEnabled(true);
    PBar->setValue(0);
    fraProgress->setTitle(QStringLiteral("Progress"));
}

double Configuration::stepSourceValue(const WriteStep &step) const
{
    if (step.entry->view == CellView::RateOptions)
        return RateByte(opt75Hz->isChecked(), opt15Hz->isChecked());
    const CWNumEdit *field = NumEdit(step.entry->cell);
    return field ? field->Value() : 0;
}

void Configuration::TimerWrite_Timer()
{
    // A tick that comes while an error box of the previous one is open is
    // dropped, so the steps never overlap.
    if (m_inEvent || m_state != State::Writing)
        return;
    m_inEvent = true;
    TimerWrite->start(); // the next tick comes a whole interval after this one began
    const QPointer<Configuration> alive(this); // a report's box may let the user close the window
    Trap(QStringLiteral("TimerWrite_Timer"), [this] {
        if (const WriteStep *step = WriteStepAt(ParamIndex); step && step->address >= 0) {
            if (!m_write->Write(step->address, EncodeWriteStep(*step, stepSourceValue(*step))))
                return; // the write has ended
        }
        ParamIndex = int16_t(ParamIndex + 1);
        PBar->setValue(ParamIndex - FirstWriteStep);
        fraProgress->setTitle(QStringLiteral("Writing %1").arg(ParamIndex));
        if (ParamIndex > LastWriteStep())
            m_write->Complete();
    });
    if (alive)
        m_inEvent = false;
}

} // namespace ws
