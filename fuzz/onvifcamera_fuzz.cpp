// The ONVIF camera's readers of outside input: its reply dispatch over arbitrary bodies by kind
// (time check, clock setting, capabilities, device information, interfaces, protocols), and the
// stored "cameraData" record with its scrambled password. The first byte picks what is read.

#include "qassert.h"
#include "qonvifcamera.h"

#include <QtCore/QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\nleak:libQt5XmlPatterns.so\n"; }

namespace {
void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }
void noAsserts(const char*, const char*, int) { }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "onvifcamera_fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app
        = (qInstallMessageHandler(&quiet), qSetAssertSink(&noAsserts), new QCoreApplication(argc, argv));
    (void)app;
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (data[0] & 0x40) {
        // The stored record: whatever decodes must encode and decode to the same record.
        const QOnvifCameraData record = QOnvifCamera::decodeCameraData(body);
        const QOnvifCameraData again = QOnvifCamera::decodeCameraData(QOnvifCamera::encodeCameraData(record));
        if (again.password != record.password || again.address != record.address || again.xaddrs != record.xaddrs)
            __builtin_trap();
        return 0;
    }
    QOnvifCamera camera(QStringLiteral("onvif.1"), nullptr, nullptr, nullptr, nullptr);
    QOnvifCameraData record;
    record.xaddrs = QStringList { QStringLiteral("http://127.0.0.1:9/onvif/device_service") };
    camera.setCameraData(record);
    camera.handleBody(data[0] % 4, body, data[0] & 0x80);
    return 0;
}
