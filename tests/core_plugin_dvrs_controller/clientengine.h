#pragma once

// The workstation side of the central-server tests: an engine root with the real registry, object
// registry, device manager and network thread (which is also its "mainThread"), and a wait that
// polls with a deadline.

#include "dvrevents/qdvreventsmessages.h"
#include "dvrmanager/qdvrmanagermessages.h"
#include "fakeapp.h"
#include "fakelog.h"
#include "general/qchannelstatemessages.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "kols/qkolsmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qnetworkmanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "servermanagerclient/qservermanagerclientmessages.h"
#include "testtime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <functional>
#include <memory>

inline bool waitUntil(const std::function<bool()>& condition, int deadlineMsec = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > hux_test::scaledMsec(deadlineMsec))
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

struct ClientEngine
{
    FakeApp app;
    FakeLog log;
    QIoManager io;
    QCoreObjectManager objects;
    std::unique_ptr<QNetworkManager> network;
    std::unique_ptr<QDeviceManager> devices;
    bool started = false;

    ClientEngine()
    {
        app.setName(QStringLiteral("hux"));
        app.setLog(&log);
        app.setIoManager(&io);
        app.setObjects(&objects);
        registerGeneralMessages(&io);
        registerChannelStateMessages(&io);
        registerCmdServerMessages(&io);
        registerDvrManagerMessages(&io);
        registerServerManagerClientMessages(&io);
        registerDvrEventsMessages(&io);
        registerKolsMessages(&io);
        io.init(&app);
        objects.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        network.reset(new QNetworkManager(&app));
        app.setNetwork(network.get());
        app.setMainThread(network->scheduler());
        devices.reset(new QDeviceManager(network->scheduler(), &objects, nullptr));
        app.setDevices(devices.get());
    }
    ~ClientEngine() { stop(); }

    void start()
    {
        if (started)
            return;
        network->start();
        network->connectPlugins();
        started = true;
    }
    void stop()
    {
        if (!started)
            return;
        started = false;
        network->disconnectPlugins();
        network->stop();
    }
};
