#pragma once

// PTZ commands and PTZ state of a video channel. Every number is a raw int32 in thousandths of the
// device's normalised range (speeds -1000..1000, 0 stops the axis); the records neither scale, clamp
// nor check, which is the serving code's business. XML prefix "general_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

// A command of the channel's own PTZ command list ("PtzCmd").
struct QPtzRequest
{
    qint32 type = 0; // a key of the channel's "PtzCmdListState"
    qint32 param0 = 0;
    qint32 param1 = 0;
    qint32 param2 = 0;
    qint32 param3 = 0;
    qint32 param4 = 0;
    qint32 param5 = 0;

    Q_DECLARE_RECORD(QPtzRequest)
    template <class V> void fields(V& v)
    {
        v("type", type), v("param0", param0), v("param1", param1), v("param2", param2);
        v("param3", param3), v("param4", param4), v("param5", param5);
    }
};

struct QPtzMove
{
    qint32 panSpeed = 0; // positive: right
    qint32 tiltSpeed = 0; // positive: up

    Q_DECLARE_RECORD(QPtzMove)
    template <class V> void fields(V& v) { v("panSpeed", panSpeed), v("tiltSpeed", tiltSpeed); }
};

struct QPtzZoom
{
    qint32 zoomSpeed = 0; // positive: in

    Q_DECLARE_RECORD(QPtzZoom)
    template <class V> void fields(V& v) { v("zoomSpeed", zoomSpeed); }
};

// All three axes at once: each speed replaces the one in effect on its axis.
struct QPtzMoveZoom
{
    qint32 panSpeed = 0;
    qint32 tiltSpeed = 0;
    qint32 zoomSpeed = 0;

    Q_DECLARE_RECORD(QPtzMoveZoom)
    template <class V> void fields(V& v)
    {
        v("panSpeed", panSpeed), v("tiltSpeed", tiltSpeed), v("zoomSpeed", zoomSpeed);
    }
};

struct QPtzFocus
{
    qint32 speed = 0; // positive: nearer

    Q_DECLARE_RECORD(QPtzFocus)
    template <class V> void fields(V& v) { v("speed", speed); }
};

struct QPtzIris
{
    qint32 speed = 0; // positive: open

    Q_DECLARE_RECORD(QPtzIris)
    template <class V> void fields(V& v) { v("speed", speed); }
};

struct QPtzAbsoluteMove
{
    qint32 panPos = 0;
    qint32 tiltPos = 0;

    Q_DECLARE_RECORD(QPtzAbsoluteMove)
    template <class V> void fields(V& v) { v("panPos", panPos), v("tiltPos", tiltPos); }
};

struct QPtzAbsoluteZoom
{
    qint32 zoomPos = 0;

    Q_DECLARE_RECORD(QPtzAbsoluteZoom)
    template <class V> void fields(V& v) { v("zoomPos", zoomPos); }
};

struct QPtzAbsoluteFocus
{
    qint32 pos = 0;

    Q_DECLARE_RECORD(QPtzAbsoluteFocus)
    template <class V> void fields(V& v) { v("pos", pos); }
};

struct QPtzRelativeMove
{
    qint32 panStep = 0;
    qint32 tiltStep = 0;

    Q_DECLARE_RECORD(QPtzRelativeMove)
    template <class V> void fields(V& v) { v("panStep", panStep), v("tiltStep", tiltStep); }
};

// A point of the picture to bring to its centre; unlike tiltSpeed, tiltPos runs downwards.
struct QPtzCenterOnPos
{
    qint32 panPos = 0; // -1000 left edge .. 1000 right edge
    qint32 tiltPos = 0; // -1000 top edge .. 1000 bottom edge

    Q_DECLARE_RECORD(QPtzCenterOnPos)
    template <class V> void fields(V& v) { v("panPos", panPos), v("tiltPos", tiltPos); }
};

struct QPtzAutopanReq
{
    bool active = false;

    Q_DECLARE_RECORD(QPtzAutopanReq)
    template <class V> void fields(V& v) { v("active", active); }
};

struct QPtzSendAuxCommand
{
    QString command; // passed to the device unchanged

    Q_DECLARE_RECORD(QPtzSendAuxCommand)
    template <class V> void fields(V& v) { v("command", command); }
};

// The answer of every PTZ command; the outcome is the command's status.
struct QPtzResponse
{
    Q_DECLARE_RECORD(QPtzResponse)
    template <class V> void fields(V&) { }
};

struct QPtzPresetSave
{
    qint32 position = 0;

    Q_DECLARE_RECORD(QPtzPresetSave)
    template <class V> void fields(V& v) { v("position", position); }
};

struct QPtzPresetRecall
{
    qint32 position = 0;

    Q_DECLARE_RECORD(QPtzPresetRecall)
    template <class V> void fields(V& v) { v("position", position); }
};

struct QPtzSetPresetName
{
    qint32 preset = 0;
    QString name;

    Q_DECLARE_RECORD(QPtzSetPresetName)
    template <class V> void fields(V& v) { v("preset", preset), v("name", name); }
};

struct QPtzDelPresetName
{
    qint32 preset = 0;

    Q_DECLARE_RECORD(QPtzDelPresetName)
    template <class V> void fields(V& v) { v("preset", preset); }
};

struct QPtzSetHomePos
{
    Q_DECLARE_RECORD(QPtzSetHomePos)
    template <class V> void fields(V&) { }
};

struct QPtzGotoHomePos
{
    Q_DECLARE_RECORD(QPtzGotoHomePos)
    template <class V> void fields(V&) { }
};

struct QPtzStartPresetTour
{
    qint32 tour = 0;

    Q_DECLARE_RECORD(QPtzStartPresetTour)
    template <class V> void fields(V& v) { v("tour", tour); }
};

// The flag comes first on the wire.
struct QPtzStopPresetTour
{
    bool pause = false; // true pauses, false stops
    qint32 tour = 0;

    Q_DECLARE_RECORD(QPtzStopPresetTour)
    template <class V> void fields(V& v) { v("pause", pause), v("tour", tour); }
};

// The channel's named presets, by preset number.
struct QPtzPresetListData
{
    QMap<qint32, QString> presets;

    Q_DECLARE_RECORD(QPtzPresetListData)
    template <class V> void fields(V& v) { v("presets", presets); }
};

// One entry of the channel's PTZ command list; exists only as a value of QPtzCmdListData.
struct QPtzCmdListItem
{
    QString name;
    QString icon;
    qint32 type = 0; // the provider's own code of the command
    qint32 flags = 0;
    QString paramName;
    qint32 paramMin = 0;
    qint32 paramMax = 0;
    bool admin = false;
    QStringList data;

    Q_DECLARE_RECORD(QPtzCmdListItem)
    template <class V> void fields(V& v)
    {
        v("name", name), v("icon", icon), v("type", type), v("flags", flags), v("paramName", paramName);
        v("paramMin", paramMin), v("paramMax", paramMax), v("admin", admin), v("data", data);
    }
};

struct QPtzCmdListData
{
    QMap<qint32, QPtzCmdListItem> commands; // by command key

    Q_DECLARE_RECORD(QPtzCmdListData)
    template <class V> void fields(V& v) { v("commands", commands); }
};

struct QPtzAutopanData
{
    bool supported = false;
    bool active = false;

    Q_DECLARE_RECORD(QPtzAutopanData)
    template <class V> void fields(V& v) { v("supported", supported), v("active", active); }
};

Q_DECLARE_MSG(PtzPresetListState, "{1480E00C-26F8-4A46-85D9-1DA4AB02D1D3}", QPtzPresetListData)
Q_DECLARE_MSG(PtzCmdListState, "{21B0B03D-1AA8-4B12-BC8F-1591D242FF27}", QPtzCmdListData)
Q_DECLARE_MSG(PtzAutopanState, "{50646C69-6AC6-4BC4-9D19-BAC9534B34AE}", QPtzAutopanData)
Q_DECLARE_CMD(PtzCmd, "{87265199-B8D7-4D32-89D3-EB6E4404C305}", QPtzRequest, QPtzResponse)
Q_DECLARE_CMD(PtzMoveCmd, "{36E9A945-C733-4E77-AC51-1590F6904CAC}", QPtzMove, QPtzResponse)
Q_DECLARE_CMD(PtzZoomCmd, "{01E428C1-396B-499A-80A0-7EBC3DD54050}", QPtzZoom, QPtzResponse)
Q_DECLARE_CMD(PtzMoveZoomCmd, "{4B06C379-3FF4-41BF-8770-E1DC18D6A771}", QPtzMoveZoom, QPtzResponse)
Q_DECLARE_CMD(PtzFocusCmd, "{72CCF156-8D56-422E-8386-DE3AF5ABE9C5}", QPtzFocus, QPtzResponse)
Q_DECLARE_CMD(PtzIrisCmd, "{342B7FB5-A67B-4B30-A870-6F68B7C98692}", QPtzIris, QPtzResponse)
Q_DECLARE_CMD(PtzPresetSaveCmd, "{596262F1-C51C-4763-AC4F-03BFF5FCA6C7}", QPtzPresetSave, QPtzResponse)
Q_DECLARE_CMD(PtzPresetRecallCmd, "{0CED6D44-8034-4359-A2A0-80E9A2C82230}", QPtzPresetRecall, QPtzResponse)
Q_DECLARE_CMD(PtzSetPresetNameCmd, "{48AA5311-0060-4ECB-8EA2-8C93391ED915}", QPtzSetPresetName, QPtzResponse)
Q_DECLARE_CMD(PtzDelPresetNameCmd, "{7D3A97EB-85AD-457E-B570-D404D069F070}", QPtzDelPresetName, QPtzResponse)
Q_DECLARE_CMD(PtzAbsoluteMoveCmd, "{E3324719-7FC2-4018-80FA-6B58F6B9F7EE}", QPtzAbsoluteMove, QPtzResponse)
Q_DECLARE_CMD(PtzCenterOnPosCmd, "{9951CD2E-1635-4F25-9EF7-0CE08D626868}", QPtzCenterOnPos, QPtzResponse)
Q_DECLARE_CMD(PtzRelativeMoveCmd, "{1971F843-965E-47CF-9A55-B37EC537E0CA}", QPtzRelativeMove, QPtzResponse)
Q_DECLARE_CMD(PtzAbsoluteZoomCmd, "{F52A4006-120F-4189-BD8B-D53D8970B7AB}", QPtzAbsoluteZoom, QPtzResponse)
Q_DECLARE_CMD(PtzAbsoluteFocusCmd, "{11D6F77F-62AA-4E6F-B6A0-D052FA6A3AC5}", QPtzAbsoluteFocus, QPtzResponse)
Q_DECLARE_CMD(PtzSetHomePositionCmd, "{D98B61D9-4953-4EE7-8DC5-611BFDC29749}", QPtzSetHomePos, QPtzResponse)
Q_DECLARE_CMD(PtzGotoHomePositionCmd, "{F0EB3773-B9AB-4152-8151-5A4332AD895F}", QPtzGotoHomePos, QPtzResponse)
Q_DECLARE_CMD(
    PtzStartPresetTourCmd, "{13888A2D-15EF-45B9-984E-F16D350351A0}", QPtzStartPresetTour, QPtzResponse)
Q_DECLARE_CMD(
    PtzStopPresetTourCmd, "{F64734F9-2CFD-41C2-A777-EAAD793D64A3}", QPtzStopPresetTour, QPtzResponse)
Q_DECLARE_CMD(
    PtzSendAuxCommandCmd, "{CE670B92-1618-4564-9E7E-2CF671131EE8}", QPtzSendAuxCommand, QPtzResponse)
Q_DECLARE_CMD(PtzAutopanCmd, "{04AE8FC7-5C00-44E7-BA85-BFCB74F66B66}", QPtzAutopanReq, QPtzResponse)
