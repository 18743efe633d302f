#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

// The description of one RTSP session, copied by value wherever it goes.
struct QRtspSessionOptions
{
    QString address;
    // A path on the camera, or a whole URL beginning "rtsp:" or "http:".
    QString uri;
    QString login;
    QString password;
    qint32 port = 554;
    // 0 RTP over UDP, 1 interleaved on the RTSP connection, 2 UDP multicast, 3 tunnelled in HTTP.
    qint32 transport = 1;
    // 0 video only, 1 audio only, 2 both.
    qint32 media = 2;
    QString dstVideoChannel;
    qint32 videoDeviceChannel = 0;
    qint32 stream = 0;
    QString dstAudioChannel;
    qint32 audioDeviceChannel = 0;
    QString audioBackChannel;
    QString videoPlaybackChannel;
    // Milliseconds since 1970 UTC; 0 or less: live, or open-ended.
    qint64 playbackFrom = 0;
    qint64 playbackTo = 0;
    bool playbackReverse = false;
    QHash<QString, QString> properties;
};
