// Without POSIX signals nothing asks the program to end from outside; the
// requests object exists, and never emits.
#include "Termination.h"

namespace tervalin::platform {

TerminationRequests& TerminationRequests::instance()
{
    static TerminationRequests requests;
    return requests;
}

TerminationRequests::TerminationRequests() = default;

void TerminationRequests::holdSignals() {}

void TerminationRequests::install() {}

void TerminationRequests::readPending() {}

} // namespace tervalin::platform
