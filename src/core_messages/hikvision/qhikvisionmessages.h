#pragma once

// The Hikvision I/O board family ("hikvision_messages"): reading and setting a board's mode. The mode
// is the pair (enabled, singleboard): disabled, single card (true, true), multiple cards (true,
// false). The views send them to a device's hardware manager object, which passes them on to the
// device plugin that answers them.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QString>

class IfIoManager;

struct QHikvisionIoGetConfigReq
{
    QString hardwareId;

    Q_DECLARE_RECORD(QHikvisionIoGetConfigReq)
    template <class V> void fields(V& v) { v("hardwareId", hardwareId); }
};

struct QHikvisionIoGetConfigRes
{
    bool singleboard = true;
    bool enabled = false;

    Q_DECLARE_RECORD(QHikvisionIoGetConfigRes)
    template <class V> void fields(V& v) { v("singleboard", singleboard), v("enabled", enabled); }
};

struct QHikvisionIoChangeConfigReq
{
    QString hardwareId;
    bool singleboard = true;
    bool enabled = false;

    Q_DECLARE_RECORD(QHikvisionIoChangeConfigReq)
    template <class V> void fields(V& v)
    {
        v("hardwareId", hardwareId), v("singleboard", singleboard), v("enabled", enabled);
    }
};

struct QHikvisionIoChangeConfigRes
{
    Q_DECLARE_RECORD(QHikvisionIoChangeConfigRes)
    template <class V> void fields(V&) { }
};

Q_DECLARE_CMD(HikvisionIoGetConfig, "{3F443CCA-529B-447C-98BC-14FF5E9169DB}", QHikvisionIoGetConfigReq,
    QHikvisionIoGetConfigRes)
Q_DECLARE_CMD(HikvisionIoChangeConfig, "{7C2D664C-9746-4E83-9B0F-2A0DE070CF69}", QHikvisionIoChangeConfigReq,
    QHikvisionIoChangeConfigRes)

// Registers "HikvisionIoGetConfig" and "HikvisionIoChangeConfig", in that order; a second call
// changes nothing.
void registerHikvisionMessages(IfIoManager* manager);
