// The recording-server configuration plugin: its four views, by name only.
#include "huxdevicekols.h"

#include "kolsguikit.h"
#include "qkolsconfigurationview.h"

#include <gtest/gtest.h>

#include <QtXml/QDomDocument>

TEST(HuxDeviceKols, RegistersTheFourViewsUnderNoCategory)
{
    KolsGuiHux hux;
    HuxDeviceKols plugin;
    EXPECT_EQ(plugin.objectName(), QStringLiteral("Kols"));
    EXPECT_EQ(qobject_cast<HuxPluginInterface*>(&plugin), static_cast<HuxPluginInterface*>(&plugin));
    ASSERT_TRUE(plugin.initialize(QStringLiteral("/no/such/folder"), &hux));
    const struct
    {
        const char* name;
        const char* text;
        const char* icon;
    } views[] = { { "KolsManagerConfig", "Kols manager", "config" },
        { "KolsCameraConfig1", "Client transmission settings", "video" },
        { "KolsCameraConfig2", "Video channel settings", "config" },
        { "PtzPresetListEditView", "Edit preset names", "preset" } };
    for (const auto& v : views) {
        EXPECT_TRUE(hux.viewManager.hasFactory(QLatin1String(v.name))) << v.name;
        EXPECT_EQ(hux.viewManager.viewText(QLatin1String(v.name)), QLatin1String(v.text)) << v.name;
        EXPECT_EQ(hux.viewManager.viewIcon(QLatin1String(v.name)), QLatin1String(v.icon)) << v.name;
    }
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("item"));
    doc.appendChild(root);
    hux.viewManager.listViews(root);
    const QDomNodeList listed = root.elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < listed.size(); ++i) {
        const QString object = listed.at(i).toElement().attribute(QStringLiteral("object"));
        for (const auto& v : views)
            EXPECT_NE(object, QLatin1String(v.name));
    }
    // Any object name behind the dot makes the manager view.
    ScriptedHooks hooks;
    QWidget* view = hux.viewManager.createView(nullptr,
        QStringLiteral("KolsManagerConfig.object.KolsConnectionManager..hux"), nullptr, nullptr,
        QContextData());
    EXPECT_NE(qobject_cast<QKolsConfigurationView*>(view), nullptr);
    delete view;
    plugin.exit();
}
