#pragma once

// The snapshots plugin's tests: a GUI root with the services the plugin asks for (options, log,
// local settings, plugins, devices, icons, current camera, windows, archive), the real action and
// view managers, the engine's object registry and message registry, and the camera "Gate" (0) and
// "Yard" (1) of the device "dev1" answered by FakeSnapshotObject on an engine thread.

#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "fakesnapshotobject.h"
#include "channels/qchannelinfo.h"
#include "general/qgeneralmessages.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/settingsinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qhuxpluginsnapshots.h"
#include "services/qactionmanager.h"
#include "services/qviewmanager.h"
#include "tasks/qcoretaskscheduler3.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <functional>
#include <memory>

class SnapOptions : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue = QVariant()) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class SnapLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString& category) override { lines << category + QStringLiteral(": ") + text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString& category) override { write(text, category); }
    QStringList lines;
};

// Local groups in memory; every write is counted.
class SnapSettings : public SettingsManagerInterface
{
public:
    class Group : public LocalSettingsInterface
    {
    public:
        Group(SnapSettings* owner, const QString& name) : m_owner(owner), m_name(name) { }
        void setParent(QObject*) override { }
        void removeGroup(const QString&) override { m_owner->groups.remove(m_name); }
        void setValue(const QString& key, const QVariant& value) override
        {
            ++m_owner->writes;
            m_owner->groups[m_name][key] = value;
        }
        QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) override
        {
            return m_owner->groups.value(m_name).value(key, defaultValue);
        }
        void setValues(const QHash<QString, QVariant>& values) override { m_owner->groups[m_name] = values; }
        QHash<QString, QVariant> values() override { return m_owner->groups.value(m_name); }
        LocalSettingsInterface* subgroup(const QString& name) override { return new Group(m_owner, m_name + '.' + name); }

    private:
        SnapSettings* m_owner;
        QString m_name;
    };
    LocalSettingsInterface* localSettings(const QString& rootGroup) override { return new Group(this, rootGroup); }
    GlobalSettingsInterface* globalSettings(const QString&) override { return nullptr; }
    QHash<QString, QHash<QString, QVariant>> groups;
    int writes = 0;
};

class SnapPlugins : public PluginManagerInterface
{
public:
    QStringList names() const override { return objects.keys(); }
    bool add(QObject* object) override { return object && add(object->objectName(), object); }
    bool add(const QString& name, QObject* object) override
    {
        if (!object || name.isEmpty() || objects.contains(name))
            return false;
        objects.insert(name, object);
        return true;
    }
    bool remove(const QString& name) override { return objects.remove(name) > 0; }
    QObject* object(const QString& name) const override { return objects.value(name); }
    bool isRegistered(const QString& name) const override { return objects.contains(name); }
    QHash<QString, QObject*> objects;
};

class SnapCurrent : public CurrentItemInterface
{
public:
    void setDevice(const QString& name) override { device_ = name; }
    QString device() const override { return device_; }
    void setVideoChannel(const QString& name) override { video = name; }
    QString videoChannel() const override { return video; }
    void setBackChannel(const QString&) override { }
    QString backChannel() const override { return QString(); }
    void setAlarmChannel(const QString&) override { }
    QString alarmChannel() const override { return QString(); }
    QString device_, video;
};

// Channel objects are the parse of their names; two cameras of "dev1".
class SnapDevices : public FakeDeviceManager
{
public:
    using FakeDeviceManager::channelName;
    QString deviceText(const QString& id) const override { return id == QLatin1String("dev1") ? QStringLiteral("North") : QString(); }
    QString channelName(const QString& device, const QString& type, int number) const override
    {
        if (device != QLatin1String("dev1") || type != QLatin1String("video"))
            return QString();
        return number == 0 ? QStringLiteral("Gate") : number == 1 ? QStringLiteral("Yard") : QString();
    }
    QChannelInfo channelInfo(const QString& name) const override { return QChannelInfo(name); }
    QString channelObject(const QChannelInfo& info) const override { return info.name(); }
};

inline QByteArray jpegOf(int width, int height, QColor colour = Qt::red)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return bytes;
}

inline SnapshotInfo snapshot(qint64 time, int channel, const QString& name, const QString& device = QStringLiteral("dev1"),
    int fromFrame = 0)
{
    SnapshotInfo info;
    info.time = time;
    info.channel = channel;
    info.name = name;
    info.device = device;
    info.fromFrame = fromFrame;
    return info;
}

// Runs the event loop until the condition holds or 5 s pass.
inline bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Answers the modal windows that open, one step each, and records message boxes ("title: text").
class ModalAnswers
{
public:
    using Step = std::function<void(QWidget*)>;
    ModalAnswers()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    void then(Step step) { m_steps.append(std::move(step)); }
    QStringList boxes;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last || modal->inherits("QCmdDialog"))
            return;
        m_last = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
        if (!m_steps.isEmpty())
            m_steps.takeFirst()(modal);
        else if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->done(QMessageBox::Ok);
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    }
    QTimer m_timer;
    QList<Step> m_steps;
    QPointer<QWidget> m_last;
};

class SnapHux : public FakeHux
{
public:
    SnapHux()
    {
        cmdLineService = &options;
        appLog = &log;
        settingsManager = &settings;
        pluginManager = &plugins;
        currentItem = &current;
        actionManager = &actionsService;
        viewManager = &viewsService;
        actionsService.init();
        actionsService.addCategory(QStringLiteral("Server"), QStringLiteral("Server"), QString());
        viewsService.addCategory(QStringLiteral("Other"), QStringLiteral("Other"), QStringLiteral("other"));
    }
    SnapOptions options;
    SnapLog log;
    SnapSettings settings;
    SnapPlugins plugins;
    SnapCurrent current;
    QActionManager actionsService;
    QViewManager viewsService;
};

struct SnapshotsKit
{
    static QString live(int camera) { return QChannelInfo(QStringLiteral("dev1"), QStringLiteral("video"), camera, -1).name(); }

    QTemporaryDir dir;
    FakeApp engine;
    SnapDevices devices;
    QCoreObjectManager objects;
    QIoManager io;
    QCoreTaskScheduler3 provider;
    SnapHux hux;
    std::unique_ptr<QHuxPluginSnapshots> plugin;
    std::unique_ptr<FakeSnapshotObject> camera;
    // What the camera answers; an empty response's data makes the command fail.
    std::function<QSnapshotGetResponse(const QSnapshotGetRequest&)> answer;

    SnapshotsKit()
    {
        engine.setDevices(&devices);
        engine.setObjects(&objects);
        registerGeneralMessages(&io);
        io.init(&engine);
        engine.setIoManager(&io);
        objects.registerObject("video", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&engine)).get());
        hux.coreApp = &engine;
        provider.start();
        answer = [](const QSnapshotGetRequest& req) {
            QSnapshotGetResponse res;
            res.time = req.time + 7;
            res.data = jpegOf(64, 48, Qt::blue);
            return res;
        };
        camera.reset(new FakeSnapshotObject(&engine, &provider, live(0), [this](const QSnapshotGetRequest& req) { return answer(req); }));
        camera->bind();
    }
    ~SnapshotsKit()
    {
        if (plugin) {
            hux.plugins.remove(plugin->objectName());
            plugin->exit();
        }
        plugin.reset();
        camera.reset();
        provider.stop();
        engine.setIoManager(nullptr);
        io.exit();
        engine.setObjects(nullptr);
        engine.setDevices(nullptr);
    }
    QString folder() const { return dir.path() + QStringLiteral("/snaps"); }
    // The plugin made, initialised, registered and pointed at the test's folder.
    QHuxPluginSnapshots* start(bool withFolder = true)
    {
        plugin.reset(new QHuxPluginSnapshots(QStringLiteral("hux")));
        plugin->initialize(QString(), &hux);
        hux.plugins.add(plugin.get());
        if (withFolder)
            plugin->setPath(folder());
        return plugin.get();
    }
};
