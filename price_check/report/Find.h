#pragma once

#include "Prepared.h"

#include <optional>

namespace tervalin::report {

// A place where the searched text was found.
struct FindHit
{
    int page = 0;
    int text = 0;  // index into the page's texts
    int start = 0; // position within that text
    int length = 0;
    bool operator==(const FindHit&) const = default;
};

// The next occurrence of `needle` after `after` (from the beginning when there
// is none), ignoring case by Turkish rules, continuing across pages and
// wrapping round to the first page. Nothing when the text is nowhere.
std::optional<FindHit> findNext(const PreparedReport& report, const QString& needle,
                                std::optional<FindHit> after = std::nullopt);

} // namespace tervalin::report
