#pragma once

// The Satel family: the ETHM-1 modules through which a server reaches Satel INTEGRA panels, their
// connection states, and the recent events and troubles of a module's panel. Answered by the
// server's Satel integration object and by one object per module. XML prefix "satel_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IfIoManager;

// One ETHM-1 module; the address is its key in every command.
struct QSatelEthmModule
{
    QString address;
    qint32 port = 7094;
    QByteArray userCode; // the panel user code, as bytes
    QString name;

    Q_DECLARE_RECORD(QSatelEthmModule)
    template <class V> void fields(V& v)
    {
        v("address", address), v("port", port), v("userCode", userCode), v("name", name);
    }
};

struct QSatelConnectionState
{
    QString address;
    QString state;
    qint32 status = 0; // 0 good, anything else a fault

    Q_DECLARE_RECORD(QSatelConnectionState)
    template <class V> void fields(V& v) { v("address", address), v("state", state), v("status", status); }
};

// One event of a panel as the integration passes it on; only the time fields and the text are shown.
struct QSatelEvent
{
    qint32 yearMaker = 0; // the year modulo 4
    qint32 month = 0;
    qint32 day = 0;
    qint32 hour = 0;
    qint32 minute = 0;
    qint32 partition = 0;
    qint32 code = 0;
    qint32 source = 0;
    qint32 object = 0;
    qint32 userCtrlNum = 0;
    qint32 index = 0;
    QString text;
    qint32 eventClass = 0;
    bool recordNotEmpty = false;
    bool eventPresent = false;
    qint32 kindOfLongDescription = 0;
    qint32 kindOfShortDescription = 0;

    Q_DECLARE_RECORD(QSatelEvent)
    template <class V> void fields(V& v)
    {
        v("yearMaker", yearMaker), v("month", month), v("day", day), v("hour", hour), v("minute", minute);
        v("partition", partition), v("code", code), v("source", source), v("object", object);
        v("userCtrlNum", userCtrlNum), v("index", index), v("text", text), v("eventClass", eventClass);
        v("recordNotEmpty", recordNotEmpty), v("eventPresent", eventPresent);
        v("kindOfLongDescription", kindOfLongDescription), v("kindOfShortDescription", kindOfShortDescription);
    }
};

struct QSatelSetEthmModuleReq
{
    QSatelEthmModule configuration;

    Q_DECLARE_RECORD(QSatelSetEthmModuleReq)
    template <class V> void fields(V& v) { v("configuration", configuration); }
};

struct QSatelSetEthmModuleRes
{
    Q_DECLARE_RECORD(QSatelSetEthmModuleRes)
    template <class V> void fields(V&) { }
};

struct QSatelRemoveEthmModuleReq
{
    QString address;

    Q_DECLARE_RECORD(QSatelRemoveEthmModuleReq)
    template <class V> void fields(V& v) { v("address", address); }
};

struct QSatelRemoveEthmModuleRes
{
    Q_DECLARE_RECORD(QSatelRemoveEthmModuleRes)
    template <class V> void fields(V&) { }
};

struct QSatelGetEthmModuleListReq
{
    Q_DECLARE_RECORD(QSatelGetEthmModuleListReq)
    template <class V> void fields(V&) { }
};

struct QSatelGetEthmModuleListRes
{
    QList<QSatelEthmModule> modules;

    Q_DECLARE_RECORD(QSatelGetEthmModuleListRes)
    template <class V> void fields(V& v) { v("modules", modules); }
};

struct QSatelGetRecentEventsReq
{
    QString address;

    Q_DECLARE_RECORD(QSatelGetRecentEventsReq)
    template <class V> void fields(V& v) { v("address", address); }
};

struct QSatelGetRecentEventsRes
{
    QList<QSatelEvent> events;

    Q_DECLARE_RECORD(QSatelGetRecentEventsRes)
    template <class V> void fields(V& v) { v("events", events); }
};

struct QSatelGetTroublesListReq
{
    QString address;

    Q_DECLARE_RECORD(QSatelGetTroublesListReq)
    template <class V> void fields(V& v) { v("address", address); }
};

struct QSatelGetTroublesListRes
{
    QStringList troubles;

    Q_DECLARE_RECORD(QSatelGetTroublesListRes)
    template <class V> void fields(V& v) { v("troubles", troubles); }
};

struct QSatelGetConnectionStatesReq
{
    Q_DECLARE_RECORD(QSatelGetConnectionStatesReq)
    template <class V> void fields(V&) { }
};

struct QSatelGetConnectionStatesRes
{
    QList<QSatelConnectionState> states;

    Q_DECLARE_RECORD(QSatelGetConnectionStatesRes)
    template <class V> void fields(V& v) { v("states", states); }
};

struct QSatelGetEthmModuleInfoReq
{
    Q_DECLARE_RECORD(QSatelGetEthmModuleInfoReq)
    template <class V> void fields(V&) { }
};

struct QSatelGetEthmModuleInfoRes
{
    QSatelEthmModule configuration;
    QString state;
    qint32 status = 0;
    QList<QSatelEvent> events;
    QStringList troubles;
    QString integraName; // the INTEGRA panel behind the module

    Q_DECLARE_RECORD(QSatelGetEthmModuleInfoRes)
    template <class V> void fields(V& v)
    {
        v("configuration", configuration), v("state", state), v("status", status), v("events", events);
        v("troubles", troubles), v("integraName", integraName);
    }
};

Q_DECLARE_CMD(SatelSetEthmModule, "{56E926FE-842E-4569-B215-AAD705B67F0C}", QSatelSetEthmModuleReq,
    QSatelSetEthmModuleRes)
Q_DECLARE_CMD(SatelRemoveEthmModule, "{8D67399E-805D-484E-911A-4CBC763AEF25}", QSatelRemoveEthmModuleReq,
    QSatelRemoveEthmModuleRes)
Q_DECLARE_CMD(SatelGetEthmModuleList, "{4CFE190D-882F-44C7-95E4-FB15F4D2FF51}", QSatelGetEthmModuleListReq,
    QSatelGetEthmModuleListRes)
Q_DECLARE_CMD(SatelGetRecentEvents, "{D8D6934A-0455-4879-9E24-D2E973B95D53}", QSatelGetRecentEventsReq,
    QSatelGetRecentEventsRes)
Q_DECLARE_CMD(SatelGetTroublesList, "{0E81F115-5F96-49CF-8C23-07F500C1291B}", QSatelGetTroublesListReq,
    QSatelGetTroublesListRes)
Q_DECLARE_CMD(SatelGetConnectionStates, "{BA55A331-4274-4515-B3A5-BD4BFB8773C7}", QSatelGetConnectionStatesReq,
    QSatelGetConnectionStatesRes)
Q_DECLARE_CMD(SatelGetEthmModuleInfo, "{8E977360-57C8-4A26-B7CD-EC852E42A6DE}", QSatelGetEthmModuleInfoReq,
    QSatelGetEthmModuleInfoRes)

// Registers SatelSetEthmModule, SatelRemoveEthmModule, SatelGetEthmModuleList, SatelGetRecentEvents,
// SatelGetTroublesList, SatelGetConnectionStates, SatelGetEthmModuleInfo, in this order.
void registerSatelMessages(IfIoManager* manager);
