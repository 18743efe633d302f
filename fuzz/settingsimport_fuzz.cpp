// The GUI settings files that arrive from the central server: hostile names and data must never
// write outside the connection folder, and a refused import must leave the folder as it was.
#include "services/settings/qsettingsmanager.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct Fixture
{
    QTemporaryDir root;
    QString settings;
    QSettingsManager manager;
    Fixture()
    {
        settings = root.path() + QStringLiteral("/settings");
        QDir().mkpath(settings + QStringLiteral("/site"));
        manager.init(settings);
        manager.connect(QStringLiteral("site"));
    }
};

QList<SettingsFileItem> itemsOf(const uint8_t* data, size_t size)
{
    QList<SettingsFileItem> items;
    size_t at = 0;
    while (at + 3 <= size && items.size() < 8) {
        const size_t nameLength = data[at] % 48;
        const bool pack = data[at + 1] & 1;
        const size_t dataLength = data[at + 2] * 4u;
        at += 3;
        if (at + nameLength > size)
            break;
        SettingsFileItem item;
        item.name = QString::fromUtf8(reinterpret_cast<const char*>(data + at), int(nameLength));
        at += nameLength;
        const size_t take = qMin(dataLength, size - at);
        const QByteArray raw(reinterpret_cast<const char*>(data + at), int(take));
        at += take;
        // Packed items reach the writing step; raw ones test the unpacking.
        item.data = pack ? qCompress(raw) : raw;
        items << item;
    }
    return items;
}

// Every file below the root is in the connection folder, and nothing is left beside it.
void checkConfined(const Fixture& f)
{
    QDirIterator it(f.root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    const QString inside = f.settings + QStringLiteral("/site");
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == f.settings || path == inside || path.startsWith(inside + QLatin1Char('/')))
            continue;
        abort();
    }
    QDirIterator files(inside, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (files.hasNext()) {
        const QFileInfo info(files.next());
        if (!info.isFile() || info.isSymLink() || !info.fileName().endsWith(QStringLiteral(".ini")))
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    fixture.manager.importAll(itemsOf(data, size));
    checkConfined(fixture);
    return 0;
}
