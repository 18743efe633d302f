#include "qrtspcamera.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "interfaces/ifconnectionmanager.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifhardwaremanager.h"
#include "ifnetworkrtsp.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "auth/qpasswordscramble.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "ifapplog.h"
#include "rtspcamera/qrtspaddress.h"
#include "texts/qportnumber.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QRtspCamera", text); }

const QString kConfigView = QStringLiteral("RtspCameraConfigView");

void readStream(IfSettings* s, const QString& prefix, QRtspStreamConfig* stream)
{
    stream->uri = s->value(prefix + QStringLiteral(".uri"), QString()).toString();
    stream->port = s->value(prefix + QStringLiteral(".port"), 0).toInt();
    stream->transport = s->value(prefix + QStringLiteral(".transport"), 0).toInt();
}

void writeStream(IfSettings* s, const QString& prefix, const QRtspStreamConfig& stream)
{
    s->setValue(prefix + QStringLiteral(".uri"), stream.uri);
    s->setValue(prefix + QStringLiteral(".port"), stream.port);
    s->setValue(prefix + QStringLiteral(".transport"), stream.transport);
}

} // namespace

bool rtspAddressAccepted(IfApp* app, const QString& address, const QString& source, IfCmdBase* cmd)
{
    const QRtspAddressProblem problem = rtspAddressProblem(address);
    if (problem == QRtspAddressProblem::None)
        return true;
    const QString line
        = QStringLiteral("Camera address refused: %1").arg(QLatin1String(rtspAddressProblemText(problem)));
    if (app && app->log())
        app->log()->warning(line, source, QString());
    if (cmd)
        cmd->setError(IfCmdBase::InvalidArgument, line);
    return false;
}

void restrictRtspSettingsFile(IfApp* app)
{
    // The settings tree keeps a connection's local groups as core/local/<connection>/<group>.ini.
    IfSettingsManagerEx* manager = app ? app->settings() : nullptr;
    IfConnectionManager* connections = app ? app->connectionManager() : nullptr;
    if (!manager || !connections || connections->id().isEmpty() || manager->corePath().isEmpty())
        return;
    const QString path = manager->corePath() + QLatin1String("/local/") + connections->id()
        + QLatin1String("/rtspHardwareManager.ini");
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QRtspCamera::QRtspCamera(const QString& hardwareId, IfApp* app, IfTaskScheduler* queue,
    IfHardwareManager* manager, IfSettings* settings)
    : m_app(app)
    , m_hardwareId(hardwareId)
    , m_manager(manager)
    , m_videoChannel(hardwareId, 0, app, queue, manager)
    , m_audioChannel(hardwareId, 0, app, queue, manager)
{
    m_config.clear();
    m_videoChannel.setConfigView(kConfigView);
    m_audioChannel.setConfigView(kConfigView);
    m_videoChannel.setWebViewEnabled(true);
    m_videoChannel.setLogViewEnabled(true);
    // clang-format off
    if (!m_app->plugins() || !Q_VERIFY(m_app->plugins()->object("NetworkRtsp", IfNetworkRtsp::IID, reinterpret_cast<void**>(&m_rtspManager))))
        m_rtspManager = nullptr;
    // clang-format on
    if (m_rtspManager && queue) {
        m_callback = std::make_unique<QCoreCallback>(queue);
        m_callback->connect(m_rtspManager->notifier(), this, &QRtspCamera::onSessionConnection);
    }
    buildDevice();
    // clang-format off
    Q_VERIFY(m_manager->addHardwareDevice(m_hardwareDevice));
    // clang-format on
    IfSettings* sub = nullptr;
    // clang-format off
    if (settings && Q_VERIFY(settings->subgroup(hardwareId, &sub)) && sub)
        m_settings = QIfPtr<IfSettings>::adopt(sub);
    // clang-format on
}

QRtspCamera::~QRtspCamera()
{
    if (m_callback)
        m_callback->disconnectAll();
    closeSessions();
    m_videoChannel.stop();
    m_audioChannel.stop();
    // clang-format off
    Q_VERIFY(m_manager->delHardwareDevice(m_hardwareId));
    // clang-format on
    m_settings.reset();
}

void QRtspCamera::buildDevice()
{
    m_hardwareDevice = QHardwareDeviceData();
    m_hardwareDevice.hardwareId = m_hardwareId;
    m_hardwareDevice.manufacturer = tr("RTSP camera");
    m_hardwareDevice.icon = QStringLiteral("cctv_camera");
    IfDeviceInfo* detached = nullptr;
    if (!m_app->devices() || !m_app->devices()->createDetachedDevice(m_hardwareId, &detached) || !detached)
        return;
    const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(detached);
    detached->setName(tr("RTSP network camera"));
    detached->setTypeName(QStringLiteral("video"), tr("Video"));
    detached->setTypeName(QStringLiteral("audio"), tr("Audio"));
    detached->setMaskBit(QStringLiteral("video"), 0, true, 1, -1);
    detached->setMaskBit(QStringLiteral("audio"), 0, true, 1, -1);
    detached->setItemName(QStringLiteral("video"), 0, tr("Video channel"));
    detached->setItemName(QStringLiteral("audio"), 0, tr("Audio channel"));
    m_hardwareDevice.schema = detached->schema();
}

void QRtspCamera::loadSettings()
{
    Q_ASSERTL(m_videoChannel.deviceChannel() == -1 && m_audioChannel.deviceChannel() == -1);
    if (m_settings) {
        IfSettings* s = m_settings.get();
        m_config.address = s->value(QStringLiteral("address"), QString()).toString();
        m_config.login = s->value(QStringLiteral("login"), QString()).toString();
        m_config.password
            = unscramblePassword(s->value(QStringLiteral("password"), QByteArray()).toByteArray());
        m_config.enabled = s->value(QStringLiteral("enabled"), false).toBool();
        m_config.debugTrace = s->value(QStringLiteral("debugTrace"), false).toBool();
        m_config.checkVisibility = s->value(QStringLiteral("checkVisibility"), false).toBool();
        m_config.keepAlive = s->value(QStringLiteral("keepAlive"), 0).toInt();
        m_config.keepAliveCmd = s->value(QStringLiteral("keepAliveCmd"), 0).toInt();
        readStream(s, QStringLiteral("stream1"), &m_config.stream1);
        readStream(s, QStringLiteral("stream2"), &m_config.stream2);
        readStream(s, QStringLiteral("stream3"), &m_config.stream3);
    }
    m_hardwareDevice.address = m_config.address;
    m_manager->setHardwareDevice(m_hardwareDevice);
    restartSessions();
}

bool QRtspCamera::setConfig(const QRtspCameraConfig& config)
{
    const QRtspCameraConfig before = m_config;
    m_config = config;
    if (!saveSettings()) {
        m_config = before;
        saveSettings();
        return false;
    }
    m_hardwareDevice.address = m_config.address;
    m_manager->setHardwareDevice(m_hardwareDevice);
    restartSessions();
    return true;
}

bool QRtspCamera::saveSettings()
{
    if (!m_settings)
        return true;
    IfSettings* s = m_settings.get();
    s->setValue(QStringLiteral("address"), m_config.address);
    s->setValue(QStringLiteral("login"), m_config.login);
    s->setValue(QStringLiteral("password"), scramblePassword(m_config.password));
    s->setValue(QStringLiteral("enabled"), m_config.enabled);
    s->setValue(QStringLiteral("debugTrace"), m_config.debugTrace);
    s->setValue(QStringLiteral("checkVisibility"), m_config.checkVisibility);
    s->setValue(QStringLiteral("keepAlive"), m_config.keepAlive);
    s->setValue(QStringLiteral("keepAliveCmd"), m_config.keepAliveCmd);
    writeStream(s, QStringLiteral("stream1"), m_config.stream1);
    writeStream(s, QStringLiteral("stream2"), m_config.stream2);
    writeStream(s, QStringLiteral("stream3"), m_config.stream3);
    const bool written = s->sync();
    restrictRtspSettingsFile(m_app);
    return written;
}

void QRtspCamera::registerVideoHandlers()
{
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    Q_VERIFY(m_videoChannel.proxy()->registerHandlerForAdmin(this, &QRtspCamera::getConfig));
    Q_VERIFY(m_videoChannel.proxy()->registerHandlerForAdmin(this, &QRtspCamera::setConfig));
    Q_VERIFY(m_videoChannel.proxy()->registerHandlerForAdmin(this, &QRtspCamera::getHardwareDevice));
    // clang-format on
}

void QRtspCamera::registerAudioHandlers()
{
    // clang-format off
    Q_VERIFY(m_audioChannel.proxy()->registerHandlerForAdmin(this, &QRtspCamera::getConfig));
    Q_VERIFY(m_audioChannel.proxy()->registerHandlerForAdmin(this, &QRtspCamera::setConfig));
    // clang-format on
}

void QRtspCamera::connectChannels()
{
    Q_ASSERTL(!m_videoChannel.isStarted());
    Q_ASSERTL(!m_audioChannel.isStarted());
    if (!m_videoChannel.isStarted()) {
        registerVideoHandlers();
        m_videoChannel.start();
    }
    // A camera past the video channels takes no audio channel either and runs no session. (A video
    // channel disconnected on purpose leaves the audio to play.)
    m_noChannel = m_videoChannel.isStarted() ? QString() : m_manager->noFreeChannelText(m_videoChannel.hardwareChannel());
    if (!m_audioChannel.isStarted() && m_noChannel.isEmpty()) {
        registerAudioHandlers();
        m_audioChannel.start();
    }
    restartSessions();
}

void QRtspCamera::disconnectChannels()
{
    m_noChannel.clear();
    closeSessions();
    clearConnectionState();
    m_videoChannel.stop();
    m_audioChannel.stop();
}

int QRtspCamera::mediaSelection() const
{
    const bool video = m_videoChannel.isStarted();
    const bool audio = m_audioChannel.isStarted();
    return video && audio ? 2 : video ? 0 : audio ? 1 : 3;
}

QHash<QString, QString> QRtspCamera::sessionProperties(const QRtspCameraConfig& config)
{
    QHash<QString, QString> p;
    if (config.checkVisibility)
        p.insert(QStringLiteral("OPTIONS.CHECK_VISIBILITY"), QStringLiteral("1"));
    if (config.debugTrace) {
        p.insert(QStringLiteral("DEBUG.TRACE"), QStringLiteral("1"));
        p.insert(QStringLiteral("RTSP.VERBOSITY_LEVEL"), QStringLiteral("2"));
    }
    switch (config.keepAlive) {
    case 0:
        p.insert(QStringLiteral("RTSP.KEEP_ALIVE_INTERVAL"), QStringLiteral("-1"));
        break;
    case 1:
        p.insert(QStringLiteral("RTSP.KEEP_ALIVE_INTERVAL"), QStringLiteral("0"));
        break;
    case 2:
        p.insert(QStringLiteral("RTSP.KEEP_ALIVE_INTERVAL"), QStringLiteral("15"));
        break;
    default:
        break; // the session keeps its own interval
    }
    p.insert(QStringLiteral("RTSP.KEEP_ALIVE_COMMAND"), QString::number(config.keepAliveCmd));
    if (!config.videoDumpFile.isEmpty())
        p.insert(QStringLiteral("VIDEO_DUMP_FILE"), config.videoDumpFile);
    return p;
}

QRtspSessionOptions QRtspCamera::options(const QRtspStreamConfig& stream) const
{
    QRtspSessionOptions o;
    o.address = m_config.address;
    o.login = m_config.login;
    o.password = m_config.password;
    o.port = stream.port;
    o.uri = stream.uri;
    o.transport = stream.transport;
    o.properties = sessionProperties(m_config);
    return o;
}

void QRtspCamera::restartSessions()
{
    closeSessions();
    clearConnectionState();
    // Without a channel no session runs: its pictures would go nowhere and it would restart for
    // ever. The device's state says why instead of a connection failure.
    if (!m_noChannel.isEmpty()) {
        m_manager->setHardwareState(m_hardwareId, QHardwareState { m_noChannel, true });
        return;
    }
    if (!m_rtspManager || m_config.address.isEmpty() || !m_config.enabled)
        return;
    const bool video = m_videoChannel.isStarted();
    const bool audio = m_audioChannel.isStarted();
    if (!video && !audio)
        return;
    const QRtspStreamConfig* streams[3] = { &m_config.stream1, &m_config.stream2, &m_config.stream3 };
    int count = 0;
    for (const QRtspStreamConfig* s : streams)
        count += s->uri.isEmpty() ? 0 : 1;
    m_videoChannel.setStreamCount(count);
    if (!m_config.stream1.uri.isEmpty()) {
        QRtspSessionOptions o = options(m_config.stream1);
        o.media = mediaSelection();
        if (video) {
            o.dstVideoChannel = m_videoChannel.channelObject();
            o.videoDeviceChannel = m_videoChannel.deviceChannel();
            o.stream = 0;
        }
        if (audio) {
            o.dstAudioChannel = m_audioChannel.channelObject();
            o.audioDeviceChannel = m_audioChannel.deviceChannel();
        }
        m_sessions[0] = m_rtspManager->createSession(o);
    }
    if (!video)
        return;
    for (int n = 1; n < 3; ++n) {
        if (streams[n]->uri.isEmpty())
            continue;
        QRtspSessionOptions o = options(*streams[n]);
        o.media = 0;
        o.dstVideoChannel = m_videoChannel.channelObject();
        o.videoDeviceChannel = m_videoChannel.deviceChannel();
        o.stream = n;
        m_sessions[n] = m_rtspManager->createSession(o);
    }
}

void QRtspCamera::closeSessions()
{
    if (!m_rtspManager)
        return;
    for (int& id : m_sessions) {
        if (id != -1)
            m_rtspManager->closeSession(id);
        id = -1;
    }
}

void QRtspCamera::onSessionConnection(IfNetworkRtspSessionConnectionNotify* notify)
{
    int stream = 0;
    while (stream < 3 && (!notify || m_sessions[stream] != notify->sessionId()))
        ++stream;
    if (stream == 3)
        return;
    m_sessionErrors[stream] = notify->error();
    for (const QString& error : m_sessionErrors) {
        if (!error.isEmpty()) {
            m_manager->setHardwareState(m_hardwareId, QHardwareState { error, true });
            return;
        }
    }
    m_manager->setHardwareState(m_hardwareId, QHardwareState { tr("Device connected"), false });
}

void QRtspCamera::clearConnectionState()
{
    for (QString& error : m_sessionErrors)
        error.clear();
    m_manager->setHardwareState(m_hardwareId, QHardwareState());
}

void QRtspCamera::getConfig(int, IfRtspGetConfig* cmd)
{
    cmd->res().config = m_config;
    // A peer never reads a camera's password back; only in-process callers (no user) do.
    if (cmd->user())
        cmd->res().config.password.clear();
    cmd->setResult(true);
}

QString QRtspCamera::portsRefusal(const QRtspCameraConfig& config)
{
    const QRtspStreamConfig* streams[3] = { &config.stream1, &config.stream2, &config.stream3 };
    for (int n = 0; n < 3; ++n) {
        if ((n > 0 && streams[n]->uri.isEmpty()) || !streams[n]->readsPort())
            continue;
        const QString why
            = QPortNumber::refusal(streams[n]->port, QStringLiteral("stream %1 port").arg(n + 1));
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

void QRtspCamera::setConfig(int, IfRtspSetConfig* cmd)
{
    QRtspCameraConfig config = cmd->req().config;
    if (!rtspAddressAccepted(m_app, config.address, QStringLiteral("RtspCamera"), cmd))
        return;
    const QString ports = portsRefusal(config);
    if (!ports.isEmpty()) {
        cmd->setError(IfCmdBase::InvalidArgument, ports + QLatin1Char('.'));
        return;
    }
    // A peer that read the configuration got no password: sending it back unchanged keeps it.
    if (cmd->user() && config.password.isEmpty())
        config.password = m_config.password;
    if (!setConfig(config)) {
        cmd->setError(IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The camera"), m_settings.get()));
        return;
    }
    cmd->setResult(true);
}

void QRtspCamera::getHardwareDevice(int, IfHardwareGetDevice* cmd)
{
    cmd->res().device = m_hardwareDevice;
    cmd->res().device.login = m_config.login;
    cmd->res().device.password = cmd->user() ? QString() : m_config.password;
    cmd->setResult(true);
}
