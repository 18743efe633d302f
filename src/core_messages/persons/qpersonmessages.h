#pragma once

// The person family: the persons database of a server (card id, plate, names, picture, plate
// status), incident reports that wait for an operator's acceptance, the folder of person pictures,
// the daily synchronisation of the list to the recording servers, and person pictures moved in
// chunks. XML prefix "person_messages". Times are ms since 1970 UTC.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

class IfIoManager;

// A record without fields: nothing in binary, {} in JSON, the bare root element in XML.
#define Q_PERSON_EMPTY_RECORD(T)                                                                             \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

// ---- Nested records ----

// One person of the persons database.
struct QPersonData
{
    qint64 dbId = 0;
    QString cardId;
    QString firstName;
    QString lastName;
    QString description;
    QByteArray image; // picture file bytes
    QString lprPlate;
    qint32 lprStatus = 0; // 0 ignored, 1 authorized (open the gate), 2 wanted (raise an alarm)
    QString idFromExternalSystem;

    Q_DECLARE_RECORD(QPersonData)
    template <class V> void fields(V& v)
    {
        v("dbId", dbId), v("cardId", cardId), v("firstName", firstName), v("lastName", lastName);
        v("description", description), v("image", image), v("lprPlate", lprPlate);
        v("lprStatus", lprStatus), v("idFromExternalSystem", idFromExternalSystem);
    }
};

// An incident report that waits for acceptance. source, data and type are the sender's and travel
// unchanged.
struct QNotAcceptedPersonReport
{
    qint64 dbId = 0;
    QString number; // licence plate
    QString reason;
    QString description;
    QString dvrId; // the recording server that reported it
    qint64 time = 0;
    qint32 source = 0;
    QString data;
    QByteArray photo; // picture file bytes
    qint32 type = 0;

    Q_DECLARE_RECORD(QNotAcceptedPersonReport)
    template <class V> void fields(V& v)
    {
        v("dbId", dbId), v("number", number), v("reason", reason), v("description", description);
        v("dvrId", dvrId), v("time", time), v("source", source), v("data", data), v("photo", photo);
        v("type", type);
    }
};

struct QNotAcceptedPersonItem
{
    QNotAcceptedPersonReport report;
    QString dvrName;
    qint32 decision = 0; // 0 active, 1 accepted, 2 rejected
    qint64 decisionTime = 0; // 0 while undecided

    Q_DECLARE_RECORD(QNotAcceptedPersonItem)
    template <class V> void fields(V& v)
    {
        v("report", report), v("dvrName", dvrName), v("decision", decision), v("decisionTime", decisionTime);
    }
};

struct QPersonImageItem
{
    qint64 dbId = 0;
    QByteArray image;

    Q_DECLARE_RECORD(QPersonImageItem)
    template <class V> void fields(V& v) { v("dbId", dbId), v("image", image); }
};

// The last synchronisation of one recording server; 0 or less: never.
struct QPersonSyncTime
{
    QString dvrId;
    qint64 lastSyncTime = 0;

    Q_DECLARE_RECORD(QPersonSyncTime)
    template <class V> void fields(V& v) { v("dvrId", dvrId), v("lastSyncTime", lastSyncTime); }
};

// Time of day of the daily synchronisation; -1, -1 when it is switched off.
struct QPersonSyncHour
{
    qint32 h = 0;
    qint32 m = 0;

    Q_DECLARE_RECORD(QPersonSyncHour)
    template <class V> void fields(V& v) { v("h", h), v("m", m); }
};

// ---- Incident reports ----

struct QAcceptPersonReq
{
    qint64 id = 0; // dbId of the report
    bool accept = false; // false rejects
    QString updatedNumber;
    QString updatedReason;
    QString updatedDescription;
    bool update = false; // the three updated fields replace the report's

    Q_DECLARE_RECORD(QAcceptPersonReq)
    template <class V> void fields(V& v)
    {
        v("id", id), v("accept", accept), v("updatedNumber", updatedNumber),
            v("updatedReason", updatedReason);
        v("updatedDescription", updatedDescription), v("update", update);
    }
};

Q_PERSON_EMPTY_RECORD(QAcceptPersonRes)

struct QAddNotAcceptedPersonReq
{
    QNotAcceptedPersonReport report;

    Q_DECLARE_RECORD(QAddNotAcceptedPersonReq)
    template <class V> void fields(V& v) { v("report", report); }
};

Q_PERSON_EMPTY_RECORD(QAddNotAcceptedPersonRes)

// number: an underscore matches one character, a percent sign any string. A response of exactly
// limit items left older reports out.
struct QGetNotAcceptedPersonsReq
{
    qint64 dbId = 0; // one report to fetch; 0 for a search
    qint32 decision = -1; // -1 any, 0 active, 1 accepted, 2 rejected
    qint64 time1 = 0;
    qint64 time2 = 0;
    QString number;
    bool images = false;
    qint32 limit = 250;

    Q_DECLARE_RECORD(QGetNotAcceptedPersonsReq)
    template <class V> void fields(V& v)
    {
        v("dbId", dbId), v("decision", decision), v("time1", time1), v("time2", time2), v("number", number);
        v("images", images), v("limit", limit);
    }
};

struct QGetNotAcceptedPersonsRes
{
    QList<QNotAcceptedPersonItem> items;

    Q_DECLARE_RECORD(QGetNotAcceptedPersonsRes)
    template <class V> void fields(V& v) { v("items", items); }
};

// ---- Synchronisation ----

struct QClearLastSyncTimeReq
{
    QString dvrId;

    Q_DECLARE_RECORD(QClearLastSyncTimeReq)
    template <class V> void fields(V& v) { v("dvrId", dvrId); }
};

Q_PERSON_EMPTY_RECORD(QClearLastSyncTimeRes)

struct QSynchronizePersonsOnDvrReq
{
    QString dvrId;

    Q_DECLARE_RECORD(QSynchronizePersonsOnDvrReq)
    template <class V> void fields(V& v) { v("dvrId", dvrId); }
};

Q_PERSON_EMPTY_RECORD(QSynchronizePersonsOnDvrRes)

struct QSendPersonsSyncDataReq
{
    QList<QPersonData> persons;
    QList<qint64> removedPersons;
    bool fullList = false;

    Q_DECLARE_RECORD(QSendPersonsSyncDataReq)
    template <class V> void fields(V& v)
    {
        v("persons", persons), v("removedPersons", removedPersons), v("fullList", fullList);
    }
};

Q_PERSON_EMPTY_RECORD(QSendPersonsSyncDataRes)
Q_PERSON_EMPTY_RECORD(QGetPersonsSyncConfigReq)

struct QGetPersonsSyncConfigRes
{
    QPersonSyncHour hour;
    QList<QPersonSyncTime> lastSyncTimes;

    Q_DECLARE_RECORD(QGetPersonsSyncConfigRes)
    template <class V> void fields(V& v) { v("hour", hour), v("lastSyncTimes", lastSyncTimes); }
};

struct QSetPersonsSyncConfigReq
{
    QPersonSyncHour hour;

    Q_DECLARE_RECORD(QSetPersonsSyncConfigReq)
    template <class V> void fields(V& v) { v("hour", hour); }
};

Q_PERSON_EMPTY_RECORD(QSetPersonsSyncConfigRes)

// ---- Persons ----

struct QDelPersonReq
{
    qint64 personId = 0;

    Q_DECLARE_RECORD(QDelPersonReq)
    template <class V> void fields(V& v) { v("personId", personId); }
};

Q_PERSON_EMPTY_RECORD(QDelPersonRes)

// No ids and images false: the whole list; one id and images true: that person with its picture.
struct QGetPersonsReq
{
    QList<qint64> ids;
    bool images = false;

    Q_DECLARE_RECORD(QGetPersonsReq)
    template <class V> void fields(V& v) { v("ids", ids), v("images", images); }
};

struct QGetPersonsRes
{
    QList<QPersonData> persons;
    bool notAcceptedPersons = false; // the server's flag, handed on to the views
    bool editable = false;

    Q_DECLARE_RECORD(QGetPersonsRes)
    template <class V> void fields(V& v)
    {
        v("persons", persons), v("notAcceptedPersons", notAcceptedPersons), v("editable", editable);
    }
};

struct QIsPersonAvailableReq
{
    QString cardId;
    QString lprPlate;

    Q_DECLARE_RECORD(QIsPersonAvailableReq)
    template <class V> void fields(V& v) { v("cardId", cardId), v("lprPlate", lprPlate); }
};

struct QIsPersonAvailableRes
{
    bool available = false;

    Q_DECLARE_RECORD(QIsPersonAvailableRes)
    template <class V> void fields(V& v) { v("available", available); }
};

// dbId 0 creates a new person.
struct QSetPersonReq
{
    QPersonData person;

    Q_DECLARE_RECORD(QSetPersonReq)
    template <class V> void fields(V& v) { v("person", person); }
};

struct QSetPersonRes
{
    qint64 personId = 0;

    Q_DECLARE_RECORD(QSetPersonRes)
    template <class V> void fields(V& v) { v("personId", personId); }
};

// ---- Pictures folder ----

Q_PERSON_EMPTY_RECORD(QGetPersonImagesPathReq)

struct QGetPersonImagesPathRes
{
    QString path;

    Q_DECLARE_RECORD(QGetPersonImagesPathRes)
    template <class V> void fields(V& v) { v("path", path); }
};

struct QSetPersonImagesPathReq
{
    QString path;

    Q_DECLARE_RECORD(QSetPersonImagesPathReq)
    template <class V> void fields(V& v) { v("path", path); }
};

Q_PERSON_EMPTY_RECORD(QSetPersonImagesPathRes)

// ---- Notifications and plain messages ----

Q_PERSON_EMPTY_RECORD(QPersonListChangedNotifyData)
Q_PERSON_EMPTY_RECORD(QSyncFinishedNotifyData)

struct QPersonPathChangedNotifyData
{
    QString path;

    Q_DECLARE_RECORD(QPersonPathChangedNotifyData)
    template <class V> void fields(V& v) { v("path", path); }
};

// Of the created, edited and removed notifications, which differ by type only.
struct QPersonOperationNotifyData
{
    qint64 id = 0;

    Q_DECLARE_RECORD(QPersonOperationNotifyData)
    template <class V> void fields(V& v) { v("id", id); }
};

struct QPersonGetImagesRequest
{
    qint32 maxChunkSizeMb = 0;

    Q_DECLARE_RECORD(QPersonGetImagesRequest)
    template <class V> void fields(V& v) { v("maxChunkSizeMb", maxChunkSizeMb); }
};

struct QPersonImagesResponseChunk
{
    QList<QPersonImageItem> images;

    Q_DECLARE_RECORD(QPersonImagesResponseChunk)
    template <class V> void fields(V& v) { v("images", images); }
};

#undef Q_PERSON_EMPTY_RECORD

// ---- Message types, in registration order ----

Q_DECLARE_MSG(PersonListChangedNotify, "{E03A3DC1-30CC-408C-A8F3-D8FF538D6427}", QPersonListChangedNotifyData)
Q_DECLARE_MSG(PersonPathChangedNotify, "{C6949174-7E69-49D4-BEEB-71E44C2DD538}", QPersonPathChangedNotifyData)
Q_DECLARE_MSG(PersonCreatedNotify, "{F44A6860-8610-4CD6-A4CD-A9C30FECED49}", QPersonOperationNotifyData)
Q_DECLARE_MSG(PersonEditedNotify, "{75FF07F1-83F6-4116-B18F-D3CAC4C8244B}", QPersonOperationNotifyData)
Q_DECLARE_MSG(PersonRemovedNotify, "{CE7F3F4F-E631-4908-932A-5CDF3BC160D1}", QPersonOperationNotifyData)
Q_DECLARE_MSG(PersonSyncFinishedNotify, "{88FA3A51-F8CF-403B-A23F-B431979D161B}", QSyncFinishedNotifyData)
Q_DECLARE_MSG(PersonGetImagesMsg, "{C3C5C341-20BC-43E6-97CF-BA26876B9202}", QPersonGetImagesRequest)
Q_DECLARE_MSG(PersonImagesChunkMsg, "{8993E7AA-5B8C-45CB-B4D2-BB6F75B41825}", QPersonImagesResponseChunk)
Q_DECLARE_CMD(SetPersonImagesPath, "{42BA808E-20E7-4AE9-91FC-69146473C059}", QSetPersonImagesPathReq,
    QSetPersonImagesPathRes)
Q_DECLARE_CMD(GetPersonImagesPath, "{44CF57BA-8B97-48B1-811C-0B05E95D7A9B}", QGetPersonImagesPathReq,
    QGetPersonImagesPathRes)
Q_DECLARE_CMD(SetPerson, "{52229C41-9D52-42C3-A272-7A987F0F3928}", QSetPersonReq, QSetPersonRes)
Q_DECLARE_CMD(DelPerson, "{A9112AF0-7E8C-404D-BA93-3A5978CC1AF5}", QDelPersonReq, QDelPersonRes)
Q_DECLARE_CMD(GetPersons, "{B4DFEFE8-CB7A-4533-8A98-276BA1144662}", QGetPersonsReq, QGetPersonsRes)
Q_DECLARE_CMD(AddNotAcceptedPerson, "{199AEE35-6925-4EF2-BAC1-A027B30CBBC6}", QAddNotAcceptedPersonReq,
    QAddNotAcceptedPersonRes)
Q_DECLARE_CMD(AcceptPerson, "{4095104C-6BD6-4964-92FD-0EF52530D6B4}", QAcceptPersonReq, QAcceptPersonRes)
Q_DECLARE_CMD(GetNotAcceptedPersons, "{930D075F-C526-45A3-9380-0E8CBA0BD635}", QGetNotAcceptedPersonsReq,
    QGetNotAcceptedPersonsRes)
Q_DECLARE_CMD(SynchronizePersonsOnDvr, "{716B40D5-4F7F-444F-B433-0DB54B5B3672}", QSynchronizePersonsOnDvrReq,
    QSynchronizePersonsOnDvrRes)
Q_DECLARE_CMD(SendPersonsSyncData, "{3871D97E-86BA-491F-8D16-E5475E66D117}", QSendPersonsSyncDataReq,
    QSendPersonsSyncDataRes)
Q_DECLARE_CMD(GetPersonsSyncConfig, "{A5EFD635-1049-40CB-B8B5-E59D640BE73C}", QGetPersonsSyncConfigReq,
    QGetPersonsSyncConfigRes)
Q_DECLARE_CMD(SetPersonsSyncConfig, "{24200DFB-BA90-4E4A-90D0-B64CD5612CCD}", QSetPersonsSyncConfigReq,
    QSetPersonsSyncConfigRes)
Q_DECLARE_CMD(
    ClearLastSyncTime, "{0AAD3C09-C81C-4D02-8BF5-08D163B8A34D}", QClearLastSyncTimeReq, QClearLastSyncTimeRes)
Q_DECLARE_CMD(
    IsPersonAvailable, "{2FF7E6C6-D376-4202-AA64-31CD977ED157}", QIsPersonAvailableReq, QIsPersonAvailableRes)

// Registers the twenty-two types above, in that order.
void registerPersonMessages(IfIoManager* manager);
