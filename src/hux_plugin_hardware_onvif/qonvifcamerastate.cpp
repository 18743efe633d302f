#include "qonvifcamerastate.h"

#include <limits>

void QOnvifCameraState::load(const QOnvifGetVideoChannelDataRes& answer)
{
    m_camera = answer.deviceData;
    m_source = answer.videoSource;
    m_nodes.clear();
    m_encoders.clear();
    m_profiles.clear();
    for (const QOnvifPtzNode& node : answer.ptzNodes)
        m_nodes.insert(node.token, node);
    for (QOnvifVideoEncoder encoder : answer.encoders) {
        // Held to what the port and TTL fields can show, so that an untouched field is no change.
        encoder.multicastSettings.port = qBound(0, encoder.multicastSettings.port, 65535);
        encoder.multicastSettings.ttl = qBound(0, encoder.multicastSettings.ttl, 255);
        m_encoders.insert(encoder.token, encoder);
    }
    for (const QOnvifProfile& profile : answer.profiles)
        m_profiles.insert(profile.token, profile);
}

QList<QPair<QString, QString>> QOnvifCameraState::profileItems() const
{
    QList<QPair<QString, QString>> items;
    items.reserve(m_source.profiles.size());
    for (const QString& token : m_source.profiles) {
        const auto found = m_profiles.constFind(token);
        items.append({ found == m_profiles.constEnd() ? QString() : found->name, token });
    }
    return items;
}

int QOnvifCameraState::offeredModes() const
{
    const int count = m_source.profiles.size();
    if (count == 1)
        return 1;
    return count <= 2 ? 2 : 3;
}

int QOnvifCameraState::initialMode() const
{
    if (!m_source.streams[2].profile.isEmpty())
        return 2;
    return m_source.streams[1].profile.isEmpty() ? 0 : 1;
}

QStringList QOnvifCameraState::transports() const
{
    const QOnvifStreamingOptions& options = m_camera.streamingOptions;
    QStringList names { QStringLiteral("UDP") };
    if (options.hasRtpTcp)
        names << QStringLiteral("TCP");
    if (options.hasRtpRtspTcp)
        names << QStringLiteral("RTSP");
    names << QStringLiteral("HTTP");
    if (options.hasMulticast)
        names << QStringLiteral("Multicast");
    return names;
}

int QOnvifCameraState::transportIndex(const QStringList& transports, const QString& name)
{
    const int index = transports.indexOf(name);
    return index < 0 ? 0 : index;
}

QOnvifSliderSetup QOnvifCameraState::slider(const QOnvifIntRange& range)
{
    QOnvifSliderSetup setup;
    setup.hidden = range.min == range.max;
    setup.minimum = range.min;
    // A camera's range upside down shows as an empty one at its minimum.
    setup.maximum = qMax(range.min, range.max);
    // In 64 bits: the bounds may be any two int32 values.
    const qint64 step = (qint64(setup.maximum) - qint64(setup.minimum)) / 256;
    setup.singleStep = step < 2 ? 1 : int(step);
    setup.pageStep = int(qMin<qint64>(qint64(setup.singleStep) * 5, std::numeric_limits<int>::max()));
    return setup;
}

QList<QOnvifVideoEncoder> QOnvifCameraState::encoderWrites(
    const QOnvifStreamFormValues (&streams)[StreamCount]) const
{
    QList<QOnvifVideoEncoder> writes;
    QString used[StreamCount];
    for (int s = 0; s < StreamCount; ++s) {
        const QOnvifStreamFormValues& form = streams[s];
        if (form.profileToken.isEmpty())
            continue;
        const QString encoderToken = profile(form.profileToken).videoEncoder;
        // A stream skipped before counts as an empty token.
        bool shared = false;
        for (int earlier = 0; earlier < s; ++earlier)
            shared = shared || used[earlier] == encoderToken;
        if (shared)
            continue;
        used[s] = encoderToken;
        QOnvifVideoEncoder encoder = this->encoder(encoderToken);
        const QOnvifMulticastSettings& loaded = encoder.multicastSettings;
        if (form.multicastAddress == loaded.address && form.multicastPort == loaded.port
            && form.multicastTtl == loaded.ttl)
            continue;
        encoder.multicastSettings.address = form.multicastAddress;
        encoder.multicastSettings.port = form.multicastPort;
        encoder.multicastSettings.ttl = form.multicastTtl;
        writes.append(encoder);
    }
    return writes;
}

bool QOnvifCameraState::streamProfiles(
    const QOnvifStreamFormValues (&streams)[StreamCount], int mode, QOnvifSetStreamProfilesReq* out)
{
    if (streams[0].profileToken.isEmpty() || streams[0].transport.isEmpty())
        return false;
    out->stream1 = { streams[0].profileToken, streams[0].transport };
    out->stream2 = (mode == 1 || mode == 2)
        ? QOnvifStreamProfile { streams[1].profileToken, streams[1].transport }
        : QOnvifStreamProfile();
    out->stream3 = mode == 2 ? QOnvifStreamProfile { streams[2].profileToken, streams[2].transport }
                             : QOnvifStreamProfile();
    return true;
}
