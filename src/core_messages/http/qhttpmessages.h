#pragma once

// The HTTP server family: the configuration of the embedded HTTP/HTTPS API server and the state texts
// of its listener. XML prefix "http_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QString>

class IfIoManager;

// The server configuration, copied from the plugin to the server thread, the listener, every
// connection and every request handler.
struct QHttpConfigData
{
    QString interfaceAddr; // empty: every local address
    qint32 port = 8080;
    bool isEnabled = false;
    bool api = false; // requests under "/api/" are served
    bool www = false; // static files are served for all other paths
    bool https = false;

    Q_DECLARE_RECORD(QHttpConfigData)
    template <class V> void fields(V& v)
    {
        v("interfaceAddr", interfaceAddr), v("port", port), v("isEnabled", isEnabled), v("api", api);
        v("www", www), v("https", https);
    }
};

struct QHttpGetConfigurationRequest
{
    Q_DECLARE_RECORD(QHttpGetConfigurationRequest)
    template <class V> void fields(V&) { }
};

struct QHttpGetConfigurationResponse
{
    QHttpConfigData configuration;
    QString state1;
    QString state2;

    Q_DECLARE_RECORD(QHttpGetConfigurationResponse)
    template <class V> void fields(V& v)
    {
        v("configuration", configuration), v("state1", state1), v("state2", state2);
    }
};

struct QHttpSetConfigurationRequest
{
    QHttpConfigData configuration;

    Q_DECLARE_RECORD(QHttpSetConfigurationRequest)
    template <class V> void fields(V& v) { v("configuration", configuration); }
};

struct QHttpSetConfigurationResponse
{
    Q_DECLARE_RECORD(QHttpSetConfigurationResponse)
    template <class V> void fields(V&) { }
};

Q_DECLARE_CMD(HttpGetConfiguration, "{245F440A-F58D-4E50-A896-9A094EE66894}", QHttpGetConfigurationRequest,
    QHttpGetConfigurationResponse)
Q_DECLARE_CMD(HttpSetConfiguration, "{2F377B3A-200A-4497-8C3E-92017A2B732C}", QHttpSetConfigurationRequest,
    QHttpSetConfigurationResponse)

// Registers "HttpGetConfiguration" and then "HttpSetConfiguration".
void registerHttpMessages(IfIoManager* manager);
