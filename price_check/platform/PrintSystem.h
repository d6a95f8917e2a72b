#pragma once

#include <QString>

namespace tervalin::platform {

// What became of a print job once the document was handed to the print
// system. Qt's printing hands a finished document over without saying whether
// the print system took it; this asks the print system itself.
struct JobOutcome
{
    enum Kind {
        Printing, // taken, on its way to paper
        Waiting,  // taken, but the printer is stopped: it waits in the queue
        Refused,  // not taken: nothing will come out
    } kind = Printing;
    // Why it was refused or waits, in the user's words, with the print
    // system's own text where it has one.
    QString reason;
};

// The print system behind the program's printers. CUPS on Linux; elsewhere the
// printer's own driver reports through Qt and nothing more is asked.
class PrintSystem
{
public:
    virtual ~PrintSystem() = default;
    // Just before a document goes to `printer`.
    virtual void jobStarting(const QString& printer) { Q_UNUSED(printer); }
    // Just after the document for `printer` was handed over.
    virtual JobOutcome jobOutcome(const QString& printer)
    {
        Q_UNUSED(printer);
        return {};
    }
};

PrintSystem& printSystem();
// A test puts a stand-in in its place with sarkova::StandIn.

} // namespace tervalin::platform
