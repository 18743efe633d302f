#pragma once

// The plain part of the ONVIF camera view: what it makes of one OnvifGetVideoChannelData answer
// (tables by token, offered stream modes and transports, slider ranges) and what an apply sends for
// the streams' form values. No widgets, so that it is tested and fuzzed on its own.

#include "onvif/qonvifmessages.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>

// The values of one stream tab as the user left them.
struct QOnvifStreamFormValues
{
    QString profileToken;
    QString transport;
    QString multicastAddress;
    int multicastPort = 0;
    int multicastTtl = 0;
};

struct QOnvifSliderSetup
{
    bool hidden = false;
    int minimum = 0;
    int maximum = 0;
    int singleStep = 1;
    int pageStep = 5;
};

class QOnvifCameraState
{
public:
    static constexpr int StreamCount = 3;

    void load(const QOnvifGetVideoChannelDataRes& answer);

    const QOnvifCameraData& camera() const { return m_camera; }
    const QOnvifVideoSource& videoSource() const { return m_source; }
    QOnvifProfile profile(const QString& token) const { return m_profiles.value(token); }
    QOnvifVideoEncoder encoder(const QString& token) const { return m_encoders.value(token); }
    bool hasPtzNode(const QString& token) const { return m_nodes.contains(token); }
    QOnvifPtzNode ptzNode(const QString& token) const { return m_nodes.value(token); }
    // The name of each profile of the video source, in its order, with its token.
    QList<QPair<QString, QString>> profileItems() const;

    // How many of "Single stream", "Dual stream", "Triple stream" are offered.
    int offeredModes() const;
    // 2 when stream 3 is used, else 1 when stream 2 is, else 0.
    int initialMode() const;
    QStringList transports() const;
    // The transport item that shows name: its index, or 0 when none has that text.
    static int transportIndex(const QStringList& transports, const QString& name);
    static QOnvifSliderSetup slider(const QOnvifIntRange& range);

    // The encoders an apply writes: one per distinct encoder of the used streams whose multicast
    // values differ from the loaded ones, from the first stream that uses it.
    QList<QOnvifVideoEncoder> encoderWrites(const QOnvifStreamFormValues (&streams)[StreamCount]) const;
    // The stream selection for the mode index; false when stream 1 has no profile or transport.
    static bool streamProfiles(
        const QOnvifStreamFormValues (&streams)[StreamCount], int mode, QOnvifSetStreamProfilesReq* out);

private:
    QOnvifCameraData m_camera;
    QOnvifVideoSource m_source;
    QMap<QString, QOnvifProfile> m_profiles;
    QMap<QString, QOnvifPtzNode> m_nodes;
    QMap<QString, QOnvifVideoEncoder> m_encoders;
};
