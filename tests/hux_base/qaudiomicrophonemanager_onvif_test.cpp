// Talk-back to an ONVIF camera in a running engine: the camera is added through the ONVIF plugin's
// registry, and its profile with an audio output makes the plugin publish a back channel. The
// microphone manager sends the private PulseAudio server's sine source there through the current
// item; the fake camera's RTSP back channel records the PCMU it receives.
#include "libavappmakers.h"
#include "qaudiomicrophonemanager.h"

#include "audioroadkit.h"
#include "fakehux.h"
#include "fakeuser.h"
#include "ifaudiobackchannel.h"
#include "ifdeviceinfo.h"
#include "ifdevicemanager.h"
#include "ifobjectmanager.h"
#include "ifobjectproxy.h"
#include "ifpluginmanager.h"
#include "hardware/qhardwaremessages.h"
#include "onvif/qonvifmessages.h"
#include "onvifengine.h"
#include "pulseaudioserver.h"
#include "qapp.h"
#include "qappmakers.h"
#include "qaudiobackmixerfactory.h"
#include "qcmdwait.h"
#include "qcoreconnectionmanager.h"
#include "qcorepluginaudiomicrophone.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwareonvif.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "qcoretaskscheduler2.h"
#include "qcurrentitem.h"
#include "qiomanager.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cmath>
#include <memory>

namespace {

const QString kHardware = QStringLiteral("object.hardware..hux");

class TalkBackToAnOnvifCamera : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        m_pulse = QPulseAudioServer::shared(&error);
        if (!m_pulse)
            HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
        if (!onviftest::haveTools())
            HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, or curl, is missing";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_record.isValid());
        ASSERT_TRUE(m_camera.start(true, recording()));
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false, onviftest::makers()));
        auto* plugins = m_app->pluginManager();
        ASSERT_TRUE(plugins->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true)));
        ASSERT_TRUE(plugins->addObject(new QCorePluginNetworkHttp()));
        ASSERT_TRUE(plugins->addObject(new QCorePluginNetworkRtsp()));
        ASSERT_TRUE(plugins->addObject(new QCorePluginHardwareOnvif(QStringLiteral("hux"))));
        ASSERT_TRUE(plugins->addObject(new QCorePluginAudioMicrophone(QStringLiteral("localAudio"), 0)));
        m_app->init();
        ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
        m_admin = QIfPtr<FakeUser>(new FakeUser);
        m_admin->allowAccess(QStringLiteral("hux"));
        m_admin->setAdmin(QStringLiteral("hux"));
        m_hux.coreApp = m_app.get();
        m_hux.currentItem = &m_current;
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

    QString recording() const { return m_record.filePath(QStringLiteral("heard.ul")); }
    template <class If> QIfPtr<If> make()
    {
        IfMsgBase* raw = nullptr;
        EXPECT_TRUE(m_app->ioManager()->create(If::IID, &raw));
        If* typed = nullptr;
        if (raw)
            raw->queryInterface(If::IID, reinterpret_cast<void**>(&typed));
        const QIfPtr<IfMsgBase> held = QIfPtr<IfMsgBase>::adopt(raw);
        return QIfPtr<If>::adopt(typed);
    }
    int send(const QString& name, IfCmdBase* command)
    {
        command->setUser(m_admin.get());
        IfObjectProxy* raw = nullptr;
        if (!m_app->objects()->object(name, &raw) || !raw)
            return -1;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 20000, true);
        return command->state();
    }
    // The camera's model: its clock now, the device and media services, and one profile whose audio
    // output and decoder stream to the RTSP server's /backchannel.
    void model()
    {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        m_camera.control({ { "action", "device" },
            { "clock", QJsonObject { { "utc", now.toString(Qt::ISODate) }, { "tz", "UTC0" }, { "dst", "false" } } },
            { "info", QJsonObject { { "manufacturer", "Acme" }, { "model", "Talker" }, { "firmware", "1.0" } } },
            { "capabilities",
                QJsonObject { { "device", "http://127.0.0.1:{http}/onvif/device_service" },
                    { "media", "http://127.0.0.1:{http}/onvif/media_service" } } },
            { "protocols", QJsonArray { QJsonArray { "RTSP", true, m_camera.rtspPort() } } },
            { "video_sources", QJsonArray { "VS1" } },
            { "profiles",
                QJsonArray { QJsonObject { { "token", "P1" }, { "video_source", "VS1" }, { "encoder", "E1" },
                    { "audio_output", "AO1" }, { "audio_decoder", "AD1" }, { "uri", "/backchannel" } } } } });
    }
    // Adds the camera to the ONVIF plugin's registry.
    void addCamera()
    {
        QOnvifCameraData data;
        data.address = QStringLiteral("127.0.0.1");
        data.xaddrs = QStringList { m_camera.url() };
        data.login = QStringLiteral("admin");
        data.password = QStringLiteral("secret");
        auto add = make<IfOnvifAddCameras>();
        add->req().cameras = { data };
        EXPECT_EQ(send(QStringLiteral("object.onvif.cameras"), add.get()), IfCmdBase::Success);
    }
    // The back-channel object an ONVIF camera publishes, or empty while there is none.
    QString backChannelObject()
    {
        auto list = make<IfHardwareChannelList>();
        if (send(kHardware, list.get()) != IfCmdBase::Success)
            return {};
        int number = -1;
        for (const QHardwareChannelConnection& c : list->res().channelList)
            if (c.channelType == QLatin1String("audioback") && c.hardwareId.startsWith(QLatin1String("onvifcamera.")))
                number = c.deviceChannel;
        IfDeviceInfo* device = nullptr;
        if (number < 0 || !m_app->devices()->device(QStringLiteral("hux"), &device) || !device)
            return {};
        const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
        return device->channelObject(QStringLiteral("audioback"), number, -1);
    }
    bool sineInRecording() const { return sineInUlawRecording(recording()); }
    // Runs the GUI thread's events until the condition holds; the deadline only catches a hang.
    bool waitFor(const std::function<bool()>& condition, QDeadlineTimer deadline)
    {
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }

    QPulseAudioServer* m_pulse = nullptr;
    QTemporaryDir m_dir;
    QTemporaryDir m_record;
    onviftest::FakeOnvifCamera m_camera;
    std::unique_ptr<QApp> m_app;
    QIfPtr<FakeUser> m_admin;
    EngineHux m_hux;
    QCurrentItem m_current { &m_hux, nullptr };
};

} // namespace

TEST_F(TalkBackToAnOnvifCamera, TheMicrophonesSineIsRecordedThroughThePluginsBackChannel)
{
    model();
    addCamera();
    // The plugin publishes the back channel once the camera's profiles are in.
    QString back;
    ASSERT_TRUE(waitFor([&] { return !(back = backChannelObject()).isEmpty(); }, QDeadlineTimer(30000)))
        << "the camera publishes no back channel";
    IfAudioBackChannel* raw = nullptr;
    ASSERT_TRUE(m_app->objects()->object(back, &raw) && raw) << qPrintable(back);
    const QIfPtr<IfAudioBackChannel> channel = QIfPtr<IfAudioBackChannel>::adopt(raw);

    QAudioMicrophoneManager microphone(&m_hux);
    ASSERT_TRUE(microphone.isLocalMicrophoneAvailable());
    m_current.setBackChannel(back);
    EXPECT_EQ(microphone.backChannel(), back);
    // The deadline only catches a hang: the microphone's first block opens its session and makes the
    // plugin start the camera's back-channel stream; the camera records silence until the sine comes.
    QDeadlineTimer deadline(60000);
    EXPECT_TRUE(waitFor([&] { return microphone.isBackChannelActive(); }, deadline));
    EXPECT_TRUE(waitFor([&] { return channel->hasSession(microphone.sessionId()); }, deadline))
        << qPrintable(channel->sessionData().sessions.join(QLatin1Char(' ')));
    EXPECT_TRUE(waitFor([&] { return sineInRecording(); }, deadline))
        << "recorded " << QFileInfo(recording()).size() << " bytes";
    // The plugin's stream asked the camera for its ONVIF back channel.
    bool backChannelSetup = false;
    for (const QJsonValue& r : m_camera.control({ { "action", "rtsp" } }).value("rtsp").toArray()) {
        const QJsonObject request = r.toObject();
        backChannelSetup |= request.value("method") == QLatin1String("SETUP")
            && request.value("path").toString().startsWith(QLatin1String("/backchannel"))
            && request.value("require").toString().contains(QLatin1String("backchannel"));
    }
    EXPECT_TRUE(backChannelSetup) << "no SETUP of /backchannel requiring the back channel";

    // Unselected: talk-back ends, and the back channel loses the microphone's session.
    m_current.setBackChannel(QString());
    EXPECT_TRUE(microphone.backChannel().isEmpty());
    EXPECT_FALSE(microphone.isBackChannelActive());
    EXPECT_TRUE(waitFor([&] { return !channel->hasSession(microphone.sessionId()); }, QDeadlineTimer(30000)))
        << qPrintable(channel->sessionData().sessions.join(QLatin1Char(' ')));
}
