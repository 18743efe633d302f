// The RTSP URL template reader (rtsp.xml) and the item list it builds for the URL fields.

#include "qrtsptemplates.h"

#include <cstddef>
#include <cstdint>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char*>(data), int(size));
    const QList<QRtspManufacturer> manufacturers = QRtspTemplates::parse(document);
    const QDomDocument items = QRtspTemplates::itemList(manufacturers);
    // One group per manufacturer, one row per offered URL.
    int groups = 0;
    for (QDomElement g = items.documentElement().firstChildElement(); !g.isNull(); g = g.nextSiblingElement())
        ++groups;
    if (groups != manufacturers.size())
        __builtin_trap();
    return 0;
}
