// A recording server's report as the server list takes it: the shape scan, then the report parser.
// Whatever the scan lets through stays within its size, and no element the XML reader finds in it
// has more attributes than the scan allows.

#include "qserverreportscan.h"
#include "files/qsystemreport.h"

#include <QtCore/QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    if (!serverReportShapeAcceptable(text))
        return 0;
    if (text.size() > ServerReportScanMaxSize)
        std::abort();
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement
            && reader.attributes().size() > ServerReportMaxAttributes)
            std::abort();
    QServerReport report;
    parseServerReport(text, &report);
    if (serverReportForLog(text).size() > ServerReportLoggedSize + 32)
        std::abort();
    return 0;
}
