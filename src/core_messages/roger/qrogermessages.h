#pragma once

// The Roger family: the settings of a server's integration with a Roger RACS access-control system,
// read and written by the workstation, answered by the server's Roger integration object. XML prefix
// "roger_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QString>

class IfIoManager;

// Where the integration finds the RACS integration server and how it signs in there.
struct QRogerIntegrationInfo
{
    QString address = QStringLiteral("127.0.0.1");
    qint32 port = 8892;
    QString login = QStringLiteral("Admin");
    QString password;

    Q_DECLARE_RECORD(QRogerIntegrationInfo)
    template <class V> void fields(V& v)
    {
        v("address", address), v("port", port), v("login", login), v("password", password);
    }
};

struct QRogerGetIntegrationConfigReq
{
    Q_DECLARE_RECORD(QRogerGetIntegrationConfigReq)
    template <class V> void fields(V&) { }
};

struct QRogerGetIntegrationConfigRes
{
    QRogerIntegrationInfo info;
    bool trace = false;

    Q_DECLARE_RECORD(QRogerGetIntegrationConfigRes)
    template <class V> void fields(V& v) { v("info", info), v("trace", trace); }
};

struct QRogerSetIntegrationConfigReq
{
    QRogerIntegrationInfo info;
    bool trace = false;

    Q_DECLARE_RECORD(QRogerSetIntegrationConfigReq)
    template <class V> void fields(V& v) { v("info", info), v("trace", trace); }
};

struct QRogerSetIntegrationConfigRes
{
    Q_DECLARE_RECORD(QRogerSetIntegrationConfigRes)
    template <class V> void fields(V&) { }
};

Q_DECLARE_CMD(RogerGetIntegrationConfig, "{808B2697-28EA-4041-8093-BDFC8BE26985}", QRogerGetIntegrationConfigReq,
    QRogerGetIntegrationConfigRes)
Q_DECLARE_CMD(RogerSetIntegrationConfig, "{85725DA1-BD09-4C7D-B4CC-B9F2456C5359}", QRogerSetIntegrationConfigReq,
    QRogerSetIntegrationConfigRes)

// Registers RogerSetIntegrationConfig, then RogerGetIntegrationConfig.
void registerRogerMessages(IfIoManager* manager);
