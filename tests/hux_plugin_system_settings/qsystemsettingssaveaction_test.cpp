// The save action: enabled only with synchronisation, administrator mode and a central-server
// administrator; the "not available" badge while the settings were not loaded; its three boxes.

#include "qsystemsettingssaveaction.h"

#include "systemsettingstestkit.h"

#include "app/qadminmanager.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/pluginmanagerinterface.h"

#include <gtest/gtest.h>

namespace {

class SyncConnection : public QObject, public ConnectionManagerInterface
{
    Q_OBJECT
public:
    bool isConnected() const override { return true; }
    ConnectionState state() const override { return Connected; }
    QString id() const override { return QStringLiteral("site1"); }
    bool isServerConnection() const override { return true; }
    int lastError() const override { return 0; }
    bool syncSettings() const override { return sync; }
    bool isCentralServerAdmin() const override { return centralAdmin; }
    int settingsLoadResult() const override { return loaded ? 1 : 0; }
    bool saveSystemSettings(QWidget*) override
    {
        ++saves;
        return saveResult;
    }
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
    void changed() { emit connectionStateChanged(true); }

    bool sync = true;
    bool centralAdmin = true;
    bool loaded = true;
    bool saveResult = true;
    int saves = 0;

signals:
    void connectionStateChanged(bool connected);
};

class OverlayIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return QString(); }
    QIcon icon(const QString& name, int overlay) override
    {
        asked << name + QLatin1Char('/') + QString::number(overlay);
        return QIcon();
    }
    QIcon icon(const QString& name, int, int overlay) override { return icon(name, overlay); }
    QPixmap pixmap(const QString&, int, int) override { return QPixmap(); }
    QStringList asked;
};

class OnePlugin : public PluginManagerInterface
{
public:
    QStringList names() const override { return { QStringLiteral("SystemSettings") }; }
    bool add(QObject*) override { return false; }
    bool add(const QString&, QObject*) override { return false; }
    bool remove(const QString&) override { return false; }
    QObject* object(const QString& name) const override { return name == "SystemSettings" ? plugin : nullptr; }
    bool isRegistered(const QString& name) const override { return object(name); }
    QObject* plugin = nullptr;
};

class ActionHux : public FakeHux
{
public:
    AdminManagerInterface* admin() override { return adminManager; }
    IconManagerInterface* icons() override { return &iconManager; }
    PluginManagerInterface* plugins() override { return &pluginManager; }
    ConnectionManagerInterface* connection() override { return &connectionManager; }
    AdminManagerInterface* adminManager = nullptr;
    OverlayIcons iconManager;
    OnePlugin pluginManager;
    SyncConnection connectionManager;
};

} // namespace

TEST(SystemSettingsSaveAction, EnabledStateAndBadgeFollowTheThreeConditions)
{
    QHuxPluginSystemSettings plugin;
    QAdminManager admin;
    admin.setEnabled(true);
    admin.setPassword(QStringLiteral("pw"));
    ActionHux hux;
    hux.adminManager = &admin;
    hux.pluginManager.plugin = &plugin;
    ASSERT_TRUE(admin.logIn(QStringLiteral("pw")));

    QSystemSettingsSaveAction action(&hux, QStringLiteral("SystemSettingsSave"), QContextData(), nullptr);
    EXPECT_EQ(action.text(), "Save configuration on the Vantor");
    EXPECT_TRUE(action.isEnabled());
    EXPECT_EQ(hux.iconManager.asked.last(), "sync/0");

    const struct
    {
        bool sync, loggedIn, centralAdmin, loaded;
        bool enabled;
        const char* icon;
    } rows[] = {
        { true, true, true, false, true, "sync/1" },
        { false, true, true, true, false, "sync/0" },
        { true, false, true, true, false, "sync/0" },
        { true, true, false, true, false, "sync/0" },
        { true, true, true, true, true, "sync/0" },
    };
    for (const auto& row : rows) {
        hux.connectionManager.sync = row.sync;
        hux.connectionManager.centralAdmin = row.centralAdmin;
        hux.connectionManager.loaded = row.loaded;
        if (row.loggedIn != admin.isLoggedIn()) {
            if (row.loggedIn)
                admin.logIn(QStringLiteral("pw")); // loginChanged runs the check
            else
                admin.logOut();
        } else {
            hux.connectionManager.changed();
        }
        EXPECT_EQ(action.isEnabled(), row.enabled) << row.sync << row.loggedIn << row.centralAdmin;
        EXPECT_EQ(hux.iconManager.asked.last(), row.icon);
    }

    // Without the plugin the action stays disabled for good.
    hux.pluginManager.plugin = nullptr;
    QSystemSettingsSaveAction orphan(&hux, QStringLiteral("SystemSettingsSave"), QContextData(), nullptr);
    EXPECT_FALSE(orphan.isEnabled());
    hux.connectionManager.changed();
    EXPECT_FALSE(orphan.isEnabled());
}

TEST(SystemSettingsSaveAction, SaveShowsOneOfThreeBoxes)
{
    QHuxPluginSystemSettings plugin;
    QAdminManager admin;
    ActionHux hux;
    hux.adminManager = &admin;
    hux.pluginManager.plugin = &plugin;
    QSystemSettingsSaveAction action(&hux, QStringLiteral("SystemSettingsSave"), QContextData(), nullptr);

    ModalScript script;
    hux.connectionManager.loaded = false;
    action.saveSettings();
    EXPECT_EQ(hux.connectionManager.saves, 0);
    hux.connectionManager.loaded = true;
    action.saveSettings();
    hux.connectionManager.saveResult = false;
    action.saveSettings();
    EXPECT_EQ(hux.connectionManager.saves, 2);
    EXPECT_EQ(script.boxes,
        (QStringList { "Vantor: Can't save configuration because it was not loaded properly. Reconnect and try again!",
            "Vantor: Configuration has been saved.", "Vantor: Unable to save configuration!" }));
}

#include "qsystemsettingssaveaction_test.moc"
