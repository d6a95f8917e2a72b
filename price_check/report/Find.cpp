/*
 * Finds text on prepared pages by comparing upper-cased forms, and goes on from the last hit its
 * caller hands back.
 */
#include "Find.h"

#include "core/TurkishText.h"

namespace tervalin::report {

std::optional<FindHit> findNext(const PreparedReport& report, const QString& needle,
                                std::optional<FindHit> after)
{
    if (needle.isEmpty() || report.pages.empty())
        return std::nullopt;
    const QString wanted = turkish::upper(needle);
    const int pages = int(report.pages.size());
    int page = after ? after->page : 0;
    int text = after ? after->text : 0;
    // One past the last start: after a hit at 3 the search resumes at 4, so overlapping matches
    // count too.
    int from = after ? after->start + 1 : 0;
    // Every text once, starting where the last match was, wrapping round.
    for (int visited = 0; visited <= pages; ++visited) {
        const auto& texts = report.pages[size_t(page)].texts;
        for (; text < int(texts.size()); ++text, from = 0) {
            const qsizetype at = turkish::upper(texts[size_t(text)].text).indexOf(wanted, from);
            if (at >= 0)
                return FindHit{page, text, int(at), int(needle.size())};
        }
        // The starting page comes round a second time, now from its top, so a lone match is found
        // again.
        page = (page + 1) % pages;
        text = 0;
        from = 0;
    }
    return std::nullopt;
}

} // namespace tervalin::report
