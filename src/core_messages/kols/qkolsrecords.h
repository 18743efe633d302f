#pragma once

// The records of the recording-server family ("kols_messages"): the server list and states, camera
// and channel settings, PTZ panoramas, AVI export, fisheye circles, edge recording and the
// server-manager reporting settings. Each record lists its fields once, in wire order, with the
// defaults a new message carries.

#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// A record without fields: no bytes, an empty element, and any JSON value reads.
#define Q_KOLS_EMPTY_RECORD(T)                                                                               \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

// A record of one string field.
#define Q_KOLS_TEXT_RECORD(T, field)                                                                         \
    struct T                                                                                                 \
    {                                                                                                        \
        QString field;                                                                                       \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v) { v(#field, field); }                                           \
    };

// A record of one int32 field "number" (the server-manager entry of a server).
#define Q_KOLS_NUMBER_RECORD(T)                                                                              \
    struct T                                                                                                 \
    {                                                                                                        \
        qint32 number = 0;                                                                                   \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v) { v("number", number); }                                        \
    };

// ---- Nested records ----

// One recording server. The password travels as received and is never logged.
struct QKolsServerAddress
{
    QString address; // host name, IP address or relay address "@host@server@number"
    qint32 port = 9000;
    QString login;
    QString password;

    Q_DECLARE_RECORD(QKolsServerAddress)
    template <class V> void fields(V& v)
    {
        v("address", address), v("port", port), v("login", login), v("password", password);
    }
};

struct QKolsServerList
{
    QList<QKolsServerAddress> servers;

    Q_DECLARE_RECORD(QKolsServerList)
    template <class V> void fields(V& v) { v("servers", servers); }
};

// The stream parameters of one camera of a recording server.
struct QKolsCameraInfo
{
    qint32 codec = 1; // an IfFrame codec value
    qint32 frameRate1 = 0;
    qint32 frameRate2 = 0;
    qint32 frameRate3 = 0;
    qint32 keyQuality = 100;
    qint32 deltaQuality = 100;
    qint32 panCorrection = 100; // percent
    qint32 tiltCorrection = 100;

    Q_DECLARE_RECORD(QKolsCameraInfo)
    template <class V> void fields(V& v)
    {
        v("codec", codec), v("frameRate1", frameRate1), v("frameRate2", frameRate2),
            v("frameRate3", frameRate3), v("keyQuality", keyQuality), v("deltaQuality", deltaQuality),
            v("panCorrection", panCorrection), v("tiltCorrection", tiltCorrection);
    }
};

// The dewarping circle of one stream of a fisheye camera.
struct QKolsFisheyeStreamSettings
{
    qint32 centerX = 500;
    qint32 centerY = 500;
    qint32 marginX = 0;
    qint32 marginY = 0;

    Q_DECLARE_RECORD(QKolsFisheyeStreamSettings)
    template <class V> void fields(V& v)
    {
        v("centerX", centerX), v("centerY", centerY), v("marginX", marginX), v("marginY", marginY);
    }
};

// The text overlay of an AVI export.
struct QKolsAviTextOptions
{
    qint32 color = qint32(0xff00ff00u); // ARGB, opaque green
    QString fontFamily = QStringLiteral("Arial");
    bool drawPOS = true; // draw the point-of-sale receipts the frames carry
    QString textLeft;
    QString textRight;
    QString textTop;
    QString textBottom;

    Q_DECLARE_RECORD(QKolsAviTextOptions)
    template <class V> void fields(V& v)
    {
        v("color", color), v("fontFamily", fontFamily), v("drawPOS", drawPOS), v("textLeft", textLeft),
            v("textRight", textRight), v("textTop", textTop), v("textBottom", textBottom);
    }
};

// Capabilities of one camera channel: which settings it offers and the choices for them (a choice's
// position in its list is what the settings record stores).
struct QKolsVideoChannelInfo
{
    QString schema;
    QStringList primaryResolutions;
    QStringList secondaryResolutions;
    QStringList codecs;
    bool isKeyQuality = false;
    bool isDeltaQuality = false;
    bool isBrightness = false;
    bool isContrast = false;
    bool isSaturation = false;
    bool isHue = false;
    bool isSharpness = false;
    bool isPrimaryFrameRate = false;
    bool isSecondaryFrameRate = false;
    bool isPrimaryResolution = false;
    bool isSecondaryResolution = false;
    bool isCodec = false;
    bool isVbr = false;
    bool isCbr = false;
    bool isPrimarySwDeinterlace = false;
    bool isSecondarySwDeinterlace = false;
    bool isPrimaryDynamicFps = false;
    bool isSecondaryDynamicFps = false;
    QString deviceName;
    qint32 maxBitrate = 0;
    qint32 minBitrate = 0;
    QStringList bitrates;
    qint32 primaryMaxFps = 0;
    qint32 secondaryMaxFps = 0;
    bool isMuxEnable = false;
    bool isWatermark = false;
    bool isAnalogMonitor = false;
    QStringList extendedProperties; // names
    QStringList extendedFeatures;

    Q_DECLARE_RECORD(QKolsVideoChannelInfo)
    template <class V> void fields(V& v)
    {
        v("schema", schema), v("primaryResolutions", primaryResolutions),
            v("secondaryResolutions", secondaryResolutions), v("codecs", codecs), v("isKeyQuality", isKeyQuality),
            v("isDeltaQuality", isDeltaQuality), v("isBrightness", isBrightness), v("isContrast", isContrast),
            v("isSaturation", isSaturation), v("isHue", isHue), v("isSharpness", isSharpness),
            v("isPrimaryFrameRate", isPrimaryFrameRate), v("isSecondaryFrameRate", isSecondaryFrameRate),
            v("isPrimaryResolution", isPrimaryResolution), v("isSecondaryResolution", isSecondaryResolution),
            v("isCodec", isCodec), v("isVbr", isVbr), v("isCbr", isCbr),
            v("isPrimarySwDeinterlace", isPrimarySwDeinterlace),
            v("isSecondarySwDeinterlace", isSecondarySwDeinterlace), v("isPrimaryDynamicFps", isPrimaryDynamicFps),
            v("isSecondaryDynamicFps", isSecondaryDynamicFps), v("deviceName", deviceName),
            v("maxBitrate", maxBitrate), v("minBitrate", minBitrate), v("bitrates", bitrates),
            v("primaryMaxFps", primaryMaxFps), v("secondaryMaxFps", secondaryMaxFps), v("isMuxEnable", isMuxEnable),
            v("isWatermark", isWatermark), v("isAnalogMonitor", isAnalogMonitor),
            v("extendedProperties", extendedProperties), v("extendedFeatures", extendedFeatures);
    }
};

// Settings of one camera channel.
struct QKolsVideoChannelSettings
{
    bool enabled = false;
    QString name;
    qint32 brightness = 5000;
    qint32 contrast = 5000;
    qint32 saturation = 5000;
    qint32 hue = 5000;
    qint32 sharpness = 100;
    qint32 codec = 1; // position in the capability record's codecs
    bool cbr = false;
    qint32 keyQuality = 100;
    qint32 deltaQuality = 100;
    qint32 bitRate = 4000; // position in bitrates when the channel offers that list, else the rate
    bool muxEnabled = false;
    bool primaryFrameRateSwitch = false;
    qint32 primaryFrameRate0 = 25;
    qint32 primaryFrameRate1 = 25;
    bool primarySwDeinterlace = false;
    bool secondaryFrameRateSwitch = false;
    qint32 secondaryFrameRate0 = 25;
    qint32 secondaryFrameRate1 = 25;
    bool secondarySwDeinterlace = false;
    qint32 primaryResolution = 25;
    qint32 secondaryResolution = 25;
    bool sendMotionEvents = false;
    bool showOnAnalogMonitor = false;
    bool showOsdOnAnalogMonitor = false;
    bool watermark = false;
    QList<bool> extendedProperties; // one value per extended property of the capability record

    Q_DECLARE_RECORD(QKolsVideoChannelSettings)
    template <class V> void fields(V& v)
    {
        v("enabled", enabled), v("name", name), v("brightness", brightness), v("contrast", contrast),
            v("saturation", saturation), v("hue", hue), v("sharpness", sharpness), v("codec", codec),
            v("cbr", cbr), v("keyQuality", keyQuality), v("deltaQuality", deltaQuality), v("bitRate", bitRate),
            v("muxEnabled", muxEnabled), v("primaryFrameRateSwitch", primaryFrameRateSwitch),
            v("primaryFrameRate0", primaryFrameRate0), v("primaryFrameRate1", primaryFrameRate1),
            v("primarySwDeinterlace", primarySwDeinterlace), v("secondaryFrameRateSwitch", secondaryFrameRateSwitch),
            v("secondaryFrameRate0", secondaryFrameRate0), v("secondaryFrameRate1", secondaryFrameRate1),
            v("secondarySwDeinterlace", secondarySwDeinterlace), v("primaryResolution", primaryResolution),
            v("secondaryResolution", secondaryResolution), v("sendMotionEvents", sendMotionEvents),
            v("showOnAnalogMonitor", showOnAnalogMonitor), v("showOsdOnAnalogMonitor", showOsdOnAnalogMonitor),
            v("watermark", watermark), v("extendedProperties", extendedProperties);
    }
};

// How a recording server reports to a server manager. The password travels as received and is
// never logged.
struct QKolsServerManagerConfig
{
    bool enabled = false;
    QString object;
    QString address;
    qint32 port = 0;
    qint32 reportInterval = 0;
    qint32 area = 0;
    qint32 brand = 0;
    qint32 city = 0;
    qint32 territory = 0;
    qint32 station = 0;
    QString name;
    QString description;
    QString login;
    QString password;

    Q_DECLARE_RECORD(QKolsServerManagerConfig)
    template <class V> void fields(V& v)
    {
        v("enabled", enabled), v("object", object), v("address", address), v("port", port),
            v("reportInterval", reportInterval), v("area", area), v("brand", brand), v("city", city),
            v("territory", territory), v("station", station), v("name", name), v("description", description),
            v("login", login), v("password", password);
    }
};

// A server's identifier and the password and rights schema of each of its eight account levels.
// The passwords travel as received and are never logged.
struct QKolsServerManagerSystemInfo
{
    QString id;
    QString password_admin;
    QString password_power;
    QString password_user1;
    QString password_user2;
    QString password_user3;
    QString password_user4;
    QString password_user5;
    QString password_guest;
    QString schema_admin;
    QString schema_power;
    QString schema_user1;
    QString schema_user2;
    QString schema_user3;
    QString schema_user4;
    QString schema_user5;
    QString schema_guest;

    Q_DECLARE_RECORD(QKolsServerManagerSystemInfo)
    template <class V> void fields(V& v)
    {
        v("id", id), v("password_admin", password_admin), v("password_power", password_power),
            v("password_user1", password_user1), v("password_user2", password_user2),
            v("password_user3", password_user3), v("password_user4", password_user4),
            v("password_user5", password_user5), v("password_guest", password_guest),
            v("schema_admin", schema_admin), v("schema_power", schema_power), v("schema_user1", schema_user1),
            v("schema_user2", schema_user2), v("schema_user3", schema_user3), v("schema_user4", schema_user4),
            v("schema_user5", schema_user5), v("schema_guest", schema_guest);
    }
};

// ---- Server list and states ----

Q_KOLS_EMPTY_RECORD(QKolsGetServerListRequest)

// serverIds[i] names serverList.servers[i].
struct QKolsGetServerListResponse
{
    QStringList serverIds;
    QKolsServerList serverList;

    Q_DECLARE_RECORD(QKolsGetServerListResponse)
    template <class V> void fields(V& v) { v("serverIds", serverIds), v("serverList", serverList); }
};

struct QKolsSetServerRequest
{
    QString id;
    QKolsServerAddress server;

    Q_DECLARE_RECORD(QKolsSetServerRequest)
    template <class V> void fields(V& v) { v("id", id), v("server", server); }
};

Q_KOLS_TEXT_RECORD(QKolsSetServerResponse, serverId)
Q_KOLS_TEXT_RECORD(QKolsDelServerRequest, serverId)
Q_KOLS_EMPTY_RECORD(QKolsDelServerResponse)
Q_KOLS_EMPTY_RECORD(QKolsGetServerStatesRequest)

struct QKolsGetServerStatesResponse
{
    QStringList serverStates;

    Q_DECLARE_RECORD(QKolsGetServerStatesResponse)
    template <class V> void fields(V& v) { v("serverStates", serverStates); }
};

Q_KOLS_EMPTY_RECORD(QKolsGetServerStates2Request)

// ids[i] names serverStates[i].
struct QKolsGetServerStates2Response
{
    QStringList ids;
    QStringList serverStates;

    Q_DECLARE_RECORD(QKolsGetServerStates2Response)
    template <class V> void fields(V& v) { v("ids", ids), v("serverStates", serverStates); }
};

Q_KOLS_TEXT_RECORD(QKolsGetServerStateRequest, id)

struct QKolsGetServerStateResponse
{
    QString id;
    QString state;

    Q_DECLARE_RECORD(QKolsGetServerStateResponse)
    template <class V> void fields(V& v) { v("id", id), v("state", state); }
};

struct QKolsConnectServerRequest
{
    QString id;
    QKolsServerAddress server;

    Q_DECLARE_RECORD(QKolsConnectServerRequest)
    template <class V> void fields(V& v) { v("id", id), v("server", server); }
};

Q_KOLS_EMPTY_RECORD(QKolsConnectServerResponse)
Q_KOLS_TEXT_RECORD(QKolsCloseServerRequest, id)
Q_KOLS_EMPTY_RECORD(QKolsCloseServerResponse)

// ids[i] names servers[i].
struct QKolsConnectServersRequest
{
    QStringList ids;
    QList<QKolsServerAddress> servers;

    Q_DECLARE_RECORD(QKolsConnectServersRequest)
    template <class V> void fields(V& v) { v("ids", ids), v("servers", servers); }
};

Q_KOLS_EMPTY_RECORD(QKolsConnectServersResponse)

// ---- Camera and channel settings (the channel is the object the command goes to) ----

Q_KOLS_EMPTY_RECORD(QKolsGetCameraInfoRequest)

struct QKolsGetCameraInfoResponse
{
    QKolsCameraInfo info;

    Q_DECLARE_RECORD(QKolsGetCameraInfoResponse)
    template <class V> void fields(V& v) { v("info", info); }
};

struct QKolsSetCameraInfoRequest
{
    QKolsCameraInfo info;

    Q_DECLARE_RECORD(QKolsSetCameraInfoRequest)
    template <class V> void fields(V& v) { v("info", info); }
};

Q_KOLS_EMPTY_RECORD(QKolsSetCameraInfoResponse)
Q_KOLS_EMPTY_RECORD(QKolsGetVideoChannelInfoRequest)

struct QKolsGetVideoChannelInfoResponse
{
    QKolsVideoChannelInfo info;

    Q_DECLARE_RECORD(QKolsGetVideoChannelInfoResponse)
    template <class V> void fields(V& v) { v("info", info); }
};

Q_KOLS_EMPTY_RECORD(QKolsGetVideoChannelSettingsRequest)

struct QKolsGetVideoChannelSettingsResponse
{
    QKolsVideoChannelSettings settings;

    Q_DECLARE_RECORD(QKolsGetVideoChannelSettingsResponse)
    template <class V> void fields(V& v) { v("settings", settings); }
};

struct QKolsSetVideoChannelSettingsRequest
{
    QKolsVideoChannelSettings settings;

    Q_DECLARE_RECORD(QKolsSetVideoChannelSettingsRequest)
    template <class V> void fields(V& v) { v("settings", settings); }
};

// error: empty on success.
Q_KOLS_TEXT_RECORD(QKolsSetVideoChannelSettingsResponse, error)

struct QKolsSetFisheyeConfigurationCmdReq
{
    qint32 stream = 0;
    qint32 centerX = 0;
    qint32 centerY = 0;
    qint32 marginX = 0;
    qint32 marginY = 0;

    Q_DECLARE_RECORD(QKolsSetFisheyeConfigurationCmdReq)
    template <class V> void fields(V& v)
    {
        v("stream", stream), v("centerX", centerX), v("centerY", centerY), v("marginX", marginX),
            v("marginY", marginY);
    }
};

Q_KOLS_EMPTY_RECORD(QKolsSetFisheyeConfigurationCmdRes)

struct QKolsSetEdgeRecordingReq
{
    bool enabled = false;

    Q_DECLARE_RECORD(QKolsSetEdgeRecordingReq)
    template <class V> void fields(V& v) { v("enabled", enabled); }
};

Q_KOLS_EMPTY_RECORD(QKolsSetEdgeRecordingRes)
Q_KOLS_EMPTY_RECORD(QKolsGetEdgeRecordingReq)

struct QKolsGetEdgeRecordingRes
{
    bool available = false; // the camera supports edge recording
    bool enabled = false;

    Q_DECLARE_RECORD(QKolsGetEdgeRecordingRes)
    template <class V> void fields(V& v) { v("available", available), v("enabled", enabled); }
};

// The circles of all four streams of a channel: exactly four entries in every form.
struct QKolsFisheyeSettingsData
{
    QKolsFisheyeStreamSettings streamSettings[4];

    Q_DECLARE_RECORD(QKolsFisheyeSettingsData)
    template <class V> void fields(V& v) { v("streamSettings", streamSettings); }
};

// ---- Server-manager reporting ----

struct QKolsSetServerManagerRequest
{
    qint32 number = 0;
    bool check_only = false;
    QKolsServerManagerConfig settings;

    Q_DECLARE_RECORD(QKolsSetServerManagerRequest)
    template <class V> void fields(V& v) { v("number", number), v("check_only", check_only), v("settings", settings); }
};

Q_KOLS_TEXT_RECORD(QKolsSetServerManagerResponse, error)
Q_KOLS_NUMBER_RECORD(QKolsGetServerManagerRequest)

struct QKolsGetServerManagerResponse
{
    QKolsServerManagerConfig info;

    Q_DECLARE_RECORD(QKolsGetServerManagerResponse)
    template <class V> void fields(V& v) { v("info", info); }
};

Q_KOLS_NUMBER_RECORD(QKolsGetServerManagerSystemRequest)

struct QKolsGetServerManagerSystemResponse
{
    QKolsServerManagerConfig settings;
    QKolsServerManagerSystemInfo info;

    Q_DECLARE_RECORD(QKolsGetServerManagerSystemResponse)
    template <class V> void fields(V& v) { v("settings", settings), v("info", info); }
};

Q_KOLS_NUMBER_RECORD(QKolsServerManagerSendReportRequest)
Q_KOLS_TEXT_RECORD(QKolsServerManagerSendReportResponse, report)

// ---- PTZ panorama ----

struct QGetPtzPanoramaRequest
{
    qint32 cx = 0; // picture size in pixels
    qint32 cy = 0;

    Q_DECLARE_RECORD(QGetPtzPanoramaRequest)
    template <class V> void fields(V& v) { v("cx", cx), v("cy", cy); }
};

struct QGetPtzPanoramaResponse
{
    QByteArray data; // the picture's pixel bytes
    bool isFinished = false;
    qint32 verticalCorrection = 0; // thousandths
    qint32 horizontalCorrection = 0;
    qint32 xMin = 0; // the pan and tilt range covered, thousandths of the PTZ range
    qint32 xMax = 0;
    qint32 yMin = 0;
    qint32 yMax = 0;

    Q_DECLARE_RECORD(QGetPtzPanoramaResponse)
    template <class V> void fields(V& v)
    {
        v("data", data), v("isFinished", isFinished), v("verticalCorrection", verticalCorrection),
            v("horizontalCorrection", horizontalCorrection), v("xMin", xMin), v("xMax", xMax), v("yMin", yMin),
            v("yMax", yMax);
    }
};

Q_KOLS_EMPTY_RECORD(QCreatePtzPanorama)
Q_KOLS_EMPTY_RECORD(QStopCreatingPtzPanorama)

// ---- AVI export ----

struct QKolsExportAviStartRequest
{
    qint32 camera = 0; // channel number on the recording server
    QString cameraName;
    QString path;
    QString fileName;
    qint64 startTime = 0; // UTC milliseconds since 1970
    qint64 endTime = 0;
    bool drawText = false;
    qint32 cx = 0;
    qint32 cy = 0;
    QKolsAviTextOptions textOptions;

    Q_DECLARE_RECORD(QKolsExportAviStartRequest)
    template <class V> void fields(V& v)
    {
        v("camera", camera), v("cameraName", cameraName), v("path", path), v("fileName", fileName),
            v("startTime", startTime), v("endTime", endTime), v("drawText", drawText), v("cx", cx), v("cy", cy),
            v("textOptions", textOptions);
    }
};

Q_KOLS_EMPTY_RECORD(QKolsExportAviStartResponse)
Q_KOLS_EMPTY_RECORD(QKolsExportAviProgressRequest)

struct QKolsExportAviProgressResponse
{
    qint32 progress = 0; // percent

    Q_DECLARE_RECORD(QKolsExportAviProgressResponse)
    template <class V> void fields(V& v) { v("progress", progress); }
};

Q_KOLS_EMPTY_RECORD(QKolsExportAviCancelData)
Q_KOLS_TEXT_RECORD(QKolsExportAviFinishedData, message)

#undef Q_KOLS_EMPTY_RECORD
#undef Q_KOLS_TEXT_RECORD
#undef Q_KOLS_NUMBER_RECORD
