// The device and channel additional-information views over an in-memory device settings object
// (the engine's contract) and a real device manager: the plugin's registrations, the description
// and persons kept through Apply, the events status box present only when its view exists, a
// device without settings, the rows a video and a POS channel show, "None", the four monitor
// layouts, the camera list of the own device or of every server, the "kols" storage of a camera
// of the own device, and a channel name that does not parse.

#include "qdevicechannelconfigview.h"
#include "qdevicesettingsgeneralconfigview.h"
#include "qhuxplugindevicesettings.h"

#include "assertcapture.h"
#include "devicesettingskit.h"

#include "devices/qconfigiteminfo.h"
#include "devices/qdevicemanager.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "services/qviewmanager.h"
#include "widgets/qpersonssimplelistwidget.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QBitArray>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

class Host : public QWidget
{
    Q_OBJECT

signals:
    void apply();
};

QStringList comboObjects(QXmlComboBox* combo)
{
    QStringList out;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (auto* xml = dynamic_cast<QXmlTreeWidgetItem*>(item); xml && !xml->object().isEmpty())
            out << xml->object();
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < combo->tree()->topLevelItemCount(); ++i)
        walk(combo->tree()->topLevelItem(i));
    return out;
}

} // namespace

TEST(DeviceSettingsViews, PluginRegistersTheFamilyAndBothViews)
{
    QViewManager views;
    views.init();
    FakeApp app;
    QIoManager io;
    io.init(&app);
    app.setIoManager(&io);
    SettingsHux hux;
    hux.coreApp = &app;
    hux.viewManager = &views;
    QObject root;
    auto* plugin = new QHuxPluginDeviceSettings(&root);
    EXPECT_EQ(plugin->objectName(), "HuxPluginDeviceSettings");
    EXPECT_EQ(plugin->parent(), &root);
    EXPECT_EQ(plugin->qt_metacast("HuxPluginInterface"), static_cast<HuxPluginInterface*>(plugin));
    ASSERT_TRUE(plugin->initialize(QString(), &hux));
    EXPECT_FALSE(io.names().isEmpty());
    for (const char* name : { "DeviceChannelConfigView", "DeviceSettingsGeneralConfigView", "DeviceChannelInfoView" }) {
        EXPECT_TRUE(views.hasFactory(name)) << name;
        EXPECT_EQ(views.viewIcon(name), "info");
    }
    EXPECT_EQ(views.viewText("DeviceChannelConfigView"), "Additional information");
    EXPECT_EQ(views.viewText("DeviceChannelInfoView"), "Channel information");
    io.exit();
}

TEST(DeviceSettingsViews, DeviceViewKeepsDescriptionAndPersonsThroughApply)
{
    Engine engine;
    engine.storeGeneral("Front gate recorder", { 17, 4 });
    Host host;
    QDeviceSettingsGeneralConfigView view(&engine.hux, "DeviceSettingsGeneralConfigView.settings..kols.1", nullptr,
        nullptr, QContextData(), &host);
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_EQ(view.descriptionEdit()->toPlainText(), "Front gate recorder");
    EXPECT_TRUE(view.personsList()->isHidden());
    EXPECT_EQ(view.statusView(), nullptr) << "no events status view without its plugin";
    const int before = engine.settings->setCount();
    emit host.apply();
    EXPECT_EQ(engine.settings->setCount(), before + 1);
    EXPECT_EQ(engine.general().description, "Front gate recorder");
    EXPECT_EQ(engine.general().persons, (QList<qint64> { 17, 4 }));
    view.descriptionEdit()->setPlainText("Back gate");
    view.applyChanges();
    EXPECT_EQ(engine.general().description, "Back gate");
    EXPECT_EQ(engine.general().persons, (QList<qint64> { 17, 4 }));
}

TEST(DeviceSettingsViews, DeviceViewShowsTheEventsStatusWhenItsViewExists)
{
    Engine engine;
    auto* status = new StatusFactory;
    ASSERT_TRUE(engine.views.addFactory("DvrEventsStatusView", QString(), QString(), QString(), status, QString()));
    QDeviceSettingsGeneralConfigView view(&engine.hux, "DeviceSettingsGeneralConfigView.settings..kols.1", nullptr,
        nullptr, QContextData(), nullptr);
    EXPECT_EQ(status->names, QStringList { "DvrEventsStatusView.app..kols.1" });
    ASSERT_NE(view.statusView(), nullptr);
    EXPECT_EQ(view.infoLayout()->indexOf(view.statusView()), 0);
}

TEST(DeviceSettingsViews, DeviceWithoutSettingsLogsAndApplyDoesNothing)
{
    Engine engine;
    QAssertCapture asserts;
    QDeviceSettingsGeneralConfigView view(&engine.hux, "DeviceSettingsGeneralConfigView.settings..kols.2", nullptr,
        nullptr, QContextData(), nullptr);
    EXPECT_TRUE(asserts.contains("Q_VERIFY(m_app->core()->objects()->object(settingsInfo.name(), &m_deviceSettings))"))
        << asserts.texts().join('\n').toStdString();
    EXPECT_TRUE(view.descriptionEdit()->toPlainText().isEmpty());
    const int before = engine.settings->setCount();
    view.descriptionEdit()->setPlainText("typed");
    view.applyChanges();
    EXPECT_EQ(engine.settings->setCount(), before);
}

TEST(DeviceSettingsViews, ChannelViewRowsPerChannelType)
{
    Engine engine;
    QDeviceChannelConfigView video(&engine.hux, "DeviceChannelConfigView." + engine.channel("kols.1", "video", 0),
        nullptr, nullptr, QContextData(), nullptr);
    video.show();
    EXPECT_TRUE(video.descriptionEdit()->isVisible());
    EXPECT_FALSE(video.cameraCombo()->isVisible());
    EXPECT_FALSE(video.cameraLabel()->isVisible());
    EXPECT_FALSE(video.layoutCombo()->isVisible());
    EXPECT_FALSE(video.layoutLabel()->isVisible());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(video.monitorCombo(i)->isVisible()) << i;
    EXPECT_FALSE(video.personsList()->isVisible());
    EXPECT_TRUE(video.findChild<QLabel*>("descLabel")->isVisible());

    QDeviceChannelConfigView pos(&engine.hux, "DeviceChannelConfigView." + engine.channel("kols.1", "pos", 1), nullptr,
        nullptr, QContextData(), nullptr);
    pos.show();
    EXPECT_TRUE(pos.cameraCombo()->isVisible());
    EXPECT_TRUE(pos.layoutCombo()->isVisible());
    EXPECT_FALSE(pos.personsList()->isVisible());
}

TEST(DeviceSettingsViews, ChannelViewLoadsAndStoresEveryField)
{
    Engine engine;
    QDeviceSettingsChannelData data;
    data.description = "Till 2";
    data.camera = engine.channel("kols", "video", 2);
    data.layout = "layout.grid1x1.b";
    data.layoutsForMontior = QStringList { "layout.grid2x2.a", "layout.grid3x3.c" };
    data.persons = { 9 };
    engine.storeChannel("pos", 1, data);
    Host host;
    QDeviceChannelConfigView view(&engine.hux, "DeviceChannelConfigView." + engine.channel("kols.1", "pos", 1), nullptr,
        nullptr, QContextData(), &host);
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_EQ(view.descriptionEdit()->toPlainText(), "Till 2");
    // Stored with the placeholder device, shown with the channel's own.
    EXPECT_EQ(view.cameraCombo()->selectedObject(), engine.channel("kols.1", "video", 2));
    EXPECT_EQ(view.layoutCombo()->selectedObject(), "layout.grid1x1.b");
    EXPECT_EQ(view.monitorCombo(0)->selectedObject(), "layout.grid2x2.a");
    EXPECT_EQ(view.monitorCombo(1)->selectedObject(), "layout.grid3x3.c");
    EXPECT_EQ(view.monitorCombo(2)->selectedObject(), "object.none");
    EXPECT_EQ(view.monitorCombo(3)->selectedObject(), "object.none");
    EXPECT_EQ(comboObjects(view.layoutCombo()).value(0), "object.none");
    EXPECT_EQ(comboObjects(view.monitorCombo(3)), comboObjects(view.layoutCombo()));

    emit host.apply();
    QDeviceSettingsChannelData back = engine.stored("pos", 1);
    EXPECT_EQ(back.description, "Till 2");
    EXPECT_EQ(back.camera, engine.channel("kols", "video", 2));
    EXPECT_EQ(back.layout, "layout.grid1x1.b");
    EXPECT_EQ(back.layoutsForMontior, (QStringList { "layout.grid2x2.a", "layout.grid3x3.c", "", "" }));
    EXPECT_EQ(back.persons, QList<qint64> { 9 });

    // "None" stores empty names.
    view.cameraCombo()->setSelectedObject("object.none");
    view.layoutCombo()->setSelectedObject("object.none");
    view.monitorCombo(0)->setSelectedObject("object.none");
    view.descriptionEdit()->setPlainText("Till 2, east");
    view.applyChanges();
    back = engine.stored("pos", 1);
    EXPECT_EQ(back.camera, "");
    EXPECT_EQ(back.layout, "");
    EXPECT_EQ(back.layoutsForMontior, (QStringList { "", "layout.grid3x3.c", "", "" }));
    EXPECT_EQ(back.description, "Till 2, east");

    // An empty record selects "None" everywhere.
    QDeviceChannelConfigView fresh(&engine.hux, "DeviceChannelConfigView." + engine.channel("kols.1", "pos", 0),
        nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(fresh.cameraCombo()->selectedObject(), "object.none");
    EXPECT_EQ(fresh.monitorCombo(0)->selectedObject(), "object.none");
}

TEST(DeviceSettingsViews, CameraListOfTheOwnDeviceOrOfEveryServer)
{
    Engine engine;
    const QString name = "DeviceChannelConfigView." + engine.channel("kols.1", "pos", 0);
    {
        QDeviceChannelConfigView view(&engine.hux, name, nullptr, nullptr, QContextData(), nullptr);
        const QStringList objects = comboObjects(view.cameraCombo());
        EXPECT_EQ(objects.value(0), "object.none");
        for (int n = 0; n < 3; ++n)
            EXPECT_TRUE(objects.contains(engine.channel("kols.1", "video", n))) << objects.join(' ').toStdString();
        for (const QString& object : objects)
            EXPECT_FALSE(object.contains("kols.2")) << object.toStdString();
    }
    engine.connection.serverManager = true;
    QDeviceChannelConfigView view(&engine.hux, name, nullptr, nullptr, QContextData(), nullptr);
    const QStringList objects = comboObjects(view.cameraCombo());
    EXPECT_TRUE(objects.contains(engine.channel("kols.2", "video", 1))) << objects.join(' ').toStdString();
    EXPECT_TRUE(objects.contains(engine.channel("kols.1", "video", 0)));
}

TEST(DeviceSettingsViews, ChannelNameThatDoesNotParseStoresNothing)
{
    Engine engine;
    QAssertCapture asserts;
    for (const QString& name : { QStringLiteral("DeviceChannelConfigView"), QStringLiteral("DeviceChannelConfigView.garbage"),
             "DeviceChannelConfigView." + engine.channel("kols.2", "pos", 0) }) {
        SCOPED_TRACE(name.toStdString());
        const int before = engine.settings->setCount();
        QDeviceChannelConfigView view(&engine.hux, name, nullptr, nullptr, QContextData(), nullptr);
        EXPECT_TRUE(view.descriptionEdit()->toPlainText().isEmpty());
        view.descriptionEdit()->setPlainText("typed");
        view.applyChanges();
        EXPECT_EQ(engine.settings->setCount(), before);
    }
    QDeviceChannelConfigView::selectObject(nullptr, "x");
    EXPECT_EQ(QDeviceChannelConfigView::selectedObject(nullptr), "");
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(comboBox)"));
}

#include "devicesettingsviews_test.moc"
