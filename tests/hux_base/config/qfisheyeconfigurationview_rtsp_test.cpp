// The fisheye page on an RTSP camera of GStreamer's RTSP server (127.0.0.1) inside a running engine:
// each of the camera's two streams shows its own picture under the overlay, and the values applied
// for both streams reach the device settings through the camera's video channel.
#include "config/qfisheyeconfigurationview.h"

#include "requiretool.h"
#include "libavappmakers.h"

#include "fakehux.h"
#include "hardware/qhardwaremessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "kols/qkolsmessages.h"
#include "app/qapp.h"
#include "channels/qchannelobjecthelpers.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "qcoreplugindevicesettings.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwarertsp.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "rtspcamera/qrtspcameramessages.h"

#include "rtsptestserverprocess.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPixmap>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include <memory>

namespace {

const QString kHardware = QStringLiteral("object.hardware..hux");

class RtspHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class RoadHost : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

class FisheyeOnRtsp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!RtspTestServer::available())
            HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.start({ QStringLiteral("--colour=00ff00") }));
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false, hux_test::libavAppMakers()));
        registerKolsMessages(m_app->ioManager());
        auto* plugins = m_app->pluginManager();
        ASSERT_TRUE(plugins->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true)));
        ASSERT_TRUE(plugins->addObject(new QCorePluginNetworkHttp()));
        ASSERT_TRUE(plugins->addObject(new QCorePluginNetworkRtsp()));
        ASSERT_TRUE(plugins->addObject(new QCorePluginHardwareRtsp()));
        ASSERT_TRUE(plugins->addObject(new QCorePluginDeviceSettings(QStringLiteral("hux"), m_app.get())));
        m_app->init();
        ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
        m_hux.coreApp = m_app.get();
    }
    void TearDown() override
    {
        if (m_app) {
            if (m_app->coreConnectionManager()->isConnected())
                m_app->coreConnectionManager()->disconnect();
            m_app->exit();
        }
        m_app.reset();
    }
    template <class If> QIfPtr<If> make()
    {
        QIfPtr<If> made = qCreateChannelMessage<If>(&*m_app);
        EXPECT_TRUE(made);
        return made;
    }
    int send(const QString& name, IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        if (!m_app->objects()->object(name, &raw) || !raw)
            return -1;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 20000, true);
        return command->state();
    }
    // A camera whose two streams are the server's /colour/00ff00/0 (full) and /2 (half brightness).
    QString addCamera()
    {
        auto cmd = make<IfRtspAddCamera>();
        QRtspCameraConfig& c = cmd->req().config;
        c.address = QStringLiteral("127.0.0.1");
        QRtspStreamConfig* streams[2] = { &c.stream1, &c.stream2 };
        for (int n = 0; n < 2; ++n) {
            streams[n]->uri = QStringLiteral("/colour/00ff00/%1").arg(2 * n);
            streams[n]->port = m_server.port();
            streams[n]->transport = 1;
        }
        c.enabled = true;
        EXPECT_EQ(send(kHardware, cmd.get()), IfCmdBase::Success);
        const QString id = cmd->res().hardwareId;
        auto list = make<IfHardwareChannelList>();
        if (send(kHardware, list.get()) != IfCmdBase::Success)
            return {};
        int number = -1;
        for (const QHardwareChannelConnection& conn : list->res().channelList)
            if (conn.channelType == QLatin1String("video") && conn.hardwareId == id)
                number = conn.deviceChannel;
        IfDeviceInfo* device = nullptr;
        if (number < 0 || !m_app->devices()->device(QStringLiteral("hux"), &device) || !device)
            return {};
        const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
        return device->channelObject(QStringLiteral("video"), number, -1);
    }
    // Presses "refresh" until the label shows a picture whose inside point has the colour; the
    // deadline only catches a picture that never comes.
    bool showsColour(QFisheyeConfigurationView& page, const QColor& colour)
    {
        for (QDeadlineTimer deadline(30000); !deadline.hasExpired();) {
            page.refreshButton()->click();
            const QPixmap pixmap = page.imageLabel()->pixmap(Qt::ReturnByValue);
            if (!pixmap.isNull()) {
                const QImage image = pixmap.toImage();
                m_seen = image.pixelColor(int(image.width() * 0.3), int(image.height() * 0.3));
                m_seenSize = image.size();
                if (near(m_seen, colour, 40)) {
                    m_shown = image;
                    return true;
                }
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return false;
    }

    QTemporaryDir m_dir;
    RtspTestServer m_server;
    std::unique_ptr<QApp> m_app;
    RtspHux m_hux;
    QImage m_shown;
    QColor m_seen;
    QSize m_seenSize;
};

} // namespace

TEST_F(FisheyeOnRtsp, EachStreamShowsItsPictureUnderTheOverlayAndBothApplyOnce)
{
    const QString video = addCamera();
    ASSERT_FALSE(video.isEmpty());
    RoadHost host;
    QFisheyeConfigurationView page(&m_hux, QStringLiteral("FisheyeConfigView.") + video, nullptr, nullptr,
        QContextData(), &host);
    ASSERT_GE(page.streamComboBox()->count(), 2);
    page.imageLabel()->resize(320, 240);

    // Stream 1: the full green picture, the overlay's rectangle in red along the left edge.
    ASSERT_TRUE(showsColour(page, QColor(0, 255, 0))) << "no picture from the camera's first stream";
    EXPECT_GT(qRed(m_shown.pixel(0, int(m_shown.height() * 0.3))), 150) << "the rectangle's left side";
    page.xCenterSlider()->setValue(450);
    page.yMarginSlider()->setValue(20);

    // Stream 2: its own picture at half brightness.
    page.streamComboBox()->setCurrentIndex(1);
    ASSERT_TRUE(showsColour(page, QColor(0, 127, 0))) << "no picture from the camera's second stream; seen " << m_seen.name().toStdString() << " "
        << m_seenSize.width() << "x" << m_seenSize.height();
    page.xMarginSlider()->setValue(15);

    emit host.apply();
    IfVideoChannel* raw = nullptr;
    ASSERT_TRUE(m_app->objects()->object(video, &raw) && raw);
    const QIfPtr<IfVideoChannel> channel = QIfPtr<IfVideoChannel>::adopt(raw);
    // The settings object stores it and then tells the channel's cache.
    bool kept = false;
    for (QDeadlineTimer deadline(20000); !kept && !deadline.hasExpired();) {
        IfKolsFisheyeSettings* msg = nullptr;
        if (channel->data(&msg) && msg) {
            const auto& s = msg->data().streamSettings;
            kept = s[0].centerX == 450 && s[0].marginY == 20 && s[1].marginX == 15 && s[1].centerX == 500;
            msg->release();
        }
        if (!kept)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_TRUE(kept) << "both streams' values reach the device settings with one Apply";
}

#include "qfisheyeconfigurationview_rtsp_test.moc"
