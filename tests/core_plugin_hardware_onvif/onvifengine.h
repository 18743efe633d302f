#pragma once

// A running engine for the ONVIF camera tests: the hardware manager, "NetworkHttp" (whose Qt network
// thread runs the camera objects, as in the program) and "NetworkRtsp", and the fake ONVIF camera
// with GStreamer's RTSP server in its own process.

#include "libavappmakers.h"
#include "localhttppost.h"
#include "hardware/qhardwaremessages.h"
#include "ifhardwaremanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "core_media/qaudiobackmixerfactory.h"
#include "messagetestkit.h"
#include "onvif/qonvifmessages.h"
#include "app/qapp.h"
#include "app/qappmakers.h"
#include "channels/qchannelobjecthelpers.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwareonvif.h"
#include "app/qcorepluginmanager.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "qmediaframeallocator.h"
#include "qnetworkmanagerqt.h"
#include "requiretool.h"
#include "rtsptestserverprocess.h"
#include "threadcall.h"
#include "testtime.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace onviftest {

inline bool waitUntil(const std::function<bool()>& condition, int msec = 20000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// The fake camera process; with rtsp it serves its streams from GStreamer in the same process.
class FakeOnvifCamera
{
public:
    bool start(bool rtsp, const QString& record = QString(), const QString& discovery = QString())
    {
        QStringList args { QStringLiteral(ONVIF_FAKE_CAMERA) };
        if (!discovery.isEmpty())
            args << discovery;
        if (rtsp)
            args << QStringLiteral("--rtsp");
        if (!record.isEmpty())
            args << QStringLiteral("--record=") + record;
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!m_process.waitForStarted(10000))
            return false;
        while (m_process.canReadLine() || m_process.waitForReadyRead(20000)) {
            if (!m_process.canReadLine())
                continue;
            const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
            if (words.value(0) == "DISCOVERY")
                m_discoveryPort = words.value(1).toInt();
            if (words.value(0) == "READY") {
                m_port = words.value(1).toInt();
                m_rtspPort = words.value(2).toInt();
                return m_port > 0 && (!rtsp || m_rtspPort > 0);
            }
        }
        return false;
    }
    ~FakeOnvifCamera()
    {
        m_process.closeWriteChannel(); // the camera ends when its input closes
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    int port() const { return m_port; }
    int rtspPort() const { return m_rtspPort; }
    // The WS-Discovery responder's UDP port on 127.0.0.1 (started with "--discovery").
    int discoveryPort() const { return m_discoveryPort; }
    QString url(const QString& path = QStringLiteral("/onvif/device_service")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    QJsonObject control(const QJsonObject& command) const
    {
        return QJsonDocument::fromJson(hux_test::postLocal(m_port, QStringLiteral("/_control"),
                                           QJsonDocument(command).toJson(QJsonDocument::Compact)))
            .object();
    }
    QJsonArray requests() const { return control({ { "action", "requests" } }).value("requests").toArray(); }
    // The bodies of the requests of one operation ("GetStreamUri"), in order.
    QStringList bodies(const QString& operation) const
    {
        QStringList found;
        const QString tag = QLatin1Char(':') + operation + QLatin1Char('>');
        const QString open = QLatin1Char(':') + operation + QLatin1Char(' ');
        const QString empty = QLatin1Char(':') + operation + QLatin1String("/>");
        for (const QJsonValue& r : requests()) {
            const QString body = r.toObject().value("body").toString();
            const int b = body.indexOf(QLatin1String("Body>"));
            const QString inBody = b < 0 ? QString() : body.mid(b);
            if (inBody.contains(tag) || inBody.contains(open) || inBody.contains(empty))
                found << body;
        }
        return found;
    }
    void script(const QJsonArray& answers) const { control({ { "action", "script" }, { "answers", answers } }); }

private:
    QProcess m_process;
    int m_port = 0;
    int m_rtspPort = 0;
    int m_discoveryPort = 0;
};

inline QAppMakers makers()
{
    QAppMakers m = hux_test::libavAppMakers();
    m.audioBackMixers = [](IfApp* app) -> IfAudioBackMixerFactory* { return new QAudioBackMixerFactory(app); };
    return m;
}

inline bool haveTools()
{
    return !QStandardPaths::findExecutable("curl").isEmpty() && RtspTestServer::available();
}

// The engine, with the hardware type "onvif" registered and the network thread at hand.
class Engine
{
public:
    // With onvif the ONVIF plugin itself runs too; root (a folder of the test's) keeps the settings
    // for a later engine.
    bool start(int maxCameras = 4, bool onvif = false, const QString& root = QString())
    {
        if (!m_dir.isValid())
            return false;
        const QString path = root.isEmpty() ? m_dir.path() : root;
        m_app.reset(new QApp(path,
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), path + "/settings",
                QStringLiteral("-log_path"), path + "/logs" },
            QStringLiteral("hux"), false, false, makers()));
        m_http = new QCorePluginNetworkHttp();
        if (!m_app->pluginManager()->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), maxCameras, true))
            || !m_app->pluginManager()->addObject(m_http)
            || !m_app->pluginManager()->addObject(new QCorePluginNetworkRtsp()))
            return false;
        if (onvif) {
            m_onvif = new QCorePluginHardwareOnvif(QStringLiteral("hux"));
            if (!m_app->pluginManager()->addObject(m_onvif))
                return false;
        }
        m_app->init();
        // As the program does: the integration families (serial among them), then the ONVIF one.
        registerMessageFamilies(m_app->ioManager());
        registerOnvifMessages(m_app->ioManager());
        if (!m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()))
            return false;
        if (!m_app->plugins()->object(QStringLiteral("HardwareManager"), &m_manager) || !m_manager)
            return false;
        QHardwareType type;
        type.id = QStringLiteral("onvif");
        m_manager->addHardwareType(type);
        m_context = new QThreadCallTarget;
        m_context->moveToThread(m_http->manager());
        return scheduler() != nullptr;
    }
    ~Engine() { stop(); }
    void stop()
    {
        if (!m_app)
            return;
        if (m_context)
            run([this] { delete m_context; });
        m_context = nullptr;
        m_app->coreConnectionManager()->disconnect();
        m_app->exit();
        m_app.reset();
    }

    QApp* app() const { return m_app.get(); }
    IfHardwareManager* manager() const { return m_manager; }
    IfTaskScheduler* scheduler() const { return m_http->manager()->scheduler(); }
    // Null unless started with the ONVIF plugin.
    QCorePluginHardwareOnvif* onvif() const { return m_onvif; }
    // A parent for objects of the network thread.
    QObject* context() const { return m_context; }
    // Runs f on the network thread and waits for it (through a hand-over that ThreadSanitizer sees).
    void run(const std::function<void()>& f) { m_context->call(f); }
    template <class T> T get(const std::function<T()>& f)
    {
        T value {};
        run([&] { value = f(); });
        return value;
    }
    // Texts of the network thread's objects, copied there into data of their own: a value sharing
    // its data with the object would be read here while the object writes it there, ordered only by
    // Qt's reference counts, which ThreadSanitizer does not see.
    QString text(const std::function<QString()>& f)
    {
        return get<QString>([&] { return own(f()); });
    }
    QStringList texts(const std::function<QStringList()>& f)
    {
        return get<QStringList>([&] {
            QStringList copied;
            for (const QString& s : f())
                copied << own(s);
            return copied;
        });
    }
    bool addDevice(const QString& hardwareId)
    {
        QHardwareDeviceData device;
        device.hardwareId = hardwareId;
        return m_manager->addHardwareDevice(device);
    }

    template <class If> QIfPtr<If> make()
    {
        QIfPtr<If> made = qCreateChannelMessage<If>(&*m_app);
        EXPECT_TRUE(made);
        return made;
    }
    // Sends a command to an object and waits for it; the state, or -1 without such an object.
    int send(const QString& name, IfCmdBase* command, IfUnknownObject* user = nullptr, bool wait = true)
    {
        if (user)
            command->setUser(user);
        IfObjectProxy* raw = nullptr;
        if (!m_app->objects()->object(name, &raw) || !raw)
            return -1;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        if (wait)
            QCmdWait::execute(command, nullptr, 20000, true);
        return command->state();
    }
    // Decoded pictures of 320x240 arrive in that stream of the channel while the test consumes them.
    bool picturesArrive(const QString& object, int streamIndex)
    {
        IfVideoChannel* raw = nullptr;
        if (!m_app->objects()->object(object, &raw) || !raw)
            return false;
        const QIfPtr<IfVideoChannel> video = QIfPtr<IfVideoChannel>::adopt(raw);
        IfVideoStream* stream = video->stream(streamIndex);
        if (!stream)
            return false;
        int consumer = 0;
        stream->rawActivate(&consumer, 320, 240);
        const bool ok = waitUntil([&] {
            int cx = 0, cy = 0, codec = 0, fps = 0;
            qint64 bps = 0;
            stream->info(&cx, &cy, &codec, &fps, &bps);
            return cx == 320 && cy == 240;
        });
        stream->rawRelease(&consumer);
        return ok;
    }

private:
    static QString own(const QString& s) { return s.isNull() ? QString() : QString(s.constData(), s.size()); }

    QTemporaryDir m_dir;
    std::unique_ptr<QApp> m_app;
    QCorePluginNetworkHttp* m_http = nullptr;
    QCorePluginHardwareOnvif* m_onvif = nullptr;
    IfHardwareManager* m_manager = nullptr;
    QThreadCallTarget* m_context = nullptr;
};

} // namespace onviftest
