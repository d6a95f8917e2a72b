/*
 * Remembers the last refusal's time and text, so that reads pause after it and a repeated text is
 * told once.
 */
#include "ListAttempts.h"

#include "WaitLimits.h"

namespace tervalin {

bool ListAttempts::mayStart(Time now) const
{
    return !m_refused || now - m_refusedAt >= std::chrono::milliseconds(waits::kRefusedListAgain).count();
}

bool ListAttempts::failed(Time now, const QString& text, bool refused)
{
    if (!refused) {
        succeeded();
        return true;
    }
    // A refusal with a different text is told again, even within the same run of refusals.
    const bool told = m_refused && text == m_refusal;
    m_refused = true;
    m_refusedAt = now;
    m_refusal = text;
    return !told;
}

void ListAttempts::succeeded()
{
    m_refused = false;
    m_refusal.clear();
}

} // namespace tervalin
