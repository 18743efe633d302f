// The template plugin: its name and interface casts, and that initialising and exiting it leaves
// the message registry and the view catalogue as they were.

#include "qhuxplugintemplate.h"

#include "fakeapp.h"
#include "fakehux.h"
#include "objects/qiomanager.h"
#include "services/qviewmanager.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

class TemplateHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

int catalogueSize(QViewManager& views)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("item"));
    doc.appendChild(root);
    views.listViews(root);
    return root.elementsByTagName(QStringLiteral("item")).size();
}

} // namespace

TEST(HuxPluginTemplate, RegistersNothingAndAnswersThePluginInterface)
{
    FakeApp app;
    QIoManager io;
    app.setIoManager(&io);
    io.init(&app);
    QViewManager views;
    views.init();
    TemplateHux hux;
    hux.coreApp = &app;
    hux.viewManager = &views;
    const int viewsBefore = catalogueSize(views);

    QObject root;
    auto* plugin = new QHuxPluginTemplate(&root);
    EXPECT_EQ(plugin->objectName(), "Template");
    EXPECT_EQ(plugin->parent(), &root);
    EXPECT_EQ(plugin->app(), nullptr);
    auto* asPlugin = static_cast<HuxPluginInterface*>(plugin);
    EXPECT_EQ(plugin->qt_metacast("QHuxPluginTemplate"), plugin);
    EXPECT_EQ(plugin->qt_metacast("HuxPluginInterface"), asPlugin);
    EXPECT_EQ(plugin->qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), asPlugin);
    EXPECT_EQ(plugin->qt_metacast("QObject"), static_cast<QObject*>(plugin));
    EXPECT_EQ(plugin->qt_metacast("SystemSettingsInterface"), nullptr);

    EXPECT_TRUE(plugin->initialize(QStringLiteral("/nowhere"), &hux));
    EXPECT_EQ(plugin->app(), &hux);
    EXPECT_TRUE(io.names().isEmpty());
    EXPECT_EQ(catalogueSize(views), viewsBefore);
    plugin->exit();
    EXPECT_TRUE(io.names().isEmpty());
    EXPECT_EQ(catalogueSize(views), viewsBefore);
    io.exit();
}
