#pragma once

// The records of the ONVIF family: the cameras, channels, encoders, PTZ nodes, relay outputs, serial
// ports and edge recordings of the ONVIF camera plugin as its commands carry them. Field order is
// the order of all three encodings. Times are milliseconds since 1970-01-01 UTC; passwords are
// carried as given and never logged.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// ---- Small nested records ----

struct QOnvifIntRange
{
    qint32 min = 0;
    qint32 max = 0;

    Q_DECLARE_RECORD(QOnvifIntRange)
    template <class V> void fields(V& v) { v("min", min), v("max", max); }
};

struct QOnvifVersion
{
    qint32 major = 0;
    qint32 minor = 0;

    Q_DECLARE_RECORD(QOnvifVersion)
    template <class V> void fields(V& v) { v("major", major), v("minor", minor); }
};

struct QOnvifStreamingOptions
{
    bool hasMulticast = false;
    bool hasRtpTcp = false;
    bool hasRtpRtspTcp = false;

    Q_DECLARE_RECORD(QOnvifStreamingOptions)
    template <class V> void fields(V& v)
    {
        v("hasMulticast", hasMulticast), v("hasRtpTcp", hasRtpTcp), v("hasRtpRtspTcp", hasRtpRtspTcp);
    }
};

struct QOnvifMulticastSettings
{
    QString address;
    qint32 port = 0;
    qint32 ttl = 0;

    Q_DECLARE_RECORD(QOnvifMulticastSettings)
    template <class V> void fields(V& v) { v("address", address), v("port", port), v("ttl", ttl); }
};

struct QOnvifCameraInfo
{
    QString address;
    QString manufacturer;
    QString model;

    Q_DECLARE_RECORD(QOnvifCameraInfo)
    template <class V> void fields(V& v)
    {
        v("address", address), v("manufacturer", manufacturer), v("model", model);
    }
};

// One stream of a video channel: the media profile token and the transport ("Multicast" selects
// multicast RTP; any other text names the protocol of a unicast stream).
struct QOnvifStreamProfile
{
    QString profile;
    QString transport;

    Q_DECLARE_RECORD(QOnvifStreamProfile)
    template <class V> void fields(V& v) { v("profile", profile), v("transport", transport); }
};

// A PTZ preset or preset tour of a media profile.
struct QOnvifTokenName
{
    QString token;
    QString name;

    Q_DECLARE_RECORD(QOnvifTokenName)
    template <class V> void fields(V& v) { v("token", token), v("name", name); }
};

// ---- Cameras and channels ----

struct QOnvifCameraData
{
    QString hardwareId;
    QString address;
    QStringList xaddrs; // the device service addresses the camera announced
    QString manufacturer;
    QString model;
    QString firmware;
    QString login;
    QString password;
    qint32 httpPort = 80;
    qint32 httpsPort = 443;
    qint32 rtspPort = 554;
    QOnvifVersion onvifVersion;
    QOnvifStreamingOptions streamingOptions;

    Q_DECLARE_RECORD(QOnvifCameraData)
    template <class V> void fields(V& v)
    {
        v("hardwareId", hardwareId), v("address", address), v("xaddrs", xaddrs);
        v("manufacturer", manufacturer), v("model", model), v("firmware", firmware);
        v("login", login), v("password", password);
        v("httpPort", httpPort), v("httpsPort", httpsPort), v("rtspPort", rtspPort);
        v("onvifVersion", onvifVersion), v("streamingOptions", streamingOptions);
    }
};

struct QOnvifAudioSource
{
    QString name;
    QString token;
    QString configToken;
    qint32 channels = 0;
    QStringList profiles; // media profiles that use this source

    Q_DECLARE_RECORD(QOnvifAudioSource)
    template <class V> void fields(V& v)
    {
        v("name", name), v("token", token), v("configToken", configToken), v("channels", channels);
        v("profiles", profiles);
    }
};

struct QOnvifAudioEncoder
{
    QString token;
    QString name;
    QString codec;
    qint32 sampleRate = 0;
    qint32 bitrate = 0;
    QOnvifMulticastSettings multicastSettings;
    QString sessionTimeout; // the duration text the camera wrote

    Q_DECLARE_RECORD(QOnvifAudioEncoder)
    template <class V> void fields(V& v)
    {
        v("token", token), v("name", name), v("codec", codec), v("sampleRate", sampleRate);
        v("bitrate", bitrate), v("multicastSettings", multicastSettings), v("sessionTimeout", sessionTimeout);
    }
};

struct QOnvifVideoEncoder
{
    QString token;
    QString name;
    QString codec;
    qint32 cx = 0; // picture width in pixels
    qint32 cy = 0; // picture height in pixels
    qint32 quality = 0;
    qint32 framerateLimit = 0;
    qint32 encInterval = 0;
    qint32 bitrateLimit = 0;
    QOnvifMulticastSettings multicastSettings;
    QString sessionTimeout;

    Q_DECLARE_RECORD(QOnvifVideoEncoder)
    template <class V> void fields(V& v)
    {
        v("token", token), v("name", name), v("codec", codec), v("cx", cx), v("cy", cy);
        v("quality", quality), v("framerateLimit", framerateLimit), v("encInterval", encInterval);
        v("bitrateLimit", bitrateLimit), v("multicastSettings", multicastSettings);
        v("sessionTimeout", sessionTimeout);
    }
};

struct QOnvifFocusConfig
{
    qint32 focusPos = 0;
    QOnvifIntRange focusPosRange;
    QOnvifIntRange focusSpeedRange;

    Q_DECLARE_RECORD(QOnvifFocusConfig)
    template <class V> void fields(V& v)
    {
        v("focusPos", focusPos), v("focusPosRange", focusPosRange), v("focusSpeedRange", focusSpeedRange);
    }
};

struct QOnvifImagingConfig
{
    qint32 brightness = 0;
    qint32 saturation = 0;
    qint32 contrast = 0;
    qint32 sharpness = 0;
    QOnvifIntRange brightnessRange;
    QOnvifIntRange saturationRange;
    QOnvifIntRange contrastRange;
    QOnvifIntRange sharpnessRange;

    Q_DECLARE_RECORD(QOnvifImagingConfig)
    template <class V> void fields(V& v)
    {
        v("brightness", brightness), v("saturation", saturation), v("contrast", contrast);
        v("sharpness", sharpness), v("brightnessRange", brightnessRange);
        v("saturationRange", saturationRange), v("contrastRange", contrastRange);
        v("sharpnessRange", sharpnessRange);
    }
};

struct QOnvifVideoSource
{
    QString name;
    QString token;
    QString configToken;
    qint32 channel = -1; // the camera's video channel showing this source; -1 while none
    QStringList profiles;
    QOnvifStreamProfile streams[3]; // first, second and third stream of the channel
    QOnvifFocusConfig focusConfig;
    QOnvifImagingConfig imagingConfig;

    Q_DECLARE_RECORD(QOnvifVideoSource)
    template <class V> void fields(V& v)
    {
        v("name", name), v("token", token), v("configToken", configToken), v("channel", channel);
        v("profiles", profiles), v("streams", streams), v("focusConfig", focusConfig);
        v("imagingConfig", imagingConfig);
    }
};

// The configuration fields hold configuration tokens, empty when the profile uses none.
struct QOnvifProfile
{
    QString token;
    QString name;
    QString snapshotUri;
    QString videoEncoder;
    QString audioEncoder;
    QString audioOutput;
    QString audioDecoder;
    QString ptzToken;
    QList<QOnvifTokenName> presets;
    QList<QOnvifTokenName> presetTours;

    Q_DECLARE_RECORD(QOnvifProfile)
    template <class V> void fields(V& v)
    {
        v("token", token), v("name", name), v("snapshotUri", snapshotUri), v("videoEncoder", videoEncoder);
        v("audioEncoder", audioEncoder), v("audioOutput", audioOutput), v("audioDecoder", audioDecoder);
        v("ptzToken", ptzToken), v("presets", presets), v("presetTours", presetTours);
    }
};

struct QOnvifPtzNode
{
    QString token;
    bool hasAbsoluteZoom = false;
    bool hasRelativePanTilt = false;
    bool hasAbsolutePanTilt = false;
    bool hasTranslationSpaceFov = false;
    QOnvifIntRange panRange;
    qint32 defaultPanSpeed = 0;
    QOnvifIntRange tiltRange;
    qint32 defaultTiltSpeed = 0;
    QOnvifIntRange zoomRange;
    qint32 defaultZoomSpeed = 0;
    bool homeSupported = false;
    qint32 maxPresets = 0;
    qint32 maxPresetTours = 0;
    QStringList presetTourOperations;
    QStringList auxCommands;
    QStringList profiles;

    Q_DECLARE_RECORD(QOnvifPtzNode)
    template <class V> void fields(V& v)
    {
        v("token", token), v("hasAbsoluteZoom", hasAbsoluteZoom), v("hasRelativePanTilt", hasRelativePanTilt);
        v("hasAbsolutePanTilt", hasAbsolutePanTilt), v("hasTranslationSpaceFov", hasTranslationSpaceFov);
        v("panRange", panRange), v("defaultPanSpeed", defaultPanSpeed), v("tiltRange", tiltRange);
        v("defaultTiltSpeed", defaultTiltSpeed), v("zoomRange", zoomRange);
        v("defaultZoomSpeed", defaultZoomSpeed), v("homeSupported", homeSupported);
        v("maxPresets", maxPresets), v("maxPresetTours", maxPresetTours);
        v("presetTourOperations", presetTourOperations), v("auxCommands", auxCommands);
        v("profiles", profiles);
    }
};

// A relay output's settings; mode and idle state as ONVIF names them.
struct QOnvifOutputSettings
{
    QString token;
    QString mode;
    qint32 delayTime = 0;
    QString idleState;

    Q_DECLARE_RECORD(QOnvifOutputSettings)
    template <class V> void fields(V& v)
    {
        v("token", token), v("mode", mode), v("delayTime", delayTime), v("idleState", idleState);
    }
};

struct QOnvifSerialPortConfig
{
    QString token;
    qint32 channel = -1;
    QString type;
    qint32 baudRate = 0;
    QString parity;
    qint32 charLength = -1;
    qint32 stopBit = -1; // in tenths of a bit

    Q_DECLARE_RECORD(QOnvifSerialPortConfig)
    template <class V> void fields(V& v)
    {
        v("token", token), v("channel", channel), v("type", type), v("baudRate", baudRate);
        v("parity", parity), v("charLength", charLength), v("stopBit", stopBit);
    }
};

struct QOnvifSerialPortOptions
{
    QList<qint32> baudRateList;
    QStringList parityList;
    QList<qint32> charLengthList;
    QList<qint32> stopBitList;

    Q_DECLARE_RECORD(QOnvifSerialPortOptions)
    template <class V> void fields(V& v)
    {
        v("baudRateList", baudRateList), v("parityList", parityList), v("charLengthList", charLengthList);
        v("stopBitList", stopBitList);
    }
};

// ---- Edge recordings ----

struct QOnvifRecording
{
    QString token;
    QString sourceId;
    QString sourceName;
    QString description;
    qint64 earliestRecording = 0; // 0 when unknown
    qint64 latestRecording = 0;
    QString status;
    QString replayUri;

    Q_DECLARE_RECORD(QOnvifRecording)
    template <class V> void fields(V& v)
    {
        v("token", token), v("sourceId", sourceId), v("sourceName", sourceName);
        v("description", description), v("earliestRecording", earliestRecording);
        v("latestRecording", latestRecording), v("status", status), v("replayUri", replayUri);
    }
};

// A camera whose recordings play back into a playback channel of the engine.
struct QOnvifEdgeRecordingChannel
{
    QString address;
    QString login;
    QString password;
    qint32 playbackChannel = 0;
    qint32 httpPort = 80;
    qint32 rtspPort = 554;

    Q_DECLARE_RECORD(QOnvifEdgeRecordingChannel)
    template <class V> void fields(V& v)
    {
        v("address", address), v("login", login), v("password", password);
        v("playbackChannel", playbackChannel), v("httpPort", httpPort), v("rtspPort", rtspPort);
    }
};

struct QOnvifPlaybackOptions
{
    qint64 from = 0;
    qint64 to = 0;
    bool rateControl = true; // the camera paces the replay in real time
    bool intraOnly = false;
    bool reversePlayback = false;
    bool immediate = false;

    Q_DECLARE_RECORD(QOnvifPlaybackOptions)
    template <class V> void fields(V& v)
    {
        v("from", from), v("to", to), v("rateControl", rateControl), v("intraOnly", intraOnly);
        v("reversePlayback", reversePlayback), v("immediate", immediate);
    }
};

// One entry of a playback channel's queue; state is a display text ("Waiting..." before it starts).
struct QOnvifScheduledPlayback
{
    QOnvifPlaybackOptions options;
    qint32 progress = 0;
    QString state;

    Q_DECLARE_RECORD(QOnvifScheduledPlayback)
    template <class V> void fields(V& v)
    {
        v("options", options), v("progress", progress), v("state", state);
    }
};

// ---- Requests and responses ----

#define Q_ONVIF_EMPTY_RECORD(T)                                                                              \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

// A record of one text field.
#define Q_ONVIF_TEXT_RECORD(T, key, member)                                                                  \
    struct T                                                                                                 \
    {                                                                                                        \
        QString member;                                                                                      \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v) { v(key, member); }                                             \
    };

// A record of one int32 field: the number of a playback channel.
#define Q_ONVIF_CHANNEL_RECORD(T)                                                                            \
    struct T                                                                                                 \
    {                                                                                                        \
        qint32 playbackChannel = 0;                                                                          \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v) { v("playbackChannel", playbackChannel); }                      \
    };

struct QOnvifAddCamerasReq
{
    QList<QOnvifCameraData> cameras;

    Q_DECLARE_RECORD(QOnvifAddCamerasReq)
    template <class V> void fields(V& v) { v("cameras", cameras); }
};
Q_ONVIF_EMPTY_RECORD(QOnvifAddCamerasRes)

Q_ONVIF_TEXT_RECORD(QOnvifGetCameraDataReq, "hardwareId", hardwareId)
struct QOnvifGetCameraDataRes
{
    QOnvifCameraData cameraData;

    Q_DECLARE_RECORD(QOnvifGetCameraDataRes)
    template <class V> void fields(V& v) { v("cameraData", cameraData); }
};

// The camera's new address and credentials.
struct QOnvifChangeDeviceConfigReq
{
    QString hardwareId;
    QString address;
    QString login;
    QString password;

    Q_DECLARE_RECORD(QOnvifChangeDeviceConfigReq)
    template <class V> void fields(V& v)
    {
        v("hardwareId", hardwareId), v("address", address), v("login", login), v("password", password);
    }
};
Q_ONVIF_EMPTY_RECORD(QOnvifChangeDeviceConfigRes)

Q_ONVIF_TEXT_RECORD(QOnvifReloadDeviceConfigReq, "hardwareId", hardwareId)
Q_ONVIF_EMPTY_RECORD(QOnvifReloadDeviceConfigRes)

Q_ONVIF_EMPTY_RECORD(QOnvifGetVideoChannelDataReq)
struct QOnvifGetVideoChannelDataRes
{
    QOnvifCameraData deviceData;
    QOnvifVideoSource videoSource;
    QList<QOnvifProfile> profiles;
    QList<QOnvifVideoEncoder> encoders;
    QList<QOnvifPtzNode> ptzNodes;

    Q_DECLARE_RECORD(QOnvifGetVideoChannelDataRes)
    template <class V> void fields(V& v)
    {
        v("deviceData", deviceData), v("videoSource", videoSource), v("profiles", profiles);
        v("encoders", encoders), v("ptzNodes", ptzNodes);
    }
};

Q_ONVIF_EMPTY_RECORD(QOnvifGetAudioChannelDataReq)
struct QOnvifGetAudioChannelDataRes
{
    QOnvifCameraInfo camera;
    QOnvifAudioSource audioSource;
    QOnvifAudioEncoder encoder;

    Q_DECLARE_RECORD(QOnvifGetAudioChannelDataRes)
    template <class V> void fields(V& v)
    {
        v("camera", camera), v("audioSource", audioSource), v("encoder", encoder);
    }
};

struct QOnvifSetStreamProfilesReq
{
    QOnvifStreamProfile stream1;
    QOnvifStreamProfile stream2;
    QOnvifStreamProfile stream3;

    Q_DECLARE_RECORD(QOnvifSetStreamProfilesReq)
    template <class V> void fields(V& v)
    {
        v("stream1", stream1), v("stream2", stream2), v("stream3", stream3);
    }
};
Q_ONVIF_EMPTY_RECORD(QOnvifSetStreamProfilesRes)

struct QOnvifSetVideoEncoderReq
{
    QOnvifVideoEncoder encoder;

    Q_DECLARE_RECORD(QOnvifSetVideoEncoderReq)
    template <class V> void fields(V& v) { v("encoder", encoder); }
};
Q_ONVIF_EMPTY_RECORD(QOnvifSetVideoEncoderRes)

struct QOnvifSetAudioEncoderReq
{
    QOnvifAudioEncoder encoder;

    Q_DECLARE_RECORD(QOnvifSetAudioEncoderReq)
    template <class V> void fields(V& v) { v("encoder", encoder); }
};
Q_ONVIF_EMPTY_RECORD(QOnvifSetAudioEncoderRes)

struct QOnvifSetPictureSettingsReq
{
    qint32 brightness = 0;
    qint32 saturation = 0;
    qint32 contrast = 0;
    qint32 sharpness = 0;

    Q_DECLARE_RECORD(QOnvifSetPictureSettingsReq)
    template <class V> void fields(V& v)
    {
        v("brightness", brightness), v("saturation", saturation), v("contrast", contrast);
        v("sharpness", sharpness);
    }
};
Q_ONVIF_EMPTY_RECORD(QOnvifSetPictureSettingsRes)

Q_ONVIF_EMPTY_RECORD(QOnvifGetInputConfigReq)
struct QOnvifGetInputConfigRes
{
    QOnvifCameraInfo camera;

    Q_DECLARE_RECORD(QOnvifGetInputConfigRes)
    template <class V> void fields(V& v) { v("camera", camera); }
};

Q_ONVIF_EMPTY_RECORD(QOnvifGetOutputSettingsReq)
struct QOnvifGetOutputSettingsRes
{
    QOnvifCameraInfo camera;
    QOnvifOutputSettings output;

    Q_DECLARE_RECORD(QOnvifGetOutputSettingsRes)
    template <class V> void fields(V& v) { v("camera", camera), v("output", output); }
};

struct QOnvifSetOutputSettingsReq
{
    QOnvifOutputSettings output;

    Q_DECLARE_RECORD(QOnvifSetOutputSettingsReq)
    template <class V> void fields(V& v) { v("output", output); }
};
Q_ONVIF_EMPTY_RECORD(QOnvifSetOutputSettingsRes)

Q_ONVIF_EMPTY_RECORD(QOnvifGetSerialPortConfigReq)
struct QOnvifGetSerialPortConfigRes
{
    QString name; // display name of the port
    QOnvifSerialPortConfig config;
    QOnvifSerialPortOptions options;

    Q_DECLARE_RECORD(QOnvifGetSerialPortConfigRes)
    template <class V> void fields(V& v) { v("name", name), v("config", config), v("options", options); }
};

struct QOnvifSetSerialPortConfigReq
{
    QOnvifSerialPortConfig config;

    Q_DECLARE_RECORD(QOnvifSetSerialPortConfigReq)
    template <class V> void fields(V& v) { v("config", config); }
};
Q_ONVIF_EMPTY_RECORD(QOnvifSetSerialPortConfigRes)

Q_ONVIF_TEXT_RECORD(QOnvifGetSystemLogReq, "logType", logType) // "System" or "Access"
Q_ONVIF_TEXT_RECORD(QOnvifGetSystemLogRes, "log", log)

// An empty hardwareId addresses the camera discovery.
struct QOnvifSetDebugTraceReq
{
    QString hardwareId;
    bool trace = false;

    Q_DECLARE_RECORD(QOnvifSetDebugTraceReq)
    template <class V> void fields(V& v) { v("hardwareId", hardwareId), v("trace", trace); }
};
Q_ONVIF_EMPTY_RECORD(QOnvifSetDebugTraceRes)

Q_ONVIF_TEXT_RECORD(QOnvifGetDebugTraceReq, "hardwareId", hardwareId)
struct QOnvifGetDebugTraceRes
{
    bool trace = false;

    Q_DECLARE_RECORD(QOnvifGetDebugTraceRes)
    template <class V> void fields(V& v) { v("trace", trace); }
};

struct QOnvifAddEdgeRecordingCameraReq
{
    QOnvifEdgeRecordingChannel channelInfo;

    Q_DECLARE_RECORD(QOnvifAddEdgeRecordingCameraReq)
    template <class V> void fields(V& v) { v("channelInfo", channelInfo); }
};
Q_ONVIF_EMPTY_RECORD(QOnvifAddEdgeRecordingCameraRes)

Q_ONVIF_CHANNEL_RECORD(QOnvifDelEdgeRecordingCameraReq)
Q_ONVIF_EMPTY_RECORD(QOnvifDelEdgeRecordingCameraRes)

Q_ONVIF_CHANNEL_RECORD(QOnvifGetRecordingsReq)
struct QOnvifGetRecordingsRes
{
    QList<QOnvifRecording> recordings;

    Q_DECLARE_RECORD(QOnvifGetRecordingsRes)
    template <class V> void fields(V& v) { v("recordings", recordings); }
};

struct QOnvifStartPlaybackReq
{
    QOnvifEdgeRecordingChannel channelInfo;
    QOnvifPlaybackOptions options;
    bool debugTrace = false; // the debug trace of the playback's RTSP session

    Q_DECLARE_RECORD(QOnvifStartPlaybackReq)
    template <class V> void fields(V& v)
    {
        v("channelInfo", channelInfo), v("options", options), v("debugTrace", debugTrace);
    }
};
Q_ONVIF_EMPTY_RECORD(QOnvifStartPlaybackRes)

// The playback of this time range is stopped or removed.
struct QOnvifStopPlaybackReq
{
    qint32 playbackChannel = 0;
    qint64 startTime = 0;
    qint64 endTime = 0;

    Q_DECLARE_RECORD(QOnvifStopPlaybackReq)
    template <class V> void fields(V& v)
    {
        v("playbackChannel", playbackChannel), v("startTime", startTime), v("endTime", endTime);
    }
};
Q_ONVIF_EMPTY_RECORD(QOnvifStopPlaybackRes)

Q_ONVIF_CHANNEL_RECORD(QOnvifGetScheduledPlaybacksReq)
struct QOnvifGetScheduledPlaybacksRes
{
    QList<QOnvifScheduledPlayback> playbacks; // the running playback first, then the waiting ones

    Q_DECLARE_RECORD(QOnvifGetScheduledPlaybacksRes)
    template <class V> void fields(V& v) { v("playbacks", playbacks); }
};

#undef Q_ONVIF_EMPTY_RECORD
#undef Q_ONVIF_TEXT_RECORD
#undef Q_ONVIF_CHANNEL_RECORD
