#include "qrtspsession.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifframe.h"
#include "ifmetadataplugin.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifplaybackchannel.h"
#include "interfaces/ifplaybackchannelservice.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "qassert.h"
#include "qaudioparser.h"
#include "channels/qchannelinfo.h"
#include "qrtspenvironment.h"
#include "qrtspsessionmanager.h"
#include "qrtsptaskscheduler.h"
#include "qvideodump.h"
#include "qvideoparser.h"
#include "texts/qstringhelpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <chrono>
#include <mutex>

namespace {

std::mutex g_dumpLock;
QString g_dumpFolder;
QRtspSession::Clock g_logClock;

qint64 logNow()
{
    {
        std::lock_guard<std::mutex> lock(g_dumpLock);
        if (g_logClock)
            return g_logClock();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct MimeRow
{
    const char* type;
    int codec;
};

const MimeRow kVideoRows[]
    = { { "image/jpeg", 2 }, { "image/mpeg4", 1 }, { "image/avc", 5 }, { "video/mpeg", 1 },
          { "video/mpeg4", 1 }, { "video/h264", 5 }, { "video/MP4V-ES", 1 }, { "video/mp4v-es", 1 },
          { "video/H264", 5 }, { "video/JPEG", 2 }, { "video/H.264I", 5 }, { "video/H.264P", 5 },
          { "video/h265", 8 }, { "video/H265", 8 }, { "video/hevc", 8 }, { "video/HEVC", 8 } };

// "audio/24kadpcm" is G.726 at 24 kbit/s, as "audio/G726-24" is.
const MimeRow kAudioRows[] = { { "audio/basic", -3 }, { "audio/PCMU", -3 }, { "audio/PCMA", -4 },
    { "audio/pcm", -41 }, { "audio/32KADPCM", -5 }, { "audio/G723", -16 }, { "audio/32kadpcm", -5 },
    { "audio/24kadpcm", -6 }, { "audio/mpeg4-generic", -30 }, { "audio/MPEG4-GENERIC", -30 },
    { "audio/G726-32", -5 }, { "audio/G726-24", -6 }, { "audio/g726", -5 }, { "audio/wav", -2 },
    { "audio/L16", -41 }, { "audio/L8", -40 }, { "audio/IMA_ADPCM_1", -50 }, { "audio/IMA_ADPCM_2", -51 } };

} // namespace

QHash<QString, int> QRtspSession::mimeMap(int media)
{
    QHash<QString, int> map;
    if (media == 0 || media == 2)
        for (const MimeRow& r : kVideoRows)
            map.insert(QString::fromLatin1(r.type), r.codec);
    if (media == 1 || media == 2)
        for (const MimeRow& r : kAudioRows)
            map.insert(QString::fromLatin1(r.type), r.codec);
    return map;
}

QString QRtspSession::streamStatusText(int stream, const QString& text)
{
    QString status = QStringLiteral("Stream%1 : %2").arg(stream + 1).arg(text);
    if (status.size() > MaxStatusLength)
        status = QStringHelpers::boundedText(status, MaxStatusLength) + QStringLiteral("...");
    return status;
}

QString QRtspSession::dumpFolder(IfApp* app)
{
    {
        std::lock_guard<std::mutex> lock(g_dumpLock);
        if (!g_dumpFolder.isEmpty())
            return g_dumpFolder;
    }
    const QString logPath = app && app->log() ? app->log()->logPath() : QString();
    return (logPath.isEmpty() ? QDir::tempPath() : logPath) + QStringLiteral("/videodumps");
}

void QRtspSession::setLogClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(g_dumpLock);
    g_logClock = std::move(clock);
}

void QRtspSession::setDumpFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(g_dumpLock);
    g_dumpFolder = folder;
}

QRtspSession::QRtspSession(IfApp* app, int sessionId, QRtspSessionManager* manager,
    QRtspTaskScheduler* scheduler, QRtspEnvironment* env)
    : m_app(app)
    , m_sessionId(sessionId)
    , m_env(env)
    , m_scheduler(scheduler)
    , m_options(manager ? manager->sessionOptions(sessionId) : QRtspSessionOptions())
    , m_manager(manager)
    , m_mimes(mimeMap(m_options.media))
    , m_task(static_cast<IfTaskScheduler*>(scheduler))
{
    m_checkVisibility = m_options.properties.value(QStringLiteral("OPTIONS.CHECK_VISIBILITY")).toInt() != 0;
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    if (objects && !m_options.dstVideoChannel.isEmpty()) {
        Q_ASSERTL(m_app->objects()->object(m_options.dstVideoChannel, &m_videoChannel));
        const QString dump = m_options.properties.value(QStringLiteral("VIDEO_DUMP_FILE"));
        if (!dump.isEmpty())
            openDumpFile(dump);
    }
    if (objects && !m_options.dstAudioChannel.isEmpty())
        Q_ASSERTL(m_app->objects()->object(m_options.dstAudioChannel, &m_audioChannel));
    if (objects && !m_options.audioBackChannel.isEmpty())
        Q_ASSERTL(m_app->objects()->object(m_options.audioBackChannel, &m_backChannel));
    if (objects && !m_options.videoPlaybackChannel.isEmpty()) {
        Q_ASSERTL(m_app->objects()->object(m_options.videoPlaybackChannel, &m_videoPlayback));
        if (m_videoPlayback)
            m_videoPlayback->setRange(m_options.playbackFrom, m_options.playbackTo);
    }
    setStreaming(false);
    watchdog();

    IfPluginManager* plugins = m_app ? m_app->plugins() : nullptr;
    IfMetadataPlugin* metadata = nullptr;
    if (plugins && plugins->object(QStringLiteral("CorePluginMetadata"), &metadata) && metadata) {
        if (!metadata->createObject(QChannelInfo(m_options.dstVideoChannel), &m_metadata))
            m_metadata = nullptr;
    }
}

QRtspSession::~QRtspSession()
{
    setStreaming(false);
    m_dumpFile.reset();
    m_session.reset();
    m_videoParser.reset();
    m_audioParser.reset();
    if (m_state != ClosedState)
        postStatus(QStringLiteral("Network session closed."));
    if (m_metadata)
        m_metadata->release();
    if (m_videoPlayback)
        m_videoPlayback->release();
    if (m_backChannel)
        m_backChannel->release();
    if (m_audioChannel)
        m_audioChannel->release();
    if (m_videoChannel)
        m_videoChannel->release();
    m_task.cancel();
}

void QRtspSession::openDumpFile(const QString& setting)
{
    // Only a plain file name, inside the dump folder, and never over a file that exists.
    const QString name = QFileInfo(setting).fileName();
    IfAppLog* log = m_app ? m_app->log() : nullptr;
    const QString source = QStringLiteral("RTSP %1").arg(m_sessionId);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        if (log)
            log->warning(QStringLiteral("Video dump file name refused"), source, m_options.address);
        return;
    }
    const QString folder = dumpFolder(m_app);
    if (!QDir().mkpath(folder)) {
        if (log)
            log->warning(
                QStringLiteral("Video dump folder cannot be made: ") + folder, source, m_options.address);
        return;
    }
    auto file = std::make_unique<QFile>(QDir(folder).filePath(name));
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (log)
            log->warning(QStringLiteral("Video dump file not opened: ") + file->fileName()
                    + QStringLiteral(" (") + file->errorString() + QLatin1Char(')'),
                source, m_options.address);
        return;
    }
    m_dumpFile = std::move(file);
}

bool QRtspSession::streamVisible() const
{
    return m_videoChannel && m_videoChannel->isActive(m_options.stream);
}

void QRtspSession::watchdog()
{
    if (m_session && !m_session->isActive()) {
        postStatus(QStringLiteral("Session inactive. Restarting..."));
        m_session.reset();
        setStreaming(false);
        if (m_videoPlayback) {
            qint64 position = 0;
            IfPlaybackChannel* playback = nullptr;
            if (m_videoPlayback->queryInterface(IfPlaybackChannel::IID, reinterpret_cast<void**>(&playback))
                && playback) {
                position = playback->currentTime();
                playback->release();
            }
            Q_ASSERTL(position > 0);
            if (position > 0)
                m_options.playbackFrom = position;
        }
    }
    if (m_session && m_checkVisibility && !streamVisible()) {
        postStatus(QStringLiteral("Session inactive. Camera is not visible."));
        m_session.reset();
    }
    if (!m_session && (!m_checkVisibility || streamVisible())) {
        postStatus(QStringLiteral("Starting network session..."));
        startConnection();
    }
    m_task.set(this, &QRtspSession::watchdog);
    m_task.schedule(WatchdogMsec);
}

void QRtspSession::startConnection()
{
    if (!Q_ASSERTL(!m_session))
        return;
    m_session = std::make_unique<QRtspSessionLive555>(ConnectionTag,
        static_cast<IfTaskScheduler*>(m_scheduler), m_env, this, &m_mimes, m_app ? m_app->log() : nullptr);
    m_session->configure(m_options);
    m_session->setBackChannel(m_backChannel);
    m_session->open(VideoTag, AudioTag, false, false, -1, -1);
}

void QRtspSession::close()
{
    if (m_state != Running)
        return;
    m_state = Closing;
    m_task.cancel();
    postStatus(QStringLiteral("Closing network session..."));
    m_task.set(this, &QRtspSession::closeTimeout);
    m_task.schedule(CloseTimeoutMsec);
    if (m_session)
        Q_ASSERTL(m_session->Shutdown(this));
}

void QRtspSession::closeTimeout()
{
    if (m_state == ClosedState)
        return;
    postStatus(QStringLiteral("Network session close timeout!"));
    finishClose();
}

void QRtspSession::sessionClosed(QRtspSessionLive555* connection)
{
    if (connection && connection != m_session.get())
        return;
    finishClose();
}

void QRtspSession::finishClose()
{
    if (m_state == ClosedState)
        return;
    m_task.cancel();
    postStatus(QStringLiteral("Network session closed."));
    m_state = ClosedState;
    // A session closed because its thread ends (not by its caller) leaves its slot alone.
    if (m_manager && m_manager->sessionState(m_sessionId) == IfNetworkRtsp::Closing)
        m_manager->sessionClosed(m_sessionId);
    m_videoParser.reset();
}

QString QRtspSession::listedFailureText(const QString& status)
{
    // The failure text spans lines: the reason, then what of the connection failed. Run together
    // they read as one sentence ("Connection refused connect() failed").
    QStringList parts;
    for (const QString& line : status.split(QRegularExpression(QStringLiteral("[\\r\\n]+")))) {
        const QString part = line.simplified();
        if (!part.isEmpty())
            parts << part;
    }
    if (parts.isEmpty())
        return QString();
    const QString reason = parts.takeFirst();
    return parts.isEmpty() ? reason : reason + QStringLiteral(" (") + parts.join(QStringLiteral("; ")) + QLatin1Char(')');
}

void QRtspSession::onState(int tag, int state, const QString& text)
{
    if (tag != ConnectionTag && tag != VideoTag)
        return;
    QString status = text;
    if (status.isEmpty()) {
        switch (state) {
        case 0:
            status = QCoreApplication::translate("QRtspSession", "Error connecting to network camera !");
            break;
        case 1:
            status = QCoreApplication::translate("QRtspSession", "Connected to network camera.");
            break;
        case 2:
            status = QCoreApplication::translate("QRtspSession", "Connecting to network camera...");
            break;
        default:
            status = QStringLiteral("Unknown state !");
            break;
        }
    }
    if (m_videoChannel || m_videoPlayback)
        postStatus(status);
    // The session's owner shows the camera's connection where the camera is listed: the last
    // failure until the camera plays again.
    if (m_manager && m_state == Running && (state == 0 || state == 1))
        m_manager->announceConnection(m_sessionId, state == 0 ? listedFailureText(status) : QString());
    if (state == 0)
        setStreaming(false);
}

void QRtspSession::onFrame(
    int tag, qint64 time, int codec, int clockRate, const unsigned char* data, int size)
{
    if (!data || size <= 0)
        return;
    if (tag == VideoTag && codec > 0) {
        if (m_videoParser && m_videoCodec != codec)
            m_videoParser.reset();
        if (!m_videoParser) {
            m_videoParser = std::make_unique<QVideoParser>(
                this, m_app ? m_app->frameAllocator() : nullptr, m_options.videoDeviceChannel, codec);
            m_videoCodec = codec;
        }
        m_videoTime = time;
        m_videoParser->parse(data, size, time);
        if (m_dumpFile) {
            if (!writeDump(m_dumpFile.get(), data, size)) {
                m_dumpFile.reset();
            } else if (m_dumpFile->size() > QVideoDump::MaxDumpSize) {
                // Closed here, so the next write fails and the file is dropped.
                m_dumpFile->close();
            }
        }
    } else if (tag == AudioTag && codec < 0) {
        if (m_audioParser && m_audioCodec != codec)
            m_audioParser.reset();
        if (!m_audioParser) {
            m_audioParser = std::make_unique<QAudioParser>(
                this, m_app ? m_app->frameAllocator() : nullptr, m_options.audioDeviceChannel, codec);
            m_audioCodec = codec;
        }
        m_audioParser->parse(data, size, clockRate, time);
    }
}

void QRtspSession::onUnitEnd(int tag)
{
    // The RTP source delivers whole pictures: each one leaves at once, not when the next begins.
    if (tag == VideoTag && m_videoParser)
        m_videoParser->endOfUnit(m_videoTime);
}

void QRtspSession::videoFrame(IfFrame* frame)
{
    if (!frame)
        return;
    if (m_metadata)
        m_metadata->videoFrame(frame);
    setStreaming(true);
    if (m_videoChannel)
        m_videoChannel->sendFrame(m_options.stream, frame, false);
    if (m_videoPlayback)
        m_videoPlayback->sendFrame(frame);
}

void QRtspSession::audioFrame(IfFrame* frame)
{
    if (frame && m_audioChannel)
        m_audioChannel->sendFrame(frame);
}

void QRtspSession::setStreaming(bool value)
{
    if (value == m_streaming)
        return;
    m_streaming = value;
    // Pictures came: the next failure is news again.
    if (value)
        m_repeats.clear();
    if (m_videoChannel)
        m_videoChannel->setStreamState(m_options.stream, value);
    if (m_videoPlayback) {
        m_videoPlayback->setRunning(value);
        if (value)
            m_videoPlayback->setSource(QCoreApplication::translate("QRtspSession", "Downloading..."));
    }
}

bool QRtspSession::logStatus(const QString& text, QString* logged)
{
    *logged = text;
    // Closing, and everything while pictures come, is always told.
    if (m_state != Running || m_streaming)
        return true;
    const qint64 now = logNow();
    // A text not seen since the last picture (the first failure, a new failure text) goes out at
    // once; one seen before waits for its minute.
    auto it = m_repeats.find(text);
    if (it == m_repeats.end()) {
        m_repeats.insert(text, Repeat { now, 0 });
        return true;
    }
    if (now - it->logged < RepeatLogMsec) {
        ++it->left;
        return false;
    }
    if (it->left > 0)
        *logged = text + QStringLiteral(" (%1 more in the last minute)").arg(it->left);
    *it = Repeat { now, 0 };
    return true;
}

void QRtspSession::postStatus(const QString& text)
{
    QString line;
    IfAppLog* log = m_app ? m_app->log() : nullptr;
    if (log && logStatus(text, &line))
        log->info(line, QStringLiteral("RTSP %1").arg(m_sessionId), m_options.address);
    if (m_videoChannel)
        m_videoChannel->sendTextAll(streamStatusText(m_options.stream, text));
    if (m_videoPlayback)
        m_videoPlayback->setSource(text);
}
