// A server's report text and connection-state texts as the server views read them: the report's
// figures are all 0 unless it parses, the state code stays in its table, and the two parts of a state
// text never hold the connection manager's " / " join (a "/" of a reason's own, a URL's, stays).

#include "texts/qservertexts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QDvrReport report { 1, 2, 3, 4, 5 };
    if (!parseDvrReport(text, report)
        && (report.appUptime || report.sysUptime || report.recordTime || report.recordUsed
            || report.recordSize))
        std::abort();
    const int code = kolsStateCode(text);
    if (code < 0 || code > 6 || (code == 0) != text.isEmpty())
        std::abort();
    const QString primary = primaryStateText(text);
    const QString secondary = secondaryStateText(text);
    const QString join = QStringLiteral(" / ");
    if (primary.contains(join) || secondary.contains(join))
        std::abort();
    if (normalizeStateText(text).contains(QLatin1Char('/')))
        std::abort();
    (void)serverStateText(text);
    return 0;
}
