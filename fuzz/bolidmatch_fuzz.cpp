// Bolid event matching over any event data and filters: the panel message's parts are split and
// compared without reading past the last one.
#include "core_plugin_bolid/qbolidmatch.h"

#include <QtCore/QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList fields = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)).split(QLatin1Char('\n'));
    const auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    QBolidFilter filter;
    filter.messageCode = field(0);
    filter.addrElement = field(1);
    filter.addrDevice = field(2);
    filter.addrPult = field(3);
    filter.addrPort = field(4);
    filter.user = field(5);
    filter.dvrId = field(6);
    filter.type = field(7).toInt();
    filter.severity = field(8).toInt();
    filter.source = field(9).toInt();
    QDvrEvent event;
    event.data = field(10);
    event.sourceName = field(11);
    event.dvrId = field(12);
    event.user = field(13);
    event.type = field(14).toInt();
    event.severity = field(15).toInt();
    event.source = field(16).toInt();
    const bool matched = bolidEventMatches(filter, event);
    // A match needs the code as the first part.
    if (matched && event.data.section(QLatin1Char(','), 0, 0) != filter.messageCode)
        __builtin_trap();
    return 0;
}
