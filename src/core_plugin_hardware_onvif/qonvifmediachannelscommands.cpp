// The configuration commands of the media channels: channel data, stream selection, encoder
// changes and the system log.

#include "qonvifmediachannels.h"

#include "app/qsettingswrites.h"
#include "qassert.h"
#include "qonvifmessageparser.h"

#include <QtCore/QSet>

void QOnvifMediaChannels::getVideoChannelData(int index, IfOnvifGetVideoChannelData* cmd)
{
    if (!Q_ASSERTL(index >= 0 && index < m_videoChannels.size())) {
        cmd->setResult(false);
        return;
    }
    QOnvifGetVideoChannelDataRes& res = cmd->res();
    res.deviceData = m_cameraData;
    // A peer never reads the camera's password back; only in-process callers (no user) do.
    if (cmd->user())
        res.deviceData.password.clear();
    res.videoSource = m_videoChannels[index]->videoSource;
    QStringList nodes;
    for (const QString& token : qAsConst(res.videoSource.profiles)) {
        Q_ASSERTL(m_profiles.contains(token));
        const QOnvifProfile profile = m_profiles.value(token);
        res.profiles << profile;
        if (!profile.videoEncoder.isEmpty()) {
            Q_ASSERTL(m_videoEncoders.contains(profile.videoEncoder));
            res.encoders << m_videoEncoders.value(profile.videoEncoder);
        }
        if (!profile.ptzToken.isEmpty() && !nodes.contains(profile.ptzToken))
            nodes << profile.ptzToken;
    }
    for (const QString& node : qAsConst(nodes)) {
        Q_ASSERTL(m_ptzConfigs.contains(node));
        res.ptzNodes << m_ptzConfigs.value(node);
    }
    cmd->setResult(true);
}

void QOnvifMediaChannels::getAudioChannelData(int index, IfOnvifGetAudioChannelData* cmd)
{
    if (!Q_ASSERTL(index >= 0 && index < m_audioChannels.size())) {
        cmd->setResult(false);
        return;
    }
    QOnvifGetAudioChannelDataRes& res = cmd->res();
    res.camera.address = m_cameraData.address;
    res.camera.manufacturer = m_cameraData.manufacturer;
    res.camera.model = m_cameraData.model;
    res.audioSource = m_audioChannels[index]->audioSource;
    const QString profile = res.audioSource.profiles.value(0);
    if (!profile.isEmpty()) {
        const QString encoder = m_profiles.value(profile).audioEncoder;
        Q_ASSERTL(m_audioEncoders.contains(m_profiles[profile].audioEncoder));
        res.encoder = m_audioEncoders.value(encoder);
    }
    cmd->setResult(true);
}

bool QOnvifMediaChannels::isStreamProfileValid(const QOnvifStreamProfile& stream, bool allowEmpty) const
{
    if (stream.profile.isEmpty())
        return allowEmpty;
    if (!m_profiles.contains(stream.profile))
        return false;
    if (stream.transport != QLatin1String("Multicast"))
        return true;
    const QOnvifVideoEncoder encoder = m_videoEncoders.value(m_profiles.value(stream.profile).videoEncoder);
    const QString& address = encoder.multicastSettings.address;
    return !address.isEmpty() && address != QLatin1String("0.0.0.0") && encoder.multicastSettings.port > 0;
}

void QOnvifMediaChannels::setStreamProfiles(int index, IfOnvifSetStreamProfiles* cmd)
{
    if (!Q_ASSERTL(index >= 0 && index < m_videoChannels.size())) {
        cmd->setResult(false);
        return;
    }
    const QOnvifSetStreamProfilesReq& req = cmd->req();
    if (!isStreamProfileValid(req.stream1, false) || !isStreamProfileValid(req.stream2, true)
        || !isStreamProfileValid(req.stream3, true)) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    QOnvifVideoSource& source = m_videoChannels[index]->videoSource;
    const QOnvifVideoSource before = source;
    source.streams[0] = req.stream1;
    source.streams[1] = req.stream2;
    source.streams[2] = req.stream3;
    // A choice its file cannot keep is undone before the streams change: it would be otherwise at
    // the next start.
    if (!saveStreamProfiles(source)) {
        source = before;
        cmd->setError(
            IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The stream profiles"), m_settings.get()));
        return;
    }
    startStreams(index);
    cmd->setResult(true);
}

void QOnvifMediaChannels::setVideoEncoder(int, IfOnvifSetVideoEncoder* cmd)
{
    const QOnvifVideoEncoder& encoder = cmd->req().encoder;
    post(creator().setVideoEncoderConfiguration(encoder), MediaService, SetVideoEncoder, encoder.token);
    m_videoEncoders.insert(encoder.token, encoder);
    cmd->setResult(true);
}

void QOnvifMediaChannels::setAudioEncoder(int, IfOnvifSetAudioEncoder* cmd)
{
    const QOnvifAudioEncoder& encoder = cmd->req().encoder;
    post(creator().setAudioEncoderConfiguration(encoder), MediaService, SetAudioEncoder, encoder.token);
    cmd->setResult(true);
}

void QOnvifMediaChannels::requestEncoder(const QString& operation, const QString& token)
{
    post(creator().getMediaConfiguration(operation, token), MediaService);
}

void QOnvifMediaChannels::onVideoEncoderChanged(const QString& token)
{
    QSet<QString> using_;
    for (auto it = m_profiles.cbegin(); it != m_profiles.cend(); ++it)
        if (it->videoEncoder == token)
            using_.insert(it.key());
    if (!using_.isEmpty())
        for (const VideoChannel* c : qAsConst(m_videoChannels))
            for (int n = 0; n < 3; ++n)
                if (using_.contains(c->videoSource.streams[n].profile))
                    requestStreamUri(c->videoSource.token, n, c->videoSource.streams[n]);
    requestEncoder(QStringLiteral("trt:GetVideoEncoderConfiguration"), token);
}

void QOnvifMediaChannels::onAudioEncoderChanged(const QString& token)
{
    QSet<QString> using_;
    for (auto it = m_profiles.cbegin(); it != m_profiles.cend(); ++it)
        if (it->audioEncoder == token)
            using_.insert(it.key());
    if (!using_.isEmpty())
        for (const VideoChannel* c : qAsConst(m_videoChannels))
            for (int n = 0; n < 3; ++n)
                if (using_.contains(c->videoSource.streams[n].profile))
                    requestStreamUri(c->videoSource.token, n, c->videoSource.streams[n]);
    requestEncoder(QStringLiteral("trt:GetAudioEncoderConfiguration"), token);
}

void QOnvifMediaChannels::getSystemLog(int, IfOnvifGetSystemLog* cmd)
{
    if (m_pendingSystemLog && !m_pendingSystemLog->isFinished()) {
        cmd->cancel();
        return;
    }
    const QString type = cmd->req().logType;
    if (type != QLatin1String("System") && type != QLatin1String("Access")) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    m_pendingSystemLog = QIfPtr<IfOnvifGetSystemLog>(cmd);
    post(creator().getSystemLog(type), DeviceService, SystemLog);
}

void QOnvifMediaChannels::onSystemLog(QOnvifMessageParser& parser, bool failed)
{
    if (m_pendingSystemLog && !m_pendingSystemLog->isFinished()) {
        // A log runs long: bounded by the reply's own cap, not by a name's.
        m_pendingSystemLog->res().log = failed
            ? QString()
            : parser.value(QStringLiteral("//*:SystemLog/*:String"), true, int(MaxReplyBytes));
        m_pendingSystemLog->setResult(true);
    }
    m_pendingSystemLog.reset();
}
