#pragma once

#include <QString>

#include <cstdint>

namespace tervalin {

// When the product list is read again after a read that failed, and whether
// the failure is told.
//
// A server that turns the list's own attachment away (a limit of connections
// per workstation, say) while the window's requests work would otherwise
// give a box at every showing and every scan: the refusal is said once, and
// the list asked for again at most once a minute. Any other failure is told
// each time, and the next showing or scan reads the list again.
class ListAttempts
{
public:
    // Milliseconds on a steady clock.
    using Time = std::int64_t;

    // Whether a showing or a scan reads the list now.
    bool mayStart(Time now) const;
    // A read failed; `refused` when a server that answered turned its attach
    // away. Returns whether to tell the pharmacist.
    bool failed(Time now, const QString& text, bool refused);
    // The list came in.
    void succeeded();

private:
    bool m_refused = false;
    Time m_refusedAt = 0;
    QString m_refusal;
};

} // namespace tervalin
