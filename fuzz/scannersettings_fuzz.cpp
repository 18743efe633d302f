// The scanner settings read from arbitrary INI text: whatever the file holds, the values that
// reach the sender are in range (a port of 1 to 65535, a point of sale of 0 to 998), reading makes
// no key file, and a value that looks protected is never taken for the password unless it decrypts.
//
// Input, split at the first NUL: INI text, then typed entries of the "configuration" map. Qt's own
// decoding of "@Variant(" values trusts stored counts (a count of 2^32-1 allocates that much); that
// is Qt's reader, not ours, so such lines stay out of the text and the typed entries, written by
// Qt as a map, stand for what they could hold.

#include "qscannersettings.h"
#include "qsecretstore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

struct World
{
    World()
    {
        qInstallMessageHandler(quiet);
        static int argc = 1;
        static char name[] = "scannersettings_fuzz";
        static char* argv[] = { name, nullptr };
        app = new QCoreApplication(argc, argv);
    }
    QCoreApplication* app;
    QTemporaryDir dir;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    const QString path = world.dir.filePath(QStringLiteral("BarcodeScanner.ini"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const int split = bytes.indexOf('\0');
    const QByteArray text = split < 0 ? bytes : bytes.left(split);
    const QByteArray typed = split < 0 ? QByteArray() : bytes.mid(split + 1);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        for (const QByteArray& line : text.split('\n'))
            if (!line.contains("@Variant("))
                file.write(line + '\n');
    }
    if (!typed.isEmpty()) {
        static const char* const Keys[]
            = { "host", "port", "login", "password", "pos", "deviceName", "other" };
        QVariantMap map;
        // Each entry: key index and type in one byte, a length byte, that many bytes of value.
        for (int i = 0; i + 1 < typed.size();) {
            const uchar head = uchar(typed[i]);
            const int length = uchar(typed[i + 1]);
            const QByteArray value = typed.mid(i + 2, length);
            i += 2 + length;
            const QString key = QLatin1String(Keys[(head & 7) % 7]);
            switch ((head >> 3) % 6) {
            case 0:
                map.insert(key, QString::fromUtf8(value));
                break;
            case 1:
                map.insert(key, value.isEmpty() ? 0 : int(value.toHex().left(8).toUInt(nullptr, 16)));
                break;
            case 2:
                map.insert(key, value);
                break;
            case 3:
                map.insert(key, QVariantList { QString::fromUtf8(value), 1 });
                break;
            case 4:
                map.insert(key, value.toDouble());
                break;
            default:
                map.insert(key, !value.isEmpty());
                break;
            }
        }
        QSettings writer(path, QSettings::IniFormat);
        writer.setValue(QStringLiteral("configuration"), map);
        writer.sync();
    }
    QSettings settings(path, QSettings::IniFormat);
    // A key file that does not exist: reading never makes one.
    QSecretStore store(world.dir.filePath(QStringLiteral("keys/none.key")));
    QStringList warnings;
    const QScannerSettings s = QScannerSettings::read(settings, store, &warnings);
    if (s.port < 1 || s.port > 65535 || s.pos < 0 || s.pos > QScannerSettings::MaxPos)
        abort();
    if (QFile::exists(store.keyFile()))
        abort();
    if (QSecretStore::looksProtected(s.password.toUtf8()) && s.password.toUtf8().size() > 4)
        abort();
    return 0;
}
