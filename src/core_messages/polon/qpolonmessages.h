#pragma once

// The Polon family: the POLON 4000 (serial-port) and POLON 6000 (network) fire-alarm panels of a
// server's Polon integration, their connection states, one panel's configuration and its alarm
// commands. Answered by the integration object and by one object per panel. XML prefix
// "polon_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

class IfIoManager;

// A POLON 4000 panel, wired to a serial port of the integration's device.
struct QPolonModule4000
{
    QString name;
    qint32 serialPort = 0;

    Q_DECLARE_RECORD(QPolonModule4000)
    template <class V> void fields(V& v) { v("name", name), v("serialPort", serialPort); }
};

// A POLON 6000 panel, reached over the network.
struct QPolonModule6000
{
    QString name;
    QString address;
    qint32 port = 0;

    Q_DECLARE_RECORD(QPolonModule6000)
    template <class V> void fields(V& v) { v("name", name), v("address", address), v("port", port); }
};

struct QPolonGetModulesReq
{
    Q_DECLARE_RECORD(QPolonGetModulesReq)
    template <class V> void fields(V&) { }
};

// The configured panels by module key.
struct QPolonGetModulesRes
{
    QMap<QString, QPolonModule4000> modules4000;
    QMap<QString, QPolonModule6000> modules6000;

    Q_DECLARE_RECORD(QPolonGetModulesRes)
    template <class V> void fields(V& v) { v("modules4000", modules4000), v("modules6000", modules6000); }
};

// The whole new set of panels; the peer hands out keys to new ones.
struct QPolonSetModulesReq
{
    QList<QPolonModule4000> modules4000;
    QList<QPolonModule6000> modules6000;

    Q_DECLARE_RECORD(QPolonSetModulesReq)
    template <class V> void fields(V& v) { v("modules4000", modules4000), v("modules6000", modules6000); }
};

struct QPolonSetModulesRes
{
    Q_DECLARE_RECORD(QPolonSetModulesRes)
    template <class V> void fields(V&) { }
};

struct QPolonGetConnectionStatesReq
{
    Q_DECLARE_RECORD(QPolonGetConnectionStatesReq)
    template <class V> void fields(V&) { }
};

// POLON 4000 panels by serial port, POLON 6000 panels by address; true when connected.
struct QPolonGetConnectionStatesRes
{
    QMap<qint32, bool> states4000;
    QMap<QString, bool> states6000;

    Q_DECLARE_RECORD(QPolonGetConnectionStatesRes)
    template <class V> void fields(V& v) { v("states4000", states4000), v("states6000", states6000); }
};

struct QPolonGetConnectionStateReq
{
    Q_DECLARE_RECORD(QPolonGetConnectionStateReq)
    template <class V> void fields(V&) { }
};

struct QPolonGetConnectionStateRes
{
    bool state = false;

    Q_DECLARE_RECORD(QPolonGetConnectionStateRes)
    template <class V> void fields(V& v) { v("state", state); }
};

struct QPolonGetConfigurationReq
{
    Q_DECLARE_RECORD(QPolonGetConfigurationReq)
    template <class V> void fields(V&) { }
};

struct QPolonGetConfigurationRes
{
    QString configuration; // the panel's configuration as one XML text
    QString name;

    Q_DECLARE_RECORD(QPolonGetConfigurationRes)
    template <class V> void fields(V& v) { v("configuration", configuration), v("name", name); }
};

struct QPolonSetConfigurationReq
{
    QString configuration;
    QString name;

    Q_DECLARE_RECORD(QPolonSetConfigurationReq)
    template <class V> void fields(V& v) { v("configuration", configuration), v("name", name); }
};

struct QPolonSetConfigurationRes
{
    Q_DECLARE_RECORD(QPolonSetConfigurationRes)
    template <class V> void fields(V&) { }
};

struct QPolonSetControlPanelStateReq
{
    bool confirmAlarms = false;
    bool clearAlarms = false;

    Q_DECLARE_RECORD(QPolonSetControlPanelStateReq)
    template <class V> void fields(V& v) { v("confirmAlarms", confirmAlarms), v("clearAlarms", clearAlarms); }
};

struct QPolonSetControlPanelStateRes
{
    Q_DECLARE_RECORD(QPolonSetControlPanelStateRes)
    template <class V> void fields(V&) { }
};

Q_DECLARE_CMD(PolonGetModules, "{FC1301D4-0BAA-4336-BA5B-92FF79055C80}", QPolonGetModulesReq, QPolonGetModulesRes)
Q_DECLARE_CMD(PolonSetModules, "{CB7A93F1-F9AF-48CA-8345-5CEC28E12137}", QPolonSetModulesReq, QPolonSetModulesRes)
Q_DECLARE_CMD(PolonGetConnectionStates, "{248653A6-8588-444D-9CE1-937E22CD27C9}", QPolonGetConnectionStatesReq,
    QPolonGetConnectionStatesRes)
Q_DECLARE_CMD(PolonGetConnectionState, "{624FC597-A2DE-4FBC-90EB-FB2AAF571C8A}", QPolonGetConnectionStateReq,
    QPolonGetConnectionStateRes)
Q_DECLARE_CMD(PolonGetConfiguration, "{EA82EF11-2B30-4B9C-9D94-185EE2F2CE32}", QPolonGetConfigurationReq,
    QPolonGetConfigurationRes)
Q_DECLARE_CMD(PolonSetConfiguration, "{D5D8C864-789B-4D31-A840-5CB8D6E45254}", QPolonSetConfigurationReq,
    QPolonSetConfigurationRes)
Q_DECLARE_CMD(PolonSetControlPanelState, "{9A551837-6549-43CB-8377-EDDE0A592853}",
    QPolonSetControlPanelStateReq, QPolonSetControlPanelStateRes)

// Registers PolonSetModules, PolonGetModules, PolonSetConfiguration, PolonGetConfiguration,
// PolonGetConnectionStates, PolonGetConnectionState, PolonSetControlPanelState, in this order.
void registerPolonMessages(IfIoManager* manager);
