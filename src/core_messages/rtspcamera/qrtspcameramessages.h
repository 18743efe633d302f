#pragma once

// The RTSP camera family ("rtsp_messages"): the administration of generic RTSP cameras. RtspAddCamera
// goes to the plugin's object "object.rtsp.camera"; RtspGetConfig and RtspSetConfig go to a channel
// object of the camera and name nothing else.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QString>

class IfIoManager;

// One RTSP stream of a camera.
struct QRtspStreamConfig
{
    QString uri; // path on the camera, or a whole URL
    qint32 port = 0; // RTSP port (the HTTP port when tunnelled)
    qint32 transport = 0; // 0 UDP, 1 over the RTSP connection, 2 multicast, 3 tunnelled over HTTP

    // The port goes into the URL when the URL is a path, and is the HTTP port of a tunnel; beside a
    // whole URL otherwise nothing reads it.
    bool readsPort() const
    {
        const bool wholeUrl = uri.startsWith(QLatin1String("rtsp:")) || uri.startsWith(QLatin1String("http:"));
        return !wholeUrl || transport == 3;
    }

    Q_DECLARE_RECORD(QRtspStreamConfig)
    template <class V> void fields(V& v) { v("uri", uri), v("port", port), v("transport", transport); }
};

// The configuration of one camera. The password travels in plain text in every form; the plugin
// decides who may see it.
struct QRtspCameraConfig
{
    QString address;
    QString login;
    QString password;
    QRtspStreamConfig stream1; // video stream 0 and the camera's audio
    QRtspStreamConfig stream2;
    QRtspStreamConfig stream3;
    bool enabled = false;
    bool checkVisibility = false; // stream only while the video is watched
    bool debugTrace = false;
    qint32 keepAlive = 0; // 0 automatic, 1 none, 2 every 15 seconds
    qint32 keepAliveCmd = 0; // 0 GET_PARAMETER, 1 SET_PARAMETER, -1 from the camera's methods
    QString videoDumpFile;

    Q_DECLARE_RECORD(QRtspCameraConfig)
    template <class V> void fields(V& v)
    {
        v("address", address), v("login", login), v("password", password);
        v("stream1", stream1), v("stream2", stream2), v("stream3", stream3);
        v("enabled", enabled), v("checkVisibility", checkVisibility), v("debugTrace", debugTrace);
        v("keepAlive", keepAlive), v("keepAliveCmd", keepAliveCmd), v("videoDumpFile", videoDumpFile);
    }
};

struct QRtspAddCameraReq
{
    QRtspCameraConfig config;

    Q_DECLARE_RECORD(QRtspAddCameraReq)
    template <class V> void fields(V& v) { v("config", config); }
};

struct QRtspAddCameraRes
{
    QString hardwareId; // given to the new camera

    Q_DECLARE_RECORD(QRtspAddCameraRes)
    template <class V> void fields(V& v) { v("hardwareId", hardwareId); }
};

struct QRtspGetConfigReq
{
    Q_DECLARE_RECORD(QRtspGetConfigReq)
    template <class V> void fields(V&) { }
};

struct QRtspGetConfigRes
{
    QRtspCameraConfig config;

    Q_DECLARE_RECORD(QRtspGetConfigRes)
    template <class V> void fields(V& v) { v("config", config); }
};

struct QRtspSetConfigReq
{
    QRtspCameraConfig config;

    Q_DECLARE_RECORD(QRtspSetConfigReq)
    template <class V> void fields(V& v) { v("config", config); }
};

struct QRtspSetConfigRes
{
    Q_DECLARE_RECORD(QRtspSetConfigRes)
    template <class V> void fields(V&) { }
};

Q_DECLARE_CMD(RtspAddCamera, "{BEF411C1-21C3-487B-98F0-C7ACACA28436}", QRtspAddCameraReq, QRtspAddCameraRes)
Q_DECLARE_CMD(RtspGetConfig, "{6F0D1227-1949-471F-A17E-31E5A8EB7364}", QRtspGetConfigReq, QRtspGetConfigRes)
Q_DECLARE_CMD(RtspSetConfig, "{FDCCCBE7-024B-44D7-9F96-DF1AD70ACBB2}", QRtspSetConfigReq, QRtspSetConfigRes)

// Registers "RtspAddCamera", "RtspSetConfig" and "RtspGetConfig", in that order. The registry keeps
// the first registration, so the engine plugin and the GUI plugin may both call it.
void registerRtspCameraMessages(IfIoManager* manager);
