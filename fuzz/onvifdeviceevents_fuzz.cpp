// The reply dispatch of the ONVIF event subscription over arbitrary bodies, fed by kind: the first
// byte picks the kind (1 to 4) and whether the reply failed, the rest is the body. The subscription
// reference, the pull limits and the notifications (inputs, relays, tampering, video loss,
// analytics) are all read from it.

#include "qassert.h"
#include "qonvifdeviceevents.h"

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
    static char name[] = "onvifdeviceevents_fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app
        = (qInstallMessageHandler(&quiet), qSetAssertSink(&noAsserts), new QCoreApplication(argc, argv));
    (void)app;
    if (size < 1)
        return 0;
    const int kind = 1 + data[0] % 4;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), int(size - 1));
    QOnvifDeviceEvents events(nullptr, nullptr, nullptr);
    QOnvifVideoSource source;
    source.token = QStringLiteral("VS1");
    source.configToken = QStringLiteral("VSC1");
    source.channel = 0;
    events.setVideoSources({ source });
    events.handleBody(2, body, false);
    events.handleBody(kind, body, data[0] & 0x80);
    return 0;
}
