#include "qhuxpluginhardwaremanager.h"

#include "hardwareguikit.h"

#include <gtest/gtest.h>

#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtXml/QDomDocument>

namespace {

const QStringList kNames { "HardwareManagerConfigView", "HardwareChannelNameConfigView", "HardwareOutputConfigView",
    "HardwareInputConfigView", "HardwareBackChannelConfigView", "HardwareSensorConfigView", "HardwareWebView" };

} // namespace

TEST(HuxPluginHardwareManagerTest, EveryNameCreatesItsViewAndNoneIsListedInACategory)
{
    HardwareGuiKit kit;
    kit.start(4);
    for (const QString& name : kNames)
        EXPECT_FALSE(kit.views.hasFactory(name)) << qPrintable(name);
    QHuxPluginHardwareManager plugin;
    EXPECT_EQ(plugin.objectName(), "HardwareManager");
    EXPECT_TRUE(plugin.initialize(QString(), &kit.hux));
    // The family is registered: its commands can be created.
    EXPECT_TRUE(kit.make<IfHardwareCategoryList>());

    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("views"));
    doc.appendChild(root);
    kit.views.listViews(root);
    ModalDriver boxes;
    for (const QString& name : kNames) {
        EXPECT_FALSE(doc.toString().contains(name)) << qPrintable(name);
        // Channel pages on a channel nobody serves answer their failures with boxes.
        for (int i = 0; i < 8; ++i) {
            boxes.then([](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box)
                    box->button(QMessageBox::Ok)->click();
                return box != nullptr;
            });
        }
        QWidget host;
        QWidget* view = kit.views.createView(&host, name + ".output..live..0..hux..0", nullptr, nullptr,
            QContextData());
        ASSERT_TRUE(view) << qPrintable(name);
        EXPECT_EQ(QString::fromLatin1(view->metaObject()->className()), "Q" + name.left(name.size()));
    }
    EXPECT_EQ(kit.views.viewText("HardwareOutputConfigView"), "Output configuration");
    EXPECT_EQ(kit.views.viewIcon("HardwareBackChannelConfigView"), "audioback");

    // Names held already: still true.
    QHuxPluginHardwareManager again;
    EXPECT_TRUE(again.initialize(QString(), &kit.hux));
}
