#pragma once

// The command-server family: the login traffic of the command server and command client (login,
// domain authentication steps, login status, schema, blocked users) and the administration of both
// ends. XML prefix "cmd_server_messages". Passwords are carried as received and never logged.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

class IfIoManager;

struct QNetLoginData
{
    QString login; // empty in a domain login
    QString password;
    qint32 authType = 0; // 0 password, 1 Windows domain; anything else is refused
    QByteArray authData; // the client's token of a domain negotiation
    QString clientId;

    Q_DECLARE_RECORD(QNetLoginData)
    template <class V> void fields(V& v)
    {
        v("login", login), v("password", password), v("authType", authType), v("authData", authData);
        v("clientId", clientId);
    }
};

struct QNetAuthData
{
    qint32 reserved = 0;
    QByteArray authData; // the server's token for the client's next step

    Q_DECLARE_RECORD(QNetAuthData)
    template <class V> void fields(V& v) { v("reserved", reserved), v("authData", authData); }
};

struct QNetLoginStatusData
{
    QString dvrLogin;
    QString dvrPassword;
    QByteArray userData; // qCompress of the user record followed by its group record
    qint64 timeout = 0;
    QString message;
    QByteArray data;

    Q_DECLARE_RECORD(QNetLoginStatusData)
    template <class V> void fields(V& v)
    {
        v("dvrLogin", dvrLogin), v("dvrPassword", dvrPassword), v("userData", userData);
        v("timeout", timeout), v("message", message), v("data", data);
    }
};

struct QNetLoginStatus
{
    bool status = false; // false: refused, the server closes
    qint32 reason = 0;
    QString userLogin;
    QString userDescription;
    QNetLoginStatusData data;

    Q_DECLARE_RECORD(QNetLoginStatus)
    template <class V> void fields(V& v)
    {
        v("status", status), v("reason", reason), v("userLogin", userLogin);
        v("userDescription", userDescription), v("data", data);
    }
};

struct QNetSchemaData
{
    QString schema; // the served device's schema document

    Q_DECLARE_RECORD(QNetSchemaData)
    template <class V> void fields(V& v) { v("schema", schema); }
};

struct QNetUserBlockedData
{
    QString user;

    Q_DECLARE_RECORD(QNetUserBlockedData)
    template <class V> void fields(V& v) { v("user", user); }
};

struct QNetServerInfo
{
    qint32 port = 0;
    QString networkInterface; // empty: every interface
    bool enabled = false;

    Q_DECLARE_RECORD(QNetServerInfo)
    template <class V> void fields(V& v)
    {
        v("port", port), v("networkInterface", networkInterface), v("enabled", enabled);
    }
};

struct QNetClientInfo
{
    qint32 port = 0;
    QString address;
    bool enabled = false;
    QString login;
    QString password;
    qint32 authType = 0;

    Q_DECLARE_RECORD(QNetClientInfo)
    template <class V> void fields(V& v)
    {
        v("port", port), v("address", address), v("enabled", enabled), v("login", login);
        v("password", password), v("authType", authType);
    }
};

struct QNetLoggedUser
{
    QString login;
    QString address;
    qint32 port = 0;
    qint64 loginTime = 0; // ms since 1970 UTC

    Q_DECLARE_RECORD(QNetLoggedUser)
    template <class V> void fields(V& v)
    {
        v("login", login), v("address", address), v("port", port), v("loginTime", loginTime);
    }
};

// A blockade; empty login or address matches every one.
struct QNetBlockedUser
{
    QString login;
    QString address;
    qint64 blockEndTime = 0;

    Q_DECLARE_RECORD(QNetBlockedUser)
    template <class V> void fields(V& v)
    {
        v("login", login), v("address", address), v("blockEndTime", blockEndTime);
    }
};

struct QNetSetServerInfoReq
{
    QNetServerInfo info;

    Q_DECLARE_RECORD(QNetSetServerInfoReq)
    template <class V> void fields(V& v) { v("info", info); }
};

struct QNetSetServerInfoRes
{
    Q_DECLARE_RECORD(QNetSetServerInfoRes)
    template <class V> void fields(V&) { }
};

struct QNetGetServerInfoReq
{
    Q_DECLARE_RECORD(QNetGetServerInfoReq)
    template <class V> void fields(V&) { }
};

struct QNetGetServerInfoRes
{
    QNetServerInfo info;

    Q_DECLARE_RECORD(QNetGetServerInfoRes)
    template <class V> void fields(V& v) { v("info", info); }
};

struct QNetSetClientInfoReq
{
    QNetClientInfo info;

    Q_DECLARE_RECORD(QNetSetClientInfoReq)
    template <class V> void fields(V& v) { v("info", info); }
};

struct QNetSetClientInfoRes
{
    Q_DECLARE_RECORD(QNetSetClientInfoRes)
    template <class V> void fields(V&) { }
};

struct QNetGetClientInfoReq
{
    Q_DECLARE_RECORD(QNetGetClientInfoReq)
    template <class V> void fields(V&) { }
};

struct QNetGetClientInfoRes
{
    QNetClientInfo info;

    Q_DECLARE_RECORD(QNetGetClientInfoRes)
    template <class V> void fields(V& v) { v("info", info); }
};

struct QNetGetLoggedUsersReq
{
    Q_DECLARE_RECORD(QNetGetLoggedUsersReq)
    template <class V> void fields(V&) { }
};

struct QNetGetLoggedUsersRes
{
    QList<QNetLoggedUser> users;

    Q_DECLARE_RECORD(QNetGetLoggedUsersRes)
    template <class V> void fields(V& v) { v("users", users); }
};

struct QNetGetBlockedUsersReq
{
    Q_DECLARE_RECORD(QNetGetBlockedUsersReq)
    template <class V> void fields(V&) { }
};

struct QNetGetBlockedUsersRes
{
    QList<QNetBlockedUser> users;

    Q_DECLARE_RECORD(QNetGetBlockedUsersRes)
    template <class V> void fields(V& v) { v("users", users); }
};

struct QNetBlockUserReq
{
    QNetBlockedUser user;
    bool removeBlockade = false; // true removes the blockade of exactly this login and address

    Q_DECLARE_RECORD(QNetBlockUserReq)
    template <class V> void fields(V& v) { v("user", user), v("removeBlockade", removeBlockade); }
};

struct QNetBlockUserRes
{
    Q_DECLARE_RECORD(QNetBlockUserRes)
    template <class V> void fields(V&) { }
};

Q_DECLARE_MSG(NetUserBlockedMsg, "{6CA4C18F-B1C9-4829-9FD5-B8F0760BC3F8}", QNetUserBlockedData)
Q_DECLARE_MSG(NetSchemaMsg, "{F224BA46-2E21-46C5-8F42-34DE022F0707}", QNetSchemaData)
Q_DECLARE_MSG(NetLoginMsg, "{02FAD184-C50B-424A-A281-614D6FD7AC71}", QNetLoginData)
Q_DECLARE_MSG(NetLoginStatusMsg, "{9DB54047-16C1-4FDC-BFD1-BEC5D6EBF1F5}", QNetLoginStatus)
Q_DECLARE_MSG(NetAuthDataMsg, "{2BBB98F1-12F6-4DA2-9C65-83BA2949C801}", QNetAuthData)
Q_DECLARE_CMD(
    NetSetCmdServerInfo, "{903A1660-A028-4DC8-973C-282E3A838FBC}", QNetSetServerInfoReq, QNetSetServerInfoRes)
Q_DECLARE_CMD(
    NetGetCmdServerInfo, "{CAE144FD-D6AA-4B38-ADCB-12B01577B143}", QNetGetServerInfoReq, QNetGetServerInfoRes)
Q_DECLARE_CMD(
    NetSetCmdClientInfo, "{D3912E13-0F7B-476E-8DD3-D58605B16FFF}", QNetSetClientInfoReq, QNetSetClientInfoRes)
Q_DECLARE_CMD(
    NetGetCmdClientInfo, "{B8A5FC90-D405-4960-8D2D-9C40316EF66D}", QNetGetClientInfoReq, QNetGetClientInfoRes)
Q_DECLARE_CMD(
    NetGetLoggedUsers, "{5CEBC242-DB71-4118-A5AE-11C8027FDEE7}", QNetGetLoggedUsersReq, QNetGetLoggedUsersRes)
Q_DECLARE_CMD(NetGetBlockedUsers, "{3489F7CA-4A40-4610-A5C2-BD35A753855C}", QNetGetBlockedUsersReq,
    QNetGetBlockedUsersRes)
Q_DECLARE_CMD(NetBlockUser, "{B162520A-36A0-4E88-8F7A-3EEE06BFD20B}", QNetBlockUserReq, QNetBlockUserRes)

// Registers the 12 command-server types in their fixed order.
void registerCmdServerMessages(IfIoManager* manager);
