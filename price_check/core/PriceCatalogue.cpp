/*
 * Answers catalogue requests on the calling thread: send runs answerNow, which calls the virtual
 * method for the request's kind, and deliver passes the result to onAnswer before send returns.
 * namingRow stands apart and only reads a row set.
 */
#include "PriceCatalogue.h"

namespace tervalin {

int namingRow(const RowSet& group, int code, const QString& shownBarcode)
{
    if (!group.isOpen())
        return -1;
    const int codeColumn = group.fieldIndex(fields::Code);
    const int barcodeColumn = group.fieldIndex(fields::Barcode1);
    if (codeColumn < 0 || barcodeColumn < 0)
        return -1;
    const int row = group.locate(codeColumn, code);
    if (row < 0)
        return -1;
    const QString b1 = group.asString(row, barcodeColumn);
    // With 8699514010026 as first barcode, an empty field or that same text gives the row; other
    // text, such as the second barcode, gives -1.
    return !b1.isEmpty() && (shownBarcode.isEmpty() || shownBarcode == b1) ? row : -1;
}

void PriceCatalogue::send(const CatalogueRequest& request)
{
    deliver(answerNow(request));
}

void PriceCatalogue::deliver(const CatalogueAnswer& answer)
{
    if (onAnswer)
        onAnswer(answer);
}

CatalogueAnswer PriceCatalogue::answerNow(const CatalogueRequest& request)
{
    CatalogueAnswer answer{request};
    try {
        switch (request.kind) {
        case CatalogueRequest::Kind::Attach:
            attach();
            break;
        case CatalogueRequest::Kind::PrepareLookup:
            prepareLookup();
            break;
        case CatalogueRequest::Kind::Scan:
            answer.found = findProduct(request.barcode);
            break;
        case CatalogueRequest::Kind::Equivalents:
            // Read by loadEquivalents itself, at once.
            break;
        }
    } catch (...) {
        // The error travels inside the answer, so a failed request still reaches onAnswer.
        answer.error = std::current_exception();
    }
    return answer;
}

} // namespace tervalin
