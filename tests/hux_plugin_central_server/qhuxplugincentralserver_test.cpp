// The central-server plugin: what initialize registers, in which order, that it never refuses, and
// its type test.
#include "qhuxplugincentralserver.h"

#include "centralserver/qcentralservermessages.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "objects/qiomanager.h"
#include "services/qviewmanager.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class PluginHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

} // namespace

TEST(HuxPluginCentralServer, InitializeRegistersTheFamilyTheViewsAndTheCategory)
{
    FakeApp app;
    QIoManager io;
    io.init(&app);
    app.setIoManager(&io);
    QViewManager views;
    PluginHux hux;
    hux.coreApp = &app;
    hux.viewManager = &views;

    QHuxPluginCentralServer plugin;
    EXPECT_EQ(plugin.objectName(), "CentralServer");
    EXPECT_TRUE(plugin.initialize(QStringLiteral("/nonexistent"), &hux));
    // The registry lists its names unordered; the family's own tests check the order.
    QByteArrayList names = io.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (QByteArrayList {
            "CesConsoleGetLastEntries", "CesGetConfiguration", "CesGetLogs", "CesSetConfiguration" }));
    struct Row
    {
        const char* name;
        const char* text;
        const char* icon;
    };
    for (const Row& row : { Row { "CmdServerConfigView", "", "" },
             Row { "CmdServerConfigViewWizard", "", "" }, Row { "CesConsoleView", "System logs", "log" } }) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(views.hasFactory(row.name));
        EXPECT_EQ(views.viewText(row.name), row.text);
        EXPECT_EQ(views.viewIcon(row.name), row.icon);
        EXPECT_TRUE(views.hasFlags(row.name, 0));
        EXPECT_FALSE(views.hasFlags(row.name, 1));
    }
    // The console is listed under "Ces", the command-server views under no category.
    QDomDocument doc;
    QDomElement root = doc.createElement("views");
    doc.appendChild(root);
    views.listViews(root);
    const QString listed = doc.toString();
    EXPECT_TRUE(listed.contains("Hux VUR")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("CesConsoleView")) << listed.toStdString();
    EXPECT_FALSE(listed.contains("CmdServerConfigView")) << listed.toStdString();

    // A second initialize meets registrations already made: still true, nothing leaks (ASan).
    QHuxPluginCentralServer again;
    EXPECT_TRUE(again.initialize(QString(), &hux));
    EXPECT_EQ(io.names().size(), 4);
    FakeHux empty;
    EXPECT_TRUE(again.initialize(QString(), &empty));
    io.exit();
}

TEST(HuxPluginCentralServer, AnswersThePluginInterface)
{
    QHuxPluginCentralServer plugin;
    void* byName = plugin.qt_metacast("HuxPluginInterface");
    void* byIid = plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0");
    EXPECT_EQ(byName, static_cast<HuxPluginInterface*>(&plugin));
    EXPECT_EQ(byIid, static_cast<HuxPluginInterface*>(&plugin));
}
