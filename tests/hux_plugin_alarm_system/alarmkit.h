#pragma once

// The alarm-system views' bench: the engine's real zone and sensor objects in the real object
// registry, named by the real device manager from a schema (device "panel": zones 0 "Hall", 2
// "Store", 5 "Attic"; sensors 0 "Boiler", 1 "Window", 2 "Door"; camera 0), a fake provider per object
// on a queue of its own, a device settings object in memory, and a GUI root with the real view,
// action and current-item services. The root's GUI task queue is a fake clock scheduler, so the
// objects' notifications reach the views only when the test runs it.

#include "alarmsystem/qalarmsystemmessages.h"
#include "assertcapture.h"
#include "channels/qalarmsystemsensor.h"
#include "channels/qalarmsystemzone.h"
#include "devices/qconfigiteminfo.h"
#include "devices/qdevicemanager.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "dvralarms/qdvralarmmessages.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakedevicesettings.h"
#include "fakehux.h"
#include "fakeioprovider.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "hardware/qhardwaremessages.h"
#include "interfaces/apploginterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qmessagefamilies.h"
#include "actions/qalarmsystemactions.h"
#include "qgenericactionfactory.h"
#include "services/qactionmanager.h"
#include "services/qcurrentitem.h"
#include "services/qviewmanager.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <map>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace alarmkit {

inline QString zoneName(int number, const QString& device = QStringLiteral("panel"))
{
    return QStringLiteral("zone..live..0..%1..%2").arg(device).arg(number);
}
inline QString sensorName(int number, const QString& device = QStringLiteral("panel"))
{
    return QStringLiteral("sensor..live..0..%1..%2").arg(device).arg(number);
}
inline QString cameraName(int number, const QString& device = QStringLiteral("panel"))
{
    return QStringLiteral("video..live..0..%1..%2").arg(device).arg(number);
}

class Log : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class AlarmHux : public FakeHux
{
public:
    AlarmHux()
    {
        viewManager.init();
        actionManager.init();
        // The zone and sensor actions as the GUI root's built-in table registers them.
        actionManager.addFactory(QStringLiteral("zone"), QString(), QString(), QString(),
            new QGenericActionFactory<QAlarmSystemZoneAction>(this, 0));
        actionManager.addFactory(QStringLiteral("sensor"), QString(), QString(), QString(),
            new QGenericActionFactory<QAlarmSystemSensorAction>(this, 0));
        FakeHux::viewManager = &viewManager;
        FakeHux::actionManager = &actionManager;
        FakeHux::currentItem = &current;
        FakeHux::guiScheduler = &gui;
        FakeHux::appLog = &log;
    }
    QFakeClockScheduler gui;
    Log log;
    QViewManager viewManager;
    QActionManager actionManager;
    QCurrentItem current { this, nullptr };
};

// Closes each message box as it opens, keeping "title: text".
class BoxCloser
{
public:
    BoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(0);
    }
    QStringList boxes;

private:
    QTimer m_timer;
};

struct Bench
{
    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeClockScheduler mainThread;
    QFakeThreadQueue providerQueue;
    std::unique_ptr<QDeviceManager> devices;
    QIfPtr<FakeDeviceSettings> settings;
    AlarmHux hux;
    std::map<QString, std::unique_ptr<FakeIoProvider>> providers;

    static QString schema(const QString& zoneMask = QStringLiteral("101001"),
        const QString& sensorMask = QStringLiteral("111"), const QString& sensorNames = QString())
    {
        return QStringLiteral(
            "<device><types>"
            "<type id=\"zone\" name=\"Zones\" liveMask=\"%1\"><item number=\"0\" name=\"Hall\"/>"
            "<item number=\"2\" name=\"Store\"/><item number=\"5\" name=\"Attic\"/></type>"
            "<type id=\"sensor\" name=\"Sensors\" liveMask=\"%2\"><item number=\"0\" name=\"Boiler\"/>"
            "<item number=\"1\" name=\"Window\"/><item number=\"2\" name=\"Door\"/>%3</type>"
            "<type id=\"video\" name=\"Cameras\" liveMask=\"11\"><item number=\"0\" name=\"Porch\"/>"
            "<item number=\"1\" name=\"Yard\"/></type>"
            "</types></device>")
            .arg(zoneMask, sensorMask, sensorNames);
    }

    explicit Bench(const QString& device = QStringLiteral("panel"))
    {
        registerGeneralMessages(&messages);
        registerMessageFamilies(&messages);
        registerDeviceSettingsMessages(&messages);
        registerDvrAlarmMessages(&messages);
        registerHardwareManagerMessages(&messages);
        messages.init(&app);
        app.setName(QStringLiteral("hux"));
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setMainThread(&mainThread);
        devices.reset(new QDeviceManager(&mainThread, &registry, nullptr));
        app.setDevices(devices.get());
        // Plain named objects ("object.alarms..centralServer" ...).
        registry.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        registry.registerObject(QStringLiteral("zone"), QIfPtr<IfObjectFactory>(new QObjectFactory<QAlarmSystemZone>(&app)).get());
        registry.registerObject(
            QStringLiteral("sensor"), QIfPtr<IfObjectFactory>(new QObjectFactory<QAlarmSystemSensor>(&app)).get());
        settings = FakeDeviceSettings::create(&messages);
        registry.registerObject(QConfigItemInfo(QStringLiteral("settings"), device).name(), settings->proxy());
        hux.coreApp = &app;
        loadSchema(device, schema());
    }
    ~Bench()
    {
        providers.clear();
        mainThread.runPending();
        hux.gui.runPending();
        messages.exit();
    }
    void loadSchema(const QString& id, const QString& text)
    {
        IfDeviceInfo* device = nullptr;
        if (devices->device(id, &device) && device) {
            device->loadSchema(text);
            device->release();
        }
        settle();
    }
    void settle()
    {
        for (int n = 0; n < 4; ++n) {
            mainThread.runPending();
            mainThread.advance(1000);
            providerQueue.waitIdle();
        }
    }
    QIfPtr<QAlarmSystemZone> zone(const QString& name)
    {
        IfAlarmSystemZone* found = nullptr;
        if (!registry.object(name, &found) || !found)
            return {};
        return QIfPtr<QAlarmSystemZone>::adopt(static_cast<QAlarmSystemZone*>(found));
    }
    QIfPtr<QAlarmSystemSensor> sensor(const QString& name)
    {
        IfAlarmSystemSensor* found = nullptr;
        if (!registry.object(name, &found) || !found)
            return {};
        return QIfPtr<QAlarmSystemSensor>::adopt(static_cast<QAlarmSystemSensor*>(found));
    }
    // Connects a provider to the object; answer: the status every command is completed with.
    FakeIoProvider* provide(const QString& name, int answer = IfCmdBase::Success)
    {
        auto provider = std::make_unique<FakeIoProvider>(&providerQueue, QChannelInfo(name).device);
        provider->bind(&registry, name);
        settle();
        provider->setAnswer(answer);
        provider->clear();
        FakeIoProvider* raw = provider.get();
        providers[name] = std::move(provider);
        return raw;
    }
    // The sensor's linked camera, as the device settings plugin stores it.
    void link(int sensor, const QString& camera)
    {
        IfDeviceSettingsForChannel* channel = nullptr;
        if (!messages.create(&channel) || !channel)
            return;
        channel->data().camera = camera;
        settings->setChannelData(QStringLiteral("sensor"), sensor, channel);
        channel->release();
    }
    void select(const QString& device) { hux.current.setDevice(device); }
};

} // namespace alarmkit
