#pragma once

// The analytics bridge commands (the external analytics units of a recording server) and the UDP
// analytics commands (the channels, zones and rules of the analytics engine a recording server runs
// on its own video, object "object.vca.udpManager" of the device). Part of the video analytics
// family, registered by registerVcaMessages after its other types; XML prefix "vca_messages".
//
// Every record starts at 0, empty and false except the channel description, whose settings start at
// the values the analytics engine expects for a channel it has not configured yet.

#include "qvcamessages.h"

// One channel pair of a bridge; the configuration view writes (-1, -1) for a row left empty.
struct QVcaBridgeCamera
{
    qint32 bridgeChannel = 0;
    qint32 deviceChannel = 0; // video channel of the server from 0; -1 = none

    Q_DECLARE_RECORD(QVcaBridgeCamera)
    template <class V> void fields(V& v)
    {
        v("bridgeChannel", bridgeChannel), v("deviceChannel", deviceChannel);
    }
};

struct QVcaBridgeConfig
{
    QString address;
    QString login;
    QString password; // carried as received; never logged
    QList<QVcaBridgeCamera> cameras;

    Q_DECLARE_RECORD(QVcaBridgeConfig)
    template <class V> void fields(V& v)
    {
        v("address", address), v("login", login), v("password", password), v("cameras", cameras);
    }
};

struct QVcaBridgeGetConfigReq
{
    Q_DECLARE_RECORD(QVcaBridgeGetConfigReq)
    template <class V> void fields(V&) { }
};

struct QVcaBridgeGetConfigRes
{
    QList<QVcaBridgeConfig> bridges;

    Q_DECLARE_RECORD(QVcaBridgeGetConfigRes)
    template <class V> void fields(V& v) { v("bridges", bridges); }
};

// The list replaces all bridges of the server.
struct QVcaBridgeSetConfigReq
{
    QList<QVcaBridgeConfig> bridges;

    Q_DECLARE_RECORD(QVcaBridgeSetConfigReq)
    template <class V> void fields(V& v) { v("bridges", bridges); }
};

struct QVcaBridgeSetConfigRes
{
    Q_DECLARE_RECORD(QVcaBridgeSetConfigRes)
    template <class V> void fields(V&) { }
};

struct QVcaUdpCalibration
{
    qint32 height = 1000; // mounting height, cm
    qint32 tilt = 30;
    qint32 fov = 40;
    bool metric = true;

    Q_DECLARE_RECORD(QVcaUdpCalibration)
    template <class V> void fields(V& v)
    {
        v("height", height), v("tilt", tilt), v("fov", fov), v("metric", metric);
    }
};

struct QVcaUdpTamperInfo
{
    bool enabled = false;
    qint32 alarmTimeout = 20; // how long the picture stays tampered before the alarm
    qint32 areaThreshold = 40; // how much of the picture must be tampered
    bool lowLightEnabled = false; // no alarm when the lights go on or off

    Q_DECLARE_RECORD(QVcaUdpTamperInfo)
    template <class V> void fields(V& v)
    {
        v("enabled", enabled), v("alarmTimeout", alarmTimeout), v("areaThreshold", areaThreshold);
        v("lowLightEnabled", lowLightEnabled);
    }
};

struct QVcaUdpAdvancedInfo
{
    qint32 minObjAreaPixels = 10;
    qint32 secsToHoldOn = 60; // how long a stationary object is held
    bool cameraShakeCancellation = false;
    qint32 retriggerTime = 0;
    bool abObjEnabled = true; // abandoned and removed objects
    bool heatmapsEnabled = true;
    bool advTraEnabled = false; // advanced tracking
    bool cntLineEnabled = true; // counting lines
    bool smokeFireEnabled = false;
    qint32 detectionPoint = 0; // as the engine defines it

    Q_DECLARE_RECORD(QVcaUdpAdvancedInfo)
    template <class V> void fields(V& v)
    {
        v("minObjAreaPixels", minObjAreaPixels), v("secsToHoldOn", secsToHoldOn);
        v("cameraShakeCancellation", cameraShakeCancellation), v("retriggerTime", retriggerTime);
        v("abObjEnabled", abObjEnabled), v("heatmapsEnabled", heatmapsEnabled);
        v("advTraEnabled", advTraEnabled), v("cntLineEnabled", cntLineEnabled);
        v("smokeFireEnabled", smokeFireEnabled), v("detectionPoint", detectionPoint);
    }
};

struct QVcaUdpSceneChangeInfo
{
    qint32 mode = 1; // 0 off, 1 on, 2 on with the manual settings
    qint32 manualChangedTime = 1;
    qint32 manualChangedArea = 50;
    bool grayscaleTransitionDetection = false; // the switch to a grayscale (infrared) picture
    bool filterRimDetection = false;

    Q_DECLARE_RECORD(QVcaUdpSceneChangeInfo)
    template <class V> void fields(V& v)
    {
        v("mode", mode), v("manualChangedTime", manualChangedTime), v("manualChangedArea", manualChangedArea);
        v("grayscaleTransitionDetection", grayscaleTransitionDetection);
        v("filterRimDetection", filterRimDetection);
    }
};

// An object class of a channel. The bounds stand area first here, speed first in a rule's data.
struct QVcaUdpClass
{
    qint32 id = 0;
    QString name;
    qint32 minArea = 0; // tenths of the editor's area unit
    qint32 maxArea = 0;
    qint32 minSpeed = 0; // km/h
    qint32 maxSpeed = 0;

    Q_DECLARE_RECORD(QVcaUdpClass)
    template <class V> void fields(V& v)
    {
        v("id", id), v("name", name), v("minArea", minArea), v("maxArea", maxArea);
        v("minSpeed", minSpeed), v("maxSpeed", maxSpeed);
    }
};

struct QVcaUdpExData
{
    bool bMovObjEnabled = true; // moving-object detection
    qint32 roll = 0;
    qint32 pan = 0;

    Q_DECLARE_RECORD(QVcaUdpExData)
    template <class V> void fields(V& v)
    {
        v("bMovObjEnabled", bMovObjEnabled), v("roll", roll), v("pan", pan);
    }
};

// The analysis settings of one channel; clear() gives the description of a channel the analytics
// engine has not delivered.
struct QVcaUdpChannelInfo
{
    qint32 engineId = 0;
    qint32 videoChannel = 0; // from 0
    qint32 videoStream = 0;
    QString configuration; // the engine's own text
    QVcaUdpCalibration calibration;
    QVcaUdpTamperInfo tamperInfo;
    QVcaUdpAdvancedInfo advancedInfo;
    QVcaUdpSceneChangeInfo sceneChangeInfo;
    QList<QVcaUdpClass> classes;
    QVcaRect imageROI; // region of interest
    QVcaUdpExData exData;

    Q_DECLARE_RECORD(QVcaUdpChannelInfo)
    template <class V> void fields(V& v)
    {
        v("engineId", engineId), v("videoChannel", videoChannel), v("videoStream", videoStream);
        v("configuration", configuration), v("calibration", calibration), v("tamperInfo", tamperInfo);
        v("advancedInfo", advancedInfo), v("sceneChangeInfo", sceneChangeInfo), v("classes", classes);
        v("imageROI", imageROI), v("exData", exData);
    }
};

struct QVcaUdpColor
{
    qint32 r = 0;
    qint32 g = 0;
    qint32 b = 0;

    Q_DECLARE_RECORD(QVcaUdpColor)
    template <class V> void fields(V& v) { v("r", r), v("g", g), v("b", b); }
};

struct QVcaUdpPoint
{
    qint32 x = 0;
    qint32 y = 0;

    Q_DECLARE_RECORD(QVcaUdpPoint)
    template <class V> void fields(V& v) { v("x", x), v("y", y); }
};

// A closed zone (polygon) or a line.
struct QVcaUdpZone
{
    qint32 id = 0; // -1 for one created in the editor
    QString name;
    QVcaUdpColor color;
    QList<QVcaUdpPoint> points;
    bool detect = false;
    bool polygon = false;

    Q_DECLARE_RECORD(QVcaUdpZone)
    template <class V> void fields(V& v)
    {
        v("id", id), v("name", name), v("color", color), v("points", points), v("detect", detect);
        v("polygon", polygon);
    }
};

// An entry of a rule's object filter.
struct QVcaUdpTrackingObject
{
    qint32 id = 0; // a class id
    bool exclude = false; // objects of the class do not trigger the rule

    Q_DECLARE_RECORD(QVcaUdpTrackingObject)
    template <class V> void fields(V& v) { v("id", id), v("exclude", exclude); }
};

// The parameters of a rule, used as its type requires.
struct QVcaUdpRuleData
{
    qint32 timeThreshold = 0;
    qint32 dirStartAngle = 0;
    qint32 dirFinishAngle = 0;
    qint32 minSpeed = 0;
    qint32 maxSpeed = 0;
    qint32 minArea = 0;
    qint32 maxArea = 0;
    qint32 objCalibWidth = 0; // percent of the picture width
    qint32 shadowFilterEnabled = 0; // a number on every wire, non-zero = on
    qint32 colorIndex = 0;
    qint32 colorThreshold = 0;

    Q_DECLARE_RECORD(QVcaUdpRuleData)
    template <class V> void fields(V& v)
    {
        v("timeThreshold", timeThreshold), v("dirStartAngle", dirStartAngle);
        v("dirFinishAngle", dirFinishAngle), v("minSpeed", minSpeed), v("maxSpeed", maxSpeed);
        v("minArea", minArea), v("maxArea", maxArea), v("objCalibWidth", objCalibWidth);
        v("shadowFilterEnabled", shadowFilterEnabled), v("colorIndex", colorIndex);
        v("colorThreshold", colorThreshold);
    }
};

// Rule types 1 to 18 (12 and 15 are both abandoned/removed object, yet distinct codes).
struct QVcaUdpRule
{
    qint32 id = 0;
    qint32 type = 0;
    qint32 zoneId = 0;
    QString name; // events of the rule carry it as ruleName
    QList<QVcaUdpTrackingObject> trackingObjects;
    QVcaUdpRuleData dataEx;

    Q_DECLARE_RECORD(QVcaUdpRule)
    template <class V> void fields(V& v)
    {
        v("id", id), v("type", type), v("zoneId", zoneId), v("name", name);
        v("trackingObjects", trackingObjects), v("dataEx", dataEx);
    }
};

// A channel of the server that can be analysed.
struct QVcaUdpVideoChannel
{
    qint32 number = 0; // from 0
    QString name;

    Q_DECLARE_RECORD(QVcaUdpVideoChannel)
    template <class V> void fields(V& v) { v("number", number), v("name", name); }
};

struct QVcaUdpGetConfigurationReq
{
    Q_DECLARE_RECORD(QVcaUdpGetConfigurationReq)
    template <class V> void fields(V&) { }
};

// maxVcaChannelCount exists only in the JSON form: the binary and XML forms end with the two lists,
// and a JSON reader takes a body without the key (the count then keeps its value).
struct QVcaUdpGetConfigurationRes
{
    QList<QVcaUdpChannelInfo> channels;
    QList<QVcaUdpVideoChannel> availableChannels;
    qint32 maxVcaChannelCount = 0;

    Q_DECLARE_RECORD(QVcaUdpGetConfigurationRes)
    template <class V> void fields(V& v)
    {
        v("channels", channels), v("availableChannels", availableChannels);
        // Read by the record's own JSON reader, which lets the key be absent.
        if constexpr (V::encoding == QRecordEncoding::Json && !V::reading)
            v("maxVcaChannelCount", maxVcaChannelCount);
    }
};

struct QVcaUdpSetChannelsReq
{
    QList<QVcaUdpChannelInfo> channels;

    Q_DECLARE_RECORD(QVcaUdpSetChannelsReq)
    template <class V> void fields(V& v) { v("channels", channels); }
};

struct QVcaUdpSetChannelsRes
{
    Q_DECLARE_RECORD(QVcaUdpSetChannelsRes)
    template <class V> void fields(V&) { }
};

// All zones, lines and rules of the channel, replacing the stored ones.
struct QVcaUdpUpdateChannelConfigReq
{
    qint32 videoChannel = 0;
    QVcaUdpChannelInfo channelInfo;
    QList<QVcaUdpZone> zones;
    QList<QVcaUdpRule> rules;

    Q_DECLARE_RECORD(QVcaUdpUpdateChannelConfigReq)
    template <class V> void fields(V& v)
    {
        v("videoChannel", videoChannel), v("channelInfo", channelInfo), v("zones", zones), v("rules", rules);
    }
};

struct QVcaUdpUpdateChannelConfigRes
{
    Q_DECLARE_RECORD(QVcaUdpUpdateChannelConfigRes)
    template <class V> void fields(V&) { }
};

struct QVcaUdpGetChannelConfigReq
{
    qint32 videoChannel = 0;

    Q_DECLARE_RECORD(QVcaUdpGetChannelConfigReq)
    template <class V> void fields(V& v) { v("videoChannel", videoChannel); }
};

struct QVcaUdpGetChannelConfigRes
{
    QVcaUdpChannelInfo channelInfo;
    QList<QVcaUdpZone> zones;
    QList<QVcaUdpRule> rules;

    Q_DECLARE_RECORD(QVcaUdpGetChannelConfigRes)
    template <class V> void fields(V& v)
    {
        v("channelInfo", channelInfo), v("zones", zones), v("rules", rules);
    }
};

Q_DECLARE_CMD(VcaBridgeGetConfig, "{69F06789-8E9F-47F8-A336-23650A2F0AA9}", QVcaBridgeGetConfigReq,
    QVcaBridgeGetConfigRes)
Q_DECLARE_CMD(VcaBridgeSetConfig, "{1B75C52B-8217-411E-B3E9-D2AF01F9E1C6}", QVcaBridgeSetConfigReq,
    QVcaBridgeSetConfigRes)
Q_DECLARE_CMD(VcaUdpGetConfiguration, "{64413895-F897-4979-BFFB-8B947317A1AC}", QVcaUdpGetConfigurationReq,
    QVcaUdpGetConfigurationRes)
Q_DECLARE_CMD(
    VcaUdpSetChannels, "{124C0BE8-CBF9-49C8-96EE-1E06C2CCCC02}", QVcaUdpSetChannelsReq, QVcaUdpSetChannelsRes)
Q_DECLARE_CMD(VcaUdpUpdateChannelConfig, "{E9CCF164-B73A-4AE5-9500-FF20E034AD77}",
    QVcaUdpUpdateChannelConfigReq, QVcaUdpUpdateChannelConfigRes)
Q_DECLARE_CMD(VcaUdpGetChannelConfig, "{C13B019B-61C7-4AF5-90FB-DBE3B9C748F9}", QVcaUdpGetChannelConfigReq,
    QVcaUdpGetChannelConfigRes)
