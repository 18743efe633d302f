// The stored blob of a generated report, as the report view restores it from its settings: every
// input is read; what was read writes again and reads back to the same tables.

#include "qassert.h"
#include "qreportdatatable.h"

#include <cstdlib>

namespace {
void quiet(const char*, const char*, int) { }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    QGeneratedReport report;
    report.fromByteArray(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    const QByteArray again = report.toByteArray();
    QGeneratedReport back;
    if (!back.fromByteArray(again) || back.tableCount() != report.tableCount()
        || back.title() != report.title())
        std::abort();
    for (int i = 0; i < back.tableCount(); ++i)
        if (back.tableAt(i).rowCount() != report.tableAt(i).rowCount()
            || back.tableAt(i).columnCount() != report.tableAt(i).columnCount())
            std::abort();
    return 0;
}
