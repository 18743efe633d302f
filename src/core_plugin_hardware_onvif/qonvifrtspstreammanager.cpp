#include "qonvifrtspstreammanager.h"

#include "ifapp.h"
#include "interfaces/ifcmdline.h"
#include "ifnetworkrtsp.h"
#include "interfaces/ifpluginmanager.h"
#include "qassert.h"

#include <QtCore/QUrl>

namespace {

QString coreOption(IfApp* app, const char* key, const char* fallback)
{
    IfCmdLine* cmdLine = app ? app->cmdLine() : nullptr;
    const QString defaultValue = QString::fromLatin1(fallback);
    return cmdLine ? cmdLine->value(QString::fromLatin1(key), defaultValue).toString() : defaultValue;
}

} // namespace

QOnvifRtspStreamManager::QOnvifRtspStreamManager(IfApp* app, IfTaskScheduler* queue, const QOnvifCameraData& camera)
    : m_app(app)
    , m_queue(queue)
{
    findRtspManager();
    for (int n = 0; n < 3; ++n) {
        fill(n, camera.address, camera.login, camera.password, 0);
        m_slots[n].options.stream = n;
    }
    fill(ReplayStream, camera.address, camera.login, camera.password, 0);
    fill(BackChannelStream, camera.address, camera.login, camera.password, 1);
    m_slots[BackChannelStream].options.stream = 0;
    m_httpPort = camera.httpPort;
    m_rtspPort = camera.rtspPort;
}

QOnvifRtspStreamManager::QOnvifRtspStreamManager(
    IfApp* app, IfTaskScheduler* queue, const QOnvifEdgeRecordingChannel& channel)
    : m_app(app)
    , m_queue(queue)
{
    findRtspManager();
    fill(ReplayStream, channel.address, channel.login, channel.password, 0);
    m_httpPort = channel.httpPort;
    m_rtspPort = channel.rtspPort;
}

QOnvifRtspStreamManager::~QOnvifRtspStreamManager()
{
    stopAll();
}

void QOnvifRtspStreamManager::findRtspManager()
{
    IfPluginManager* plugins = m_app ? m_app->plugins() : nullptr;
    if (!Q_VERIFY(plugins && plugins->object(QStringLiteral("NetworkRtsp"), &m_rtspManager)))
        m_rtspManager = nullptr;
}

void QOnvifRtspStreamManager::fill(
    int stream, const QString& host, const QString& login, const QString& password, int media)
{
    QRtspSessionOptions& o = m_slots[stream].options;
    o.address = host;
    o.login = login;
    o.password = password;
    o.media = media;
}

int QOnvifRtspStreamManager::transportFromString(const QString& name)
{
    if (name == QLatin1String("TCP") || name == QLatin1String("RTSP"))
        return 1;
    if (name == QLatin1String("HTTP"))
        return 3;
    if (name == QLatin1String("Multicast"))
        return 2;
    return 0;
}

void QOnvifRtspStreamManager::setStreamUri(int stream, const QString& uri, const QString& transport)
{
    if (!Q_ASSERTL(isStreamValid(stream)))
        return;
    QRtspSessionOptions& o = m_slots[stream].options;
    o.uri = uri;
    const QUrl url(uri);
    o.transport = url.scheme() == QLatin1String("http") ? 3 : transportFromString(transport);
    // A port the camera names once is remembered for its later URIs of the same kind.
    int& remembered = o.transport == 3 ? m_httpPort : m_rtspPort;
    remembered = url.port(remembered);
    o.port = remembered;
}

void QOnvifRtspStreamManager::setVideoChannel(int stream, const QString& object, int channel)
{
    if (!Q_ASSERTL(isStreamValid(stream)))
        return;
    m_slots[stream].options.dstVideoChannel = object;
    m_slots[stream].options.videoDeviceChannel = channel;
}

void QOnvifRtspStreamManager::setAudioChannel(int stream, const QString& object, int channel)
{
    if (!Q_ASSERTL(isStreamValid(stream)))
        return;
    QRtspSessionOptions& o = m_slots[stream].options;
    o.dstAudioChannel = object;
    o.audioDeviceChannel = object.isEmpty() ? -1 : channel;
    o.media = object.isEmpty() ? 0 : 2;
}

void QOnvifRtspStreamManager::setBackChannelSource(const QString& object)
{
    m_slots[BackChannelStream].options.audioBackChannel = object;
}

void QOnvifRtspStreamManager::setPlaybackChannel(const QString& object)
{
    m_slots[ReplayStream].options.videoPlaybackChannel = object;
}

bool QOnvifRtspStreamManager::startStream(int stream)
{
    if (!Q_ASSERTL(isStreamValid(stream)))
        return false;
    StreamSlot& slot = m_slots[stream];
    if (slot.options.uri.isEmpty() || !m_rtspManager)
        return false;
    stopStream(stream);
    if (m_debugTrace) {
        slot.options.properties.insert(QStringLiteral("DEBUG.TRACE"), QStringLiteral("1"));
        slot.options.properties.insert(QStringLiteral("RTSP.VERBOSITY_LEVEL"), QStringLiteral("2"));
    } else {
        slot.options.properties.remove(QStringLiteral("DEBUG.TRACE"));
        slot.options.properties.remove(QStringLiteral("RTSP.VERBOSITY_LEVEL"));
    }
    slot.sessionId = m_rtspManager->createSession(slot.options);
    return true;
}

void QOnvifRtspStreamManager::stopStream(int stream)
{
    if (!Q_ASSERTL(isStreamValid(stream)))
        return;
    StreamSlot& slot = m_slots[stream];
    if (slot.sessionId < 0)
        return;
    if (m_rtspManager)
        m_rtspManager->closeSession(slot.sessionId);
    slot.sessionId = -1;
}

void QOnvifRtspStreamManager::stopAll()
{
    for (int n = 0; n < StreamCount; ++n)
        stopStream(n);
}

bool QOnvifRtspStreamManager::startPlayback(const QOnvifPlaybackOptions& options)
{
    QRtspSessionOptions& o = m_slots[ReplayStream].options;
    o.playbackFrom = options.from;
    o.playbackTo = options.to;
    o.playbackReverse = options.reversePlayback;
    const QString require = QStringLiteral("Require: onvif-replay");
    QString play = require;
    if (!options.rateControl)
        play += QLatin1String("\r\nRate-control: no");
    if (options.intraOnly)
        play += QLatin1String("\r\nFrames: intra");
    if (options.immediate)
        play += QLatin1String("\r\nImmediate: yes");
    QHash<QString, QString>& p = o.properties;
    p.insert(QStringLiteral("RTSP_SETUP.EXTRA_HEADERS"), require);
    p.insert(QStringLiteral("RTSP_PLAY.EXTRA_HEADERS"), play);
    p.insert(QStringLiteral("RTSP.RTP.USE_TIMESTAMPS"), QStringLiteral("1"));
    p.insert(QStringLiteral("OPTIONS.CHECK_VISIBILITY"), QStringLiteral("0"));
    p.insert(QStringLiteral("SESSION_TIMEOUT"), coreOption(m_app, "edgeRecording.sessionTimeout", "60"));
    p.insert(QStringLiteral("RTSP.KEEP_ALIVE_INTERVAL"),
        coreOption(m_app, "edgeRecording.rtspKeepAliveInterval", "-1"));
    p.insert(QStringLiteral("RTSP.KEEP_ALIVE_COMMAND"), coreOption(m_app, "edgeRecording.rtspKeepAliveCommand", "-1"));
    return startStream(ReplayStream);
}

void QOnvifRtspStreamManager::stopPlayback()
{
    stopStream(ReplayStream);
}

bool QOnvifRtspStreamManager::isStreamStarted(int stream) const
{
    return isStreamValid(stream) && m_slots[stream].sessionId >= 0;
}

QRtspSessionOptions QOnvifRtspStreamManager::options(int stream) const
{
    return isStreamValid(stream) ? m_slots[stream].options : QRtspSessionOptions();
}

int QOnvifRtspStreamManager::sessionId(int stream) const
{
    return isStreamValid(stream) ? m_slots[stream].sessionId : -1;
}
