// The database manager plugin: what initialize registers, that it never refuses, its type test, and
// the views its three factories make.

#include "qdatabasebackupconfigview.h"
#include "qdatabasemanagerconfigview.h"
#include "qhuxplugindatabasemanager.h"

#include "databasetestkit.h"

#include "services/qviewmanager.h"

#include <gtest/gtest.h>

TEST(HuxPluginDatabaseManager, InitializeRegistersTheFamilyAndThreeViewTypes)
{
    DatabaseEngine engine;
    FakeApp app;
    QIoManager io;
    io.init(&app);
    app.setIoManager(&io);
    QViewManager views;
    views.init();
    DatabaseHux hux;
    hux.coreApp = &app;
    hux.viewManager = &views;

    QHuxPluginDatabaseManager plugin(nullptr, true, QStringLiteral("C:/old"));
    EXPECT_EQ(plugin.objectName(), "DatabaseManager");
    EXPECT_TRUE(plugin.reconnectPrompt());
    EXPECT_EQ(plugin.convertFolder(), "C:/old");
    IfMsgBase* before = nullptr;
    EXPECT_FALSE(io.create("DbConvertAccessDatabase", &before)) << "the engine does not register the family";
    EXPECT_TRUE(plugin.initialize(QStringLiteral("/nonexistent"), &hux));
    EXPECT_EQ(io.names().size(), 13);
    IfDbConvertAccessDatabase* convert = nullptr;
    ASSERT_TRUE(io.create(&convert));
    EXPECT_STREQ(convert->name(), "DbConvertAccessDatabase");
    EXPECT_TRUE(convert->req().path.isEmpty());
    EXPECT_EQ(convert->res().itemCount, 0);
    convert->release();

    for (const char* type :
        { "DatabaseManagerConfigView", "DatabaseManagerConfigViewWizard", "DatabaseBackupConfigView" }) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(views.hasFactory(type));
        EXPECT_TRUE(views.hasFlags(type, 0));
        EXPECT_FALSE(views.hasFlags(type, 1));
    }
    // A second initialize meets registrations already made; one without services still answers true.
    QHuxPluginDatabaseManager again(nullptr, false, QString());
    EXPECT_TRUE(again.initialize(QString(), &hux));
    EXPECT_EQ(io.names().size(), 13);
    FakeHux empty;
    EXPECT_TRUE(again.initialize(QString(), &empty));

    // The factories make the views; only the wizard name makes the wizard form.
    engine.hux.viewManager = &views;
    ASSERT_TRUE(engine.bind());
    ModalScript script;
    QHuxPluginDatabaseManager owner(nullptr, true, QString());
    QViewManager engineViews;
    engineViews.init();
    engine.hux.viewManager = &engineViews;
    ASSERT_TRUE(owner.initialize(QString(), &engine.hux));
    struct Made
    {
        const char* name;
        bool config;
        bool wizard;
    };
    for (const Made& made : { Made { "DatabaseManagerConfigView", true, false },
             Made { "DatabaseManagerConfigViewWizard", true, true },
             Made { "DatabaseBackupConfigView", false, false } }) {
        SCOPED_TRACE(made.name);
        std::unique_ptr<QWidget> view(engineViews.createView(nullptr,
            QString::fromLatin1(made.name) + "." + DatabaseObject, nullptr, nullptr, QContextData()));
        ASSERT_TRUE(view);
        auto* config = qobject_cast<QDatabaseManagerConfigView*>(view.get());
        EXPECT_EQ(config != nullptr, made.config);
        if (config) {
            EXPECT_EQ(config->isWizard(), made.wizard);
            EXPECT_TRUE(config->proxy());
        } else {
            EXPECT_TRUE(qobject_cast<QDatabaseBackupConfigView*>(view.get()));
        }
    }
    io.exit();
}

TEST(HuxPluginDatabaseManager, TypeTest)
{
    QHuxPluginDatabaseManager plugin(nullptr, true, QString());
    void* byName = plugin.qt_metacast("HuxPluginInterface");
    EXPECT_EQ(byName, plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"));
    EXPECT_EQ(byName, static_cast<void*>(static_cast<HuxPluginInterface*>(&plugin)));
    EXPECT_EQ(plugin.qt_metacast("QHuxPluginDatabaseManager"), static_cast<void*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast("SomethingElse"), nullptr);
}
