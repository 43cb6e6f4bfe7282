#include "workstation/rules/read_agreement.h"

#include <algorithm>

namespace ws {

void ReadAgreement::begin()
{
    m_reads = 0;
    m_balanced.clear();
}

ReadVerdict ReadAgreement::ended(bool balanced, const QByteArray &bytes)
{
    ++m_reads;
    if (balanced) {
        if (std::ranges::find(m_balanced, bytes) != m_balanced.end())
            return ReadVerdict::Take;
        m_balanced.push_back(bytes);
    }
    if (bytes.isEmpty() || m_reads >= ReadLimit)
        return ReadVerdict::GiveUp;
    return ReadVerdict::ReadAgain;
}

} // namespace ws
