#include "assertcapture.h"
#include "fakedragloop.h"
#include "fakedvrcontroller.h"
#include "guitestkit.h"
#include "app/qadminmanager.h"
#include "app/connection/qconnectionaddressbook.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDrag>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QListView>

#include <memory>

namespace {

// Every signal of the manager, in the order of emission.
QStringList* record(QConnectionManager* manager)
{
    auto* events = new QStringList;
    QObject::connect(manager, &QConnectionManager::loadSettings, [events] { *events << "loadSettings"; });
    QObject::connect(manager, &QConnectionManager::saveSettings, [events] { *events << "saveSettings"; });
    QObject::connect(manager, &QConnectionManager::connected, [events] { *events << "connected"; });
    QObject::connect(manager, &QConnectionManager::disconnected, [events] { *events << "disconnected"; });
    QObject::connect(manager, QOverload<bool>::of(&QConnectionManager::connectionStateChanged),
        [events](bool on) { *events << QString("bool %1").arg(on); });
    QObject::connect(manager, QOverload<ConnectionState>::of(&QConnectionManager::connectionStateChanged),
        [events](ConnectionState s) { *events << QString("state %1").arg(int(s)); });
    return events;
}

class ConnectionTest : public ::testing::Test
{
protected:
    void makeRoot(const QStringList& more = QStringList())
    {
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home, more), home.path());
        manager = hux->connectionManager();
        events.reset(record(manager));
    }
    void addProfiles(int count)
    {
        for (int i = 0; i < count; ++i) {
            QConnectionAddress a;
            a.m_id = QString("p%1").arg(i + 1);
            ASSERT_TRUE(manager->addressBook()->add(a));
        }
    }
    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
    QConnectionManager* manager = nullptr;
    std::unique_ptr<QStringList> events;
};

TEST_F(ConnectionTest, LocalConnectAndDisconnectInOrder)
{
    makeRoot();
    QConnectionAddress local;
    local.m_id = "local1";
    local.m_login = "op";
    local.m_password = "pw";
    ASSERT_TRUE(manager->connect(local));
    EXPECT_EQ(*events, (QStringList { "state 1", "loadSettings", "bool 1", "connected", "state 2" }));
    EXPECT_EQ(root.engineConnection.calls, (QStringList { "connect local1 op pw" }));
    EXPECT_TRUE(manager->isConnected());
    EXPECT_EQ(manager->id(), "local1");
    EXPECT_FALSE(manager->isServerConnection());
    EXPECT_TRUE(hux->settingsManager()->isConnected());
    EXPECT_EQ(hux->settingsManager()->connectedId(), "local1");
    EXPECT_TRUE(hux->adminManager()->isLoginAllowed());
    EXPECT_FALSE(manager->connect(local));

    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    events->clear();
    ASSERT_TRUE(manager->disconnect("bye"));
    EXPECT_EQ(*events, (QStringList { "bool 0", "state 3", "saveSettings", "disconnected", "state 0" }));
    EXPECT_EQ(root.engineConnection.calls.last(), "disconnect");
    EXPECT_FALSE(hux->settingsManager()->isConnected());
    EXPECT_FALSE(hux->adminManager()->isLoggedIn());
    EXPECT_EQ(manager->reason(), "bye");
    EXPECT_TRUE(manager->id().isEmpty());
    EXPECT_TRUE(root.texts().contains("Disconnecting `bye`"));

    events->clear();
    EXPECT_FALSE(manager->disconnect());
    EXPECT_TRUE(events->isEmpty());
}

// A local connection binds the engine's server controller to the workstation's own server list
// after the engine has connected, and lets it go after the engine has disconnected.
TEST_F(ConnectionTest, LocalConnectionBindsTheServerControllerToTheWorkstation)
{
    FakeDvrControllerPlugins plugins;
    root.app.setPlugins(&plugins);
    makeRoot();
    QConnectionAddress local;
    local.m_id = "local1";
    ASSERT_TRUE(manager->connect(local));
    EXPECT_EQ(plugins.sourceId(), "hux");
    EXPECT_TRUE(plugins.isLocalSource());
    ASSERT_TRUE(manager->disconnect("bye"));
    EXPECT_TRUE(plugins.sourceId().isEmpty());
    EXPECT_EQ(root.engineConnection.calls.last(), "disconnect");
}

TEST_F(ConnectionTest, ConnectWithoutIdIsTheDefaultLocalProfile)
{
    makeRoot();
    ASSERT_TRUE(manager->connect(QString(), "Title"));
    EXPECT_EQ(manager->id(), "default");
    EXPECT_EQ(manager->address().description(), "Title");
    EXPECT_EQ(root.engineConnection.calls, (QStringList { "connect default  " }));
}

TEST_F(ConnectionTest, ServerProfileFailsWithoutTheCentralServerConnection)
{
    makeRoot();
    QAssertCapture asserts;
    EXPECT_FALSE(manager->connect("srv", "Server", "10.0.0.1", 4321, "u", "p"));
    EXPECT_EQ(*events, (QStringList { "state 1", "disconnected", "state 0" }));
    ASSERT_EQ(asserts.count(), 1);
    EXPECT_TRUE(asserts.texts().first().startsWith("Q_ASSERTL(0) failed at "));
    EXPECT_TRUE(root.engineConnection.calls.isEmpty());
    EXPECT_EQ(manager->state(), Disconnected);
}

struct AutoCase
{
    const char* s;
    int profiles;
    bool setting;
    QString expected; // empty: nothing connected
};

TEST(ConnectionAuto, AutoConnectTable)
{
    const QList<AutoCase> cases {
        { "2", 2, false, "p2" },
        { "1", 2, false, "p1" },
        { "3", 2, false, "" },
        { "3", 2, true, "p1" },
        { "0", 2, true, "p1" },
        { nullptr, 2, true, "p1" },
        { nullptr, 2, false, "" },
        { nullptr, 0, true, "" },
        { "-1", 2, false, "" },
        { "x", 2, false, "" },
    };
    for (const AutoCase& c : cases) {
        SCOPED_TRACE(QString("s=%1 profiles=%2 setting=%3").arg(c.s ? c.s : "none").arg(c.profiles).arg(c.setting).toStdString());
        GuiTestHome home;
        GuiTestRoot root;
        {
            QSettingsLocal settings("AutoConnectSettings");
            if (c.setting)
                settings.setValue("autoConnect", true);
            QSettingsLocal book("connectionAddressBook");
            book.setValue("version", 1);
        }
        QStringList more;
        if (c.s)
            more << "-s" << c.s;
        QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home, more), home.path());
        for (int i = 0; i < c.profiles; ++i) {
            QConnectionAddress a;
            a.m_id = QString("p%1").arg(i + 1);
            ASSERT_TRUE(hux.connectionManager()->addressBook()->add(a));
        }
        EXPECT_EQ(hux.connectionManager()->autoConnect(), !c.expected.isEmpty());
        EXPECT_EQ(hux.connectionManager()->id(), c.expected);
        hux.connectionManager()->disconnect();
    }
}

TEST_F(ConnectionTest, SetAutoConnectIsStored)
{
    makeRoot();
    manager->setAutoConnect(true);
    QSettingsLocal settings("AutoConnectSettings");
    EXPECT_TRUE(settings.value("autoConnect").toBool());
}

TEST_F(ConnectionTest, NestedDialogsAreClosedOneAtATimeThenTheConnection)
{
    makeRoot();
    manager->setCloseInterval(10);
    // Only a connected manager has anything to close.
    EXPECT_FALSE(manager->closeAllDialogsAndDisconnect());

    ASSERT_TRUE(manager->connect("local", "Local"));
    QDialog outer;
    outer.setObjectName("outer");
    outer.setWindowModality(Qt::ApplicationModal);
    outer.show();
    QDialog inner(&outer);
    inner.setObjectName("inner");
    inner.setWindowModality(Qt::ApplicationModal);
    inner.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &inner);
    QSignalSpy disconnected(manager, &QConnectionManager::disconnected);
    events->clear();
    ASSERT_TRUE(manager->closeAllDialogsAndDisconnect("sleep"));
    // The inner one at once, the outer one on the next round, the connection after that.
    EXPECT_FALSE(inner.isVisible());
    EXPECT_TRUE(outer.isVisible());
    EXPECT_TRUE(events->isEmpty());
    ASSERT_TRUE(disconnected.wait(5000));
    EXPECT_FALSE(outer.isVisible());
    const QStringList texts = root.texts();
    const int innerAt = texts.indexOf("Closing modal dialog inner (QDialog)");
    const int outerAt = texts.indexOf("Closing modal dialog outer (QDialog)");
    const int goneAt = texts.indexOf("Disconnecting `sleep`");
    EXPECT_GE(innerAt, 0);
    EXPECT_GT(outerAt, innerAt);
    EXPECT_GT(goneAt, outerAt);
    EXPECT_EQ(manager->reason(), "sleep");
}

// A drag the logout ends is logged as the drag it is, by its source.
TEST_F(ConnectionTest, ADragEndedByTheLogoutIsLoggedAsADrag)
{
    makeRoot();
    manager->setCloseInterval(10);
    ASSERT_TRUE(manager->connect("local", "Local"));
    FakeDragLoop fake;
    QWidget source;
    source.setObjectName("itemsWidget");
    QSignalSpy disconnected(manager, &QConnectionManager::disconnected);
    QTimer::singleShot(0, manager, [this] { manager->closeAllDialogsAndDisconnect("logout"); });
    auto* drag = new QDrag(&source);
    drag->setMimeData(new QMimeData);
    QModalLoops::execDrag(drag, Qt::CopyAction, Qt::CopyAction);
    EXPECT_EQ(fake.cancels, 1);
    ASSERT_TRUE(disconnected.wait(5000));
    const QStringList texts = root.texts();
    EXPECT_TRUE(texts.contains("Cancelling drag from itemsWidget (QWidget)")) << texts.join('\n').toStdString();
    EXPECT_FALSE(texts.contains("Closing menu itemsWidget (QWidget)"));
}

// A dialog shown as a popup (quick access, F9) and the list over it are not modal, yet would outlive
// the session's views: the logout closes both, the list first, and logs each.
TEST_F(ConnectionTest, TheLogoutClosesAPopupDialogAndTheListOverIt)
{
    makeRoot();
    manager->setCloseInterval(10);
    ASSERT_TRUE(manager->connect("local", "Local"));
    QDialog popup(nullptr, Qt::Popup);
    popup.setObjectName("quickAccessDialog");
    popup.show();
    QListView list;
    list.setWindowFlags(Qt::Popup);
    list.setObjectName("completerPopup");
    list.show();
    ASSERT_EQ(QApplication::activePopupWidget(), &list);
    QSignalSpy disconnected(manager, &QConnectionManager::disconnected);
    ASSERT_TRUE(manager->closeAllDialogsAndDisconnect("logout"));
    ASSERT_TRUE(disconnected.wait(5000));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(list.isVisible());
    const QStringList texts = root.texts();
    const int listLine = texts.indexOf("Closing popup completerPopup (QListView)");
    const int dialogLine = texts.indexOf("Closing popup quickAccessDialog (QDialog)");
    EXPECT_GE(listLine, 0) << texts.join('\n').toStdString();
    EXPECT_GT(dialogLine, listLine) << texts.join('\n').toStdString();
}

TEST_F(ConnectionTest, WakeWithoutAnEarlierProfileDoesNothingAndWithOneReconnects)
{
    makeRoot();
    ASSERT_TRUE(QMetaObject::invokeMethod(manager, "onSysWake"));
    EXPECT_TRUE(events->isEmpty());
    ASSERT_TRUE(manager->connect("local", "Local"));
    ASSERT_TRUE(QMetaObject::invokeMethod(manager, "onSysSleep"));
    EXPECT_FALSE(manager->isConnected());
    ASSERT_TRUE(QMetaObject::invokeMethod(manager, "onSysWake"));
    EXPECT_EQ(manager->id(), "local");
}

TEST(ConnectionTexts, StateAndErrorTexts)
{
    const QStringList states { "Disconnected", "Connecting ...", "Logging in ...", "Initializing ...", "Connected",
        "Connection error !", "...", "..." };
    for (int i = 0; i < states.size(); ++i)
        EXPECT_EQ(QConnectionManager::stateText(i), states.at(i)) << i;
    EXPECT_EQ(QConnectionManager::stateText(-1), "...");
    EXPECT_EQ(QConnectionManager::errorText(2, "detail", "localConfiguration", "blankentry"),
        "Authorization required !\r\ndetail");
    EXPECT_EQ(QConnectionManager::errorText(2, "detail", "localConfiguration", "other"),
        "Authorization error ! Contact your network administrator.\r\ndetail");
    EXPECT_EQ(QConnectionManager::errorText(1, "d", "", ""), "Network error !\r\nd");
    EXPECT_EQ(QConnectionManager::errorText(3, "d", "", ""), "User blocked ! Contact your network administrator.\r\nd");
    EXPECT_EQ(QConnectionManager::errorText(7, "d", "", ""), "Unknown error !\r\nd");
    EXPECT_EQ(QConnectionManager::errorText(0, "d", "", ""), "Unknown error !\r\nd");
}

TEST_F(ConnectionTest, SettingsSynchronisationMessages)
{
    makeRoot();
    QSignalSpy messages(manager, &QConnectionManager::connectionStateMessage);
    QSignalSpy progress(manager, &QConnectionManager::connectionSyncProgress);
    for (int state : { 0, 1, 2, 3 })
        QMetaObject::invokeMethod(manager, "onSystemSettingsFile", Q_ARG(QString, "f.ini"), Q_ARG(int, state));
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.at(0).at(0).toString(), "Loading settings `f.ini` ...");
    EXPECT_EQ(messages.at(1).at(0).toString(), "Saving settings `f.ini` ...");
    EXPECT_EQ(messages.at(2).at(0).toString(), "Deleting settings `f.ini` ...");
    QMetaObject::invokeMethod(manager, "onSystemSettingsProgress", Q_ARG(int, 40), Q_ARG(int, 0));
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0).at(0).toInt(), 40);
}

} // namespace

// The automatic logout of a local profile ends the session but leaves the engine's profile loaded
// (its tasks record on): the next login to the same profile takes it as it is; anything else
// unloads it first.
TEST_F(ConnectionTest, TheAutomaticLogoutLeavesTheEngineRecordingUntilAnotherProfileOrTheEnd)
{
    QConnectionAddress local;
    local.m_id = "local1";
    local.m_login = "op";
    local.m_password = "pw";
    QConnectionAddress other = local;
    other.m_id = "local2";
    QConnectionAddress otherLogin = local;
    otherLogin.m_login = "op2";
    enum Then { SameProfile, OtherProfile, OtherLogin, TheEnd };
    const struct
    {
        const char* what;
        Then then;
        QStringList engineCalls; // after the first connect
    } cases[] = {
        { "the same profile again", SameProfile, {} },
        { "another profile", OtherProfile, { "disconnect", "connect local2 op pw" } },
        { "the same profile with another login", OtherLogin, { "disconnect", "connect local1 op2 pw" } },
        { "the program's end", TheEnd, { "disconnect" } },
    };
    makeRoot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(manager->connect(local));
        root.engineConnection.calls.clear();
        events->clear();
        ASSERT_TRUE(manager->closeAllDialogsAndLogOut("idle"));
        // The session is over as after any disconnection; the engine was not told.
        EXPECT_EQ(*events, (QStringList { "bool 0", "state 3", "saveSettings", "disconnected", "state 0" }));
        EXPECT_FALSE(manager->isConnected());
        EXPECT_FALSE(hux->settingsManager()->isConnected());
        EXPECT_TRUE(root.engineConnection.calls.isEmpty());
        EXPECT_TRUE(root.engineConnection.isConnected());
        EXPECT_TRUE(manager->isEngineKept());
        EXPECT_TRUE(root.texts().contains("The engine records on with the profile `local1` while no one is logged in"));
        switch (c.then) {
        case SameProfile:
            ASSERT_TRUE(manager->connect(local));
            break;
        case OtherProfile:
            ASSERT_TRUE(manager->connect(other));
            break;
        case OtherLogin:
            ASSERT_TRUE(manager->connect(otherLogin));
            break;
        case TheEnd:
            EXPECT_TRUE(manager->disconnect());
            EXPECT_FALSE(manager->disconnect()) << "nothing left to end";
            break;
        }
        EXPECT_EQ(root.engineConnection.calls, c.engineCalls);
        EXPECT_FALSE(manager->isEngineKept());
        EXPECT_EQ(root.engineConnection.isConnected(), c.then != TheEnd);
        if (c.then != TheEnd) {
            EXPECT_TRUE(manager->isConnected());
            ASSERT_TRUE(manager->disconnect());
        }
    }
    EXPECT_FALSE(root.engineConnection.isConnected());
}

// The closing (or a sleep) while the logout still ends a dialog unloads the engine too.
TEST_F(ConnectionTest, ALogoutOvertakenByTheClosingUnloadsTheEngine)
{
    makeRoot();
    manager->setCloseInterval(10);
    ASSERT_TRUE(manager->connect("local", "Local"));
    QDialog outer;
    outer.setWindowModality(Qt::ApplicationModal);
    outer.show();
    QDialog inner(&outer);
    inner.setWindowModality(Qt::ApplicationModal);
    inner.show();
    QSignalSpy disconnected(manager, &QConnectionManager::disconnected);
    root.engineConnection.calls.clear();
    ASSERT_TRUE(manager->closeAllDialogsAndLogOut("idle"));
    ASSERT_TRUE(outer.isVisible()) << "the logout still ends its loops";
    ASSERT_TRUE(manager->closeAllDialogsAndDisconnect("closing"));
    // A logout coming after it does not make it one.
    ASSERT_TRUE(manager->closeAllDialogsAndLogOut("idle again"));
    ASSERT_TRUE(disconnected.wait(5000));
    EXPECT_EQ(root.engineConnection.calls, QStringList { "disconnect" });
    EXPECT_FALSE(manager->isEngineKept());
}
