#include "nautrelguikit.h"
#include "qhuxpluginnautrel.h"
#include "qnavigationparamsview.h"
#include "qnmeaconfigview.h"

#include "dialogs/qviewhostdialog.h"
#include "general/qaudiomessages.h"
#include "interfaces/ifobjectproxyservice.h"
#include "widgets/qxmlcombobox.h"

#include <gtest/gtest.h>

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

class NautrelViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
        kit.addDevice(QStringLiteral("srv1"), QStringLiteral("Vessel"));
        ASSERT_TRUE(srv1.bind());
        srv1.ports = { { "object.serial.1..srv1", "COM1" }, { "object.serial.3..srv1", "COM3" } };
        srv1.serialPort = QStringLiteral("object.serial.1..srv1");
        store.insert("deviceId", "srv1");
    }
    std::unique_ptr<QNavigationParamsView> panel()
    {
        return std::make_unique<QNavigationParamsView>(
            &kit.hux, QStringLiteral("NavigationParamsView"), new PanelSettings(&store), nullptr, QContextData(), nullptr);
    }
    static double value(QWidget* view, const char* box) { return view->findChild<QDoubleSpinBox*>(box)->value(); }
    static QString text(QWidget* view, const char* box) { return view->findChild<QDoubleSpinBox*>(box)->text(); }
    // Posts and waits until the panel's depth shows the marker depth of the last notification.
    void postAndWait(QWidget* view, QNautrelNavigationData data, FakeNautrelDevice& device)
    {
        ASSERT_TRUE(device.post(data));
        // A depth of its own per call marks that every earlier task ran.
        const double marker = 7000 + ++markers;
        data.depth = qint32(marker * 10000);
        ASSERT_TRUE(device.post(data));
        ASSERT_TRUE(HardwareGuiKit::until([&] { return value(view, "depthSpinBox") == marker; }));
    }

    NautrelGuiKit kit;
    ModalDriver modals;
    QHuxPluginNautrel plugin;
    FakeNautrelDevice srv1 { &kit.app, &kit.main, QStringLiteral("srv1") };
    QHash<QString, QVariant> store;
    int markers = 0;
};

} // namespace

TEST_F(NautrelViewTest, ThePluginRegistersTheFamilyThePanelForTheToolboxAndThePageByName)
{
    EXPECT_EQ(plugin.objectName(), "HuxPluginNautrel");
    EXPECT_TRUE(qobject_cast<HuxPluginInterface*>(&plugin));
    EXPECT_TRUE(kit.views.hasFactory("NmeaConfigView"));
    EXPECT_TRUE(kit.views.hasFactory("NavigationParamsView"));
    EXPECT_TRUE(kit.views.hasFlags("NavigationParamsView", 2));
    EXPECT_FALSE(kit.views.hasFlags("NmeaConfigView", 2));
    EXPECT_TRUE(kit.make<IfNautrelNavigationNotify>());
    EXPECT_TRUE(kit.make<IfNautrelNavigationSetConfig>());
}

TEST_F(NautrelViewTest, WithoutDeviceOrStoredIdNothingIsShownAndTheButtonDoesNothing)
{
    srv1.unbind();
    kit.devices.removeDevice(QStringLiteral("srv1"));
    store.clear();
    auto view = panel();
    EXPECT_EQ(view->findChild<QXmlComboBox*>("deviceComboBox")->count(), 0);
    EXPECT_TRUE(view->deviceId().isEmpty());
    EXPECT_FALSE(view->isSubscribed());
    view->showConfigView(); // would block in a modal dialog if it opened one
    EXPECT_EQ(value(view.get(), "depthSpinBox"), 0.0);

    // A stored device is used even when it is no longer listed.
    store.insert("deviceId", "srv9");
    auto stored = panel();
    EXPECT_EQ(stored->deviceId(), "srv9");

    // Listed but nothing stored: the device is what filling the list selects, which is none.
    kit.addDevice(QStringLiteral("srv1"), QStringLiteral("Vessel"));
    store.clear();
    kit.admin.set(true);
    auto listed = panel();
    auto* box = listed->findChild<QXmlComboBox*>("deviceComboBox");
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(listed->deviceId(), box->selectedObject());
}

TEST_F(NautrelViewTest, ValuesAreScaledClampedAndTheRelativeWindFollowsItsRules)
{
    auto view = panel();
    EXPECT_EQ(view->deviceId(), "srv1");
    ASSERT_TRUE(view->isSubscribed());
    EXPECT_EQ(view->findChild<QXmlComboBox*>("deviceComboBox")->selectedObject(), "srv1");
    EXPECT_EQ(text(view.get(), "relWindSpeedSpinBox"), "0.0 kn");

    struct Row
    {
        const char* what;
        qint32 depth, direction, speed;
        double depthShown, directionShown, speedShown;
    };
    const Row rows[] = {
        { "scaled", 123456, 900000, 123456, 12.3, 90.0, 12.3 },
        { "below the ranges", -5, -10000, -12345678, 0.0, 0.0, -1000.0 },
        { "above the ranges", 1000000000, 3600000, 12345678, 99999.0, 360.0, 1000.0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QNautrelNavigationData data;
        data.wind1.directionTrue = row.direction;
        data.wind1.speedKnots = row.speed;
        data.depth = row.depth;
        data.wind2 = { 450000, true, 55000, "m/s" };
        ASSERT_TRUE(srv1.post(data));
        ASSERT_TRUE(HardwareGuiKit::until([&] { return value(view.get(), "trueWindSpeedSpinBox") == row.speedShown; }));
        EXPECT_EQ(value(view.get(), "depthSpinBox"), row.depthShown);
        EXPECT_EQ(value(view.get(), "trueWindAngleSpinBox"), row.directionShown);
    }
    EXPECT_EQ(text(view.get(), "depthSpinBox"), "99999.0 m");
    EXPECT_EQ(value(view.get(), "relWindAngleSpinBox"), 45.0);
    EXPECT_EQ(text(view.get(), "relWindSpeedSpinBox"), "5.5 m/s");

    // Not relative: the relative fields and the suffix stay.
    QNautrelNavigationData other;
    other.wind2 = { 100000, false, 990000, "kmh" };
    postAndWait(view.get(), other, srv1);
    EXPECT_EQ(value(view.get(), "relWindAngleSpinBox"), 45.0);
    EXPECT_EQ(text(view.get(), "relWindSpeedSpinBox"), "5.5 m/s");
    // An empty unit leaves a single blank.
    QNautrelNavigationData bare;
    bare.wind2 = { 0, true, 10000, QString() };
    postAndWait(view.get(), bare, srv1);
    EXPECT_EQ(view->findChild<QDoubleSpinBox*>("relWindSpeedSpinBox")->suffix(), " ");
}

TEST_F(NautrelViewTest, AFloodShowsTheLastValuesAndOtherNotificationsAreIgnored)
{
    auto view = panel();
    ASSERT_TRUE(view->isSubscribed());
    QNautrelNavigationData data;
    for (int i = 1; i <= 10000; ++i) {
        data.depth = i * 10000;
        ASSERT_TRUE(srv1.post(data));
    }
    ASSERT_TRUE(HardwareGuiKit::until([&] { return value(view.get(), "depthSpinBox") == 10000.0; }, 60000));

    // A notification of another interface from the same object reaches no handler of the panel.
    IfAudioPlayedChannelsNotify* foreign = nullptr;
    ASSERT_TRUE(kit.app.ioManager()->create(&foreign));
    IfObjectProxyService* service = nullptr;
    ASSERT_TRUE(kit.objects.object(srv1.objectName(), &service));
    EXPECT_TRUE(service->post(foreign));
    foreign->release();
    service->release();
    HardwareGuiKit::spin(50);
    EXPECT_EQ(value(view.get(), "depthSpinBox"), 10000.0);
}

TEST_F(NautrelViewTest, HostileUnitsAndAPanelWithoutSettings)
{
    auto view = panel();
    // A unit of any length and content is only text behind the value.
    const QString hostile = QString::fromUtf8("<b>&\"'") + QChar(0) + QString(1 << 20, QLatin1Char('x'));
    QNautrelNavigationData data;
    data.wind2 = { 10000, true, 10000, hostile };
    postAndWait(view.get(), data, srv1);
    EXPECT_EQ(view->findChild<QDoubleSpinBox*>("relWindSpeedSpinBox")->suffix(), QLatin1Char(' ') + hostile);

    // Without local settings the device is the list's selection and a choice is not stored.
    kit.admin.set(true);
    QNavigationParamsView bare(&kit.hux, QStringLiteral("NavigationParamsView"), nullptr, nullptr, QContextData(), nullptr);
    auto* box = bare.findChild<QXmlComboBox*>("deviceComboBox");
    EXPECT_EQ(bare.deviceId(), box->selectedObject());
    box->setSelectedObjectNoSignals("srv1");
    bare.deviceChanged();
    EXPECT_EQ(bare.deviceId(), "srv1");
    EXPECT_TRUE(bare.isSubscribed());
}

TEST_F(NautrelViewTest, ChoosingAnotherDeviceResetsResubscribesAndStoresItTheSameOneDoesNothing)
{
    kit.addDevice(QStringLiteral("srv2"), QStringLiteral("Tug"));
    FakeNautrelDevice srv2 { &kit.app, &kit.main, QStringLiteral("srv2") };
    ASSERT_TRUE(srv2.bind());
    kit.admin.set(true);
    auto view = panel();
    auto* box = view->findChild<QXmlComboBox*>("deviceComboBox");
    EXPECT_EQ(box->count(), 2);
    QNautrelNavigationData data;
    data.wind2 = { 10000, true, 20000, "kn" };
    postAndWait(view.get(), data, srv1);

    // The same device: nothing reset, nothing stored.
    box->setSelectedObjectNoSignals("srv1");
    view->deviceChanged();
    EXPECT_EQ(value(view.get(), "depthSpinBox"), 7001.0);
    EXPECT_EQ(PanelSettings::writes, 0);

    box->setSelectedObjectNoSignals("srv2");
    view->deviceChanged();
    EXPECT_EQ(view->deviceId(), "srv2");
    EXPECT_EQ(store.value("deviceId").toString(), "srv2");
    for (const char* name : { "depthSpinBox", "trueWindAngleSpinBox", "trueWindSpeedSpinBox", "relWindAngleSpinBox",
             "relWindSpeedSpinBox" })
        EXPECT_EQ(value(view.get(), name), 0.0) << name;
    EXPECT_EQ(view->findChild<QDoubleSpinBox*>("relWindSpeedSpinBox")->suffix(), " kn");
    // Only the new device is heard.
    data.depth = 30000;
    ASSERT_TRUE(srv1.post(data));
    data.depth = 40000;
    ASSERT_TRUE(srv2.post(data));
    ASSERT_TRUE(HardwareGuiKit::until([&] { return value(view.get(), "depthSpinBox") == 4.0; }));
    HardwareGuiKit::spin(30);
    EXPECT_EQ(value(view.get(), "depthSpinBox"), 4.0);

    // A new panel opens on the stored device and shows it chosen.
    auto again = panel();
    EXPECT_EQ(again->deviceId(), "srv2");
    EXPECT_EQ(again->findChild<QXmlComboBox*>("deviceComboBox")->selectedObject(), "srv2");
}

TEST_F(NautrelViewTest, WithoutAnAdministratorTheDeviceRowIsHiddenButValuesShow)
{
    auto view = panel();
    for (const char* name : { "deviceLabel", "deviceComboBox", "configButton" })
        EXPECT_TRUE(view->findChild<QWidget*>(name)->isHidden()) << name;
    QNautrelNavigationData data;
    postAndWait(view.get(), data, srv1);

    kit.addDevice(QStringLiteral("srv2"), QStringLiteral("Tug"));
    kit.admin.set(true);
    for (const char* name : { "deviceLabel", "deviceComboBox", "configButton" })
        EXPECT_FALSE(view->findChild<QWidget*>(name)->isHidden()) << name;
    EXPECT_EQ(view->findChild<QXmlComboBox*>("deviceComboBox")->count(), 2); // refreshed on login
    EXPECT_TRUE(view->isSubscribed());
    kit.admin.set(false);
    EXPECT_TRUE(view->findChild<QWidget*>("configButton")->isHidden());
    EXPECT_TRUE(view->isSubscribed());
}

TEST_F(NautrelViewTest, ThePortPageLoadsSelectsAndSendsOnOkAndApplyButNotOnCancel)
{
    const QString page = QStringLiteral("NmeaConfigView.object.nautrel.nmea..srv1");
    auto* host = new QViewHostDialog(page, QStringLiteral("Ports"), &kit.hux);
    auto* view = qobject_cast<QNmeaConfigView*>(host->view());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->deviceId(), "srv1");
    EXPECT_EQ(view->portBox()->count(), 2);
    EXPECT_EQ(view->portBox()->selectedObject(), "object.serial.1..srv1");
    EXPECT_EQ(view->findChild<QLabel*>("configLabel_1")->text(), "Navigation data receiving port");
    view->portBox()->setSelectedObjectNoSignals("object.serial.3..srv1");
    EXPECT_EQ(view->portBox()->currentText(), "COM3");
    ASSERT_TRUE(host->buttonBox()->button(QDialogButtonBox::Apply));
    host->buttonBox()->button(QDialogButtonBox::Apply)->click();
    EXPECT_TRUE(host->isVisible() || !host->result());
    host->buttonBox()->button(QDialogButtonBox::Cancel)->click();
    {
        std::lock_guard<std::mutex> lock(srv1.mutex());
        ASSERT_EQ(srv1.sets.size(), 1);
        EXPECT_EQ(srv1.sets[0].serialPort, "object.serial.3..srv1");
    }
    host->buttonBox()->button(QDialogButtonBox::Ok)->click();
    {
        std::lock_guard<std::mutex> lock(srv1.mutex());
        EXPECT_EQ(srv1.sets.size(), 2);
    }
    delete host;

    // A failed load: the failure box shows the command's name and the list stays empty.
    srv1.failCommand("NautrelNavigationGetConfig", 5);
    QString title;
    modals.then([&](QWidget* w) {
        title = w->windowTitle();
        w->close();
        return true;
    });
    QNmeaConfigView failed(&kit.hux, page, nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(title, "NautrelNavigationGetConfig");
    EXPECT_EQ(failed.portBox()->count(), 0);
}

TEST_F(NautrelViewTest, ThePortListIsReloadedAfterTheSerialPortsDialogEvenWhenCancelled)
{
    kit.recordView(QStringLiteral("HardwareManagerConfigView"));
    QNmeaConfigView view(&kit.hux, QStringLiteral("NmeaConfigView.object.nautrel.nmea..srv1"), nullptr, nullptr,
        QContextData(), nullptr);
    EXPECT_EQ(view.portBox()->count(), 2);
    {
        std::lock_guard<std::mutex> lock(srv1.mutex());
        srv1.ports.append(qMakePair(QStringLiteral("object.serial.4..srv1"), QStringLiteral("COM4")));
    }
    QString title;
    modals.then([&](QWidget* w) {
        title = w->windowTitle();
        qobject_cast<QDialog*>(w)->reject();
        return true;
    });
    view.findChild<QToolButton*>("configButton")->click();
    EXPECT_EQ(title, "Vessel - serial ports");
    ASSERT_FALSE(RecordedView::opened().isEmpty());
    EXPECT_EQ(RecordedView::opened().last().name, "HardwareManagerConfigView.object.hardware..srv1");
    EXPECT_EQ(view.portBox()->count(), 3);
    EXPECT_EQ(srv1.received().count("NautrelNavigationGetConfig"), 2);
}
