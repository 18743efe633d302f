// The reply dispatch of the ONVIF device I/O over arbitrary bodies, fed by kind: the first byte
// picks the kind (0 to 5), the second the extra data the request carried, the rest is the body.
// Each run starts from a camera whose inputs, relays and serial ports were already read.

#include "qassert.h"
#include "qonvifdeviceio.h"

#include <QtCore/QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\nleak:libQt5XmlPatterns.so\n"; }

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }
void noAsserts(const char*, const char*, int) { }

QByteArray envelope(const char* body)
{
    return QByteArray("<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
                      "xmlns:tmd=\"http://www.onvif.org/ver10/deviceIO/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
                      "<env:Body>")
        + body + "</env:Body></env:Envelope>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "onvifdeviceio_fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app
        = (qInstallMessageHandler(&quiet), qSetAssertSink(&noAsserts), new QCoreApplication(argc, argv));
    (void)app;
    if (size < 2)
        return 0;
    const int kind = data[0] % 6;
    const QVariant extras[] = { QVariant(), QStringLiteral("S1"), QVariantList { QStringLiteral("R1"), true },
        QVariantList { QStringLiteral("R1") }, QStringLiteral("nobody") };
    const QVariant extra = extras[data[1] % 5];
    const QByteArray body(reinterpret_cast<const char*>(data + 2), int(size - 2));

    QOnvifDeviceIO io(nullptr, nullptr, nullptr, nullptr);
    QOnvifCameraData camera;
    camera.hardwareId = QStringLiteral("onvif.1");
    QStringList services;
    for (int i = 0; i < 10; ++i)
        services << QStringLiteral("http://127.0.0.1:9/service");
    io.setDevice(camera, services);
    io.handleBody(1, {}, envelope("<tmd:GetDigitalInputsResponse><tmd:DigitalInputs token=\"I1\"/></tmd:GetDigitalInputsResponse>"), false);
    io.handleBody(2, {}, envelope("<tmd:GetRelayOutputsResponse><tmd:RelayOutputs token=\"R1\"><tt:Properties><tt:Mode>Bistable</tt:Mode>"
        "<tt:DelayTime>PT5S</tt:DelayTime></tt:Properties></tmd:RelayOutputs></tmd:GetRelayOutputsResponse>"), false);
    io.handleBody(3, {}, envelope("<tmd:GetSerialPortsResponse><tmd:SerialPort token=\"S1\"/></tmd:GetSerialPortsResponse>"), false);
    io.handleBody(kind, extra, body, data[1] & 0x80);
    io.handleBody(0, extra, body, false);
    return 0;
}
