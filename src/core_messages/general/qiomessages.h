#pragma once

// Digital inputs and outputs (state, switching, activation, configuration), the operator presence
// check and snapshots of a video channel. XML prefix "general_messages". The object-state request
// and the channel-state envelope are in qchannelstatemessages.h.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// States are logical: after the normal-state inversion of a normally closed contact.
struct QOutputNotifyData
{
    bool state = false; // true: switched on
    bool changed = false; // false: the current state repeated on request

    Q_DECLARE_RECORD(QOutputNotifyData)
    template <class V> void fields(V& v) { v("state", state), v("changed", changed); }
};

struct QInputNotifyData
{
    bool state = false; // true: triggered
    bool changed = false;

    Q_DECLARE_RECORD(QInputNotifyData)
    template <class V> void fields(V& v) { v("state", state), v("changed", changed); }
};

struct QUserPresenceData
{
    QString deviceId; // the recording server that asks
    qint32 state = 0; // 1 request; answers: 0 present, 2 check failed
    qint64 time = 0; // request: seconds to answer; answer: seconds late

    Q_DECLARE_RECORD(QUserPresenceData)
    template <class V> void fields(V& v) { v("deviceId", deviceId), v("state", state), v("time", time); }
};

struct QOutputSetReq
{
    bool on = false; // the requested logical state

    Q_DECLARE_RECORD(QOutputSetReq)
    template <class V> void fields(V& v) { v("on", on); }
};

struct QOutputSetRes
{
    Q_DECLARE_RECORD(QOutputSetRes)
    template <class V> void fields(V&) { }
};

struct QSnapshotGetRequest
{
    qint64 time = 0; // ms since 1970 UTC
    bool archive = false;
    qint32 options = 0;
    QString format;
    qint32 quality = -1; // the answering side's default
    bool precise = false;
    qint32 width = 0;
    qint32 height = 0;

    Q_DECLARE_RECORD(QSnapshotGetRequest)
    template <class V> void fields(V& v)
    {
        v("time", time), v("archive", archive), v("options", options), v("format", format);
        v("quality", quality), v("precise", precise), v("width", width), v("height", height);
    }
};

struct QSnapshotGetResponse
{
    qint64 time = 0; // the picture's moment
    QByteArray data; // the encoded picture
    qint32 options = 0;
    qint32 width = 0;
    qint32 height = 0;
    qint32 codec = 0;

    Q_DECLARE_RECORD(QSnapshotGetResponse)
    template <class V> void fields(V& v)
    {
        v("time", time), v("data", data), v("options", options), v("width", width), v("height", height);
        v("codec", codec);
    }
};

struct QInputGetStateReq
{
    bool notify = false; // also publish the state with changed false

    Q_DECLARE_RECORD(QInputGetStateReq)
    template <class V> void fields(V& v) { v("notify", notify); }
};

struct QOutputGetStateReq
{
    bool notify = false;

    Q_DECLARE_RECORD(QOutputGetStateReq)
    template <class V> void fields(V& v) { v("notify", notify); }
};

struct QInputGetStateRes
{
    bool state = false;

    Q_DECLARE_RECORD(QInputGetStateRes)
    template <class V> void fields(V& v) { v("state", state); }
};

struct QOutputGetStateRes
{
    bool state = false;

    Q_DECLARE_RECORD(QOutputGetStateRes)
    template <class V> void fields(V& v) { v("state", state); }
};

struct QOutputConfigGetReq
{
    Q_DECLARE_RECORD(QOutputConfigGetReq)
    template <class V> void fields(V&) { }
};

struct QOutputConfigGetRes
{
    bool normallyClosed = false;
    qint32 switchOffAfterSec = 0; // 0 or less: never
    bool normalStateAvailable = false;

    Q_DECLARE_RECORD(QOutputConfigGetRes)
    template <class V> void fields(V& v)
    {
        v("normallyClosed", normallyClosed), v("switchOffAfterSec", switchOffAfterSec);
        v("normalStateAvailable", normalStateAvailable);
    }
};

struct QOutputConfigSetReq
{
    bool normallyClosed = false;
    qint32 switchOffAfterSec = 0;

    Q_DECLARE_RECORD(QOutputConfigSetReq)
    template <class V> void fields(V& v)
    {
        v("normallyClosed", normallyClosed), v("switchOffAfterSec", switchOffAfterSec);
    }
};

struct QOutputConfigSetRes
{
    Q_DECLARE_RECORD(QOutputConfigSetRes)
    template <class V> void fields(V&) { }
};

struct QOutputActivateReq
{
    bool pulse = false; // toggle every second until switched off
    qint32 switchOffAfterSec = 0;

    Q_DECLARE_RECORD(QOutputActivateReq)
    template <class V> void fields(V& v) { v("pulse", pulse), v("switchOffAfterSec", switchOffAfterSec); }
};

struct QOutputActivateRes
{
    Q_DECLARE_RECORD(QOutputActivateRes)
    template <class V> void fields(V&) { }
};

struct QInputConfigSetReq
{
    bool normallyClosed = false;

    Q_DECLARE_RECORD(QInputConfigSetReq)
    template <class V> void fields(V& v) { v("normallyClosed", normallyClosed); }
};

struct QInputConfigSetRes
{
    Q_DECLARE_RECORD(QInputConfigSetRes)
    template <class V> void fields(V&) { }
};

struct QInputConfigGetReq
{
    Q_DECLARE_RECORD(QInputConfigGetReq)
    template <class V> void fields(V&) { }
};

struct QInputConfigGetRes
{
    bool normallyClosed = false;
    bool normalStateAvailable = false;

    Q_DECLARE_RECORD(QInputConfigGetRes)
    template <class V> void fields(V& v)
    {
        v("normallyClosed", normallyClosed), v("normalStateAvailable", normalStateAvailable);
    }
};

Q_DECLARE_MSG(OutputNotify, "{06EDBE97-D9B5-4EBE-8DA7-146D147ABDE5}", QOutputNotifyData)
Q_DECLARE_MSG(InputNotify, "{7DB3AFC2-A1F6-4ADF-A58C-60689BA16352}", QInputNotifyData)
Q_DECLARE_MSG(UserPresenceMsg, "{B37D993F-332B-4399-A0D4-0232E80D1C0B}", QUserPresenceData)
Q_DECLARE_CMD(SetOutput, "{66AFD260-5A20-4848-8B01-D70FA89BF83E}", QOutputSetReq, QOutputSetRes)
Q_DECLARE_CMD(
    SnapshotGet, "{11023C9D-0DF8-477C-8CD0-8B2CE80DFB4A}", QSnapshotGetRequest, QSnapshotGetResponse)
Q_DECLARE_CMD(InputGetState, "{D8C0B7E3-0F9F-47FE-9953-FBB59D0E0A04}", QInputGetStateReq, QInputGetStateRes)
Q_DECLARE_CMD(
    OutputGetState, "{2B13451C-26DC-4086-9460-3A8EE5F3891C}", QOutputGetStateReq, QOutputGetStateRes)
Q_DECLARE_CMD(
    OutputConfigGet, "{3B6971F2-67DF-46AB-81C3-9213AD63F23E}", QOutputConfigGetReq, QOutputConfigGetRes)
Q_DECLARE_CMD(
    OutputConfigSet, "{DD5F155B-05A4-49F4-930D-1E16D9AF43EF}", QOutputConfigSetReq, QOutputConfigSetRes)
Q_DECLARE_CMD(
    OutputActivate, "{3C127191-C080-4061-BC54-9116D01EDD6E}", QOutputActivateReq, QOutputActivateRes)
Q_DECLARE_CMD(
    InputConfigSet, "{C370249B-0009-4E60-BFA9-62D4230A83B1}", QInputConfigSetReq, QInputConfigSetRes)
Q_DECLARE_CMD(
    InputConfigGet, "{497BA2EC-FC28-4039-A26B-4B52958C8931}", QInputConfigGetReq, QInputConfigGetRes)
