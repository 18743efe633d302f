#include "layouts/qstoredlayoutitems.h"

#include <cstddef>
#include <cstdint>

// Stored "layoutItems" entries as the shared server settings bring them, one per line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QDomDocument doc;
    QStringList skipped;
    QStoredLayoutItems::parseList(text.split(QLatin1Char('\n')), doc, &skipped);
    return 0;
}
