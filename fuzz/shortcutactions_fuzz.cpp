#include "actions/shortcuts/qactionshortcutmanager.h"

#include <QtCore/QVariantMap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A stored "actions" map of a shortcut set, one "key=action" entry per line, applied to a set with
// the binding rules; the two maps must stay inverse to each other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QVariantMap stored;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            stored.insert(line.left(eq), line.mid(eq + 1));
    }
    QActionShortcuts set(nullptr, nullptr, 0, QStringLiteral("keyboard"));
    for (const auto& binding : QActionShortcuts::storedBindings(stored)) {
        if (binding.first <= 0)
            std::abort();
        set.setShortcut(binding.first, binding.second);
    }
    for (int key : set.keys()) {
        if (set.key(set.actionName(key)) != key)
            std::abort();
    }
    return 0;
}
