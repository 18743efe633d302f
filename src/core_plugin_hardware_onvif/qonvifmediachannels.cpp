#include "qonvifmediachannels.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "ifhardwaremanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/iftask.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qhardwareaudiobackchannelhelper.h"
#include "qhardwarevideochannelhelper.h"
#include "qonvifmessageparser.h"
#include "qonvifnamespaces.h"
#include "qonvifrtspstreammanager.h"

#include <QtCore/QCoreApplication>
#include <QtXmlPatterns/QXmlResultItems>

#include <cmath>

namespace {

QOnvifService::Options serviceOptions()
{
    QOnvifService::Options o;
    o.source = QStringLiteral("OnvifMediaChannels");
    o.tagging = QOnvifService::Tagging::CmdType;
    return o;
}

int toInt(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

// Decimal ONVIF values are kept in thousandths, halves rounded upwards.
int thousandths(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 2e6)
        return 0;
    return qRound(v * 1000.0);
}

QString profileAt(const QStringList& profiles, int i)
{
    return i >= 0 && i < profiles.size() ? profiles.at(i) : QString();
}

QString streamKey(const QString& token, int stream, const char* what)
{
    return QStringLiteral("%1/stream%2%3").arg(token).arg(stream).arg(QLatin1String(what));
}

} // namespace

QOnvifMediaChannels::QOnvifMediaChannels(IfApp* app, IfHardwareManager* hardwareManager, IfSettings* settings,
    IfTaskScheduler* queue, QObject* parent)
    : QOnvifService(app ? app->log() : nullptr, serviceOptions(), parent)
    , m_app(app)
    , m_hardwareManager(hardwareManager)
    , m_settings(settings)
    , m_queue(queue)
    , m_callbacks(queue)
{
    for (int i = 0; i < 10; ++i)
        m_services << QString();
}

QOnvifMediaChannels::~QOnvifMediaChannels()
{
    clearChannels();
    m_pendingSystemLog.reset();
    m_settings.reset();
}

void QOnvifMediaChannels::setDevice(const QOnvifCameraData& camera, const QStringList& services)
{
    m_cameraData = camera;
    m_services = services;
    while (m_services.size() < 10)
        m_services << QString();
    setAddress(camera.address);
    creator().setCredentials(camera.login, camera.password);
}

void QOnvifMediaChannels::startDiscovery()
{
    connectService();
    sendMediaRequest(QStringLiteral("trt:GetVideoSources"), VideoSources);
}

void QOnvifMediaChannels::setDebugTrace(bool on)
{
    QOnvifService::setDebugTrace(on);
    for (VideoChannel* c : qAsConst(m_videoChannels))
        if (c->streamManager)
            c->streamManager->m_debugTrace = on;
}

void QOnvifMediaChannels::clearChannels()
{
    m_callbacks.disconnectAll();
    disconnectService();
    for (int i = 0; i < m_videoChannels.size(); ++i)
        deleteVideoChannel(i);
    qDeleteAll(m_videoChannels);
    m_videoChannels.clear();
    m_videoIndex.clear();
    for (int i = 0; i < m_audioChannels.size(); ++i)
        deleteAudioChannel(i);
    qDeleteAll(m_audioChannels);
    m_audioChannels.clear();
    m_audioIndex.clear();
    m_ptzConfigs.clear();
    m_profiles.clear();
    // A reconnection reads the encoders again, so a camera changed meanwhile is never shown stale.
    m_videoEncoders.clear();
    m_audioEncoders.clear();
}

QList<QOnvifVideoSource> QOnvifMediaChannels::videoSources() const
{
    QList<QOnvifVideoSource> list;
    for (const VideoChannel* c : m_videoChannels) {
        QOnvifVideoSource s = c->videoSource;
        s.name = c->helper ? c->helper->channelName() : QString();
        list << s;
    }
    return list;
}

QList<QOnvifAudioSource> QOnvifMediaChannels::audioSources() const
{
    QList<QOnvifAudioSource> list;
    for (const AudioChannel* c : m_audioChannels) {
        QOnvifAudioSource s = c->audioSource;
        s.name = c->helper ? c->helper->channelName() : QString();
        list << s;
    }
    return list;
}

QStringList QOnvifMediaChannels::backChannelList() const
{
    QStringList list;
    for (const VideoChannel* c : m_videoChannels)
        if (c->backChannel)
            list << c->backChannel->channelName();
    return list;
}

QHardwareVideoChannelHelper* QOnvifMediaChannels::videoHelper(int index) const
{
    return index >= 0 && index < m_videoChannels.size() ? m_videoChannels[index]->helper.get() : nullptr;
}

QHardwareAudioChannelHelper* QOnvifMediaChannels::audioHelper(int index) const
{
    return index >= 0 && index < m_audioChannels.size() ? m_audioChannels[index]->helper.get() : nullptr;
}

QHardwareAudioBackChannelHelper* QOnvifMediaChannels::backChannelHelper(int index) const
{
    return index >= 0 && index < m_videoChannels.size() ? m_videoChannels[index]->backChannel.get() : nullptr;
}

QOnvifRtspStreamManager* QOnvifMediaChannels::streamManager(int index) const
{
    return index >= 0 && index < m_videoChannels.size() ? m_videoChannels[index]->streamManager.get() : nullptr;
}

void QOnvifMediaChannels::post(const QByteArray& body, Service service, int kind, const QVariant& extra)
{
    postRequest(body, m_services.value(service), kind, extra);
}

void QOnvifMediaChannels::sendMediaRequest(const QString& action, int kind)
{
    if (m_services.value(MediaService).isEmpty())
        return;
    const QOnvifNamespaces ns { { QStringLiteral("trt"), QOnvifNs::trt } };
    post(creator().simpleRequest(action, ns, true), MediaService, kind);
}

void QOnvifMediaChannels::reportError(const QString& text)
{
    if (m_hardwareManager)
        m_hardwareManager->setHardwareState(m_cameraData.hardwareId, QHardwareState { text, true });
}

void QOnvifMediaChannels::handleReply(int kind, const QVariant& extra, QOnvifMessageParser& parser,
    QNetworkReply*, bool failed, QStringList&)
{
    dispatch(kind, extra, parser, failed);
}

void QOnvifMediaChannels::handleBody(int kind, const QVariant& extra, const QByteArray& body, bool failed)
{
    QOnvifMessageParser parser(body);
    dispatch(kind, extra, parser, failed);
}

void QOnvifMediaChannels::dispatch(int kind, const QVariant& extra, QOnvifMessageParser& parser, bool failed)
{
    switch (kind) {
    case VideoSources:
        if (failed) {
            reportError(QCoreApplication::translate("QOnvifMediaChannels", "Unable to get video sources configuration!"));
        } else {
            parseVideoSources(parser);
            sendMediaRequest(QStringLiteral("trt:GetAudioSources"), AudioSources);
        }
        emit videoSourcesChanged();
        return;
    case AudioSources:
        if (!failed)
            parseAudioSources(parser);
        emit audioSourcesChanged();
        sendMediaRequest(QStringLiteral("trt:GetProfiles"), Dispatched);
        return;
    case RemovePreset:
        if (!extra.toString().isEmpty())
            post(creator().getPresets(extra.toString()), PtzService, Dispatched, extra.toString());
        return;
    case SetVideoEncoder:
        if (failed)
            requestEncoder(QStringLiteral("trt:GetVideoEncoderConfiguration"), extra.toString());
        else
            onVideoEncoderChanged(extra.toString());
        return;
    case SetAudioEncoder:
        if (failed)
            requestEncoder(QStringLiteral("trt:GetAudioEncoderConfiguration"), extra.toString());
        else
            onAudioEncoderChanged(extra.toString());
        return;
    case SystemLog:
        onSystemLog(parser, failed);
        return;
    default:
        break;
    }
    if (failed)
        return;
    if (parser.exists(QStringLiteral("//*:GetProfilesResponse"))) {
        parseProfiles(parser);
    } else if (dispatchPicture(extra, parser)) {
    } else if (parser.exists(QStringLiteral("//*:GetSnapshotUriResponse"))) {
        const QString token = extra.toString();
        if (m_profiles.contains(token))
            m_profiles[token].snapshotUri = parser.value(QStringLiteral("//*:MediaUri/*:Uri"));
    } else if (parser.exists(QStringLiteral("//*:GetStreamUriResponse"))) {
        const QString uri = parser.value(QStringLiteral("//*:MediaUri/*:Uri"));
        const QVariantList data = extra.toList();
        const QString token = data.value(0).toString();
        bool ok = false;
        int streamNum = data.size() > 1 ? data.at(1).toInt(&ok) : -1;
        if (!ok)
            streamNum = -1;
        onStreamUri(uri, token, streamNum);
        if (!token.isEmpty())
            updateStream(m_videoIndex.value(token, -1), streamNum, !uri.isEmpty());
    } else if (parser.exists(QStringLiteral("//*:GetVideoEncoderConfigurationResponse"))) {
        parseVideoEncoder(parser, QStringLiteral("//*:Configuration"));
    } else if (parser.exists(QStringLiteral("//*:GetAudioEncoderConfigurationResponse"))) {
        parseAudioEncoder(parser, QStringLiteral("//*:Configuration"));
    }
}

void QOnvifMediaChannels::parseVideoSources(QOnvifMessageParser& parser)
{
    QXmlResultItems items;
    parser.evaluate(QStringLiteral("//*:VideoSources"), items);
    QStringList tokens;
    for (QXmlItem item = items.next(); !item.isNull(); item = items.next()) {
        parser.setFocus(item);
        tokens << parser.value(QStringLiteral("./@token"), true, QOnvifMessageParser::MaxNameChars);
    }
    for (const QString& token : qAsConst(tokens)) {
        if (!addVideoChannel(token) || m_services.value(ImagingService).isEmpty())
            continue;
        for (const char* op : { "timg:GetOptions", "timg:GetImagingSettings", "timg:GetMoveOptions" })
            sendImagingRequest(QString::fromLatin1(op), token);
    }
}

void QOnvifMediaChannels::parseAudioSources(QOnvifMessageParser& parser)
{
    // Each source's channel count is read with the source as context: the token is the camera's
    // text and is never spliced into a query.
    QXmlResultItems items;
    parser.evaluate(QStringLiteral("//*:AudioSources"), items);
    QList<QPair<QString, int>> sources;
    for (QXmlItem item = items.next(); !item.isNull(); item = items.next()) {
        parser.setFocus(item);
        sources.append({ parser.value(QStringLiteral("./@token"), true, QOnvifMessageParser::MaxNameChars),
            toInt(parser.value(QStringLiteral("./tt:Channels"))) });
    }
    for (const auto& source : qAsConst(sources))
        if (addAudioChannel(source.first))
            m_audioChannels.last()->audioSource.channels = source.second;
}

void QOnvifMediaChannels::parseProfiles(QOnvifMessageParser& parser)
{
    QXmlResultItems items;
    parser.evaluate(QStringLiteral("//*:Profiles"), items);
    for (QXmlItem item = items.next(); !item.isNull(); item = items.next()) {
        parser.setFocus(item);
        parseProfile(parser);
    }
    for (int i = 0; i < m_videoChannels.size(); ++i) {
        VideoChannel* c = m_videoChannels[i];
        if (c->videoSource.profiles.isEmpty())
            continue;
        loadStreamProfiles(c->videoSource);
        startStreams(i);
    }
    emit videoSourcesChanged();
    emit audioSourcesChanged();
}

// One item of "//*:Profiles", the parser's focus.
void QOnvifMediaChannels::parseProfile(QOnvifMessageParser& parser)
{
    QOnvifProfile profile;
    profile.clear();
    profile.token = parser.value(QStringLiteral("./@token"), true, QOnvifMessageParser::MaxNameChars);
    profile.name = parser.value(QStringLiteral("./tt:Name"), true, QOnvifMessageParser::MaxNameChars);
    const QString videoSource = parser.value(QStringLiteral("./tt:VideoSourceConfiguration/tt:SourceToken"));
    profile.videoEncoder = parser.value(QStringLiteral("./tt:VideoEncoderConfiguration/@token"));
    if (!profile.videoEncoder.isEmpty() && !m_videoEncoders.contains(profile.videoEncoder))
        parseVideoEncoder(parser, QStringLiteral("./tt:VideoEncoderConfiguration"));
    profile.ptzToken = parser.value(QStringLiteral("./tt:PTZConfiguration/tt:NodeToken"));
    const int videoIndex = m_videoIndex.value(videoSource, -1);
    if (videoIndex >= 0) {
        QOnvifVideoSource& source = m_videoChannels[videoIndex]->videoSource;
        source.profiles << profile.token;
        source.configToken = parser.value(QStringLiteral("./tt:VideoSourceConfiguration/@token"));
    }
    const QString audioSource = parser.value(QStringLiteral("./tt:AudioSourceConfiguration/tt:SourceToken"));
    profile.audioEncoder = parser.value(QStringLiteral("./tt:AudioEncoderConfiguration/@token"));
    const int audioIndex = m_audioIndex.value(audioSource, -1);
    if (audioIndex >= 0) {
        QOnvifAudioSource& source = m_audioChannels[audioIndex]->audioSource;
        source.profiles << profile.token;
        source.configToken = parser.value(QStringLiteral("./tt:AudioSourceConfiguration/@token"));
    }
    if (!profile.audioEncoder.isEmpty() && !m_audioEncoders.contains(profile.audioEncoder))
        parseAudioEncoder(parser, QStringLiteral("./tt:AudioEncoderConfiguration"));
    if (parser.exists(QStringLiteral("./tt:Extension"))) {
        profile.audioOutput = parser.value(QStringLiteral("./tt:Extension/tt:AudioOutputConfiguration/@token"));
        profile.audioDecoder = parser.value(QStringLiteral("./tt:Extension/tt:AudioDecoderConfiguration/@token"));
    }
    m_profiles.insert(profile.token, profile);
    if (!profile.ptzToken.isEmpty()) {
        if (!m_ptzConfigs.contains(profile.ptzToken))
            parsePtzConfiguration(parser, videoIndex);
        if (m_ptzConfigs.contains(profile.ptzToken))
            m_ptzConfigs[profile.ptzToken].profiles << profile.token;
        post(creator().getPresets(profile.token), PtzService, Dispatched, profile.token);
    }
    post(creator().getSnapshotUri(profile.token), MediaService, Dispatched, profile.token);
}

void QOnvifMediaChannels::parseVideoEncoder(QOnvifMessageParser& parser, const QString& base)
{
    const auto v = [&](const char* suffix) { return parser.value(base + QLatin1String(suffix)); };
    QOnvifVideoEncoder e;
    e.token = v("/@token");
    e.name = v("/tt:Name");
    e.codec = v("/tt:Encoding");
    e.cx = toInt(v("/tt:Resolution/tt:Width"));
    e.cy = toInt(v("/tt:Resolution/tt:Height"));
    e.quality = thousandths(v("/tt:Quality"));
    e.framerateLimit = toInt(v("/tt:RateControl/tt:FrameRateLimit"));
    e.encInterval = toInt(v("/tt:RateControl/tt:EncodingInterval"));
    e.bitrateLimit = toInt(v("/tt:RateControl/tt:BitrateLimit"));
    e.multicastSettings.address = v("/tt:Multicast/tt:Address/tt:IPv4Address");
    e.multicastSettings.port = toInt(v("/tt:Multicast/tt:Port"));
    e.multicastSettings.ttl = toInt(v("/tt:Multicast/tt:TTL"));
    e.sessionTimeout = v("/tt:SessionTimeout");
    m_videoEncoders.insert(e.token, e);
}

void QOnvifMediaChannels::parseAudioEncoder(QOnvifMessageParser& parser, const QString& base)
{
    const auto v = [&](const char* suffix) { return parser.value(base + QLatin1String(suffix)); };
    QOnvifAudioEncoder e;
    e.token = v("/@token");
    e.name = v("/tt:Name");
    e.codec = v("/tt:Encoding");
    e.bitrate = toInt(v("/tt:Bitrate"));
    e.sampleRate = toInt(v("/tt:SampleRate"));
    e.multicastSettings.address = v("/tt:Multicast/tt:Address/tt:IPv4Address");
    e.multicastSettings.port = toInt(v("/tt:Multicast/tt:Port"));
    e.multicastSettings.ttl = toInt(v("/tt:Multicast/tt:TTL"));
    e.sessionTimeout = v("/tt:SessionTimeout");
    m_audioEncoders.insert(e.token, e);
}

bool QOnvifMediaChannels::addVideoChannel(const QString& token)
{
    const int index = m_videoChannels.size();
    auto* c = new VideoChannel;
    c->videoSource.clear();
    c->videoSource.token = token;
    c->helper.reset(new QHardwareVideoChannelHelper(m_cameraData.hardwareId, index, m_app, m_queue, m_hardwareManager));
    c->helper->setConfigView(QStringLiteral("OnvifCameraConfigView"));
    c->helper->setWebViewEnabled(true);
    c->helper->setLogViewEnabled(false);
    QObjectProxyObserver* proxy = c->helper->proxy();
    // clang-format off
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifMediaChannels::getVideoChannelData));
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifMediaChannels::setVideoEncoder));
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifMediaChannels::setStreamProfiles));
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifMediaChannels::getSystemLog));
    // clang-format on
    c->helper->start();
    c->videoSource.channel = c->helper->deviceChannel();
    c->streamManager.reset(new QOnvifRtspStreamManager(m_app, m_queue, m_cameraData));
    c->streamManager->m_debugTrace = debugTrace();
    m_videoIndex.insert(token, index);
    m_videoChannels.append(c);
    return c->videoSource.channel != -1;
}

bool QOnvifMediaChannels::addAudioChannel(const QString& token)
{
    const int index = m_audioChannels.size();
    auto* c = new AudioChannel;
    c->audioSource.clear();
    c->audioSource.token = token;
    c->helper.reset(new QHardwareAudioChannelHelper(m_cameraData.hardwareId, index, m_app, m_queue, m_hardwareManager));
    c->helper->setConfigView(QStringLiteral("OnvifAudioConfigView"));
    c->helper->setWebViewEnabled(false);
    c->helper->setLogViewEnabled(false);
    QObjectProxyObserver* proxy = c->helper->proxy();
    // clang-format off
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifMediaChannels::getAudioChannelData));
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifMediaChannels::setAudioEncoder));
    // clang-format on
    c->helper->start();
    m_audioIndex.insert(token, index);
    m_audioChannels.append(c);
    return c->helper->deviceChannel() != -1;
}

void QOnvifMediaChannels::deleteVideoChannel(int index)
{
    if (index < 0 || index >= m_videoChannels.size())
        return;
    removeBackChannel(index);
    VideoChannel* c = m_videoChannels[index];
    if (c->helper) {
        c->helper->stop();
        c->helper.reset();
    }
    c->streamManager.reset();
    c->videoSource.channel = -1;
}

void QOnvifMediaChannels::deleteAudioChannel(int index)
{
    if (index < 0 || index >= m_audioChannels.size())
        return;
    AudioChannel* c = m_audioChannels[index];
    if (c->helper) {
        c->helper->stop();
        c->helper.reset();
    }
}

void QOnvifMediaChannels::loadStreamProfiles(QOnvifVideoSource& source) const
{
    const QStringList& profiles = source.profiles;
    const auto stored = [&](int stream, const char* what, const QVariant& fallback = QVariant()) {
        return m_settings ? m_settings->value(streamKey(source.token, stream, what), fallback).toString()
                          : fallback.toString();
    };
    source.streams[0].profile = stored(1, "Profile");
    if (source.streams[0].profile.isEmpty()) {
        // A camera seen for the first time: its first three profiles, over UDP.
        for (int i = 0; i < 3; ++i) {
            source.streams[i].profile = profileAt(profiles, i);
            source.streams[i].transport = QStringLiteral("UDP");
        }
        return;
    }
    if (!profiles.contains(source.streams[0].profile))
        source.streams[0].profile = profileAt(profiles, 0);
    for (int i = 1; i < 3; ++i) {
        QString p = stored(i + 1, "Profile");
        if (!p.isEmpty() && !profiles.contains(p))
            p = profileAt(profiles, i);
        source.streams[i].profile = p;
    }
    for (int i = 0; i < 3; ++i)
        source.streams[i].transport = stored(i + 1, "Transport", QStringLiteral("UDP"));
}

bool QOnvifMediaChannels::saveStreamProfiles(const QOnvifVideoSource& source)
{
    if (!m_settings)
        return true;
    QVariantHash values;
    for (int i = 0; i < 3; ++i) {
        values.insert(streamKey(source.token, i + 1, "Profile"), source.streams[i].profile);
        values.insert(streamKey(source.token, i + 1, "Transport"), source.streams[i].transport);
    }
    return QSettingsWrites::storeValues(m_settings.get(), values);
}

void QOnvifMediaChannels::startStreams(int index)
{
    if (index < 0 || index >= m_videoChannels.size())
        return;
    VideoChannel* c = m_videoChannels[index];
    const QOnvifVideoSource source = c->videoSource;
    int count = 0;
    if (!source.streams[0].profile.isEmpty() && c->helper && c->helper->deviceChannel() != -1) {
        requestStreamUri(source.token, 0, source.streams[0]);
        const QOnvifProfile profile = m_profiles.value(source.streams[0].profile);
        if (!profile.audioDecoder.isEmpty() && !profile.audioOutput.isEmpty())
            addBackChannel(index);
        else
            removeBackChannel(index);
        count = 1;
        if (!source.streams[1].profile.isEmpty()) {
            requestStreamUri(source.token, 1, source.streams[1]);
            count = 2;
            if (!source.streams[2].profile.isEmpty()) {
                requestStreamUri(source.token, 2, source.streams[2]);
                count = 3;
            }
        }
    }
    // Streams the selection no longer names stop now rather than run on unseen.
    if (c->streamManager)
        for (int n = count; n < 3; ++n)
            c->streamManager->stopStream(n);
    if (c->helper)
        c->helper->setStreamCount(count);
    emit backChannelListChanged();
}

void QOnvifMediaChannels::requestStreamUri(const QString& videoSource, int streamNum, const QOnvifStreamProfile& stream)
{
    if (!Q_ASSERTL(!videoSource.isEmpty() && streamNum >= 0 && streamNum <= 3))
        return;
    if (stream.profile.isEmpty())
        return;
    const bool multicast = stream.transport == QLatin1String("Multicast");
    const QString type = multicast ? QStringLiteral("RTP-Multicast") : QStringLiteral("RTP-Unicast");
    const QString protocol = multicast ? QStringLiteral("UDP") : stream.transport;
    post(creator().getStreamUri(stream.profile, type, protocol), MediaService, Dispatched,
        QVariantList { videoSource, streamNum });
}

void QOnvifMediaChannels::onStreamUri(const QString& uri, const QString& token, int streamNum)
{
    if (token.isEmpty() || streamNum < 0 || streamNum > 3)
        return;
    const int index = m_videoIndex.value(token, -1);
    if (index < 0 || index >= m_videoChannels.size())
        return;
    VideoChannel* c = m_videoChannels[index];
    if (!Q_ASSERTL(c->streamManager) || !c->helper || streamNum > 2)
        return;
    const QOnvifStreamProfile& stream = c->videoSource.streams[streamNum];
    c->streamManager->setStreamUri(streamNum, uri, stream.transport);
    c->streamManager->setVideoChannel(streamNum, c->helper->channelObject(), c->helper->deviceChannel());
    if (streamNum == 0) {
        attachAudioChannel(index, stream.profile);
        c->streamManager->setStreamUri(QOnvifRtspStreamManager::BackChannelStream, uri, stream.transport);
    }
}

void QOnvifMediaChannels::attachAudioChannel(int index, const QString& profile)
{
    for (const AudioChannel* a : qAsConst(m_audioChannels)) {
        if (!a->helper || a->helper->deviceChannel() == -1 || a->audioSource.profiles.value(0) != profile)
            continue;
        m_videoChannels[index]->streamManager->setAudioChannel(0, a->helper->channelObject(), a->helper->deviceChannel());
        return;
    }
}

void QOnvifMediaChannels::updateStream(int index, int streamNum, bool hasUri)
{
    if (index < 0 || index >= m_videoChannels.size() || streamNum < 0 || streamNum > 3)
        return;
    QOnvifRtspStreamManager* streams = m_videoChannels[index]->streamManager.get();
    if (!streams)
        return;
    if (hasUri)
        streams->startStream(streamNum);
    else
        streams->stopStream(streamNum);
    // The back-channel slot follows stream 1 while the back channel has a source.
    if (streamNum == 0)
        onBackChannelStateChanged(index);
}

void QOnvifMediaChannels::addBackChannel(int index)
{
    if (!Q_ASSERTL(index >= 0 && index < m_videoChannels.size()))
        return;
    VideoChannel* c = m_videoChannels[index];
    // The channel keeps its back channel while its stream-1 profile keeps an audio output.
    if (c->backChannel)
        return;
    // Numbered by its video channel, so that several video sources each get their own.
    c->backChannel.reset(new QHardwareAudioBackChannelHelper(m_cameraData.hardwareId, index, m_app, m_queue, m_hardwareManager));
    c->backChannel->start();
    m_callbacks.connectEmpty(c->backChannel->stateNotifier(), this, &QOnvifMediaChannels::onBackChannelStateChanged, index);
}

void QOnvifMediaChannels::removeBackChannel(int index)
{
    if (!Q_ASSERTL(index >= 0 && index < m_videoChannels.size()))
        return;
    VideoChannel* c = m_videoChannels[index];
    if (!c->backChannel)
        return;
    m_callbacks.disconnect(c->backChannel->stateNotifier());
    c->backChannel->stop();
    c->backChannel.reset();
    if (c->streamManager) {
        c->streamManager->setBackChannelSource(QString());
        c->streamManager->stopStream(QOnvifRtspStreamManager::BackChannelStream);
    }
}

// The back-channel session runs while someone talks or a sound plays on the channel.
void QOnvifMediaChannels::onBackChannelStateChanged(int index)
{
    if (index < 0 || index >= m_videoChannels.size())
        return;
    VideoChannel* c = m_videoChannels[index];
    if (!c->streamManager)
        return;
    const bool active = c->backChannel && c->backChannel->isActive();
    c->streamManager->setBackChannelSource(active ? c->backChannel->channelObject() : QString());
    if (active)
        c->streamManager->startStream(QOnvifRtspStreamManager::BackChannelStream);
    else
        c->streamManager->stopStream(QOnvifRtspStreamManager::BackChannelStream);
}
