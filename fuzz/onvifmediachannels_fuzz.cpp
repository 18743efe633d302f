// The reply dispatch of the ONVIF media channels over arbitrary bodies, fed by kind: the first byte
// picks the kind, the second the extra data the request carried, the rest is the body. Each run
// starts from a camera whose sources and profiles were already read.

#include "qassert.h"
#include "qonvifmediachannels.h"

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
                      "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
                      "<env:Body>")
        + body + "</env:Body></env:Envelope>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "onvifmediachannels_fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app
        = (qInstallMessageHandler(&quiet), qSetAssertSink(&noAsserts), new QCoreApplication(argc, argv));
    (void)app;
    if (size < 2)
        return 0;
    const int kind = data[0] % 7;
    const QVariant extras[] = { QVariant(), QStringLiteral("P1"), QVariantList { QStringLiteral("VS1"), 0 },
        QVariantList { QStringLiteral("VS1"), 2 }, QVariantList { QStringLiteral("VS1") }, QStringLiteral("E1") };
    const QVariant extra = extras[data[1] % 6];
    const QByteArray body(reinterpret_cast<const char*>(data + 2), int(size - 2));

    QOnvifMediaChannels media(nullptr, nullptr, nullptr, nullptr);
    QOnvifCameraData camera;
    camera.hardwareId = QStringLiteral("onvif.1");
    QStringList services;
    for (int i = 0; i < 10; ++i)
        services << QStringLiteral("http://127.0.0.1:9/service");
    media.setDevice(camera, services);
    media.handleBody(1, {}, envelope("<trt:GetVideoSourcesResponse><trt:VideoSources token=\"VS1\"/></trt:GetVideoSourcesResponse>"), false);
    media.handleBody(2, {}, envelope("<trt:GetAudioSourcesResponse><trt:AudioSources token=\"AS1\"><tt:Channels>1</tt:Channels></trt:AudioSources></trt:GetAudioSourcesResponse>"), false);
    media.handleBody(0, {}, envelope("<trt:GetProfilesResponse><trt:Profiles token=\"P1\"><tt:Name>a</tt:Name>"
        "<tt:VideoSourceConfiguration token=\"C\"><tt:SourceToken>VS1</tt:SourceToken></tt:VideoSourceConfiguration>"
        "<tt:VideoEncoderConfiguration token=\"E1\"><tt:Quality>3</tt:Quality></tt:VideoEncoderConfiguration>"
        "</trt:Profiles></trt:GetProfilesResponse>"), false);
    media.handleBody(kind, extra, body, data[1] & 0x80);
    media.handleBody(0, extra, body, false);
    return 0;
}
