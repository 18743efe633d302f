// Plate-recognition snapshot names over any plate, time and camera: every name must stay one day
// folder and one plain file name below the images folder.
#include "core_plugin_lpr/qlprsnapshotsmanager.h"
#include "texts/qfilenames.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 12)
        return 0;
    QLprEvent event;
    std::memcpy(&event.time, data, 8);
    std::memcpy(&event.source, data + 8, 4);
    event.licenceNo = QString::fromUtf8(reinterpret_cast<const char*>(data + 12), int(size - 12));
    for (int index = -1; index < 2; ++index) {
        const QString name = QLprSnapshotsManager::fileName(event, index);
        const QString day = name.section(QLatin1Char('/'), 0, 0);
        const QString file = name.section(QLatin1Char('/'), 1);
        if (name.count(QLatin1Char('/')) != 1 || file.contains(QLatin1Char('\\')) || file.startsWith(QLatin1Char('.'))
            || file.contains(QLatin1String("..")) || day.contains(QLatin1String("..")))
            __builtin_trap();
    }
    const QString safe = qSafeFileName(event.licenceNo);
    if (safe.isEmpty() || safe.toUtf8().size() > 200 || safe.contains(QLatin1Char('/')))
        __builtin_trap();
    return 0;
}
