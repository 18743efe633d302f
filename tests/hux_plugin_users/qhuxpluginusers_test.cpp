// The users plugin: what initialize registers, that it never refuses, its type test and the plugin
// manager's refusal of a second "Users".

#include "qhuxpluginusers.h"

#include "fakeapp.h"
#include "fakehux.h"
#include "app/qpluginmanager.h"
#include "objects/qiomanager.h"
#include "qgenericviewfactory.h"
#include "services/qviewmanager.h"
#include "users/qusermessages.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

class PluginHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

} // namespace

TEST(HuxPluginUsers, InitializeRegistersTheFamilyAndTwoViewTypes)
{
    FakeApp app;
    QIoManager io;
    io.init(&app);
    app.setIoManager(&io);
    QViewManager views;
    PluginHux hux;
    hux.coreApp = &app;
    hux.viewManager = &views;

    QHuxPluginUsers plugin;
    EXPECT_EQ(plugin.objectName(), "Users");
    IfMsgBase* before = nullptr;
    EXPECT_FALSE(io.create("UserGetUser", &before)) << "hux's engine does not register the family";
    EXPECT_TRUE(plugin.initialize(QStringLiteral("/nonexistent"), &hux));
    EXPECT_EQ(io.names().size(), 21);
    IfUserDelGroup* del = nullptr;
    ASSERT_TRUE(io.create(&del));
    EXPECT_STREQ(del->name(), "UserDelGroup");
    del->release();

    for (const char* type : { "UserManagerView", "UserRescuePasswordView" }) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(views.hasFactory(type));
        EXPECT_TRUE(views.viewText(type).isEmpty());
        EXPECT_TRUE(views.viewIcon(type).isEmpty());
        EXPECT_TRUE(views.hasFlags(type, 0));
        EXPECT_FALSE(views.hasFlags(type, 1));
    }
    // An empty category: neither type is listed in the view catalogue.
    QDomDocument doc;
    QDomElement root = doc.createElement("views");
    doc.appendChild(root);
    views.listViews(root);
    EXPECT_FALSE(doc.toString().contains("UserManagerView")) << doc.toString().toStdString();

    // A second initialize meets registrations already made: still true, nothing leaks (ASan).
    QHuxPluginUsers again;
    EXPECT_TRUE(again.initialize(QString(), &hux));
    EXPECT_EQ(io.names().size(), 21);
    // Without any services it still answers true.
    FakeHux empty;
    EXPECT_TRUE(again.initialize(QString(), &empty));
    io.exit();
}

TEST(HuxPluginUsers, TypeTestAndTheSecondUsers)
{
    QHuxPluginUsers plugin;
    void* byName = plugin.qt_metacast("HuxPluginInterface");
    void* byIid = plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, byIid);
    EXPECT_EQ(byName, static_cast<void*>(static_cast<HuxPluginInterface*>(&plugin)));
    EXPECT_EQ(plugin.qt_metacast("QHuxPluginUsers"), static_cast<void*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast("QObject"), static_cast<void*>(static_cast<QObject*>(&plugin)));
    EXPECT_EQ(plugin.qt_metacast("SomethingElse"), nullptr);

    QPluginManager manager;
    auto* first = new QHuxPluginUsers();
    EXPECT_TRUE(manager.add(first));
    auto* second = new QHuxPluginUsers();
    EXPECT_FALSE(manager.add(second));
    delete second;
    EXPECT_EQ(manager.names(), QStringList { "Users" });
    EXPECT_EQ(manager.object("Users"), first);
}
