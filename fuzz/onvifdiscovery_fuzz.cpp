// The WS-Discovery ProbeMatch handler over arbitrary datagrams: whatever arrives, only http and
// https XAddrs become cameras, each keyed by its first one, without a login in it; only answers
// that relate to the probe's MessageID (the seeds' "uuid:fuzz") count.

#include "qassert.h"
#include "qonvifnetworkdiscovery.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>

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
    static char name[] = "onvifdiscovery_fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app
        = (qInstallMessageHandler(&quiet), qSetAssertSink(&noAsserts), new QCoreApplication(argc, argv));
    (void)app;
    const QByteArray payload(reinterpret_cast<const char*>(data), int(size));
    QOnvifNetworkDiscovery discovery(nullptr, nullptr);
    discovery.setProbeMessageId(QStringLiteral("uuid:fuzz"));
    discovery.handleDatagram(payload);
    discovery.handleDatagram(payload);
    if (discovery.cameras().size() > 1)
        __builtin_trap();
    for (auto it = discovery.cameras().cbegin(); it != discovery.cameras().cend(); ++it) {
        const QString scheme = QUrl(it.key()).scheme().toLower();
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || it.value().xaddrs.value(0) != it.key())
            __builtin_trap();
        for (const QString& xaddr : it.value().xaddrs)
            if (!QUrl(xaddr).userInfo().isEmpty())
                __builtin_trap();
    }
    (void)QOnvifNetworkDiscovery::cameraName(QString::fromUtf8(payload));
    (void)discovery.discoveredDevices();
    return 0;
}
