#include "workstation/rules/read_agreement.h"

namespace ws {

void ReadAgreement::begin()
{
    m_reads = 0;
    m_lastBalanced.reset();
}

ReadVerdict ReadAgreement::ended(bool balanced, const QByteArray &bytes)
{
    ++m_reads;
    if (balanced && m_lastBalanced == bytes)
        return ReadVerdict::Take;
    if (balanced)
        m_lastBalanced = bytes;
    else
        m_lastBalanced.reset();
    if (bytes.isEmpty() || m_reads >= ReadLimit)
        return ReadVerdict::GiveUp;
    return ReadVerdict::ReadAgain;
}

} // namespace ws
