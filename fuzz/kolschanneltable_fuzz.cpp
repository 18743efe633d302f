// The local archive's name files: "location.ini" as the library writes it (read raw) and
// "channels.ini" (Qt INI), loaded, repaired and saved again; the saved file must load to the same
// table.

#include "qassert.h"
#include "qkolschanneltable.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void quiet(const char*, const char*, int) {}

QString folder()
{
    static const QString path = [] {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/kolschanneltable_fuzz.XXXXXX";
        return QString::fromLocal8Bit(mkdtemp(pattern.data()));
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qSetAssertSink(&quiet);
    if (size < 1 || size > 65536)
        return 0;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (data[0] & 1) {
        const QMap<int, QString> names = QKolsChannelTable::locationNames(text);
        for (auto it = names.begin(); it != names.end(); ++it)
            if (it.key() < 0 || it.key() >= QKolsChannelTable::ImportedChannels)
                std::abort();
        return 0;
    }
    const QString dir = folder();
    QFile::remove(dir + QStringLiteral("/location.ini"));
    QFile file(dir + QStringLiteral("/channels.ini"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(text);
    file.close();
    QKolsChannelTable table;
    table.load(dir, [] { return 0u; });
    QList<int> numbers;
    for (const QString& name : table.names()) {
        const int n = table.channel(name).number;
        if (n < 0 || n > QKolsChannelTable::MaxNumber || numbers.contains(n) || !QKolsChannelTable::checkName(name))
            std::abort();
        numbers.append(n);
    }
    if (!table.save(dir))
        return 0;
    QKolsChannelTable again;
    again.load(dir, [] { return 0u; });
    if (again.names() != table.names())
        std::abort();
    for (const QString& name : table.names())
        if (again.channel(name).number != table.channel(name).number)
            std::abort();
    return 0;
}
