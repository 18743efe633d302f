// The server-list GUI plugin: its messages, its three views and the layout editor's controller maker.
#include "qhuxplugindvrs.h"

#include "dvrguikit.h"
#include "layouts/qgridlayoutmanagerview.h"
#include "qdvrtreecontroller.h"
#include "qdvrtreeeditview.h"
#include "qdvrtreeview.h"

#include <gtest/gtest.h>

#include <QtXml/QDomDocument>

namespace {

QStringList listedViews(ViewManagerInterface& views, const QString& category)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("item"));
    doc.appendChild(root);
    views.listViews(root, category, 0);
    QStringList out;
    const QDomNodeList items = root.elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < items.size(); ++i)
        if (!items.at(i).toElement().attribute(QStringLiteral("object")).isEmpty())
            out << items.at(i).toElement().attribute(QStringLiteral("object")) + QLatin1Char('|')
                    + items.at(i).toElement().attribute(QStringLiteral("text"));
    return out;
}

} // namespace

TEST(HuxPluginDvrs, RegistersTheFamilyOnceAndKeepsTypesAlreadyThere)
{
    FakeApp app;
    QIoManager io;
    app.setIoManager(&io);
    io.init(&app);
    DvrGuiHux hux;
    hux.coreApp = &app;
    QHuxPluginDvrs plugin;
    EXPECT_EQ(plugin.objectName(), QStringLiteral("Dvrs"));
    EXPECT_NE(qobject_cast<HuxPluginInterface*>(&plugin), nullptr);
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    const char* const names[] = { "DvrListChanged", "DvrChanged", "DvrAddGroup", "DvrDelGroup",
        "DvrSetGroupName", "DvrAdd", "DvrDel", "DvrSet", "DvrMove", "DvrGetTree", "DvrGetList", "DvrGet",
        "DvrConfirmAlarm", "DvrGetServersToConnect", "DvrSetServersToConnect" };
    for (const char* name : names) {
        IfMsgBase* message = nullptr;
        EXPECT_TRUE(io.create(name, &message) && message) << name;
        if (message)
            message->release();
    }
    IfDvrGetList* list = nullptr;
    ASSERT_TRUE(io.create(&list));
    list->release();
    const int registered = io.names().size();
    EXPECT_EQ(registered, 15);

    // A second plugin on the same registry (the engine plugin registered the family first) changes nothing.
    DvrGuiHux other;
    other.coreApp = &app;
    QHuxPluginDvrs second;
    ASSERT_TRUE(second.initialize(QString(), &other));
    EXPECT_EQ(io.names().size(), registered);
    second.exit();
    plugin.exit();

    EXPECT_EQ(listedViews(hux.viewManager, QStringLiteral("Server")), QStringList { "DvrTreeView|DVR list" });
    EXPECT_TRUE(hux.viewManager.hasFactory(QStringLiteral("DvrListView")));
    EXPECT_TRUE(hux.viewManager.hasFlags(QStringLiteral("DvrTreeView"), 3));
    EXPECT_FALSE(hux.viewManager.hasFlags(QStringLiteral("DvrListView"), 2));
}

TEST(HuxPluginDvrs, ViewsByNameAndTheLayoutEditorsController)
{
    ScriptedHooks hooks;
    DvrGuiKit kit;
    kit.list->setTree(sampleTree());
    ASSERT_TRUE(kit.list->bind());
    QHuxPluginDvrs plugin;
    ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
    const QString controller = QLatin1String(DvrGuiKit::Controller);
    for (const QString& name : { QStringLiteral("DvrTreeView"), QStringLiteral("DvrListView"),
             QStringLiteral("DvrTreeView.") + controller }) {
        std::unique_ptr<QWidget> view(kit.hux.viewManager.createView(nullptr, name, nullptr, nullptr, {}));
        auto* tree = qobject_cast<QDvrTreeView*>(view.get());
        ASSERT_NE(tree, nullptr) << name.toStdString();
        EXPECT_EQ(tree->editViewName(), QStringLiteral("DvrTreeEditView.") + controller);
    }
    std::unique_ptr<QWidget> edit(kit.hux.viewManager.createView(
        nullptr, QStringLiteral("DvrTreeEditView.") + controller, nullptr, nullptr, {}));
    ASSERT_NE(qobject_cast<QDvrTreeEditView*>(edit.get()), nullptr);
    EXPECT_TRUE(edit->property("applyButton").isNull()) << "the editor has nothing to apply";
    edit.reset();

    // The layout tree editor gets a controller of the local list while the plugin runs.
    QGridLayoutManagerView layouts(
        &kit.hux, QStringLiteral("GridLayoutManagerView"), nullptr, nullptr, {}, nullptr);
    auto* made = dynamic_cast<QDvrTreeController*>(layouts.treeController());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent(), nullptr) << "the editor owns it";
    EXPECT_TRUE(made->hasObject());
    plugin.exit();
    QGridLayoutManagerView without(
        &kit.hux, QStringLiteral("GridLayoutManagerView"), nullptr, nullptr, {}, nullptr);
    EXPECT_EQ(without.treeController(), nullptr);
}
