// The video wall's stored monitor values from arbitrary input: any shape of value (a JSON text
// turned into a variant: maps with mistyped or missing keys, lists, numbers, texts) reads without
// failing, and what it reads is stored and read back the same. The settings file's own variant
// encoding is Qt's and not fuzzed here.

#include "qvideowallsettingsmanager.h"

#include <QtCore/QJsonDocument>

#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QVariant stored = QJsonDocument::fromJson(bytes).toVariant();
    const QVideoWallMonitor monitor = QVideoWallSettingsManager::monitorFromStored(stored);
    if (!(QVideoWallSettingsManager::monitorFromStored(QVideoWallSettingsManager::storedForm(monitor)) == monitor))
        std::abort();
    return 0;
}
