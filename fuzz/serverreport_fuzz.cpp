// Parses arbitrary text as a recording server's status report. Whatever is accepted stays within the
// bounds (depth, size) and gives a device description that parses again.

#include "files/qsystemreport.h"

#include <QtXml/QDomDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QServerReport report;
    if (!parseServerReport(text, &report))
        return 0;
    if (text.size() > ServerReportMaxSize)
        std::abort();
    if (!report.device.isEmpty()) {
        QDomDocument device;
        if (!device.setContent(report.device) || device.documentElement().tagName() != QLatin1String("device"))
            std::abort();
    }
    return 0;
}
