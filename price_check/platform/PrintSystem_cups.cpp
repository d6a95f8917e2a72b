// CUPS: what became of the job that Qt's print engine just handed over.
// Qt's CUPS engine submits the document when the painter ends, on this thread,
// and keeps the result to itself; CUPS keeps the outcome of the last request
// of each thread, which is read here right after.
#include "PrintSystem.h"

#include "WaitLimits.h"

#include <cups/cups.h>

#include <memory>

namespace tervalin::platform {

namespace {

QString text(const char* s)
{
    return QString::fromUtf8(s ? s : "").trimmed();
}

// The reason in our words, followed by the print system's own text.
QString reason(const QString& ours, const QString& theirs)
{
    return theirs.isEmpty() ? ours : QStringLiteral("%1 (%2)").arg(ours, theirs);
}

struct QueueState
{
    bool reachable = false;
    bool exists = false;
    bool accepting = true;
    bool stopped = false;
    QString message; // printer-state-message, or the lookup's error
};

QueueState queueState(const QString& printer)
{
    QueueState state;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                int(waits::kPrintSystem.count()), nullptr);
    if (!http)
        return state;
    state.reachable = true;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", printer.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state",
                                         "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (response && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        state.exists = true;
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            state.accepting = ippGetBoolean(a, 0);
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            state.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
            state.message = text(ippGetString(a, 0, nullptr));
    } else {
        state.message = text(cupsLastErrorString());
    }
    ippDelete(response);
    httpClose(http);
    return state;
}

class CupsPrintSystem : public PrintSystem
{
public:
    void jobStarting(const QString& printer) override
    {
        // A request of our own, so that the outcome read after the job is the
        // job's and not that of some earlier request.
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), nullptr);
        cupsFreeDests(dest ? 1 : 0, dest);
    }

    JobOutcome jobOutcome(const QString& printer) override
    {
        const bool taken = cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
        const QString said = text(cupsLastErrorString());
        const QueueState queue = queueState(printer);
        if (taken) {
            if (queue.exists && queue.stopped)
                return {JobOutcome::Waiting,
                        reason(QStringLiteral("yazıcı durdurulmuş, iş kuyrukta bekliyor"), queue.message)};
            return {};
        }
        if (!queue.reachable)
            return {JobOutcome::Refused,
                    reason(QStringLiteral("yazdırma sistemine (CUPS) ulaşılamıyor"), said)};
        if (!queue.exists)
            return {JobOutcome::Refused,
                    reason(QStringLiteral("yazıcı yazdırma sisteminde yok"), queue.message)};
        if (!queue.accepting)
            return {JobOutcome::Refused, reason(QStringLiteral("yazıcı iş kabul etmiyor"),
                                                queue.message.isEmpty() ? said : queue.message)};
        return {JobOutcome::Refused, reason(QStringLiteral("yazdırma sistemi işi almadı"), said)};
    }
};

} // namespace

std::unique_ptr<PrintSystem> makeNativePrintSystem()
{
    return std::make_unique<CupsPrintSystem>();
}

} // namespace tervalin::platform
