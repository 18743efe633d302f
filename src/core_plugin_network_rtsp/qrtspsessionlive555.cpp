#include "qrtspsessionlive555.h"

#include "ifapplog.h"
#include "interfaces/ifaudiobackchannel.h"
#include "mediasession.h"
#include "qassert.h"
#include "qrtsplive555backchannelsource.h"
#include "rtpsender.h"
#include "rtpsource.h"
#include "rtspurl.h"
#include "texts/qportnumber.h"
#include "texts/qstringhelpers.h"
#include "usageenvironment.h"
#include "texts/qstringhelpers.h"

#include <QtCore/QDateTime>

#include <chrono>

const char* const QRtspSessionLive555::DefaultUserAgent = "Hux RTSP client";

namespace {

int intProperty(const QHash<QString, QString>& properties, const QString& key, int current)
{
    const auto it = properties.constFind(key);
    if (it == properties.constEnd())
        return current;
    bool ok = false;
    const int value = it->trimmed().toInt(&ok);
    return ok ? value : 0;
}

QByteArray clockTime(qint64 msec)
{
    return QDateTime::fromMSecsSinceEpoch(msec, Qt::UTC)
        .toString(QStringLiteral("yyyyMMdd'T'hhmmss.zzz'Z'"))
        .toLatin1();
}

} // namespace

bool QRtspSessionLive555::Chosen::backChannel() const { return !sink; }

QRtspSessionLive555::QRtspSessionLive555(int tag, IfTaskScheduler* scheduler, rtsp::UsageEnvironment* env,
    QRtspLive555MediaSink* owner, const QHash<QString, int>* mimes, IfAppLog* log)
    : m_tag(tag)
    , m_userAgent(QString::fromLatin1(DefaultUserAgent))
    , m_log(log)
    , m_owner(owner)
    , m_pMimes(mimes)
    , m_task(scheduler)
    , m_env(env)
{
    Q_ASSERTL(m_env);
}

QRtspSessionLive555::~QRtspSessionLive555()
{
    close();
    setBackChannel(nullptr);
}

qint64 QRtspSessionLive555::now() const
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void QRtspSessionLive555::trace(const QString& text) const
{
    if (m_trace && m_log)
        m_log->info(text, QStringLiteral("Rtsp"), m_address);
}

void QRtspSessionLive555::traceAlways(const QString& text) const
{
    if (m_log)
        m_log->info(text, QStringLiteral("Rtsp"), m_address);
}

QByteArray QRtspSessionLive555::url() const
{
    if (m_uri.startsWith(QLatin1String("rtsp:")) || m_uri.startsWith(QLatin1String("http:")))
        return m_uri.toLatin1();
    return (QStringLiteral("rtsp://") + m_address + QLatin1Char(':') + QString::number(m_rtspPort) + m_uri)
        .toLatin1();
}

QByteArray QRtspSessionLive555::validatedExtraHeaders(const QString& setting, QStringList* rejected)
{
    QByteArray text;
    for (QString line : setting.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const QByteArray bytes = line.toLocal8Bit();
        if (!rtsp::RtspClient::isValidExtraHeader(bytes)
            || text.size() + bytes.size() + 2 > rtsp::RtspClient::MaxExtraHeaderBytes) {
            if (rejected)
                *rejected << QStringHelpers::boundedText(line.section(QLatin1Char(':'), 0, 0), 64);
            continue;
        }
        text += bytes + "\r\n";
    }
    return text;
}

QString QRtspSessionLive555::errorText(int code, const QString& text)
{
    if (code < 0)
        return QString::fromLocal8Bit(rtsp::RtspClient::systemErrorText(-code)) + QStringLiteral("\r\n")
            + text;
    if (text.isEmpty())
        return QStringLiteral("RTSP error ") + QString::number(code);
    return text;
}

void QRtspSessionLive555::configure(const QRtspSessionOptions& options)
{
    m_address = options.address;
    m_login = options.login;
    m_password = options.password;
    m_uri = options.uri;
    m_tunnelPort = m_rtspPort = options.port;
    m_transport = options.transport;
    m_httpTunnel = options.transport == 3;
    m_udpUnicast = options.transport == 0;
    m_streamOverTcp = options.transport == 1 || options.transport == 3;
    m_forceMulticast = options.transport == 2;

    const QHash<QString, QString>& p = options.properties;
    m_userAgent = p.value(QStringLiteral("RTSP.USER_AGENT"), m_userAgent);
    m_keepAliveInterval = intProperty(p, QStringLiteral("RTSP.KEEP_ALIVE_INTERVAL"), m_keepAliveInterval);
    m_keepAliveCommand = intProperty(p, QStringLiteral("RTSP.KEEP_ALIVE_COMMAND"), m_keepAliveCommand);
    const int maxBuffer = QRtspLive555RtpSink::MaxBufferSize;
    m_videoReceiveBuffer
        = qMin(maxBuffer, intProperty(p, QStringLiteral("RTSP.RTP.RECV_BUFFER_VIDEO"), m_videoReceiveBuffer));
    m_videoSinkBuffer = qBound(
        1, intProperty(p, QStringLiteral("RTSP.RTP.SINK_BUFFER_VIDEO"), m_videoSinkBuffer), maxBuffer);
    m_audioReceiveBuffer
        = qMin(maxBuffer, intProperty(p, QStringLiteral("RTSP.RTP.RECV_BUFFER_AUDIO"), m_audioReceiveBuffer));
    m_audioSinkBuffer = qBound(
        1, intProperty(p, QStringLiteral("RTSP.RTP.SINK_BUFFER_AUDIO"), m_audioSinkBuffer), maxBuffer);
    m_verbosity = intProperty(p, QStringLiteral("RTSP.VERBOSITY_LEVEL"), m_verbosity);
    m_useTimestamps = intProperty(p, QStringLiteral("RTSP.RTP.USE_TIMESTAMPS"), m_useTimestamps) != 0;
    // A time-out of 0 would replace the connection on every check.
    m_sessionTimeout = qMax(1, intProperty(p, QStringLiteral("SESSION_TIMEOUT"), m_sessionTimeout));
    QStringList rejected;
    m_setupExtraHeaders
        = validatedExtraHeaders(p.value(QStringLiteral("RTSP_SETUP.EXTRA_HEADERS")), &rejected);
    m_playExtraHeaders = validatedExtraHeaders(p.value(QStringLiteral("RTSP_PLAY.EXTRA_HEADERS")), &rejected);
    m_trace = intProperty(p, QStringLiteral("DEBUG.TRACE"), m_trace) != 0;
    // Only the names: a header value may carry a secret.
    if (!rejected.isEmpty() && m_log)
        m_log->warning(
            QStringLiteral("Invalid RTSP extra header lines dropped: ") + rejected.join(QStringLiteral(", ")),
            QStringLiteral("Rtsp"), m_address);

    m_replayStart.clear();
    m_replayEnd.clear();
    if (options.playbackFrom > 0) {
        m_replayStart = clockTime(options.playbackFrom);
        if (options.playbackTo > 0)
            m_replayEnd = clockTime(options.playbackTo);
    }
    m_scale = options.playbackReverse ? -1.0 : 1.0;
}

void QRtspSessionLive555::setBackChannel(IfAudioBackChannelService* backChannel)
{
    if (backChannel)
        backChannel->addRef();
    if (m_backChannel)
        m_backChannel->release();
    m_backChannel = backChannel;
}

bool QRtspSessionLive555::open(
    int videoTag, int audioTag, bool videoRawHook, bool audioRawHook, int videoRtpOffset, int audioRtpOffset)
{
    if (m_nSessionState != SESSION_STOPPED || m_pRtspClient)
        return false;
    Q_ASSERTL(m_pMimes);
    m_lastFrame = m_openedAt = m_lastAnswer = now();
    m_videoTag = videoTag;
    m_audioTag = audioTag;
    m_videoRawHook = videoRawHook;
    m_audioRawHook = audioRawHook;
    m_videoRtpOffset = videoRtpOffset;
    m_audioRtpOffset = audioRtpOffset;
    if (m_owner)
        m_owner->onState(m_tag, 2, QString());
    m_pRtspClient = std::make_unique<QRtspLive555Client>(this, *m_env, url(), m_verbosity,
        m_userAgent.toLatin1(), m_login.toLatin1(), m_password.toLatin1(),
        QPortNumber::socketPort(m_httpTunnel ? m_tunnelPort : 0));
    m_pRtspClient->setUserAgentString(m_userAgent.toLatin1());
    m_pRtspClient->setBackchannel(m_backChannel != nullptr);
    sendOptions();
    return true;
}

bool QRtspSessionLive555::sendOptions()
{
    Q_ASSERTL(m_nSessionState == SESSION_STOPPED);
    trace(QStringLiteral("session options command ..."));
    m_nSessionState = SESSION_OPTIONS;
    m_pRtspClient->sendOptionsCommand(m_pRtspClient->responseHandler());
    return true;
}

bool QRtspSessionLive555::sendDescribe()
{
    trace(QStringLiteral("seession describe command ..."));
    m_nSessionState = SESSION_DESCRIBE;
    m_pRtspClient->sendDescribeCommand(m_pRtspClient->responseHandler());
    return true;
}

void QRtspSessionLive555::onResponse(QRtspLive555Client* client, int resultCode, const QByteArray& resultText)
{
    if (!client || client != m_pRtspClient.get())
        return;
    if (resultCode != 0) {
        // A keep-alive the server refuses still shows that the server is there.
        if (resultCode > 0 && m_nSessionState == SESSION_SET_GET_PARAMETER)
            countAnswer();
        error(resultCode, QStringHelpers::wireText(QByteArray(resultText)));
        return;
    }
    switch (m_nSessionState) {
    case SESSION_STOPPED:
        traceAlways(QStringLiteral("Unexpected SESSION_STOPPED"));
        break;
    case SESSION_OPTIONS:
        onOptions(resultText);
        break;
    case SESSION_DESCRIBE:
        onDescribe(resultText);
        break;
    case SESSION_SETUP_SUBSESSION:
        onSetup();
        break;
    case SESSION_PLAY:
        onPlay();
        break;
    case SESSION_SET_GET_PARAMETER:
        onParameter();
        break;
    default:
        break;
    }
}

void QRtspSessionLive555::onOptions(const QByteArray& text)
{
    trace(QStringLiteral("session options command ok"));
    if (m_keepAliveCommand == -1) {
        if (text.contains("GET_PARAMETER"))
            m_keepAliveCommand = 0;
        else if (text.contains("SET_PARAMETER"))
            m_keepAliveCommand = 1;
    }
    m_nSessionState = SESSION_STOPPED;
    sendDescribe();
}

void QRtspSessionLive555::onDescribe(const QByteArray& text)
{
    trace(QStringLiteral("session describe command ok"));
    m_nSessionState = SESSION_STOPPED;
    if (!parseSdp(text)) {
        error(1, QStringLiteral("session setup failed !"));
        return;
    }
    selectSubsessions();
    if (!m_cSubsessions.empty()) {
        m_nCurrSubsessionSetup = 0;
        setupSubsession(0);
    }
}

bool QRtspSessionLive555::parseSdp(const QByteArray& sdp)
{
    Q_ASSERTL(m_pRtpSession == NULL);
    if (sdp.isEmpty() || m_pRtpSession || !m_pRtspClient)
        return false;
    m_pRtpSession = rtsp::MediaSession::createNew(*m_env, sdp, m_pRtspClient->describeBaseUrl());
    if (!m_pRtpSession)
        return false;
    if (m_udpUnicast) {
        m_pRtpSession->setConnectionAddress("0.0.0.0");
        for (rtsp::MediaSubsession* s : m_pRtpSession->subsessions())
            s->setClientPortNum(0);
    }
    m_described.clear();
    for (rtsp::MediaSubsession* s : m_pRtpSession->subsessions())
        m_described.append(Described { subsessionName(s), s });
    return true;
}

QString QRtspSessionLive555::subsessionName(const rtsp::MediaSubsession* subsession)
{
    return QString::fromLatin1(subsession->mediumName() + '/' + subsession->codecNameAsGiven());
}

void QRtspSessionLive555::selectSubsessions()
{
    if (!m_owner || !m_pMimes || !m_pRtspClient || !m_pRtpSession)
        return;
    if (!m_backChannel)
        for (const Described& d : m_described)
            if (m_pMimes->value(d.name, 0) > 0)
                addSubsession(d, *m_pMimes, m_videoTag, m_videoRawHook, m_videoRtpOffset, m_useTimestamps,
                    m_videoSinkBuffer, m_videoReceiveBuffer);
    for (const Described& d : m_described)
        if ((!m_backChannel || d.subsession->onvifBackchannelEnabled()) && m_pMimes->value(d.name, 0) < 0)
            addSubsession(d, *m_pMimes, m_audioTag, m_audioRawHook, m_audioRtpOffset, false,
                m_audioSinkBuffer, m_audioReceiveBuffer);
}

bool QRtspSessionLive555::addSubsession(const Described& entry, const QHash<QString, int>& mimes, int tag,
    bool rawHook, int rtpOffset, bool useTimestamps, int sinkBuffer, int receiveBuffer)
{
    rtsp::MediaSubsession* s = entry.subsession;
    const int codec = mimes.value(entry.name, 0);
    if (!s || s->isInitiated() || codec == 0)
        return false;
    if (!s->initiate(rtpOffset)) {
        traceAlways(QStringLiteral("session error ") + entry.name + QStringLiteral(": no RTP sockets"));
        return false;
    }
    Chosen c;
    if (s->sink) {
        Q_ASSERTL(s->onvifBackchannelEnabled());
    } else {
        Q_ASSERTL(!s->onvifBackchannelEnabled());
        c.sink = std::make_unique<QRtspLive555RtpSink>(*m_env, this, int(m_cSubsessions.size()), sinkBuffer);
        s->sink = c.sink.get();
    }
    c.pRtpSubsession = s;
    c.lastFrame = now();
    c.codec = codec;
    c.clockRate = int(s->rtpTimestampFrequency());
    c.tag = tag;
    c.receiveBuffer = receiveBuffer;
    c.useTimestamps = useTimestamps;
    c.rawHook = rawHook;
    m_cSubsessions.push_back(std::move(c));
    return true;
}

QStringList QRtspSessionLive555::chosenSubsessions() const
{
    QStringList names;
    for (const Chosen& c : m_cSubsessions)
        names << subsessionName(c.pRtpSubsession);
    return names;
}

bool QRtspSessionLive555::setupSubsession(int nSubsession)
{
    Q_ASSERTL(m_pRtspClient);
    Q_ASSERTL(m_pRtpSession);
    Q_ASSERTL(m_nSessionState == SESSION_STOPPED);
    Q_ASSERTL(nSubsession >= 0 && nSubsession < (int)m_cSubsessions.size());
    trace(QStringLiteral("session setup subsession ..."));
    if (m_nSessionState != SESSION_STOPPED || nSubsession < 0 || nSubsession >= int(m_cSubsessions.size())
        || !m_pRtspClient)
        return false;
    const Chosen& cSubsession = m_cSubsessions[size_t(nSubsession)];
    if (!Q_ASSERTL(cSubsession.pRtpSubsession))
        return false;
    m_nSessionState = SESSION_SETUP_SUBSESSION;
    m_pRtspClient->sendSetupCommand(*cSubsession.pRtpSubsession, m_pRtspClient->responseHandler(), false,
        m_streamOverTcp, m_forceMulticast, m_setupExtraHeaders);
    return true;
}

void QRtspSessionLive555::onSetup()
{
    trace(QStringLiteral("session setup subsession ok"));
    m_nSessionState = SESSION_STOPPED;
    Q_ASSERTL(ConfigureSubsession(m_nCurrSubsessionSetup));
    ++m_nCurrSubsessionSetup;
    if (m_nCurrSubsessionSetup >= int(m_cSubsessions.size()))
        play();
    else
        setupSubsession(m_nCurrSubsessionSetup);
}

bool QRtspSessionLive555::ConfigureSubsession(int nSubsession)
{
    if (!Q_ASSERTL(nSubsession >= 0 && nSubsession < (int)m_cSubsessions.size()))
        return false;
    Chosen& c = m_cSubsessions[size_t(nSubsession)];
    rtsp::MediaSubsession* s = c.pRtpSubsession;
    if (c.backChannel()) {
        if (m_backSource || !s->rtpSink())
            return false;
        m_backSource
            = std::make_unique<QRtspLive555BackChannelSource>(*m_env, m_backChannel, c.codec, c.clockRate);
        // The sound starts with PLAY: a server may drop, or choke on, media sent before it.
        return true;
    }
    if (c.receiveBuffer > 0 && s->rtpSocket() > 0)
        rtsp::RtspClient::increaseReceiveBufferTo(s->rtpSocket(), c.receiveBuffer);
    if (c.rawHook && s->readSource()) {
        s->readSource()->setPacketHook([this](const quint8* data, std::size_t size) {
            if (m_owner)
                m_owner->onFrame(m_tag, -1, -1, -1, data, int(size));
        });
    }
    if (m_pRtspClient && m_keepAliveInterval == -1 && m_pRtspClient->sessionTimeoutParameter() != 0) {
        m_keepAliveInterval = qMax(5, m_pRtspClient->sessionTimeoutParameter() - 5);
        trace(QStringLiteral("session timeout is set to %1 seconds").arg(m_keepAliveInterval));
    }
    rtsp::RtpSource* source = s->readSource();
    if (!Q_ASSERTL(source))
        return false;
    return c.sink->startPlaying(*source, afterPlaying, this);
}

void QRtspSessionLive555::startBackChannel()
{
    if (!m_backSource)
        return;
    // Every back-channel subsession's sink plays the one source; the first one set up takes it.
    for (Chosen& c : m_cSubsessions)
        if (c.backChannel() && c.pRtpSubsession && c.pRtpSubsession->rtpSink()) {
            Q_ASSERTL(
                c.pRtpSubsession->rtpSink()->startPlaying(*m_backSource, afterBackChannelPlaying, this));
            return;
        }
}

void QRtspSessionLive555::afterPlaying(void*) { Q_ASSERTL(false); }

void QRtspSessionLive555::afterBackChannelPlaying(void* self)
{
    static_cast<QRtspSessionLive555*>(self)->stopBackChannelSinks();
}

void QRtspSessionLive555::stopBackChannelSinks()
{
    for (Chosen& c : m_cSubsessions)
        if (c.backChannel() && c.pRtpSubsession && c.pRtpSubsession->rtpSink())
            c.pRtpSubsession->rtpSink()->stopPlaying();
}

bool QRtspSessionLive555::play()
{
    trace(QStringLiteral("session play ..."));
    Q_ASSERTL(m_nSessionState == SESSION_STOPPED);
    Q_ASSERTL(m_pRtpSession && m_pRtspClient);
    if (m_nSessionState == SESSION_STOPPED && m_pRtpSession && m_pRtspClient) {
        m_nSessionState = SESSION_PLAY;
        if (m_videoReceiveBuffer > 0)
            rtsp::RtspClient::increaseReceiveBufferTo(m_pRtspClient->socketNum(), m_videoReceiveBuffer);
        m_pRtspClient->sendPlayCommand(*m_pRtpSession, m_pRtspClient->responseHandler(), m_replayStart,
            m_replayEnd, m_scale, m_playExtraHeaders);
        return true;
    }
    error(1, QStringLiteral("session play failed"));
    return false;
}

void QRtspSessionLive555::onPlay()
{
    trace(QStringLiteral("session play ok"));
    m_nSessionState = SESSION_STOPPED;
    m_lastAnswer = now();
    // Without video nothing but the server's answers shows that a connection lives (a talk-back
    // channel receives nothing; a server may send no RTCP): it asks on the default interval when
    // the server named no time-out.
    if (m_keepAliveInterval == -1 && !m_cSubsessions.empty() && !hasVideo()) {
        m_keepAliveInterval = m_defaultKeepAliveInterval;
        trace(QStringLiteral("session timeout is set to %1 seconds").arg(m_keepAliveInterval));
    }
    if (m_owner)
        m_owner->onState(m_tag, 1, QString());
    for (int i = 0; i < int(m_cSubsessions.size()); ++i)
        sendConfiguration(i, m_cSubsessions[size_t(i)].pRtpSubsession);
    startBackChannel();
    scheduleKeepAlive();
}

void QRtspSessionLive555::sendConfiguration(int index, rtsp::MediaSubsession* subsession)
{
    if (index < 0 || index >= int(m_cSubsessions.size()) || !subsession || !m_owner)
        return;
    const Chosen& c = m_cSubsessions[size_t(index)];
    if (c.backChannel())
        return;
    // Delivered straight to the owner: they are not a sign that the camera sends anything.
    for (const QByteArray& frame : subsession->configurationFrames())
        m_owner->onFrame(c.tag, 0, c.codec, c.clockRate,
            reinterpret_cast<const unsigned char*>(frame.constData()), frame.size());
}

void QRtspSessionLive555::sendConfigurationForTag(int tag)
{
    for (int i = 0; i < int(m_cSubsessions.size()); ++i)
        if (m_cSubsessions[size_t(i)].tag == tag)
            sendConfiguration(i, m_cSubsessions[size_t(i)].pRtpSubsession);
}

void QRtspSessionLive555::scheduleKeepAlive()
{
    cancelTask();
    if (m_keepAliveInterval > 0) {
        m_task.set(this, &QRtspSessionLive555::keepAlive);
        m_task.schedule(qint64(m_keepAliveInterval) * 1000);
    }
}

void QRtspSessionLive555::cancelTask() { m_task.cancel(); }

void QRtspSessionLive555::keepAlive()
{
    if (m_keepAliveInterval <= 0)
        return;
    switch (m_keepAliveCommand) {
    case 0:
        sendParameter(true);
        break;
    case 1:
        sendParameter(false);
        break;
    case -1:
        trace(QStringLiteral("Rtsp keep-alive command not defined! Using SET_PARAMETER"));
        sendParameter(false);
        break;
    default:
        break;
    }
    scheduleKeepAlive();
}

bool QRtspSessionLive555::sendParameter(bool get)
{
    trace(get ? QStringLiteral("session get_parameter ...") : QStringLiteral("session set_parameter ..."));
    Q_ASSERTL(m_pRtspClient && m_pRtpSession);
    if (m_pRtspClient && m_pRtpSession && m_nSessionState == SESSION_STOPPED) {
        m_nSessionState = SESSION_SET_GET_PARAMETER;
        if (get)
            m_pRtspClient->sendGetParameterCommand(*m_pRtpSession, m_pRtspClient->responseHandler());
        else
            m_pRtspClient->sendSetParameterCommand(
                *m_pRtpSession, m_pRtspClient->responseHandler(), QByteArray(), QByteArray());
        return true;
    }
    trace(get ? QStringLiteral("get_parameter command failed")
              : QStringLiteral("set_parameter command failed"));
    return false;
}

void QRtspSessionLive555::onParameter()
{
    trace(QStringLiteral("session set/get_parameter ok"));
    m_nSessionState = SESSION_STOPPED;
    countAnswer();
}

void QRtspSessionLive555::countAnswer()
{
    m_lastAnswer = now();
    ++m_keepAliveAnswers;
}

bool QRtspSessionLive555::hasVideo() const
{
    for (const Chosen& c : m_cSubsessions)
        if (c.codec > 0)
            return true;
    return false;
}

bool QRtspSessionLive555::allEnded() const
{
    // Only subsessions that receive can be ended by their sender; a talk-back channel is ours.
    int receiving = 0;
    for (const Chosen& c : m_cSubsessions) {
        if (c.backChannel())
            continue;
        const rtsp::RtpSource* source = c.pRtpSubsession ? c.pRtpSubsession->readSource() : nullptr;
        if (!source || !source->byeReceived())
            return false;
        ++receiving;
    }
    return receiving > 0;
}

void QRtspSessionLive555::error(int code, const QString& text)
{
    trace(QStringLiteral("session error"));
    const QString message = errorText(code, text);
    if (m_owner)
        m_owner->onState(m_tag, 0, message);
    trace(message);
    m_nSessionState = SESSION_STOPPED;
}

void QRtspSessionLive555::onFrame(
    int index, timeval presentationTime, const unsigned char* data, unsigned size)
{
    if (index < 0 || index >= int(m_cSubsessions.size()))
        return;
    ++m_frameCount;
    if (!data || size == 0)
        return;
    m_lastFrame = now();
    Chosen& c = m_cSubsessions[size_t(index)];
    if (m_owner) {
        const qint64 time = m_useTimestamps && c.useTimestamps
            ? qint64(presentationTime.tv_sec) * 1000 + presentationTime.tv_usec / 1000
            : 0;
        m_owner->onFrame(c.tag, time, c.codec, c.clockRate, data, int(size));
    }
    c.lastFrame = now();
}

void QRtspSessionLive555::onUnitEnd(int index)
{
    if (index >= 0 && index < int(m_cSubsessions.size()) && m_owner)
        m_owner->onUnitEnd(m_cSubsessions[size_t(index)].tag);
}

bool QRtspSessionLive555::isAlive(qint64 last, qint64 now, qint64 limit) const
{
    // The clock is monotonic: a change of the system time is neither silence nor life.
    return now - last <= limit;
}

bool QRtspSessionLive555::isActive()
{
    const qint64 t = now();
    const qint64 limit = qint64(m_sessionTimeout) * 1000;
    const auto inactive = [this](int tag) {
        if (m_owner && m_frameCount == 0)
            m_owner->onState(tag, 0, QString());
        return false;
    };
    // A closed or refused control connection ends every kind of stream at once.
    if (m_pRtspClient && m_pRtspClient->connectionLost())
        return inactive(m_tag);
    // The sender said goodbye on every stream: nothing more will come, so the owner need not wait
    // for the time-out to start again.
    if (allEnded()) {
        if (!m_byeLogged) {
            m_byeLogged = true;
            traceAlways(QStringLiteral("session ended by the server (RTCP BYE)"));
        }
        return inactive(m_tag);
    }
    for (Chosen& c : m_cSubsessions) {
        if (rtsp::RtpSource* source = c.pRtpSubsession ? c.pRtpSubsession->readSource() : nullptr) {
            // Sender reports show that the sender still lives, even while it sends no media.
            const quint64 rtcp = source->rtcpPacketsReceived();
            if (rtcp != c.rtcpSeen && c.codec < 0) {
                c.rtcpSeen = rtcp;
                c.lastFrame = t;
            }
        }
        if (c.codec > 0) {
            // Video counts only while pictures come.
            if (!isAlive(c.lastFrame, t, limit))
                return inactive(c.tag);
            continue;
        }
        // Audio and back channels may be silent by nature: the server's answers to the keep-alives
        // stand for them too.
        const qint64 answerLimit = limit + qint64(qMax(0, m_keepAliveInterval)) * 1000;
        if (!isAlive(c.lastFrame, t, limit) && !isAlive(m_lastAnswer, t, answerLimit))
            return inactive(c.tag);
    }
    if (!m_cSubsessions.empty())
        return true;
    if (isAlive(m_lastFrame, t, limit))
        return true;
    return inactive(m_tag);
}

bool QRtspSessionLive555::Shutdown(QRtspLive555SessionObserver* observer)
{
    m_closeObserver = observer;
    if (m_pRtspClient && m_pRtpSession) {
        cancelTask();
        trace(QStringLiteral("session teardown ..."));
        stopBackChannelSinks();
        m_pRtspClient->sendTeardownCommand(*m_pRtpSession, m_pRtspClient->teardownHandler());
    } else if (observer) {
        m_closeObserver = nullptr;
        observer->sessionClosed(this);
    }
    return true;
}

void QRtspSessionLive555::onTeardownResponse(
    QRtspLive555Client* client, int resultCode, const QByteArray& resultText)
{
    if (!client || client != m_pRtspClient.get())
        return;
    if (resultCode != 0)
        error(resultCode, QStringHelpers::wireText(QByteArray(resultText)));
    trace(QStringLiteral("session teardown ok"));
    m_nSessionState = SESSION_STOPPED;
    if (QRtspLive555SessionObserver* observer = std::exchange(m_closeObserver, nullptr))
        observer->sessionClosed(this);
}

void QRtspSessionLive555::close()
{
    m_nSessionState = SESSION_STOPPED;
    cancelTask();
    stopBackChannelSinks();
    m_backSource.reset();
    for (Chosen& c : m_cSubsessions) {
        if (c.sink) {
            c.sink->stopPlaying();
            if (c.pRtpSubsession && c.pRtpSubsession->sink == c.sink.get())
                c.pRtpSubsession->sink = nullptr;
        }
        c.sink.reset();
    }
    m_cSubsessions.clear();
    m_described.clear();
    const bool hadClient = m_pRtspClient != nullptr;
    m_pRtspClient.reset();
    m_pRtpSession.reset();
    if (hadClient)
        trace(QStringLiteral("closed rtsp session "));
}
