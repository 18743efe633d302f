// The camera registry's stored "debugTrace" value over arbitrary settings contents: a map whose keys
// are any texts and whose values are texts, bytes, numbers, lists or maps, and values that are no map
// at all, as a hand-edited file gives them back. The input is cut at zero bytes into keys and values;
// a value's first byte chooses its type.

#include "qonvifdevicemanager.h"

#include <cstddef>
#include <cstdint>

namespace {

QVariant valueOf(const QByteArray& part)
{
    if (part.isEmpty())
        return QVariant();
    const QByteArray rest = part.mid(1);
    switch (part[0] % 6) {
    case 0:
        return QString::fromUtf8(rest);
    case 1:
        return rest;
    case 2:
        return rest.toLongLong();
    case 3:
        return QVariantList { QString::fromUtf8(rest), rest };
    case 4:
        return QVariantHash { { QString::fromUtf8(rest), true } };
    default:
        return bool(rest.size() % 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QList<QByteArray> parts = bytes.split('\0');
    QVariantHash map;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        map.insert(QString::fromUtf8(parts[i]), valueOf(parts[i + 1]));

    for (const QVariant& stored :
        { QVariant(map), QVariant(QVariantMap()), valueOf(bytes), QVariant(bytes) }) {
        const QHash<QString, bool> trace = QOnvifDeviceManager::decodeDebugTrace(stored);
        // Only stored keys come back, and what is written back reads the same.
        const QVariantHash given = stored.toHash();
        for (auto it = trace.cbegin(); it != trace.cend(); ++it) {
            if (!given.contains(it.key()))
                __builtin_trap();
        }
        if (QOnvifDeviceManager::decodeDebugTrace(QOnvifDeviceManager::encodeDebugTrace(trace)) != trace)
            __builtin_trap();
    }
    return 0;
}
