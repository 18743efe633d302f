// The key-event stream into the code assembly: each three input bytes are one raw event (device,
// message and input type in the first, the virtual key in the next two); a zero device byte fires
// the end-of-code pause. Every code sent is 1 to 100 printable characters, never one of another
// keyboard's keys when a scanner is chosen, and the buffer never holds 100 characters.

#include "fakerawinput.h"
#include "qbarcodescannereventfilter.h"
#include "qscancmdmanager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

constexpr QRawDeviceHandle Scanner = 1;

struct World
{
    World()
    {
        qInstallMessageHandler(quiet);
        static int argc = 1;
        static char name[] = "scannerkeys_fuzz";
        static char* argv[] = { name, nullptr };
        app = new QCoreApplication(argc, argv);
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        // The posts are never sent (the loop does not run), and would go to a closed port.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "ZuvidAvovuzi", "BarcodeScanner");
        settings.setValue("configuration",
            QVariantMap { { "host", "127.0.0.1" }, { "port", 1 }, { "deviceName", "Scanner" } });
        settings.sync();
        input.list = { { Scanner, QStringLiteral("Scanner") }, { 2, QStringLiteral("Keyboard") } };
    }
    QCoreApplication* app;
    QTemporaryDir dir;
    FakeRawInput input;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    QBarcodeScannerEventFilter filter(&world.input);
    if (!filter.registerRawInput() || filter.acceptedDevice() != Scanner)
        abort();
    QStringList codes;
    QObject::connect(filter.sender(), &QScanCmdManager::posted, [&](const QString& code) { codes << code; });
    for (size_t i = 0; i + 2 < size; i += 3) {
        const uint8_t head = data[i];
        const quint16 key = quint16(data[i + 1] | (data[i + 2] << 8));
        const QRawDeviceHandle device = head & 3;
        if (device == 0) {
            if (filter.endOfCodeTimer()->isActive())
                QMetaObject::invokeMethod(filter.endOfCodeTimer(), "timeout");
            continue;
        }
        const QRawKeyMessage message = QRawKeyMessage((head >> 2) & 3);
        const QRawInputType type = (head & 0x10) ? QRawInputType::Other : QRawInputType::Keyboard;
        const int before = codes.size();
        const QString buffered = filter.buffer();
        world.input.key(device, key, message, type);
        if (device != Scanner && (filter.buffer() != buffered || codes.size() != before))
            abort();
        if (filter.buffer().size() >= QBarcodeScannerEventFilter::MaxCodeLength)
            abort();
    }
    for (const QString& code : codes) {
        if (code.isEmpty() || code.size() > QBarcodeScannerEventFilter::MaxCodeLength)
            abort();
        for (const QChar c : code)
            if (!c.isPrint())
                abort();
    }
    return 0;
}
