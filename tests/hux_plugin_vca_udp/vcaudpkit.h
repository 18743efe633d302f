#pragma once

// The UDP analytics plugin's tests: the workstation engine (real registries and network thread),
// a GUI root whose connection manager can announce the start of a disconnect, fake UDP analytics
// managers of two servers on the network thread, and a recorder of the controller's signals.

#include "../hux_plugin_dvr_events/dvreventskit.h"
#include "channels/qchannelinfo.h"
#include "fakevcaudpmanager.h"
#include "messageboxcloser.h"
#include "qvcaudpchannelcontroller.h"
#include "vca/qvcamessages.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

// The connection manager is a QObject: saveSettings() says the GUI starts to disconnect.
class SavingConnection : public QObject, public FlagConnection
{
    Q_OBJECT

public:
    void startDisconnect() { emit saveSettings(); }

signals:
    void saveSettings();
};

class VcaUdpHux : public EventsHux
{
public:
    ConnectionManagerInterface* connection() override { return &savingConnection; }
    SavingConnection savingConnection;
};

// A view host as the configuration windows are: Apply emits apply().
class VcaUdpHost : public QWidget
{
    Q_OBJECT

public:
    void pressApply() { emit apply(); }

signals:
    void apply();
};

inline QString vcaDevice(int server) { return QStringLiteral("kols.00%1").arg(server); }
inline QString vcaManager(int server)
{
    return QStringLiteral("object.vca.udpManager..") + vcaDevice(server);
}
// The live video channel of a camera number of a server.
inline QString vcaChannel(int number, int server = 1)
{
    return QChannelInfo(vcaDevice(server), QStringLiteral("video"), number, -1).name();
}

inline QVcaUdpZone vcaZone(int id, const QString& name = QString(), QList<QPair<int, int>> points = {})
{
    QVcaUdpZone zone = newVcaUdpZone();
    zone.id = id;
    zone.name = name;
    for (const auto& p : points) {
        QVcaUdpPoint point;
        point.x = p.first;
        point.y = p.second;
        zone.points << point;
    }
    return zone;
}

inline QList<int> idsOf(const QList<QVcaUdpZone>& zones)
{
    QList<int> out;
    for (const QVcaUdpZone& z : zones)
        out << z.id;
    return out;
}

inline std::string printIds(const QList<int>& ids)
{
    QStringList out;
    for (int id : ids)
        out << QString::number(id);
    return "[" + out.join(", ").toStdString() + "]";
}

// Every signal of a controller as one line, in emission order.
struct ControllerSignals
{
    explicit ControllerSignals(QVcaUdpChannelController* c)
    {
        QObject::connect(c, &QVcaUdpChannelController::vcaChannelSaved,
            [this](const QString& ch) { lines << "saved " + ch; });
        QObject::connect(c, &QVcaUdpChannelController::calibrationChanged,
            [this](const QString& ch) { lines << "calibration " + ch; });
        QObject::connect(c, &QVcaUdpChannelController::zoneConfigurationChanged,
            [this](const QString& ch) { lines << "zones " + ch; });
        QObject::connect(
            c, &QVcaUdpChannelController::currentZoneChanged, [this](const QString& ch, int zone) {
                lines << QStringLiteral("current %1 %2").arg(ch).arg(zone);
            });
    }
    QStringList lines;
};

class VcaUdpTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        registerVcaMessages(&client.io);
        hux.coreApp = &client.app;
        client.start();
        QCmdDialog::setDelays(20, 5);
        for (int server : { 1, 2 }) {
            managers[server].reset(new FakeVcaUdpManager(
                &client.app, client.network->scheduler(), vcaManager(server), vcaDevice(server)));
            ASSERT_TRUE(managers[server]->bind());
        }
        controller.reset(new QVcaUdpChannelController(&hux));
    }
    void TearDown() override
    {
        controller.reset();
        for (auto& m : managers)
            m.reset();
    }
    FakeVcaUdpManager& manager(int server = 1) { return *managers[server]; }

    ClientEngine client;
    VcaUdpHux hux;
    std::unique_ptr<FakeVcaUdpManager> managers[3];
    std::unique_ptr<QVcaUdpChannelController> controller;
    BoxCloser boxes;
};
