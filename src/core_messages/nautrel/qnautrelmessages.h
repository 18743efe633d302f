#pragma once

// The ship navigation-data family ("nautrel_messages"). A device that reads NMEA 0183 data on one of
// its serial ports exposes "object.nautrel.nmea": it posts NautrelNavigationNotify with the latest
// wind, speed and depth values and answers which port it listens on (GetConfig) and which port to
// use (SetConfig). Displayed values are fixed-point: 10000 stands for one degree, knot or metre.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QString>

class IfIoManager;

// True wind (NMEA wind direction and speed).
struct QNautrelNavigationWindDirection
{
    qint32 directionTrue = 0; // 1/10000 degree from true north
    qint32 directionMagnetic = 0;
    qint32 speedKnots = 0; // 1/10000 knot
    qint32 speedMetersSec = 0;

    Q_DECLARE_RECORD(QNautrelNavigationWindDirection)
    template <class V> void fields(V& v)
    {
        v("directionTrue", directionTrue), v("directionMagnetic", directionMagnetic);
        v("speedKnots", speedKnots), v("speedMetersSec", speedMetersSec);
    }
};

// Wind angle and speed with their reference.
struct QNautrelNavigationWindAngle
{
    qint32 angle = 0; // 1/10000 degree
    bool isRelative = true; // relative to the vessel; other references are not shown
    qint32 speed = 0; // 1/10000 of speedUnit
    QString speedUnit;

    Q_DECLARE_RECORD(QNautrelNavigationWindAngle)
    template <class V> void fields(V& v)
    {
        v("angle", angle), v("isRelative", isRelative), v("speed", speed), v("speedUnit", speedUnit);
    }
};

// Dual ground and water speed.
struct QNautrelNavigationSpeeds
{
    qint32 longitudinalWaterSpeed = 0;
    qint32 transverseWaterSpeed = 0;
    qint32 longitudinalGroundSpeed = 0;
    qint32 transverseGroundSpeed = 0;
    qint32 sternWaterSpeed = 0;
    qint32 sternGroundSpeed = 0;

    Q_DECLARE_RECORD(QNautrelNavigationSpeeds)
    template <class V> void fields(V& v)
    {
        v("longitudinalWaterSpeed", longitudinalWaterSpeed), v("transverseWaterSpeed", transverseWaterSpeed);
        v("longitudinalGroundSpeed", longitudinalGroundSpeed), v("transverseGroundSpeed", transverseGroundSpeed);
        v("sternWaterSpeed", sternWaterSpeed), v("sternGroundSpeed", sternGroundSpeed);
    }
};

struct QNautrelNavigationData
{
    QNautrelNavigationWindDirection wind1;
    QNautrelNavigationWindAngle wind2;
    QNautrelNavigationSpeeds speed;
    qint32 depth = 0; // 1/10000 metre

    Q_DECLARE_RECORD(QNautrelNavigationData)
    template <class V> void fields(V& v) { v("wind1", wind1), v("wind2", wind2), v("speed", speed), v("depth", depth); }
};

struct QNautrelNavigationGetConfigReq
{
    Q_DECLARE_RECORD(QNautrelNavigationGetConfigReq)
    template <class V> void fields(V&) { }
};

// Answer of both commands.
struct QNautrelNavigationGetConfigRes
{
    QString serialPort; // object name of the port the device reads
    QString availablePorts; // XML item list of the device's ports, each item's "object" a port

    Q_DECLARE_RECORD(QNautrelNavigationGetConfigRes)
    template <class V> void fields(V& v) { v("serialPort", serialPort), v("availablePorts", availablePorts); }
};

struct QNautrelNavigationSetConfigReq
{
    QString serialPort;

    Q_DECLARE_RECORD(QNautrelNavigationSetConfigReq)
    template <class V> void fields(V& v) { v("serialPort", serialPort); }
};

Q_DECLARE_MSG(NautrelNavigationNotify, "{101195CC-4B6E-42B2-A0FF-446CDBCC875B}", QNautrelNavigationData)
Q_DECLARE_CMD(NautrelNavigationGetConfig, "{A768F11D-C921-4BBA-8348-299BB00B2F39}", QNautrelNavigationGetConfigReq,
    QNautrelNavigationGetConfigRes)
Q_DECLARE_CMD(NautrelNavigationSetConfig, "{5EB83D25-F7AC-4A51-921C-BF1511B0B54D}", QNautrelNavigationSetConfigReq,
    QNautrelNavigationGetConfigRes)

// Registers "NautrelNavigationNotify", "NautrelNavigationGetConfig" and "NautrelNavigationSetConfig",
// in that order; a second call changes nothing.
void registerNautrelMessages(IfIoManager* manager);
