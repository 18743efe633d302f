#pragma once
// What the GUI's back-channel roads to fake ONVIF cameras share: a running engine with the hardware
// manager, "NetworkHttp", "NetworkRtsp" and the ONVIF plugin; cameras whose one profile has an audio
// output streaming to GStreamer's /backchannel mount, which records the mu-law it hears; and the back
// channels the plugin publishes for them.

#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "onvifengine.h"
#include "channels/qchannelobjecthelpers.h"
#include "interfaces/ifaudiobackchannel.h"
#include "testtime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace {

class OnvifBackChannelEngine
{
public:
    ~OnvifBackChannelEngine() { stop(); }

    // The cameras first, then the engine. before runs after the engine's making and before its
    // plugins, after adds the road's own plugins behind the ONVIF one.
    bool start(int cameras, const std::function<bool(QApp*)>& before = {},
        const std::function<bool(QApp*)>& after = {})
    {
        if (!m_dir.isValid() || !m_record.isValid())
            return false;
        for (int i = 0; i < cameras; ++i) {
            m_cameras.emplace_back(new onviftest::FakeOnvifCamera);
            if (!m_cameras.back()->start(true, recording(i)))
                return false;
        }
        return startEngine(before, after);
    }
    // A new engine on the same settings, the cameras running on.
    bool restart(const std::function<bool(QApp*)>& before = {}, const std::function<bool(QApp*)>& after = {})
    {
        stop();
        return startEngine(before, after);
    }
    void stop()
    {
        if (m_app) {
            if (m_app->coreConnectionManager()->isConnected())
                m_app->coreConnectionManager()->disconnect();
            m_app->exit();
        }
        m_app.reset();
    }

    QApp* app() const { return m_app.get(); }
    QString folder() const { return m_dir.path(); }
    const onviftest::FakeOnvifCamera& camera(int i) const { return *m_cameras[size_t(i)]; }
    // What camera i's back channel heard, PCMU at 8 kHz.
    QString recording(int camera) const { return m_record.filePath(QStringLiteral("heard%1.ul").arg(camera)); }

    template <class If> QIfPtr<If> make()
    {
        QIfPtr<If> made = qCreateChannelMessage<If>(&*m_app);
        EXPECT_TRUE(made);
        return made;
    }

private:
    bool startEngine(const std::function<bool(QApp*)>& before, const std::function<bool(QApp*)>& after)
    {
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false, onviftest::makers()));
        if (before && !before(m_app.get()))
            return false;
        auto* plugins = m_app->pluginManager();
        if (!plugins->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true))
            || !plugins->addObject(new QCorePluginNetworkHttp()) || !plugins->addObject(new QCorePluginNetworkRtsp())
            || !plugins->addObject(new QCorePluginHardwareOnvif(QStringLiteral("hux"))))
            return false;
        if (after && !after(m_app.get()))
            return false;
        m_app->init();
        return m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString());
    }

public:
    // Sends a command to an object and waits for it; the state, or -1 without such an object. With
    // no user it is one of this workstation's own.
    int send(const QString& name, IfCmdBase* command, IfUnknownObject* user = nullptr)
    {
        if (user)
            command->setUser(user);
        IfObjectProxy* raw = nullptr;
        if (!m_app->objects()->object(name, &raw) || !raw)
            return -1;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 20000, true);
        return command->state();
    }

    // Camera i's model: its clock now, the device and media services, and one profile whose audio
    // output and decoder stream to the RTSP server's /backchannel.
    void model(int i) const
    {
        const onviftest::FakeOnvifCamera& c = camera(i);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        c.control({ { "action", "device" },
            { "clock", QJsonObject { { "utc", now.toString(Qt::ISODate) }, { "tz", "UTC0" }, { "dst", "false" } } },
            { "info", QJsonObject { { "manufacturer", "Acme" }, { "model", "Talker" }, { "firmware", "1.0" } } },
            { "capabilities",
                QJsonObject { { "device", "http://127.0.0.1:{http}/onvif/device_service" },
                    { "media", "http://127.0.0.1:{http}/onvif/media_service" } } },
            { "protocols", QJsonArray { QJsonValue(QJsonArray { "RTSP", true, c.rtspPort() }) } },
            { "video_sources", QJsonArray { "VS1" } },
            { "profiles",
                QJsonArray { QJsonObject { { "token", "P1" }, { "video_source", "VS1" }, { "encoder", "E1" },
                    { "audio_output", "AO1" }, { "audio_decoder", "AD1" }, { "uri", "/backchannel" } } } } });
    }
    // Camera i into the ONVIF plugin's registry, as the camera dialog adds it.
    int addCamera(int i, IfUnknownObject* user = nullptr)
    {
        QOnvifCameraData data;
        data.address = QStringLiteral("127.0.0.1");
        data.xaddrs = QStringList { camera(i).url() };
        data.login = QStringLiteral("admin");
        data.password = QStringLiteral("secret");
        auto add = make<IfOnvifAddCameras>();
        add->req().cameras = { data };
        return send(QStringLiteral("object.onvif.cameras"), add.get(), user);
    }
    // The back-channel objects the ONVIF cameras published, in the hardware manager's order.
    QStringList backChannels(IfUnknownObject* user = nullptr)
    {
        QStringList found;
        auto list = make<IfHardwareChannelList>();
        IfDeviceInfo* device = nullptr;
        if (send(QStringLiteral("object.hardware..hux"), list.get(), user) != IfCmdBase::Success
            || !m_app->devices()->device(QStringLiteral("hux"), &device) || !device)
            return found;
        const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
        for (const QHardwareChannelConnection& c : list->res().channelList) {
            if (c.channelType == QLatin1String("audioback") && c.hardwareId.startsWith(QLatin1String("onvifcamera.")))
                found << device->channelObject(QStringLiteral("audioback"), c.deviceChannel, -1);
        }
        return found;
    }
    // Models and adds camera i, and answers the back channel it brought, empty when none came.
    QString addTalker(int i, IfUnknownObject* user = nullptr)
    {
        const QStringList before = backChannels(user);
        model(i);
        if (addCamera(i, user) != IfCmdBase::Success)
            return {};
        QStringList now;
        if (!waitFor([&] { return (now = backChannels(user)).size() > before.size(); }, QDeadlineTimer(30000)))
            return {};
        for (const QString& known : before)
            now.removeAll(known);
        if (now.size() != 1)
            return {};
        // The channel map names the channel before its object is made; a command sent in between is
        // answered "no object" (a loaded run met it at the first clip stored).
        const QString name = now[0];
        const bool made = waitFor([&] {
            IfAudioBackChannel* raw = nullptr;
            const bool found = m_app->objects()->object(name, &raw) && raw;
            if (raw)
                raw->release();
            return found;
        }, QDeadlineTimer(hux_test::scaledMsec(30000)));
        return made ? name : QString();
    }

    // Runs the GUI thread's events until the condition holds; the deadline only catches a hang.
    static bool waitFor(const std::function<bool()>& condition, QDeadlineTimer deadline)
    {
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_record;
    std::vector<std::unique_ptr<onviftest::FakeOnvifCamera>> m_cameras;
    std::unique_ptr<QApp> m_app;
};

} // namespace
