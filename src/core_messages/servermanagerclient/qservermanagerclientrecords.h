#pragma once

// The records of the central-server client family: a recording server's client settings for the
// central server, the request that configures a recording server through the central server, and
// the two Zarvik notifications, which this system only carries. Field order is the order of all
// three encodings. Passwords are carried as given and never logged.

#include "qrecord.h"

#include <QtCore/QString>

// One endpoint of the central server as a recording server's client reaches it.
struct QCsServerAddress
{
    QString address;
    qint32 port = 0;
    QString login;
    QString password;
    QString url; // a path on the HTTP endpoint
    bool sslEnabled = false;

    Q_DECLARE_RECORD(QCsServerAddress)
    template <class V> void fields(V& v)
    {
        v("address", address), v("port", port), v("login", login), v("password", password), v("url", url),
            v("sslEnabled", sslEnabled);
    }
};

// Every request, response and notification of the family that carries nothing.
struct QCsClientNoData
{
    Q_DECLARE_RECORD(QCsClientNoData)
    template <class V> void fields(V&) { }
};

struct QCsClientDvrConfig
{
    QString dvrId; // the recording server's identifier at the central server

    Q_DECLARE_RECORD(QCsClientDvrConfig)
    template <class V> void fields(V& v) { v("dvrId", dvrId); }
};

// Both endpoint switches start on.
struct QCsClientConfig
{
    bool binEnabled = true;
    QCsServerAddress binServer; // reached over the binary message protocol
    bool httpEnabled = true;
    QCsServerAddress httpServer;
    qint64 reportsInterval = 0; // milliseconds between two reports

    Q_DECLARE_RECORD(QCsClientConfig)
    template <class V> void fields(V& v)
    {
        v("binEnabled", binEnabled), v("binServer", binServer), v("httpEnabled", httpEnabled),
            v("httpServer", httpServer), v("reportsInterval", reportsInterval);
    }
};

struct QCsClientAccountInfoReq
{
    QString login;
    QString password;

    Q_DECLARE_RECORD(QCsClientAccountInfoReq)
    template <class V> void fields(V& v) { v("login", login), v("password", password); }
};

// Where the recording server to configure is reached and with which account, then the client
// settings given to it.
struct QCsConfigureDvrReq
{
    QString address;
    qint32 port = 0;
    QString login;
    QString password;
    bool binEnabled = true;
    QCsServerAddress binServer;
    qint64 reportsInterval = 0; // milliseconds

    Q_DECLARE_RECORD(QCsConfigureDvrReq)
    template <class V> void fields(V& v)
    {
        v("address", address), v("port", port), v("login", login), v("password", password),
            v("binEnabled", binEnabled), v("binServer", binServer), v("reportsInterval", reportsInterval);
    }
};

struct QCsConfigureDvrRes
{
    QString dvrId; // the configured server's identifier
    QString schema; // its device schema

    Q_DECLARE_RECORD(QCsConfigureDvrRes)
    template <class V> void fields(V& v) { v("dvrId", dvrId), v("schema", schema); }
};

struct QZarvikSignal
{
    qint32 NR = 0;
    qint64 TS = 0;
    QString HN;
    QString C;
    QString E1;
    QString E2;
    QString E3;
    QString E4;
    QString E5;
    QString V;

    Q_DECLARE_RECORD(QZarvikSignal)
    template <class Vis> void fields(Vis& v)
    {
        v("NR", NR), v("TS", TS), v("HN", HN), v("C", C), v("E1", E1), v("E2", E2), v("E3", E3), v("E4", E4),
            v("E5", E5), v("V", V);
    }
};

struct QZarvikTest
{
    qint32 NR = 0;
    qint64 TS = 0;
    QString HN;

    Q_DECLARE_RECORD(QZarvikTest)
    template <class V> void fields(V& v) { v("NR", NR), v("TS", TS), v("HN", HN); }
};
