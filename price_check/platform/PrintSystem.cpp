#include "PrintSystem.h"

#include "Service.h"

#include <memory>

namespace tervalin::platform {

// The system's own, chosen by the build: PrintSystem_cups.cpp, or
// PrintSystem_null.cpp (none) where the program is built without CUPS.
std::unique_ptr<PrintSystem> makeNativePrintSystem();

namespace {

// The system's own: CUPS where the program is built with it.
class NativePrintSystem : public PrintSystem
{
public:
    NativePrintSystem() : m_impl(makeNativePrintSystem()) {}
    void jobStarting(const QString& printer) override
    {
        if (m_impl)
            m_impl->jobStarting(printer);
    }
    JobOutcome jobOutcome(const QString& printer) override
    {
        return m_impl ? m_impl->jobOutcome(printer) : JobOutcome{};
    }

private:
    std::unique_ptr<PrintSystem> m_impl;
};

using PrintSystemService = sarkova::Service<PrintSystem, NativePrintSystem>;

} // namespace

PrintSystem& printSystem()
{
    return PrintSystemService::get();
}

} // namespace tervalin::platform
