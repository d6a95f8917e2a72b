/*
 * Counts held characters and judges them by their key times; the characters themselves stay with
 * the caller, which acts on each Verdict before passing the next key.
 */
#include "ScanBurst.h"

namespace tervalin::keys {

ScanBurst::Verdict ScanBurst::character(std::int64_t time)
{
    if (time <= 0) {
        m_count = 0;
        return Verdict::Release;
    }
    Verdict verdict = Verdict::Hold;
    if (m_count > 0 && (time < m_last || time - m_last > m_timing.maxGap)) {
        verdict = Verdict::ReleaseFirst;
        m_count = 0;
    }
    ++m_count;
    m_last = time;
    m_heldAt = m_clock();
    return verdict;
}

ScanBurst::Verdict ScanBurst::end(std::int64_t time)
{
    // With the default timing, six characters and an end key 80 ms after the last are a scan; five
    // characters, or 81 ms, are not.
    const bool scan =
        m_count >= m_timing.minLength && time > 0 && time >= m_last && time - m_last <= m_timing.maxGap;
    m_count = 0;
    return scan ? Verdict::Scan : Verdict::Release;
}

ScanBurst::Verdict ScanBurst::other()
{
    m_count = 0;
    return Verdict::Release;
}

bool ScanBurst::expired() const
{
    return m_count > 0 && m_clock() - m_heldAt >= m_timing.holdFor;
}

void ScanBurst::clear()
{
    m_count = 0;
}

} // namespace tervalin::keys
