#pragma once

#include <QString>

#include <vector>

namespace tervalin {

// What the user chose in the print dialog, in the dialog's own terms.
struct PrintChoice
{
    enum class Range { All, Current, List };
    enum class Parity { All, Odd, Even };
    Range range = Range::All;
    QString list; // such as "1,3,5-12" when range is List
    Parity parity = Parity::All;
    int copies = 1;
    bool collate = true;
};

// The pages (0-based) in the order they go on paper, copies included. Every
// chosen page appears once per copy, whatever order or overlap the list has.
// Throws Error when the list cannot be read or leaves nothing to print, so
// the user hears why nothing comes out.
std::vector<int> sheetsToPrint(const PrintChoice& choice, int pageCount, int currentPage);

} // namespace tervalin
