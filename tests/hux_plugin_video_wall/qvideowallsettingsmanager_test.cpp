// The video wall's monitor list over the real settings manager: loading on a central-server
// connection, window numbers after the workstation's own windows, dense renumbering on removal,
// saving every change, and dropping the windows on the connection's save.

#include "qvideowallsettingsmanager.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "gui/qguimessages.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "objects/qiomanager.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>

#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace {

class Connections : public QObject, public ConnectionManagerInterface
{
    Q_OBJECT

public:
    bool isConnected() const override { return true; }
    ConnectionState state() const override { return Connected; }
    QString id() const override { return QString(); }
    bool isServerConnection() const override { return server; }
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
    bool server = true;

signals:
    void loadSettings();
    void saveSettings();
};

// The window register: the workstation's own windows and what the manager registers.
class Windows : public WindowManagerInterface
{
public:
    void setCurrent(const QString&) override { }
    QString current() override { return QString(); }
    QStringList windows() override { return QStringList(registered.keys()); }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return QString(); }
    QString text(const QString&) override { return QString(); }
    MainApplicationWindowInterface* window(const QString& name) override { return registered.value(name); }
    bool registerWindow(const QString& name, const QContextData& context, MainApplicationWindowInterface* w) override
    {
        log << QStringLiteral("+") + name;
        contexts[name] = context;
        registered.insert(name, w);
        return true;
    }
    bool unregisterWindow(const QString& name) override
    {
        log << QStringLiteral("-") + name;
        return registered.remove(name) > 0;
    }
    bool isWindowRegistered(const QString& name) override { return registered.contains(name); }
    WindowStateInterface* windowState(const QString&) override { return nullptr; }
    QMap<QString, MainApplicationWindowInterface*> registered;
    std::map<QString, QContextData> contexts;
    QStringList log;
};

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return {}; }
    QVariant value(const QString&, const QVariant& defaultValue) const override { return defaultValue; }
};

class Root : public FakeHux
{
public:
    ConnectionManagerInterface* connection() override { return &connections; }
    CmdLineInterface* cmdLine() override { return &options; }
    Connections connections;
    Options options;
};

class VideoWallSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(1);
        io.init(&app);
        app.setIoManager(&io);
        app.setDevices(&devices);
        registerRemoteGuiMessages(&io);
        IfDeviceInfo* made = nullptr;
        devices.device(QStringLiteral("hux"), &made);
        made->release();
        settings.init(dir.path());
        settings.connect("site");
        root.coreApp = &app;
        root.settingsManager = &settings;
        root.windowManager = &windows;
        own = std::make_unique<QRemoteApplicationWindow>(&root, QStringLiteral("hux"));
        windows.registered.insert(QStringLiteral("window.n0"), own.get());
        windows.registered.insert(QStringLiteral("window.n1"), own.get());
        manager = std::make_unique<QVideoWallSettingsManager>(&root, QStringLiteral("hux"));
    }
    void TearDown() override
    {
        manager.reset();
        own.reset();
        io.exit();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    // What another reader of the group sees.
    QVariant stored(const QString& key)
    {
        std::unique_ptr<GlobalSettingsInterface> group(settings.globalSettings(QStringLiteral("VideoWall")));
        return group->value(key, QVariant());
    }
    void store(const QList<QVideoWallMonitor>& list)
    {
        std::unique_ptr<GlobalSettingsInterface> group(settings.globalSettings(QStringLiteral("VideoWall")));
        group->setValid();
        ASSERT_TRUE(group->lockForWrite());
        group->setValue(QStringLiteral("monitorCount"), list.size());
        for (int i = 0; i < list.size(); ++i)
            group->setValue(QStringLiteral("monitor%1").arg(i),
                QVariantMap { { "address", list[i].address }, { "port", list[i].port },
                    { "monitor", list[i].monitor }, { "title", list[i].title } });
        ASSERT_TRUE(group->commit());
    }
    QStringList remoteIds() const
    {
        QStringList ids;
        for (int i = 0; i < manager->monitorCount(); ++i)
            ids << manager->windowId(i);
        return ids;
    }

    QTemporaryDir dir;
    FakeApp app;
    QIoManager io;
    FakeDeviceManager devices;
    QSettingsManager settings;
    Root root;
    Windows windows;
    std::unique_ptr<QRemoteApplicationWindow> own;
    std::unique_ptr<QVideoWallSettingsManager> manager;
};

QVideoWallMonitor m(const char* address, int port, int monitor, const char* title = "")
{
    return { QString::fromLatin1(address), port, monitor, QString::fromLatin1(title) };
}

} // namespace

TEST_F(VideoWallSettingsTest, LoadCreatesWindowsAfterTheOwnOnesAndKeepsInvalidEntriesSilent)
{
    store({ m("127.0.0.1", 54321, 0, "Left"), m("", 0, -1) });
    emit root.connections.loadSettings();
    ASSERT_EQ(manager->monitorCount(), 2);
    EXPECT_EQ(remoteIds(), (QStringList { "window.n2", "window.n3" }));
    EXPECT_EQ(manager->monitor(0), m("127.0.0.1", 54321, 0, "Left"));
    EXPECT_TRUE(manager->window(0)->isPolling());
    EXPECT_FALSE(manager->window(1)->isPolling()) << "an invalid entry is kept but sends nothing";
    EXPECT_TRUE(windows.isWindowRegistered(QStringLiteral("window.n3")));
    const QContextData context = windows.contexts[QStringLiteral("window.n2")];
    EXPECT_EQ(context.value(QStringLiteral("window")).toString(), QStringLiteral("window.n2"));
    EXPECT_EQ(context.value(QStringLiteral("winnum")).toInt(), 2);
    EXPECT_TRUE(context.value(QStringLiteral("remoteWindow")).toBool());
    EXPECT_EQ(manager->monitor(5), QVideoWallMonitor()) << "out of range: an empty record";

    // Dropped with their windows on the connection's save; a second load without a save appends.
    emit root.connections.saveSettings();
    EXPECT_EQ(manager->monitorCount(), 0);
    EXPECT_FALSE(windows.isWindowRegistered(QStringLiteral("window.n2")));
    emit root.connections.loadSettings();
    emit root.connections.loadSettings();
    EXPECT_EQ(manager->monitorCount(), 4);
}

TEST_F(VideoWallSettingsTest, NotACentralServerConnectionLoadsNothing)
{
    store({ m("127.0.0.1", 54321, 0) });
    root.connections.server = false;
    emit root.connections.loadSettings();
    EXPECT_EQ(manager->monitorCount(), 0);
    EXPECT_TRUE(windows.log.isEmpty());
}

TEST_F(VideoWallSettingsTest, AddEditRemoveSaveAtOnceAndRemovalKeepsNumbersDense)
{
    emit root.connections.loadSettings();
    manager->addMonitor(m("127.0.0.1", 54321, 0, "a"));
    manager->addMonitor(m("127.0.0.2", 54321, 1, "b"));
    manager->addMonitor(m("127.0.0.3", 54321, 2, "c"));
    EXPECT_EQ(stored("monitorCount").toInt(), 3);
    EXPECT_EQ(stored("monitor2").toMap().value("address").toString(), QStringLiteral("127.0.0.3"));

    manager->editMonitor(1, m("127.0.0.9", 5000, 4, "B"));
    EXPECT_EQ(stored("monitor1").toMap().value("monitor").toInt(), 4);
    EXPECT_EQ(manager->window(1)->monitor(), m("127.0.0.9", 5000, 4, "B"));
    EXPECT_EQ(manager->windowId(1), QStringLiteral("window.n3")) << "an edit keeps the window";
    manager->editMonitor(7, m("x", 1, 1));
    EXPECT_EQ(manager->monitorCount(), 3);

    windows.log.clear();
    manager->removeMonitor(0);
    EXPECT_EQ(remoteIds(), (QStringList { "window.n2", "window.n3" }));
    EXPECT_EQ(manager->monitor(0).title, QStringLiteral("B"));
    EXPECT_EQ(manager->monitor(1).title, QStringLiteral("c"));
    for (const char* id : { "-window.n2", "-window.n3", "-window.n4", "+window.n2", "+window.n3" })
        EXPECT_TRUE(windows.log.contains(QString::fromLatin1(id))) << id;
    EXPECT_EQ(stored("monitorCount").toInt(), 2);
    EXPECT_TRUE(stored("monitor2").isValid()) << "a higher key stays";

    manager->removeMonitor(9);
    EXPECT_EQ(manager->monitorCount(), 2);

    // What was saved is what the next connection loads.
    emit root.connections.saveSettings();
    emit root.connections.loadSettings();
    ASSERT_EQ(manager->monitorCount(), 2);
    EXPECT_EQ(manager->monitor(0), m("127.0.0.9", 5000, 4, "B"));
}

#include "qvideowallsettingsmanager_test.moc"
