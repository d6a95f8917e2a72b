// Built without CUPS: nothing is known of a job once Qt has handed it over.
#include "PrintSystem.h"

#include <memory>

namespace tervalin::platform {

std::unique_ptr<PrintSystem> makeNativePrintSystem()
{
    return nullptr;
}

} // namespace tervalin::platform
