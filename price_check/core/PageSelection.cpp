/*
 * Turns the print dialog's choice into the order of sheets: it picks the pages of the range, drops
 * those of the wrong parity, then repeats the rest for the copies. Page numbers are 1-based
 * through the first two steps, so that odd and even mean what the reader sees, and become 0-based
 * as the sheets are written.
 */
#include "PageSelection.h"

#include "Errors.h"

#include <QStringList>

#include <algorithm>

namespace tervalin {

namespace {

Error badList(const QString& list)
{
    return Error(QStringLiteral("Sayfa listesi anlaşılamadı: \"%1\"\nÖrnek: 1,3,5-12").arg(list));
}

// The 1-based pages the list names, within 1..pageCount, ascending, each once.
std::vector<int> pagesOfList(const QString& list, int pageCount)
{
    std::vector<int> pages;
    const QStringList parts = list.split(u',');
    bool any = false;
    for (QString part : parts) {
        part.remove(u' ');
        // Empty parts are skipped, so "1,,3" reads as 1 and 3, while a list of nothing but commas
        // and blanks is refused.
        if (part.isEmpty())
            continue;
        any = true;
        int from = 0, to = 0;
        bool ok1 = true, ok2 = true;
        const qsizetype dash = part.indexOf(u'-');
        if (dash < 0) {
            from = to = part.toInt(&ok1);
        } else {
            // "5-" runs to the last page, "-3" from the first.
            const QString a = part.left(dash), b = part.mid(dash + 1);
            from = a.isEmpty() ? 1 : a.toInt(&ok1);
            // In a report of 3 pages "5-" becomes 5 to 5: a readable range that adds no page, so
            // it leads to the message about missing pages and not to the one about an unreadable
            // list.
            to = b.isEmpty() ? qMax(pageCount, from) : b.toInt(&ok2);
        }
        if (!ok1 || !ok2 || from < 1 || to < from)
            throw badList(list);
        // Cut at pageCount, so a range such as 2-999999 takes no more steps than the report has
        // pages.
        for (int p = from; p <= qMin(to, pageCount); ++p)
            pages.push_back(p);
    }
    if (!any)
        throw badList(list);
    // unique drops only equal neighbours, hence the sort before it: "3,1-3" gives 3,1,2,3, then
    // 1,2,3,3, then 1,2,3.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

} // namespace

std::vector<int> sheetsToPrint(const PrintChoice& choice, int pageCount, int currentPage)
{
    std::vector<int> pages; // 1-based
    switch (choice.range) {
    case PrintChoice::Range::All:
        for (int p = 1; p <= pageCount; ++p)
            pages.push_back(p);
        break;
    case PrintChoice::Range::Current:
        if (currentPage >= 0 && currentPage < pageCount)
            pages.push_back(currentPage + 1);
        break;
    case PrintChoice::Range::List:
        pages = pagesOfList(choice.list, pageCount);
        if (pages.empty())
            throw Error(QStringLiteral("Yazdırılacak sayfa yok: \"%1\" listesindeki sayfalar raporda yok "
                                       "(rapor %2 sayfa).")
                            .arg(choice.list)
                            .arg(pageCount));
        break;
    }
    if (choice.parity != PrintChoice::Parity::All) {
        const int keep = choice.parity == PrintChoice::Parity::Odd ? 1 : 0;
        std::erase_if(pages, [keep](int p) { return p % 2 != keep; });
        if (pages.empty())
            throw Error(
                QStringLiteral("Yazdırılacak sayfa yok: seçilen sayfalar arasında %1 numaralı sayfa yok.")
                    .arg(choice.parity == PrintChoice::Parity::Odd ? QStringLiteral("tek")
                                                                   : QStringLiteral("çift")));
    }
    const int copies = qMax(1, choice.copies);
    std::vector<int> sheets;
    sheets.reserve(pages.size() * size_t(copies));
    // Pages 1 and 2 in two copies come out as 0,1,0,1 when collated and as 0,0,1,1 otherwise.
    if (choice.collate) {
        for (int c = 0; c < copies; ++c)
            for (int p : pages)
                sheets.push_back(p - 1);
    } else {
        for (int p : pages)
            for (int c = 0; c < copies; ++c)
                sheets.push_back(p - 1);
    }
    return sheets;
}

} // namespace tervalin
