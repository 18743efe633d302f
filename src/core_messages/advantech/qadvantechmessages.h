#pragma once

// The Advantech ADAM family ("advantech_messages"): adding ADAM network I/O modules and reading and
// changing a module's network settings. The views send them to a device's hardware manager object,
// which passes them to the device plugin that answers them. Addresses travel as typed: the family
// gives them no meaning.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class IfIoManager;

struct QAdvantechAdamNetwork
{
    QString ip;
    QString gateway;
    QString subnet;

    Q_DECLARE_RECORD(QAdvantechAdamNetwork)
    template <class V> void fields(V& v) { v("ip", ip), v("gateway", gateway), v("subnet", subnet); }
};

struct QAdvantechAdamAddReq
{
    QStringList ips; // one module each

    Q_DECLARE_RECORD(QAdvantechAdamAddReq)
    template <class V> void fields(V& v) { v("ips", ips); }
};

struct QAdvantechAdamAddRes
{
    Q_DECLARE_RECORD(QAdvantechAdamAddRes)
    template <class V> void fields(V&) { }
};

struct QAdvantechAdamGetConfigReq
{
    QString hardwareId;

    Q_DECLARE_RECORD(QAdvantechAdamGetConfigReq)
    template <class V> void fields(V& v) { v("hardwareId", hardwareId); }
};

struct QAdvantechAdamGetConfigRes
{
    QString name; // the module's display name
    QAdvantechAdamNetwork network;

    Q_DECLARE_RECORD(QAdvantechAdamGetConfigRes)
    template <class V> void fields(V& v) { v("name", name), v("network", network); }
};

struct QAdvantechAdamChangeConfigReq
{
    QString hardwareId;
    QAdvantechAdamNetwork network;

    Q_DECLARE_RECORD(QAdvantechAdamChangeConfigReq)
    template <class V> void fields(V& v) { v("hardwareId", hardwareId), v("network", network); }
};

struct QAdvantechAdamChangeConfigRes
{
    Q_DECLARE_RECORD(QAdvantechAdamChangeConfigRes)
    template <class V> void fields(V&) { }
};

Q_DECLARE_CMD(
    AdvantechAdamAdd, "{FC917BF8-0EB4-4C72-B6A1-050F1C6F1CB0}", QAdvantechAdamAddReq, QAdvantechAdamAddRes)
Q_DECLARE_CMD(AdvantechAdamGetConfig, "{4AFA68B8-36D5-441B-B20E-7E6B67AF4190}", QAdvantechAdamGetConfigReq,
    QAdvantechAdamGetConfigRes)
Q_DECLARE_CMD(AdvantechAdamChangeConfig, "{CAB91719-A6AB-4D36-A8FF-EA2CC485B0B3}",
    QAdvantechAdamChangeConfigReq, QAdvantechAdamChangeConfigRes)

// Registers "AdvantechAdamAdd", "AdvantechAdamGetConfig" and "AdvantechAdamChangeConfig", in that
// order. The registry keeps the first registration, so a second call changes nothing.
void registerAdvantechMessages(IfIoManager* manager);
