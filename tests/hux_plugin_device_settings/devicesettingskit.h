#pragma once

// The device settings views' small engine: a message registry with the device settings family, an
// object registry holding an in-memory settings object of "kols.1", a real device manager with the
// cameras and points of sale of "kols.1" and "kols.2", a view manager, three layouts, a connection
// whose server-manager flag a test sets, and icons.

#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakedevicesettings.h"
#include "fakehux.h"
#include "nullgridlayoutmanager.h"

#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "devices/qdevicemanager.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/emapmanagerinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "services/qviewmanager.h"

#include <QtCore/QBitArray>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <map>

class Layouts : public NullGridLayoutManager
{
public:
    Layouts()
    {
        root = doc.createElement("item");
        root.setAttribute("text", "Layouts");
        doc.appendChild(root);
        for (const char* id : { "layout.grid2x2.a", "layout.grid1x1.b", "layout.grid3x3.c" }) {
            QDomElement e = doc.createElement("item");
            e.setAttribute("object", id);
            e.setAttribute("text", id);
            e.setAttribute("icon", "layout");
            root.appendChild(e);
        }
    }
    QDomElement* layoutTree() override { return &root; }
    bool isEditableLayout(const QString&) override { return true; }
    bool isLayout(const QString&) override { return true; }
    QString addLayout(const QString&, const QString&, const QString&, int, const QString&) override { return {}; }

    QDomDocument doc;
    QDomElement root;
};

class Connection : public ConnectionManagerInterface
{
public:
    bool isConnected() const override { return true; }
    ConnectionState state() const override { return Connected; }
    QString id() const override { return QStringLiteral("test"); }
    bool isServerConnection() const override { return serverManager; }
    int lastError() const override { return 0; }
    bool syncSettings() const override { return false; }
    bool isCentralServerAdmin() const override { return false; }
    int settingsLoadResult() const override { return 0; }
    bool saveSystemSettings(QWidget*) override { return false; }
    QString reason() const override { return QString(); }
    bool connect(const QString&, const QString&) override { return false; }
    bool connect(const QString&, const QString&, const QString&, int, const QString&, const QString&) override
    {
        return false;
    }
    bool disconnect() override { return false; }
    bool disconnect(const QString&) override { return false; }
    bool closeAllDialogsAndDisconnect() override { return false; }
    bool closeAllDialogsAndDisconnect(const QString&) override { return false; }
    bool serverManager = false;
};

// A stand-in for a view of another plugin: a label with the view's name; the names and contexts it
// was asked for are kept. It deletes the settings groups handed to it, as views do.
class StatusFactory : public ViewFactoryInterface
{
public:
    bool hasFlags(unsigned mask) const override { return mask == 0; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData& context) override
    {
        names << name;
        contexts << context;
        withLocal << (local != nullptr);
        delete local;
        delete global;
        auto* w = new QLabel(name, parent);
        w->setObjectName("statusStandIn");
        return w;
    }
    QStringList names;
    QList<QContextData> contexts;
    QList<bool> withLocal;
};

// A local settings group in memory, kept per group name by MemorySettings ("parent.child" for a
// subgroup); owned by its parent.
class MemoryLocal : public QObject, public LocalSettingsInterface
{
public:
    MemoryLocal(QHash<QString, QHash<QString, QVariant>>* stores, const QString& name)
        : m_stores(stores)
        , m_name(name)
    {
    }
    void setParent(QObject* parent) override { QObject::setParent(parent); }
    void removeGroup(const QString&) override { store().clear(); }
    void setValue(const QString& key, const QVariant& value) override { store().insert(key, value); }
    QVariant value(const QString& key, const QVariant& d) override { return store().value(key, d); }
    void setValues(const QHash<QString, QVariant>& values) override { store() = values; }
    QHash<QString, QVariant> values() override { return store(); }
    LocalSettingsInterface* subgroup(const QString& name) override
    {
        return new MemoryLocal(m_stores, m_name + QLatin1Char('.') + name);
    }

private:
    QHash<QString, QVariant>& store() { return (*m_stores)[m_name]; }
    QHash<QString, QHash<QString, QVariant>>* m_stores;
    QString m_name;
};

class MemorySettings : public SettingsManagerInterface
{
public:
    LocalSettingsInterface* localSettings(const QString& group) override
    {
        groups << group;
        return new MemoryLocal(&stores, group);
    }
    GlobalSettingsInterface* globalSettings(const QString&) override { return nullptr; }
    QHash<QString, QHash<QString, QVariant>> stores;
    QStringList groups;
};

class RecordingState : public WindowStateInterface
{
public:
    QString view() override { return shown.isEmpty() ? QString() : shown.last(); }
    QHash<QString, QVariant> parameters() override { return {}; }
    bool isEnlarged() override { return false; }
    bool canGoBack() override { return false; }
    bool canGoForward() override { return false; }
    void setView(const QString& view) override { shown << view; }
    void enlargeRestoreView(const QString&) override { }
    void backView() override { }
    void forwardView() override { }
    QStringList shown;
};

class Windows : public WindowManagerInterface
{
public:
    void setCurrent(const QString&) override { }
    QString current() override { return QStringLiteral("window.n0"); }
    QStringList windows() override { return {}; }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return QString(); }
    QString text(const QString&) override { return QString(); }
    MainApplicationWindowInterface* window(const QString&) override { return nullptr; }
    bool registerWindow(const QString&, const QContextData&, MainApplicationWindowInterface*) override { return false; }
    bool unregisterWindow(const QString&) override { return false; }
    bool isWindowRegistered(const QString&) override { return false; }
    WindowStateInterface* windowState(const QString& name) override { return &states[name]; }
    std::map<QString, RecordingState> states;
};

class Emaps : public EmapManagerInterface
{
public:
    void setActionMonitorId(const QString&) override { }
    QString actionMonitorId() const override { return {}; }
    bool isActionMonitorEmpty() const override { return true; }
    bool isActionMonitorChannelInfo() const override { return false; }
    QDomElement emapTree() const override { return {}; }
    void appendEmapTree(QDomNode&) const override { }
    QString rootEmapId() const override { return QStringLiteral("emap.root"); }
    QString parentId(const QString&) const override { return {}; }
    QString text(const QString&) const override { return {}; }
    QString icon(const QString&) const override { return {}; }
    QString emapOfObject(const QString& object) const override { return placed.value(object); }
    bool addObject(const QString&, const QString&) override { return false; }
    bool removeObject(const QString&, const QString&) override { return false; }
    QEmapScene* scene(const QString&) override { return nullptr; }
    QHash<QString, QString> placed;
};

class Icons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int overlay = 0) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int, int) override { return QIcon(pixmap(name)); }
    QPixmap pixmap(const QString&, int = 0, int = 0) override
    {
        QPixmap p(8, 8);
        p.fill(Qt::darkGray);
        return p;
    }
};

class SettingsHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class Engine
{
public:
    Engine()
    {
        registerDeviceSettingsMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setDevices(&devices);
        views.init();
        hux.coreApp = &app;
        hux.viewManager = &views;
        hux.layoutManager = &layouts;
        hux.connectionManager = &connection;
        hux.iconManager = &icons;
        hux.settingsManager = &settingsManager;
        hux.windowManager = &windows;
        hux.emapManager = &emaps;
        addDevice("kols.1", 3);
        addDevice("kols.2", 2);
        settings = FakeDeviceSettings::create(&messages);
        EXPECT_TRUE(registry.registerObject(QConfigItemInfo("settings", "kols.1").name(), settings->proxy()));
    }
    ~Engine() { messages.exit(); }
    void addDevice(const QString& id, int cameras)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        QBitArray video(cameras);
        video.fill(true);
        device->setMask(QStringLiteral("video"), video, 1, -1);
        QBitArray pos(2);
        pos.fill(true);
        device->setMask(QStringLiteral("pos"), pos, 1, -1);
        device->setOnline(true);
    }
    QString channel(const QString& device, const char* type, int number) const
    {
        return QChannelInfo(device, type, number, -1).name();
    }
    void storeGeneral(const QString& description, const QList<qint64>& persons)
    {
        IfDeviceSettingsGeneral* msg = nullptr;
        ASSERT_TRUE(messages.create(&msg));
        msg->data().description = description;
        msg->data().persons = persons;
        settings->setData("settings", msg);
        msg->release();
    }
    QDeviceSettingsGeneralData general() const
    {
        QIfPtr<IfMsg> entry = settings->entry(QStringLiteral("settings"));
        auto* msg = dynamic_cast<IfDeviceSettingsGeneral*>(entry.get());
        return msg ? msg->data() : QDeviceSettingsGeneralData();
    }
    void storeChannel(const char* type, int number, const QDeviceSettingsChannelData& data)
    {
        IfDeviceSettingsForChannel* msg = nullptr;
        ASSERT_TRUE(messages.create(&msg));
        msg->data() = data;
        settings->setChannelData(type, number, msg);
        msg->release();
    }
    QDeviceSettingsChannelData stored(const char* type, int number) const
    {
        QIfPtr<IfMsg> entry = settings->entry(QString::fromLatin1(type), number);
        auto* msg = dynamic_cast<IfDeviceSettingsForChannel*>(entry.get());
        return msg ? msg->data() : QDeviceSettingsChannelData();
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeClockScheduler clock;
    QDeviceManager devices { &clock, nullptr, nullptr };
    QViewManager views;
    Layouts layouts;
    Connection connection;
    Icons icons;
    MemorySettings settingsManager;
    Windows windows;
    Emaps emaps;
    SettingsHux hux;
    QIfPtr<FakeDeviceSettings> settings;
};

