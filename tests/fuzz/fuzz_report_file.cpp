// libFuzzer target: any bytes given to the prepared-report reader must give a
// report or a ReportFileError, never a crash, a hang or a huge allocation.
#include "report/ReportFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const auto report = tervalin::report::decodeReport(bytes);
        // What was read must survive being written and read again.
        if (!(tervalin::report::decodeReport(tervalin::report::encodeReport(report)) == report))
            __builtin_trap();
    } catch (const tervalin::report::ReportFileError&) {
    }
    return 0;
}
