#pragma once

// The Bolid family: the settings and action rules of the integration with Bolid security and fire
// panels (through their Orion server), the catalogue of panel messages, and the scheduler's Bolid
// event item. The configuration commands go to "object.network.bolid..centralServer".
// XML prefix "bolid_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>

class IfIoManager;

// One action rule: a panel message, optionally narrowed to a panel address, shows a camera.
struct QBolidActionItem
{
    qint32 id = 0;
    qint32 action = 0;
    qint32 camera = 0; // on the server dvrId
    QString dvrId;
    QString dvrName;
    qint32 layout = 0;
    QString messageCode; // an id of the message catalogue
    QString messageText;
    QString addrElement;
    QString addrDevice;
    QString addrPult; // the control console
    QString addrPort;
    QString addres; // spelled so on the wire
    QString actionText; // "ShowCamera"
    QString Reserved1;
    QString Reserved2;
    QString Reserved3;
    QString Reserved4;
    QString Reserved5;
    QString Reserved6;
    QString Reserved7;
    QString Reserved8;
    QString Reserved9;
    qint32 Reserved10 = 0;
    bool enabled = false;

    Q_DECLARE_RECORD(QBolidActionItem)
    template <class V> void fields(V& v)
    {
        v("id", id), v("action", action), v("camera", camera), v("dvrId", dvrId), v("dvrName", dvrName);
        v("layout", layout), v("messageCode", messageCode), v("messageText", messageText);
        v("addrElement", addrElement), v("addrDevice", addrDevice), v("addrPult", addrPult);
        v("addrPort", addrPort), v("addres", addres), v("actionText", actionText);
        v("Reserved1", Reserved1), v("Reserved2", Reserved2), v("Reserved3", Reserved3);
        v("Reserved4", Reserved4), v("Reserved5", Reserved5), v("Reserved6", Reserved6);
        v("Reserved7", Reserved7), v("Reserved8", Reserved8), v("Reserved9", Reserved9);
        v("Reserved10", Reserved10), v("enabled", enabled);
    }
};

struct QBolidConfiguration
{
    QString interfaceAddr; // local interface the integration's own server binds to
    qint32 port = 8090;
    bool isEnabled = false; // the connection to the Orion server
    QString orionInterfaceAddr;
    qint32 orionPort = 8080;
    QString orionUsername;
    QString orionPassword; // carried as given; never logged
    QList<QBolidActionItem> bolidActionsList;

    Q_DECLARE_RECORD(QBolidConfiguration)
    template <class V> void fields(V& v)
    {
        v("interfaceAddr", interfaceAddr), v("port", port), v("isEnabled", isEnabled);
        v("orionInterfaceAddr", orionInterfaceAddr), v("orionPort", orionPort);
        v("orionUsername", orionUsername), v("orionPassword", orionPassword);
        v("bolidActionsList", bolidActionsList);
    }
};

// One entry of the panel message catalogue.
struct QBolidMessageItem
{
    QString id; // the message code
    QString messageText;
    qint32 type = 0; // the message class, passed on as reported

    Q_DECLARE_RECORD(QBolidMessageItem)
    template <class V> void fields(V& v) { v("id", id), v("messageText", messageText), v("type", type); }
};

// A server the scheduler event can watch; an empty id stands for all of them.
struct QBolidDvrItem
{
    QString id;
    QString name;

    Q_DECLARE_RECORD(QBolidDvrItem)
    template <class V> void fields(V& v) { v("id", id), v("name", name); }
};

// ---- Configuration ----

struct QBolidGetConfigurationRequest
{
    Q_DECLARE_RECORD(QBolidGetConfigurationRequest)
    template <class V> void fields(V&) { }
};

struct QBolidGetConfigurationResponse
{
    QBolidConfiguration configuration;
    QString state1; // status texts of the integration, shown as they come
    QString state2;

    Q_DECLARE_RECORD(QBolidGetConfigurationResponse)
    template <class V> void fields(V& v)
    {
        v("configuration", configuration), v("state1", state1), v("state2", state2);
    }
};

struct QBolidSetConfigurationRequest
{
    QBolidConfiguration configuration;

    Q_DECLARE_RECORD(QBolidSetConfigurationRequest)
    template <class V> void fields(V& v) { v("configuration", configuration); }
};

struct QBolidSetConfigurationResponse
{
    Q_DECLARE_RECORD(QBolidSetConfigurationResponse)
    template <class V> void fields(V&) { }
};

struct QBolidGetMessagesListRequest
{
    Q_DECLARE_RECORD(QBolidGetMessagesListRequest)
    template <class V> void fields(V&) { }
};

struct QBolidGetMessagesListResponse
{
    QList<QBolidMessageItem> bolidMessagesList;

    Q_DECLARE_RECORD(QBolidGetMessagesListResponse)
    template <class V> void fields(V& v) { v("bolidMessagesList", bolidMessagesList); }
};

struct QBolidGetActionItemRequest
{
    Q_DECLARE_RECORD(QBolidGetActionItemRequest)
    template <class V> void fields(V&) { }
};

struct QBolidGetActionItemResponse
{
    QList<QBolidActionItem> bolidActionsList;

    Q_DECLARE_RECORD(QBolidGetActionItemResponse)
    template <class V> void fields(V& v) { v("bolidActionsList", bolidActionsList); }
};

struct QBolidSetActionItemRequest
{
    QList<QBolidActionItem> bolidActionsList;

    Q_DECLARE_RECORD(QBolidSetActionItemRequest)
    template <class V> void fields(V& v) { v("bolidActionsList", bolidActionsList); }
};

struct QBolidSetActionItemResponse
{
    Q_DECLARE_RECORD(QBolidSetActionItemResponse)
    template <class V> void fields(V&) { }
};

// ---- Scheduler event ----

// Conditions on the server events of panel messages; -1 or empty for any (type: below 1 for any).
// The event's data holds the message code and the address parts element, device, console, port.
struct QBolidSetSchedulerEventReq
{
    QString taskId;
    QString eventId;
    QString deviceId; // "centralServer" or a recording server's id
    qint32 type = -1;
    qint32 severity = -1;
    qint32 source = -1;
    QString user;
    QString dvrId; // with the central server: the server whose events count, empty for all
    QString messageCode;
    QString messageText;
    QString addrElement;
    QString addrDevice;
    QString addrPult;
    QString addrPort;

    Q_DECLARE_RECORD(QBolidSetSchedulerEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("deviceId", deviceId), v("type", type);
        v("severity", severity), v("source", source), v("user", user), v("dvrId", dvrId);
        v("messageCode", messageCode), v("messageText", messageText), v("addrElement", addrElement);
        v("addrDevice", addrDevice), v("addrPult", addrPult), v("addrPort", addrPort);
    }
};

struct QBolidSetSchedulerEventRes
{
    Q_DECLARE_RECORD(QBolidSetSchedulerEventRes)
    template <class V> void fields(V&) { }
};

struct QBolidGetSchedulerEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QBolidGetSchedulerEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

// As the Set request, without deviceId, with the servers to choose from.
struct QBolidGetSchedulerEventRes
{
    qint32 type = -1;
    qint32 severity = -1;
    qint32 source = -1;
    QString user;
    QString dvrId;
    QList<QBolidDvrItem> dvrList;
    QString messageCode;
    QString messageText;
    QString addrElement;
    QString addrDevice;
    QString addrPult;
    QString addrPort;

    Q_DECLARE_RECORD(QBolidGetSchedulerEventRes)
    template <class V> void fields(V& v)
    {
        v("type", type), v("severity", severity), v("source", source), v("user", user), v("dvrId", dvrId);
        v("dvrList", dvrList), v("messageCode", messageCode), v("messageText", messageText);
        v("addrElement", addrElement), v("addrDevice", addrDevice), v("addrPult", addrPult);
        v("addrPort", addrPort);
    }
};

// ---- Message types, in registration order ----

Q_DECLARE_CMD(BolidGetConfiguration, "{0B94A9F4-C51C-4AD8-8C14-C50F9FD35DF8}", QBolidGetConfigurationRequest,
    QBolidGetConfigurationResponse)
Q_DECLARE_CMD(BolidSetConfiguration, "{8C7DEA12-1EFC-4595-A7D3-8447EB4EAC20}", QBolidSetConfigurationRequest,
    QBolidSetConfigurationResponse)
Q_DECLARE_CMD(BolidGetMessagesList, "{181102E3-2FEE-4C49-AD7A-2CFCDFD7A57D}", QBolidGetMessagesListRequest,
    QBolidGetMessagesListResponse)
Q_DECLARE_CMD(BolidGetActionItem, "{9311D562-10D3-47F3-9304-A79B1AD20097}", QBolidGetActionItemRequest,
    QBolidGetActionItemResponse)
Q_DECLARE_CMD(BolidSetActionItem, "{523C97D2-EF6C-4FD5-ADED-FFB7DC9E0501}", QBolidSetActionItemRequest,
    QBolidSetActionItemResponse)
Q_DECLARE_CMD(BolidSetSchedulerEvent, "{C40F58AD-E47D-458A-9DC3-CD955EACCD30}", QBolidSetSchedulerEventReq,
    QBolidSetSchedulerEventRes)
Q_DECLARE_CMD(BolidGetSchedulerEvent, "{DE8E7C3F-C78D-4A8C-8E44-A2167B64D7AF}", QBolidGetSchedulerEventReq,
    QBolidGetSchedulerEventRes)

// Registers the seven types above, in that order; the registry keeps a first registration.
void registerBolidMessages(IfIoManager* manager);
