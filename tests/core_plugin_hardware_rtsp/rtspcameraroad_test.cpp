// RTSP cameras inside a running engine: the hardware manager, "NetworkHttp", "NetworkRtsp" and the
// camera plugin as hux adds them, against GStreamer's RTSP server on 127.0.0.1.

#include "libavappmakers.h"
#include "channeltesting.h"
#include "fakeuser.h"
#include "hardware/qhardwaremessages.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifnetworkrtsp.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "app/qapp.h"
#include "app/qappmakers.h"
#include "channels/qchannelobjecthelpers.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwarertsp.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "objects/qiomanager.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "qmediaframeallocator.h"
#include "qrtspcamera.h"
#include "qrtspdevicemanager.h"
#include "requiretool.h"
#include "rtspcamera/qrtspcameramessages.h"
#include "rtsptesting.h"
#include "rtsptestserverprocess.h"
#include "smallvolume.h"
#include "testtime.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

namespace {

const QString kHardware = QStringLiteral("object.hardware..hux");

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

class RtspCameraRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        startEngine();
    }
    void TearDown() override { stopEngine(); }

    void startEngine()
    {
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false, makers()));
        ASSERT_TRUE(m_app->pluginManager()->addObject(
            new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true)));
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QCorePluginNetworkHttp()));
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QCorePluginNetworkRtsp()));
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QCorePluginHardwareRtsp()));
        m_app->init();
        ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
    }
    void stopEngine()
    {
        if (m_app) {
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
    QRtspCameraConfig camera(const QString& path = QStringLiteral("/h264")) const
    {
        QRtspCameraConfig c;
        c.address = QStringLiteral("127.0.0.1");
        c.stream1.uri = path;
        c.stream1.port = m_server.port();
        c.stream1.transport = 1;
        c.enabled = true;
        return c;
    }
    QString add(const QRtspCameraConfig& config, int* state = nullptr, QString* errorText = nullptr)
    {
        auto cmd = make<IfRtspAddCamera>();
        cmd->req().config = config;
        const int s = send(kHardware, cmd.get());
        if (state)
            *state = s;
        if (errorText)
            *errorText = cmd->errorText();
        return cmd->res().hardwareId;
    }
    // The device channel of a hardware channel; -1 for none.
    int deviceChannel(const QString& type, const QString& hardwareId)
    {
        auto list = make<IfHardwareChannelList>();
        if (send(kHardware, list.get()) != IfCmdBase::Success)
            return -1;
        for (const QHardwareChannelConnection& c : list->res().channelList)
            if (c.channelType == type && c.hardwareId == hardwareId)
                return c.deviceChannel;
        return -1;
    }
    QString channelObject(const QString& type, int deviceChannel)
    {
        IfDeviceInfo* device = nullptr;
        EXPECT_TRUE(m_app->devices()->device(QStringLiteral("hux"), &device));
        const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
        return device ? device->channelObject(type, deviceChannel, -1) : QString();
    }
    QList<QHardwareDeviceData> devices()
    {
        auto list = make<IfHardwareDeviceList>();
        EXPECT_EQ(send(kHardware, list.get()), IfCmdBase::Success);
        return list->res().hardwareDeviceList;
    }
    QStringList cameraIds()
    {
        QStringList ids;
        for (const QHardwareDeviceData& d : devices())
            if (d.hardwareId.startsWith(QLatin1String("rtspcamera.")))
                ids << d.hardwareId;
        return ids;
    }
    // The device-wide state the hardware manager lists for a camera.
    QHardwareState deviceState(const QString& hardwareId)
    {
        auto list = make<IfHardwareStateList>();
        list->req().hardwareId = hardwareId;
        if (send(kHardware, list.get()) != IfCmdBase::Success)
            return QHardwareState { QStringLiteral("(no state list)"), true };
        for (const QHardwareChannelState& s : list->res().stateList)
            if (s.channel.hardwareId == hardwareId && s.channel.channelType.isEmpty())
                return s.state;
        return QHardwareState();
    }
    // A port of 127.0.0.1 that nothing listens on: bound once and given back.
    static quint16 closedPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(a);
        quint16 port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            port = ntohs(a.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }
    QString iniPath() const { return m_dir.path() + "/settings/core/local/server1/rtspHardwareManager.ini"; }
    QStringList storedCameras() const
    {
        // Subgroups are dotted sections of the group's file.
        QSettings ini(iniPath(), QSettings::IniFormat);
        QStringList ids;
        for (const QString& g : ini.childGroups())
            if (g.startsWith(QLatin1String("rtspHardwareManager.")))
                ids << g.mid(int(qstrlen("rtspHardwareManager.")));
        return ids;
    }
    // Decoded pictures of 320x240 arrive in stream 0 of the channel while the test consumes them.
    bool picturesArrive(const QString& object)
    {
        IfVideoChannel* raw = nullptr;
        if (!m_app->objects()->object(object, &raw) || !raw)
            return false;
        const QIfPtr<IfVideoChannel> video = QIfPtr<IfVideoChannel>::adopt(raw);
        IfVideoStream* stream = video->stream(0);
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
    // Encoded audio frames of the given codec arrive in the audio channel while the test listens.
    bool audioArrives(const QString& object, int codec)
    {
        IfAudioChannel* raw = nullptr;
        if (!m_app->objects()->object(object, &raw) || !raw)
            return false;
        const QIfPtr<IfAudioChannel> audio = QIfPtr<IfAudioChannel>::adopt(raw);
        RecordingConnection frames(audio->encodedNotify());
        audio->encActivate();
        const bool arrived = frames->waitFor(5, 20000);
        audio->encRelease();
        if (!arrived)
            return false;
        for (const QIfPtr<IfFrame>& f : frames->senders<IfFrame>())
            if (!f->meta() || f->meta()->codec() != codec)
                return false;
        return true;
    }
    IfNetworkRtsp* rtsp()
    {
        IfNetworkRtsp* r = nullptr;
        m_app->plugins()->object(
            QStringLiteral("NetworkRtsp"), IfNetworkRtsp::IID, reinterpret_cast<void**>(&r));
        return r;
    }
    // The options of the open sessions that read the given path.
    QList<QRtspSessionOptions> sessions(const QString& uri)
    {
        QList<QRtspSessionOptions> found;
        for (int id = 0; id < 64; ++id)
            if (rtsp()->isSessionCreated(id) && rtsp()->sessionOptions(id).uri == uri)
                found << rtsp()->sessionOptions(id);
        return found;
    }

    QTemporaryDir m_dir;
    RtspTestServer m_server;
    std::unique_ptr<QApp> m_app;
};

} // namespace

TEST(RtspCameraIds, OnlyTheTypeAndADecimalNumberNameACamera)
{
    EXPECT_TRUE(QRtspDeviceManager::isCameraId(QStringLiteral("rtspcamera.1")));
    EXPECT_TRUE(QRtspDeviceManager::isCameraId(QStringLiteral("rtspcamera.42")));
    for (const char* bad : { "rtspcamera.", "rtspcamera.x", "rtspcamera.1.2", "onvif.1", "rtspcamera_1", "",
             "rtspcamera.-1", "rtspcamera.12345678901" })
        EXPECT_FALSE(QRtspDeviceManager::isCameraId(QString::fromLatin1(bad))) << bad;
}

TEST(RtspCameraProperties, TheTableFollowsTheConfiguration)
{
    QRtspCameraConfig c;
    c.keepAlive = 2;
    c.keepAliveCmd = 1;
    QHash<QString, QString> p = QRtspCamera::sessionProperties(c);
    EXPECT_EQ(p.value("RTSP.KEEP_ALIVE_INTERVAL"), "15");
    EXPECT_EQ(p.value("RTSP.KEEP_ALIVE_COMMAND"), "1");
    EXPECT_EQ(p.size(), 2);
    c.keepAlive = 7;
    c.checkVisibility = true;
    c.debugTrace = true;
    c.videoDumpFile = QStringLiteral("cam.h264");
    p = QRtspCamera::sessionProperties(c);
    EXPECT_FALSE(p.contains("RTSP.KEEP_ALIVE_INTERVAL"));
    EXPECT_EQ(p.value("OPTIONS.CHECK_VISIBILITY"), "1");
    EXPECT_EQ(p.value("DEBUG.TRACE"), "1");
    EXPECT_EQ(p.value("RTSP.VERBOSITY_LEVEL"), "2");
    EXPECT_EQ(p.value("VIDEO_DUMP_FILE"), "cam.h264");
    c.keepAlive = 0;
    EXPECT_EQ(QRtspCamera::sessionProperties(c).value("RTSP.KEEP_ALIVE_INTERVAL"), "-1");
    c.keepAlive = 1;
    EXPECT_EQ(QRtspCamera::sessionProperties(c).value("RTSP.KEEP_ALIVE_INTERVAL"), "0");
}

TEST_F(RtspCameraRoadTest, InvalidCamerasAreRefusedAndNothingIsStored)
{
    struct Case
    {
        const char* what;
        QRtspCameraConfig config;
        int state;
    };
    QRtspCameraConfig noUri = camera();
    noUri.stream1.uri.clear();
    QRtspCameraConfig badPort = camera();
    badPort.stream1.port = -1;
    for (const Case& c : { Case { "no uri", noUri, IfCmdBase::InvalidArgument },
             Case { "port -1", badPort, IfCmdBase::InvalidArgument } }) {
        int state = 0;
        EXPECT_TRUE(add(c.config, &state).isEmpty()) << c.what;
        EXPECT_EQ(state, c.state) << c.what;
    }
    // One port rule, with its reason, where the stream reads its port (a path, or a tunnel's HTTP
    // port): nothing is cut to 16 bits (111535 would be 45999). (Beside a whole URL the port is not
    // read: the camera form's table stores such a camera.)
    const struct
    {
        int stream;
        const char* uri;
        int transport;
        int port;
        const char* line;
    } ports[] = {
        { 1, "/s", 1, 0, "The stream 1 port 0 is not a number from 1 to 65535." },
        { 1, "/s", 1, -1, "The stream 1 port -1 is not a number from 1 to 65535." },
        { 1, "/s", 1, 70000, "The stream 1 port 70000 is not a number from 1 to 65535." },
        { 1, "/s", 1, 111535, "The stream 1 port 111535 is not a number from 1 to 65535." },
        { 2, "/s", 1, 65536, "The stream 2 port 65536 is not a number from 1 to 65535." },
        { 1, "rtsp://127.0.0.1/s", 3, 0, "The stream 1 port 0 is not a number from 1 to 65535." },
    };
    for (const auto& p : ports) {
        SCOPED_TRACE(std::string(p.uri) + " " + std::to_string(p.port));
        QRtspCameraConfig config = camera();
        QRtspStreamConfig& stream = p.stream == 1 ? config.stream1 : config.stream2;
        stream.uri = QLatin1String(p.uri);
        stream.transport = p.transport;
        stream.port = p.port;
        int state = 0;
        QString line;
        EXPECT_TRUE(add(config, &state, &line).isEmpty());
        EXPECT_EQ(state, IfCmdBase::InvalidArgument);
        EXPECT_EQ(line, QLatin1String(p.line));
    }
    // No address, user information, a port or no host at all in the address: refused with the reason
    // for the sender, and the password that stood in the address reaches neither the settings nor the log.
    const struct
    {
        const char* address;
        const char* line;
    } refusals[] = {
        { "user:Pw-in-address@127.0.0.1",
            "Camera address refused: The network address must not hold a login or password; they have "
            "fields of their own." },
        { "127.0.0.1:99999",
            "Camera address refused: The network address must not hold a port; each stream has its port "
            "field." },
        { "not an address", "Camera address refused: The network address is no host name or IP address." },
        { "", "Camera address refused: The network address is empty." },
    };
    for (const auto& r : refusals) {
        QRtspCameraConfig config = camera();
        config.address = QLatin1String(r.address);
        int state = 0;
        QString line;
        EXPECT_TRUE(add(config, &state, &line).isEmpty()) << r.address;
        EXPECT_EQ(state, IfCmdBase::InvalidArgument) << r.address;
        EXPECT_EQ(line, QLatin1String(r.line)) << r.address;
    }
    EXPECT_TRUE(storedCameras().isEmpty());
    EXPECT_TRUE(cameraIds().isEmpty());
    QByteArray logs;
    for (const QFileInfo& file : QDir(m_dir.path() + "/logs").entryInfoList(QDir::Files)) {
        QFile f(file.filePath());
        if (f.open(QIODevice::ReadOnly))
            logs += f.readAll();
    }
    EXPECT_FALSE(logs.contains("Pw-in-address"));
    QRtspCameraConfig portZero = camera();
    portZero.stream1.port = 65535;
    portZero.enabled = false;
    int state = 0;
    const QString id = add(portZero, &state);
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(state, IfCmdBase::Success);
    // The camera's own configuration refuses the same addresses and keeps its own.
    const int video = deviceChannel(QStringLiteral("video"), id);
    ASSERT_GE(video, 0);
    QRtspCameraConfig withLogin = portZero;
    withLogin.address = QStringLiteral("admin:Pw-in-address@127.0.0.1");
    auto set = make<IfRtspSetConfig>();
    set->req().config = withLogin;
    EXPECT_EQ(send(channelObject(QStringLiteral("video"), video), set.get()), IfCmdBase::InvalidArgument);
    EXPECT_EQ(set->errorText(), QLatin1String(refusals[0].line));
    auto get = make<IfRtspGetConfig>();
    ASSERT_EQ(send(channelObject(QStringLiteral("video"), video), get.get()), IfCmdBase::Success);
    EXPECT_EQ(get->res().config.address, "127.0.0.1");
}

TEST_F(RtspCameraRoadTest, AddedCameraStreamsAndItsPasswordStaysWithTheEngine)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    ASSERT_TRUE(m_server.start());
    QRtspCameraConfig config = camera();
    config.login = QStringLiteral("admin");
    config.password = QStringLiteral("Secret-77");
    config.keepAlive = 2;
    config.keepAliveCmd = 1;
    config.videoDumpFile = QStringLiteral("dump.h264");
    int state = 0;
    const QString id = add(config, &state);
    ASSERT_EQ(state, IfCmdBase::Success);
    EXPECT_TRUE(id.startsWith(QLatin1String("rtspcamera."))) << qPrintable(id);

    const int video = deviceChannel(QStringLiteral("video"), id);
    const int audio = deviceChannel(QStringLiteral("audio"), id);
    ASSERT_GE(video, 0);
    ASSERT_GE(audio, 0);
    const QString videoObject = channelObject(QStringLiteral("video"), video);
    EXPECT_TRUE(picturesArrive(videoObject)) << qPrintable(videoObject);
    EXPECT_TRUE(audioArrives(channelObject(QStringLiteral("audio"), audio), IfFrame::AudioG711U));

    // One session for stream 1, carrying both media, with the configured property table.
    const QList<QRtspSessionOptions> open = sessions(QStringLiteral("/h264"));
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].media, 2);
    EXPECT_EQ(open[0].dstVideoChannel, videoObject);
    EXPECT_EQ(open[0].dstAudioChannel, channelObject(QStringLiteral("audio"), audio));
    EXPECT_EQ(open[0].properties.value("RTSP.KEEP_ALIVE_INTERVAL"), "15");
    EXPECT_EQ(open[0].properties.value("RTSP.KEEP_ALIVE_COMMAND"), "1");
    EXPECT_EQ(open[0].properties.value("VIDEO_DUMP_FILE"), "dump.h264");
    EXPECT_EQ(open[0].password, config.password);

    // The file is the owner's alone, and holds neither the password nor the dump file.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(iniPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile ini(iniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_FALSE(text.contains("Secret-77"));
    EXPECT_FALSE(text.contains("dump.h264"));
    EXPECT_TRUE(text.contains("rtspcamera"));

    // In-process callers read the password; an administrator peer never does; a plain user is refused.
    auto get = make<IfRtspGetConfig>();
    ASSERT_EQ(send(videoObject, get.get()), IfCmdBase::Success);
    EXPECT_EQ(get->res().config.password, config.password);
    EXPECT_EQ(get->res().config.login, config.login);
    const QIfPtr<FakeUser> admin(new FakeUser(QStringLiteral("admin")));
    admin->setAdmin(QStringLiteral("hux"));
    auto peerGet = make<IfRtspGetConfig>();
    ASSERT_EQ(send(videoObject, peerGet.get(), admin.get()), IfCmdBase::Success);
    EXPECT_TRUE(peerGet->res().config.password.isEmpty());
    EXPECT_EQ(peerGet->res().config.address, config.address);
    auto device = make<IfHardwareGetDevice>();
    ASSERT_EQ(send(videoObject, device.get(), admin.get()), IfCmdBase::Success);
    EXPECT_EQ(device->res().device.login, config.login);
    EXPECT_TRUE(device->res().device.password.isEmpty());
    const QIfPtr<FakeUser> plain(new FakeUser(QStringLiteral("operator")));
    auto refused = make<IfRtspGetConfig>();
    EXPECT_EQ(send(videoObject, refused.get(), plain.get()), IfCmdBase::PermissionDenied);
    for (const QHardwareDeviceData& d : devices())
        if (d.hardwareId == id) {
            EXPECT_TRUE(d.login.isEmpty());
            EXPECT_TRUE(d.password.isEmpty());
            EXPECT_EQ(d.address, config.address);
        }

    // A peer's configuration with an empty password keeps the stored one.
    auto set = make<IfRtspSetConfig>();
    set->req().config = peerGet->res().config;
    set->req().config.keepAlive = 7;
    ASSERT_EQ(send(videoObject, set.get(), admin.get()), IfCmdBase::Success);
    auto after = make<IfRtspGetConfig>();
    ASSERT_EQ(send(videoObject, after.get()), IfCmdBase::Success);
    EXPECT_EQ(after->res().config.password, config.password);
    EXPECT_EQ(after->res().config.keepAlive, 7);
    ASSERT_TRUE(waitUntil([&] { return sessions(QStringLiteral("/h264")).size() == 1; }));
    EXPECT_FALSE(sessions(QStringLiteral("/h264"))[0].properties.contains("RTSP.KEEP_ALIVE_INTERVAL"));

    // Across a restart of the engine: same id, password read back, no dump file.
    stopEngine();
    startEngine();
    EXPECT_EQ(cameraIds(), QStringList { id });
    EXPECT_EQ(deviceChannel(QStringLiteral("video"), id), video);
    auto reloaded = make<IfRtspGetConfig>();
    ASSERT_EQ(send(channelObject(QStringLiteral("video"), video), reloaded.get()), IfCmdBase::Success);
    EXPECT_EQ(reloaded->res().config.password, config.password);
    EXPECT_TRUE(reloaded->res().config.videoDumpFile.isEmpty());
    EXPECT_EQ(reloaded->res().config.stream1.port, int(m_server.port()));
    EXPECT_TRUE(picturesArrive(channelObject(QStringLiteral("video"), video)));
}

TEST_F(RtspCameraRoadTest, DisabledCameraPublishesChannelsAndEnablingItStreams)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    ASSERT_TRUE(m_server.start());
    QRtspCameraConfig config = camera(QStringLiteral("/jpeg"));
    config.enabled = false;
    config.stream2.uri = QStringLiteral("/h264");
    config.stream2.port = m_server.port();
    config.stream2.transport = 1;
    const QString id = add(config);
    ASSERT_FALSE(id.isEmpty());
    const int video = deviceChannel(QStringLiteral("video"), id);
    ASSERT_GE(video, 0);
    EXPECT_TRUE(sessions(QStringLiteral("/jpeg")).isEmpty());
    EXPECT_TRUE(sessions(QStringLiteral("/h264")).isEmpty());

    config.enabled = true;
    auto set = make<IfRtspSetConfig>();
    set->req().config = config;
    const QString videoObject = channelObject(QStringLiteral("video"), video);
    ASSERT_EQ(send(videoObject, set.get()), IfCmdBase::Success);
    ASSERT_EQ(sessions(QStringLiteral("/jpeg")).size(), 1);
    ASSERT_EQ(sessions(QStringLiteral("/h264")).size(), 1);
    EXPECT_EQ(sessions(QStringLiteral("/jpeg"))[0].stream, 0);
    EXPECT_EQ(sessions(QStringLiteral("/h264"))[0].stream, 1);
    EXPECT_EQ(sessions(QStringLiteral("/h264"))[0].media, 0);
    EXPECT_TRUE(sessions(QStringLiteral("/h264"))[0].dstAudioChannel.isEmpty());
    EXPECT_TRUE(picturesArrive(videoObject));
}

TEST_F(RtspCameraRoadTest, CamerasComeBackByIdAndRemovingOneKeepsTheOther)
{
    QRtspCameraConfig config = camera();
    config.enabled = false;
    const QString first = add(config);
    const QString second = add(config);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(storedCameras().size(), 2);

    // Removal goes through the hardware manager to the plugin.
    auto remove = make<IfHardwareRemove>();
    remove->req().hardwareId = first;
    ASSERT_EQ(send(kHardware, remove.get()), IfCmdBase::Success);
    EXPECT_EQ(storedCameras(), QStringList { second });
    EXPECT_EQ(cameraIds(), QStringList { second });

    // Unknown cameras: removal is refused, connect and disconnect change nothing.
    auto unknown = make<IfHardwareRemove>();
    unknown->req().hardwareId = QStringLiteral("rtspcamera.999");
    EXPECT_EQ(send(QStringLiteral("object.rtsp.camera"), unknown.get()), IfCmdBase::InvalidArgument);
    auto connect = make<IfHardwareConnect>();
    connect->req().hardwareId = QStringLiteral("rtspcamera.999");
    EXPECT_EQ(send(QStringLiteral("object.rtsp.camera"), connect.get()), IfCmdBase::Success);
    auto disconnect = make<IfHardwareDisconnect>();
    disconnect->req().hardwareId = QStringLiteral("rtspcamera.999");
    EXPECT_EQ(send(QStringLiteral("object.rtsp.camera"), disconnect.get()), IfCmdBase::Success);
    EXPECT_EQ(cameraIds(), QStringList { second });

    // A plain user may not add cameras.
    const QIfPtr<FakeUser> plain(new FakeUser(QStringLiteral("operator")));
    auto refused = make<IfRtspAddCamera>();
    refused->req().config = config;
    EXPECT_EQ(send(kHardware, refused.get(), plain.get()), IfCmdBase::PermissionDenied);

    // After the save stage none is listed; after a restart the kept one is back under its id, and
    // hand-edited sections that name no camera of this plugin are skipped.
    m_app->coreConnectionManager()->disconnect();
    EXPECT_TRUE(cameraIds().isEmpty());
    // Without the settings group a camera could not be kept: none is made.
    auto homeless = make<IfRtspAddCamera>();
    homeless->req().config = config;
    EXPECT_EQ(send(QStringLiteral("object.rtsp.camera"), homeless.get()), IfCmdBase::Failed);
    EXPECT_TRUE(homeless->res().hardwareId.isEmpty());
    EXPECT_TRUE(cameraIds().isEmpty());
    stopEngine();
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("rtspHardwareManager.onvif.7/address"), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("rtspHardwareManager.rtspcamera.x/address"), QStringLiteral("127.0.0.1"));
    }
    startEngine();
    EXPECT_EQ(cameraIds(), QStringList { second });
    EXPECT_GE(deviceChannel(QStringLiteral("video"), second), 0);
}

// A change the cameras' file cannot take (a read-only disk) would be otherwise at the next start: a
// camera's removal and a new configuration are refused with the file and why, the camera served and
// the file as they were; with room again nothing refused comes back.
TEST_F(RtspCameraRoadTest, AChangeTheFileCannotTakeIsRefusedWithTheReasonAndUndone)
{
    stopEngine();
    SmallVolume volume(m_dir.path() + "/settings", "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    startEngine();
    QRtspCameraConfig config = camera();
    config.enabled = false;
    const QString id = add(config);
    ASSERT_FALSE(id.isEmpty());
    const QString video = channelObject(QStringLiteral("video"), deviceChannel(QStringLiteral("video"), id));
    const auto served = [&] {
        auto get = make<IfRtspGetConfig>();
        send(video, get.get());
        const QRtspCameraConfig& c = get->res().config;
        return QStringList { cameraIds().join(' '), c.login, c.password, c.stream1.uri,
            QString::number(c.enabled), QString::number(sessions(QStringLiteral("/other")).size()) };
    };
    const QStringList before = served();
    ASSERT_TRUE(volume.makeReadOnly());
    const auto stored = [&] {
        QFile ini(iniPath());
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    };
    const QByteArray bytes = stored();
    ASSERT_FALSE(bytes.isEmpty());

    struct Case
    {
        const char* what;
        std::function<QIfPtr<IfCmdBase>()> run;
        QString refusal; // what cannot be saved, and its file
    };
    const QString hardwareIni = m_dir.path() + "/settings/core/local/server1/hardwareManager.ini";
    const Case cases[] = {
        // The hardware manager drops the channels before the plugin hears of the removal: its map,
        // in the same folder, is the first file to refuse.
        { "a removal", [&] {
             auto cmd = make<IfHardwareRemove>();
             cmd->req().hardwareId = id;
             send(kHardware, cmd.get());
             return QIfPtr<IfCmdBase>(cmd);
         },
            "The channel map cannot be saved: \"" + hardwareIni },
        { "a new configuration", [&] {
             QRtspCameraConfig changed = camera(QStringLiteral("/other"));
             changed.login = QStringLiteral("operator");
             changed.password = QStringLiteral("secret");
             auto cmd = make<IfRtspSetConfig>();
             cmd->req().config = changed;
             send(video, cmd.get());
             return QIfPtr<IfCmdBase>(cmd);
         },
            "The camera cannot be saved: \"" + iniPath() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QIfPtr<IfCmdBase> cmd = c.run();
        EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
        EXPECT_EQ(cmd->errorText(),
            c.refusal + "\": it is read-only (" + QString::fromLocal8Bit(strerror(EROFS)) + ").");
        EXPECT_EQ(served(), before);
        EXPECT_EQ(stored(), bytes);
    }
    ASSERT_TRUE(volume.makeWritable());
    ASSERT_FALSE(add(config).isEmpty());
    stopEngine();
    EXPECT_EQ(storedCameras().size(), 2);
    QSettings ini(iniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("rtspHardwareManager." + id + "/stream1.uri").toString(), "/h264");
    EXPECT_EQ(ini.value("rtspHardwareManager." + id + "/login").toString(), "");
}

// Every command that changes the channel map answers only once the hardware manager's file took
// it: with that file alone refusing (a folder in its way), an add, a removal, a connection and a
// disconnection are refused with the file and why, the cameras, their channels and the cameras'
// file as they were; the refused add's number stays used, and nothing refused comes back.
TEST_F(RtspCameraRoadTest, AChangeTheChannelMapCannotTakeIsRefusedWithTheReasonAndUndone)
{
    QRtspCameraConfig config = camera();
    config.enabled = false;
    const QString id = add(config);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_EQ(deviceChannel(QStringLiteral("video"), id), 0);
    const QString hardwareIni = m_dir.path() + "/settings/core/local/server1/hardwareManager.ini";
    ASSERT_TRUE(QFileInfo::exists(hardwareIni));
    const auto served = [&] {
        return QStringList { cameraIds().join(' '),
            QString::number(deviceChannel(QStringLiteral("video"), id)),
            QString::number(deviceChannel(QStringLiteral("audio"), id)), storedCameras().join(' ') };
    };
    const QStringList before = served();
    ASSERT_TRUE(QFile::remove(hardwareIni));
    ASSERT_TRUE(QDir().mkdir(hardwareIni));

    struct Case
    {
        const char* what;
        std::function<QIfPtr<IfCmdBase>()> run;
    };
    const Case cases[] = {
        { "an add",
            [&] {
                auto cmd = make<IfRtspAddCamera>();
                cmd->req().config = config;
                send(kHardware, cmd.get());
                EXPECT_TRUE(cmd->res().hardwareId.isEmpty());
                return QIfPtr<IfCmdBase>(cmd);
            } },
        { "a removal",
            [&] {
                auto cmd = make<IfHardwareRemove>();
                cmd->req().hardwareId = id;
                send(kHardware, cmd.get());
                return QIfPtr<IfCmdBase>(cmd);
            } },
        { "a connection to another channel",
            [&] {
                auto cmd = make<IfHardwareConnectChannel>();
                cmd->req().hardwareChannel = { QStringLiteral("video"), id, 0 };
                cmd->req().connectToDeviceChannel = 2;
                send(kHardware, cmd.get());
                return QIfPtr<IfCmdBase>(cmd);
            } },
        { "a disconnection",
            [&] {
                auto cmd = make<IfHardwareDisconnectChannel>();
                cmd->req().hardwareChannel = { QStringLiteral("video"), id, 0 };
                send(kHardware, cmd.get());
                return QIfPtr<IfCmdBase>(cmd);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QIfPtr<IfCmdBase> cmd = c.run();
        EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
        EXPECT_EQ(
            cmd->errorText(), "The channel map cannot be saved: \"" + hardwareIni + "\": writing it failed.");
        EXPECT_TRUE(waitUntil([&] { return served() == before; })) << served().join(" | ").toStdString();
    }
    // With the file writable again the next add takes the number after the refused add's, and the
    // channel it dropped.
    ASSERT_TRUE(QDir(hardwareIni).removeRecursively());
    const QString next = add(config);
    EXPECT_EQ(next, QStringLiteral("rtspcamera.%1").arg(id.mid(id.lastIndexOf('.') + 1).toInt() + 2));
    EXPECT_EQ(deviceChannel(QStringLiteral("video"), next), 1);
    stopEngine();
    startEngine();
    EXPECT_EQ(cameraIds(), QStringList({ id, next }));
    EXPECT_EQ(deviceChannel(QStringLiteral("video"), id), 0);
    EXPECT_EQ(deviceChannel(QStringLiteral("video"), next), 1);
}

TEST_F(RtspCameraRoadTest, DigestServerTakesTheConfiguredLogin)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    ASSERT_TRUE(m_server.start({ QStringLiteral("auth") }));
    QRtspCameraConfig config = camera();
    config.login = QStringLiteral("user");
    config.password = QStringLiteral("pass");
    const QString id = add(config);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(
        picturesArrive(channelObject(QStringLiteral("video"), deviceChannel(QStringLiteral("video"), id))));
}

TEST_F(RtspCameraRoadTest, ChannelMovesFollowTheHardwareManager)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    ASSERT_TRUE(m_server.start());
    const QString id = add(camera());
    ASSERT_FALSE(id.isEmpty());
    const int before = deviceChannel(QStringLiteral("video"), id);
    ASSERT_GE(before, 0);
    const int target = before == 3 ? 2 : 3;

    // The video moves to another device channel: the camera is reconnected and its frames follow.
    auto move = make<IfHardwareConnectChannel>();
    move->req().hardwareChannel = { QStringLiteral("video"), id, 0 };
    move->req().connectToDeviceChannel = target;
    ASSERT_EQ(send(kHardware, move.get()), IfCmdBase::Success);
    ASSERT_TRUE(waitUntil([&] { return deviceChannel(QStringLiteral("video"), id) == target; }));
    const QString moved = channelObject(QStringLiteral("video"), target);
    ASSERT_TRUE(waitUntil([&] {
        const QList<QRtspSessionOptions> open = sessions(QStringLiteral("/h264"));
        return open.size() == 1 && open[0].dstVideoChannel == moved;
    }));
    EXPECT_TRUE(picturesArrive(moved));

    // Without a video channel the one session carries only the audio.
    auto drop = make<IfHardwareDisconnectChannel>();
    drop->req().hardwareChannel = { QStringLiteral("video"), id, 0 };
    ASSERT_EQ(send(kHardware, drop.get()), IfCmdBase::Success);
    ASSERT_TRUE(waitUntil([&] {
        const QList<QRtspSessionOptions> open = sessions(QStringLiteral("/h264"));
        return open.size() == 1 && open[0].dstVideoChannel.isEmpty();
    }));
    const QRtspSessionOptions audioOnly = sessions(QStringLiteral("/h264"))[0];
    EXPECT_EQ(audioOnly.media, 1);
    EXPECT_FALSE(audioOnly.dstAudioChannel.isEmpty());
}

TEST_F(RtspCameraRoadTest, TheDeviceStateShowsTheLastConnectionFailureUntilTheCameraPlays)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    ASSERT_TRUE(m_server.start());
    QRtspCameraConfig config = camera();
    config.stream1.port = closedPort();
    ASSERT_NE(config.stream1.port, 0);
    const QString id = add(config);
    ASSERT_FALSE(id.isEmpty());
    // The refusal is the camera's listed state, as an error, in one line.
    ASSERT_TRUE(waitUntil([&] { return deviceState(id).error; }));
    const QHardwareState refused = deviceState(id);
    EXPECT_EQ(refused.message, QStringLiteral("Connection refused (connect() failed)"));
    EXPECT_FALSE(refused.message.contains(QLatin1Char('\n')));

    // The camera moved to a port that answers: the failure goes once it plays.
    config.stream1.port = m_server.port();
    auto set = make<IfRtspSetConfig>();
    set->req().config = config;
    const QString videoObject = channelObject(QStringLiteral("video"), deviceChannel(QStringLiteral("video"), id));
    ASSERT_EQ(send(videoObject, set.get()), IfCmdBase::Success);
    ASSERT_TRUE(waitUntil([&] { return !deviceState(id).error && !deviceState(id).message.isEmpty(); }));
    EXPECT_EQ(deviceState(id).message, QStringLiteral("Device connected"));
    EXPECT_TRUE(picturesArrive(videoObject));

    // Switched off, the camera has nothing to tell.
    config.enabled = false;
    auto off = make<IfRtspSetConfig>();
    off->req().config = config;
    ASSERT_EQ(send(videoObject, off.get()), IfCmdBase::Success);
    EXPECT_TRUE(waitUntil([&] { return deviceState(id).message.isEmpty() && !deviceState(id).error; }));
}

TEST_F(RtspCameraRoadTest, ACameraPastTheVideoChannelsRunsNoSessionAndItsStateSaysWhy)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    ASSERT_TRUE(m_server.start());
    // The four video channels of the engine, each held by a camera that plays.
    QStringList held;
    for (int n = 0; n < 4; ++n) {
        held << add(camera());
        ASSERT_EQ(deviceChannel(QStringLiteral("video"), held.last()), n);
    }
    ASSERT_TRUE(waitUntil([&] { return sessions(QStringLiteral("/h264")).size() == 4; }));

    // The fifth is added and kept, with no channel, no session and a state that says why.
    int state = 0;
    QString refusal;
    const QString fifth = add(camera(QStringLiteral("/jpeg")), &state, &refusal);
    EXPECT_EQ(state, IfCmdBase::Success) << refusal.toStdString();
    ASSERT_TRUE(fifth.startsWith(QLatin1String("rtspcamera."))) << fifth.toStdString();
    EXPECT_TRUE(cameraIds().contains(fifth));
    EXPECT_EQ(deviceChannel(QStringLiteral("video"), fifth), -1);
    EXPECT_EQ(deviceChannel(QStringLiteral("audio"), fifth), -1) << "no audio channel for it either";
    EXPECT_EQ(deviceState(fifth).message, QStringLiteral("no free video channel (4 of 4 in use)"));
    EXPECT_TRUE(deviceState(fifth).error);
    // The engine's log says which cause holds.
    const QString warning = QStringLiteral("No video channel for %1: all 4 are in use by devices.").arg(fifth);
    QFile log(m_dir.path() + QStringLiteral("/logs/errors1.txt"));
    ASSERT_TRUE(waitUntil([&] {
        log.close();
        return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(warning);
    }));
    // A connect again (as the manager makes after a channel change) opens no session either.
    auto reconnect = make<IfHardwareConnect>();
    reconnect->req().hardwareId = fifth;
    EXPECT_EQ(send(QStringLiteral("object.rtsp.camera"), reconnect.get()), IfCmdBase::Success);
    EXPECT_TRUE(sessions(QStringLiteral("/jpeg")).isEmpty());
    EXPECT_EQ(deviceState(fifth).message, QStringLiteral("no free video channel (4 of 4 in use)"));

    // One of the four removed: the fifth's stored assignment is past the channels, so it stays
    // without one until it is given a channel, which it then plays.
    auto remove = make<IfHardwareRemove>();
    remove->req().hardwareId = held.first();
    ASSERT_EQ(send(kHardware, remove.get()), IfCmdBase::Success);
    auto give = make<IfHardwareConnectChannel>();
    give->req().hardwareChannel = { QStringLiteral("video"), fifth, 0 };
    give->req().connectToDeviceChannel = 0;
    ASSERT_EQ(send(kHardware, give.get()), IfCmdBase::Success);
    ASSERT_TRUE(waitUntil([&] { return sessions(QStringLiteral("/jpeg")).size() == 1; }));
    EXPECT_NE(deviceState(fifth).message, QStringLiteral("no free video channel (4 of 4 in use)"));
}
