/*
 * Counts the reads of one attempt and keeps its balanced and short results. begin resets them.
 * counted marks a read balanced when its size equals the asked size, then hands it to ended. ended
 * takes bytes once a balanced read matches an earlier balanced one.
 */
#include "workstation/rules/read_agreement.h"

#include <algorithm>

namespace ws {

void ReadAgreement::begin()
{
    m_reads = 0;
    m_balanced.clear();
    m_short.clear();
}

ReadVerdict ReadAgreement::ended(bool balanced, const QByteArray &bytes)
{
    ++m_reads;
    if (balanced) {
        if (std::ranges::find(m_balanced, bytes) != m_balanced.end())
            return ReadVerdict::Take;
        m_balanced.push_back(bytes);
    }
    // A read with no bytes gives up at once; otherwise the limit is checked only after the read
    // has been counted.
    if (bytes.isEmpty() || m_reads >= ReadLimit)
        return ReadVerdict::GiveUp;
    return ReadVerdict::ReadAgain;
}

ReadVerdict ReadAgreement::counted(const QByteArray &bytes, qsizetype asked)
{
    if (!bytes.isEmpty() && bytes.size() < asked) {
        if (std::ranges::find(m_short, bytes) != m_short.end()) {
            ++m_reads;
            return ReadVerdict::GiveUp; // the same answer missing again: the device's, not the line's
        }
        m_short.push_back(bytes);
    }
    return ended(bytes.size() == asked, bytes);
}

} // namespace ws
