// The stream manager against the real "NetworkRtsp" plugin inside a running engine and GStreamer's
// RTSP server on 127.0.0.1: the pictures of a camera's stream reach the video channel object.

#include "libavappmakers.h"
#include "ifhardwaremanager.h"
#include "qhardwarevideochannelhelper.h"
#include "interfaces/ifdevicemanager.h"
#include "ifnetworkrtsp.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "app/qapp.h"
#include "app/qappmakers.h"
#include "app/qcoreconnectionmanager.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "qmediaframeallocator.h"
#include "qonvifrtspstreammanager.h"
#include "requiretool.h"
#include "rtsptesting.h"
#include "rtsptestserverprocess.h"
#include "testtime.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

namespace {


QAppMakers makers() { return hux_test::libavAppMakers(); }

bool waitUntil(const std::function<bool()>& condition, int msec = 20000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

} // namespace

TEST(OnvifStreamRoad, PicturesOfTheCameraReachTheVideoChannel)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is missing";
    RtspTestServer server;
    ASSERT_TRUE(server.start()) << server.output().constData();
    const quint16 port = server.port();

    QTemporaryDir dir;
    auto app = std::make_unique<QApp>(dir.path(),
        QStringList { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir.path() + "/settings",
            QStringLiteral("-log_path"), dir.path() + "/logs" },
        QStringLiteral("hux"), false, false, makers());
    ASSERT_TRUE(app->pluginManager()->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true)));
    ASSERT_TRUE(app->pluginManager()->addObject(new QCorePluginNetworkHttp()));
    ASSERT_TRUE(app->pluginManager()->addObject(new QCorePluginNetworkRtsp()));
    app->init();
    ASSERT_TRUE(app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));

    IfHardwareManager* manager = nullptr;
    ASSERT_TRUE(app->plugins()->object(QStringLiteral("HardwareManager"), &manager) && manager);
    QHardwareType type;
    type.id = QStringLiteral("onvif");
    ASSERT_TRUE(manager->addHardwareType(type));
    QHardwareDeviceData device;
    device.hardwareId = QStringLiteral("onvif.1");
    ASSERT_TRUE(manager->addHardwareDevice(device));
    {
        QHardwareVideoChannelHelper helper(device.hardwareId, 0, app.get(), app->mainThread(), manager);
        helper.start();
        helper.setStreamCount(1);
        const QString object = helper.channelObject();
        ASSERT_FALSE(object.isEmpty());
        QOnvifCameraData camera;
        camera.address = QStringLiteral("127.0.0.1");
        camera.rtspPort = port;
        QOnvifRtspStreamManager streams(app.get(), nullptr, camera);
        ASSERT_TRUE(streams.hasRtspManager());
        streams.setStreamUri(0, QStringLiteral("rtsp://127.0.0.1:%1/h264").arg(port), QStringLiteral("TCP"));
        streams.setVideoChannel(0, object, helper.deviceChannel());
        ASSERT_TRUE(streams.startStream(0));
        EXPECT_EQ(streams.options(0).port, port);

        IfVideoChannel* raw = nullptr;
        ASSERT_TRUE(app->objects()->object(object, &raw) && raw);
        const QIfPtr<IfVideoChannel> video = QIfPtr<IfVideoChannel>::adopt(raw);
        IfVideoStream* stream = video->stream(0);
        ASSERT_TRUE(stream);
        int consumer = 0;
        stream->rawActivate(&consumer, 320, 240);
        EXPECT_TRUE(waitUntil([&] {
            int cx = 0, cy = 0, codec = 0, fps = 0;
            qint64 bps = 0;
            stream->info(&cx, &cy, &codec, &fps, &bps);
            return cx == 320 && cy == 240;
        }));
        stream->rawRelease(&consumer);
        const int id = streams.sessionId(0);
        IfNetworkRtsp* rtsp = nullptr;
        ASSERT_TRUE(app->plugins()->object(QStringLiteral("NetworkRtsp"), &rtsp));
        EXPECT_TRUE(rtsp->isSessionCreated(id));
        streams.stopAll();
        EXPECT_FALSE(rtsp->isSessionCreated(id) && rtsp->sessionState(id) == IfNetworkRtsp::Created);
        helper.stop();
    }
    app->coreConnectionManager()->disconnect();
    app->exit();
    app.reset();
    server.stop();
}
