#pragma once

// The network administration family: the adapters, DNS servers, date, time and NTP servers of the
// machine the GUI is connected to. Answered by the servers' network objects; this side passes every
// text through unchanged. XML prefix "network_adapters_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>

class IfIoManager;

// One adapter's configuration; addresses travel as texts and are neither parsed nor checked here.
struct QNetworkAdapter
{
    QString name;
    QString ip;
    QString mask;
    QString gateway;
    QString dns1;
    QString dns2;
    bool dhcp = false;
    bool dhcpdns = false;

    Q_DECLARE_RECORD(QNetworkAdapter)
    template <class V> void fields(V& v)
    {
        v("name", name), v("ip", ip), v("mask", mask), v("gateway", gateway), v("dns1", dns1), v("dns2", dns2);
        v("dhcp", dhcp), v("dhcpdns", dhcpdns);
    }
};

// A calendar date; yy is the full year. The GUI sends id 0 and an empty type and ignores both.
struct QNetworkDate
{
    qint32 id = 0;
    qint32 dd = 0;
    qint32 mm = 0;
    qint32 yy = 0;
    QString type;

    Q_DECLARE_RECORD(QNetworkDate)
    template <class V> void fields(V& v) { v("id", id), v("dd", dd), v("mm", mm), v("yy", yy), v("type", type); }
};

// A time of day; the GUI sends id 0.
struct QNetworkTime
{
    qint32 id = 0;
    qint32 hh = 0;
    qint32 mm = 0;
    qint32 ss = 0;

    Q_DECLARE_RECORD(QNetworkTime)
    template <class V> void fields(V& v) { v("id", id), v("hh", hh), v("mm", mm), v("ss", ss); }
};

struct QNetworkGetConfigurationRequest
{
    Q_DECLARE_RECORD(QNetworkGetConfigurationRequest)
    template <class V> void fields(V&) { }
};

struct QNetworkGetConfigurationResponse
{
    QList<QNetworkAdapter> AdaptersList;
    QString state1;
    QString state2;

    Q_DECLARE_RECORD(QNetworkGetConfigurationResponse)
    template <class V> void fields(V& v) { v("AdaptersList", AdaptersList), v("state1", state1), v("state2", state2); }
};

struct QNetworkSetConfigurationRequest
{
    QNetworkAdapter configuration;

    Q_DECLARE_RECORD(QNetworkSetConfigurationRequest)
    template <class V> void fields(V& v) { v("configuration", configuration); }
};

struct QNetworkSetConfigurationResponse
{
    Q_DECLARE_RECORD(QNetworkSetConfigurationResponse)
    template <class V> void fields(V&) { }
};

// The records of NetworkSetDNS keep the names the servers know them by, XML roots included.
struct QNetworkSetNetworkAdapterRequest
{
    QString field;
    QNetworkAdapter configuration;

    Q_DECLARE_RECORD(QNetworkSetNetworkAdapterRequest)
    template <class V> void fields(V& v) { v("field", field), v("configuration", configuration); }
};

struct QNetworkSetNetworkAdapterResponse
{
    QString responseText;

    Q_DECLARE_RECORD(QNetworkSetNetworkAdapterResponse)
    template <class V> void fields(V& v) { v("responseText", responseText); }
};

struct QNetworkGetDateRequest
{
    Q_DECLARE_RECORD(QNetworkGetDateRequest)
    template <class V> void fields(V&) { }
};

struct QNetworkGetDateResponse
{
    QNetworkDate date;

    Q_DECLARE_RECORD(QNetworkGetDateResponse)
    template <class V> void fields(V& v) { v("date", date); }
};

struct QNetworkGetTimeRequest
{
    Q_DECLARE_RECORD(QNetworkGetTimeRequest)
    template <class V> void fields(V&) { }
};

struct QNetworkGetTimeResponse
{
    QNetworkTime time;

    Q_DECLARE_RECORD(QNetworkGetTimeResponse)
    template <class V> void fields(V& v) { v("time", time); }
};

struct QNetworkSetDateRequest
{
    QNetworkDate date;

    Q_DECLARE_RECORD(QNetworkSetDateRequest)
    template <class V> void fields(V& v) { v("date", date); }
};

struct QNetworkSetDateResponse
{
    Q_DECLARE_RECORD(QNetworkSetDateResponse)
    template <class V> void fields(V&) { }
};

struct QNetworkSetTimeRequest
{
    QNetworkTime time;

    Q_DECLARE_RECORD(QNetworkSetTimeRequest)
    template <class V> void fields(V& v) { v("time", time); }
};

struct QNetworkSetTimeResponse
{
    Q_DECLARE_RECORD(QNetworkSetTimeResponse)
    template <class V> void fields(V&) { }
};

struct QNetworkGetNTPServersRequest
{
    Q_DECLARE_RECORD(QNetworkGetNTPServersRequest)
    template <class V> void fields(V&) { }
};

// All NTP servers in one text; the server decides how they are separated.
struct QNetworkGetNTPServersResponse
{
    QString servers;

    Q_DECLARE_RECORD(QNetworkGetNTPServersResponse)
    template <class V> void fields(V& v) { v("servers", servers); }
};

struct QNetworkSetNTPServersRequest
{
    QString servers;

    Q_DECLARE_RECORD(QNetworkSetNTPServersRequest)
    template <class V> void fields(V& v) { v("servers", servers); }
};

struct QNetworkSetNTPServersResponse
{
    Q_DECLARE_RECORD(QNetworkSetNTPServersResponse)
    template <class V> void fields(V&) { }
};

Q_DECLARE_CMD(NetworkGetConfiguration, "{2C4B502C-F6CC-4D96-801B-2E97A2061FF5}", QNetworkGetConfigurationRequest,
    QNetworkGetConfigurationResponse)
Q_DECLARE_CMD(NetworkSetConfiguration, "{BED51168-5FB4-4B8B-8F55-6693C9B77EFC}", QNetworkSetConfigurationRequest,
    QNetworkSetConfigurationResponse)
Q_DECLARE_CMD(NetworkSetDNS, "{175D0300-32B2-4DD7-BD35-3BC326DF6C2D}", QNetworkSetNetworkAdapterRequest,
    QNetworkSetNetworkAdapterResponse)
Q_DECLARE_CMD(NetworkGetDate, "{8D8A7197-2A91-4298-8DD4-4C141CA133F1}", QNetworkGetDateRequest, QNetworkGetDateResponse)
Q_DECLARE_CMD(NetworkGetTime, "{F5E7EB98-0B2E-43B0-9F8E-4DC63387B760}", QNetworkGetTimeRequest, QNetworkGetTimeResponse)
Q_DECLARE_CMD(NetworkSetDate, "{3B3BB349-1A27-49E4-A89F-E03B264EB743}", QNetworkSetDateRequest, QNetworkSetDateResponse)
Q_DECLARE_CMD(NetworkSetTime, "{351AC093-E2DB-49C3-ADDE-A27FDF7B1CE4}", QNetworkSetTimeRequest, QNetworkSetTimeResponse)
Q_DECLARE_CMD(NetworkGetNTPServers, "{B9D392B0-F590-4B40-B08F-2EC2A4B5974D}", QNetworkGetNTPServersRequest,
    QNetworkGetNTPServersResponse)
Q_DECLARE_CMD(NetworkSetNTPServers, "{A1DB455C-5019-409F-B7BA-F197F0F0667F}", QNetworkSetNTPServersRequest,
    QNetworkSetNTPServersResponse)

// Registers the nine commands in the order above.
void registerNetworkAdaptersMessages(IfIoManager* manager);
