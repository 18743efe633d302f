// The plugin object: its name and interface, the view it registers by name only (not in the
// catalogue), the controller it hands to the views, and what exit takes away.

#include "qhuxpluginvcaudp.h"
#include "qvcaudpconfigview.h"
#include "vcaudpkit.h"

#include <QtWidgets/QListWidget>
#include <QtXml/QDomDocument>

TEST_F(VcaUdpTest, ThePluginRegistersTheViewUntilExit)
{
    QHuxPluginVcaUdp plugin;
    EXPECT_EQ(plugin.objectName(), "PluginVcaUdp");
    EXPECT_EQ(qobject_cast<HuxPluginInterface*>(&plugin), static_cast<HuxPluginInterface*>(&plugin));
    EXPECT_EQ(plugin.controller(), nullptr);
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    ASSERT_NE(plugin.controller(), nullptr);
    EXPECT_TRUE(hux.views()->hasFactory("VcaUdpConfigView"));
    // Known by name only: no category lists it.
    QDomDocument doc;
    QDomElement root = doc.createElement("root");
    doc.appendChild(root);
    hux.views()->listViews(root);
    EXPECT_FALSE(doc.toString().contains("VcaUdpConfigView"));

    manager().setAvailable({ QVcaUdpVideoChannel { 0, "Gate" } });
    VcaUdpHost host;
    QWidget* made = hux.views()->createView(
        &host, "VcaUdpConfigView." + vcaManager(1), nullptr, nullptr, QContextData());
    auto* view = qobject_cast<QVcaUdpConfigView*>(made);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->channelsWidget()->item(0)->text(), "C1 Gate");
    // The view's dialog works on the plugin's controller.
    QVcaUdpChannelController* handed = nullptr;
    int opened = 0;
    view->setConfigurator(
        [&](QVcaUdpChannelController* c, HuxInterface*, const QString&, QVcaUdpChannelInfo&, QWidget*) {
            handed = c;
            ++opened;
            return false;
        });
    view->channelsWidget()->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(handed, plugin.controller());
    EXPECT_EQ(manager().channelReads(), QList<int> { 0 });
    EXPECT_TRUE(plugin.controller()->isCached(vcaChannel(0)));

    plugin.exit();
    EXPECT_EQ(plugin.controller(), nullptr);
    EXPECT_FALSE(hux.views()->hasFactory("VcaUdpConfigView"));
    EXPECT_EQ(
        hux.views()->createView(&host, "VcaUdpConfigView." + vcaManager(1), nullptr, nullptr, QContextData()),
        nullptr);
    // A view left open after exit opens no dialog on the deleted controller.
    view->channelDoubleClicked(view->channelsWidget()->item(0));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(manager().channelReads(), QList<int> { 0 });
    delete view;
}
