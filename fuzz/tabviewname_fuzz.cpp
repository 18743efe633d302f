#include "views/qtabviewname.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A page view name of several pages, as a device description may bring it, and the configuration
// item split of a page name: every page listed lies inside the name, and the rest is its tail.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const QTabViewName parsed = QTabViewName::parse(name);
    if (parsed.pages.size() > name.count(QLatin1Char('.')))
        std::abort();
    if (!name.endsWith(parsed.rest))
        std::abort();
    for (int i = 0; i < parsed.pages.size(); ++i) {
        if (parsed.pages.at(i).contains(QLatin1Char('.')))
            std::abort();
        const QString page = parsed.pageName(i);
        if (!page.endsWith(parsed.rest))
            std::abort();
    }
    const QString item = QTabViewName::configItem(name);
    if (!name.endsWith(item))
        std::abort();
    return 0;
}
