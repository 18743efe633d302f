#include "fakebacnetobject.h"
#include "hardwareguikit.h"
#include "qbacnetadddevicewizard.h"
#include "qbacnetdeviceconfigview.h"
#include "qbacnetmanagerview.h"
#include "qhuxpluginbacnet.h"

#include "dialogs/qviewhostdialog.h"

#include <gtest/gtest.h>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

#include <memory>

namespace {

const QString kObject = QStringLiteral("object.bacnet..srv1");

QBacnetDeviceConfig device(qint32 id, const QString& address, const QString& type, const QString& name)
{
    QBacnetDeviceConfig c;
    c.info = { id, address, 47808 };
    c.type = type;
    c.name = name;
    return c;
}

class BacnetViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
        ASSERT_TRUE(object.bind(&kit.objects, kObject));
        object.types = { { "hw", "Honeywell" }, { "sie", "Siemens" } };
        object.discovered = { { 12, "10.0.0.12", 47809 }, { 3, "10.0.0.3", 47808 } };
    }
    std::unique_ptr<QBacnetManagerView> manager(const QString& object = kObject)
    {
        return std::make_unique<QBacnetManagerView>(
            &kit.hux, QStringLiteral("BacnetManagerView.") + object, nullptr, nullptr, QContextData(), nullptr);
    }
    void setDevices(const QList<QBacnetDeviceConfig>& list)
    {
        std::lock_guard<std::mutex> lock(object.mutex());
        object.devices = list;
    }
    int count(const char* name) const { return object.received().count(QLatin1String(name)); }
    static QStringList row(QTreeWidget* tree, int i)
    {
        QStringList cells;
        for (int c = 0; c < tree->columnCount(); ++c)
            cells << tree->topLevelItem(i)->text(c);
        return cells;
    }
    // Answers the next question box with the button given.
    void answer(QMessageBox::StandardButton button, QString* text = nullptr)
    {
        modals.then([=](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            if (text)
                *text = box->windowTitle() + "|" + box->text();
            box->button(button)->click();
            return true;
        });
    }

    HardwareGuiKit kit;
    ModalDriver modals;
    QHuxPluginBacnet plugin;
    FakeBacnetObject object { &kit.main };
};

} // namespace

TEST_F(BacnetViewTest, ThePluginRegistersTheFamilyAndTwoViewsByNameOnly)
{
    EXPECT_EQ(plugin.objectName(), "HuxPluginBacnet");
    EXPECT_TRUE(qobject_cast<HuxPluginInterface*>(&plugin));
    for (const char* name : { "BacnetManagerView", "BacnetDeviceConfigView" }) {
        EXPECT_TRUE(kit.views.hasFactory(name)) << name;
        EXPECT_FALSE(kit.views.hasFlags(name, 2)) << name;
    }
    EXPECT_TRUE(kit.make<IfBacnetGetSupportedTypes>());
    EXPECT_TRUE(kit.make<IfBacnetDeviceDel>());
}

TEST_F(BacnetViewTest, TheListShowsFourHeadersAndOneRowPerDevice)
{
    auto empty = manager();
    QTreeWidget* tree = empty->devicesWidget();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    ASSERT_EQ(tree->columnCount(), 4);
    const QStringList headers { "ID", "Address", "Port", "Name" };
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(tree->headerItem()->text(c), headers[c]);
    EXPECT_EQ(empty->deviceId(), "srv1");

    // Hostile texts are shown as they are.
    const QString hostile = QString::fromUtf8("<b>x</b>&\"';DROP") + QChar(0) + QStringLiteral("\u202e");
    setDevices({ device(7, "10.0.0.7", "hw", "Boiler"), device(4194303, hostile, "", hostile) });
    auto view = manager();
    tree = view->devicesWidget();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(row(tree, 0), (QStringList { "7", "10.0.0.7", "47808", "Boiler" }));
    EXPECT_EQ(tree->topLevelItem(1)->text(3), hostile);
    EXPECT_EQ(tree->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 4194303);

    view->delDevice(); // nothing selected: no question, nothing sent
    EXPECT_EQ(count("BacnetDeviceDel"), 0);

    // A failed delete shows the status and does not refresh: the rows stay.
    object.failCommand("BacnetDeviceDel", 5);
    tree->setCurrentItem(tree->topLevelItem(0));
    answer(QMessageBox::Yes);
    QString failure;
    modals.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        failure = box->windowTitle();
        box->close();
        return true;
    });
    const int lists = count("BacnetGetDeviceList");
    view->delDevice();
    EXPECT_EQ(failure, "BacnetDeviceDel");
    EXPECT_EQ(count("BacnetGetDeviceList"), lists);
    EXPECT_EQ(tree->topLevelItemCount(), 2);
}

TEST_F(BacnetViewTest, ALargeListIsShownWhole)
{
    QList<QBacnetDeviceConfig> many;
    many.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        many.append(device(i, QStringLiteral("10.%1").arg(i), QString(), QStringLiteral("d%1").arg(i)));
    setDevices(many);
    auto view = manager();
    ASSERT_EQ(view->devicesWidget()->topLevelItemCount(), 100000);
    EXPECT_EQ(view->devicesWidget()->topLevelItem(99999)->text(3), "d99999");
}

// A device's name, address and type maker, each a million "&" or "<": the list, the page's fields
// and the type shown are cut at 256 characters; the name written back is the field's.
TEST_F(BacnetViewTest, ThePeersTextsAreCutAtTheirBound)
{
    const QString amps(1000000, QLatin1Char('&'));
    const QString angles(1000000, QLatin1Char('<'));
    object.types = { { "dense", angles } };
    setDevices({ device(7, angles, "dense", amps) });
    auto view = manager();
    QTreeWidget* tree = view->devicesWidget();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_TRUE(tree->topLevelItem(0)->text(1) == QString(256, QLatin1Char('<')));
    EXPECT_TRUE(tree->topLevelItem(0)->text(3) == QString(256, QLatin1Char('&')));

    object.deviceGetId = 7;
    auto* host = new QViewHostDialog(QStringLiteral("BacnetDeviceConfigView.") + kObject, "Device", &kit.hux);
    auto* page = qobject_cast<QBacnetDeviceConfigView*>(host->view());
    ASSERT_TRUE(page);
    const auto field = [&](const char* name) { return page->findChild<QLineEdit*>(name); };
    EXPECT_TRUE(field("deviceNameLineEdit")->text() == QString(256, QLatin1Char('&')));
    EXPECT_TRUE(field("deviceAddressLineEdit")->text() == QString(256, QLatin1Char('<')));
    EXPECT_TRUE(field("deviceTypeEdit")->text() == QString(256, QLatin1Char('<')));
    delete host;
}

TEST_F(BacnetViewTest, RemovingAsksAndOnlyYesSendsTheDeleteThenTheListIsRefreshed)
{
    setDevices({ device(7, "a", "hw", "A"), device(9, "b", "hw", "B") });
    auto view = manager();
    QTreeWidget* tree = view->devicesWidget();
    tree->setCurrentItem(tree->topLevelItem(1));
    QString asked;
    answer(QMessageBox::No, &asked);
    view->delDevice();
    EXPECT_EQ(asked, "Remove device|Do you want to remove selected device?");
    EXPECT_EQ(count("BacnetDeviceDel"), 0);

    answer(QMessageBox::Yes);
    const int lists = count("BacnetGetDeviceList");
    view->delDevice();
    {
        std::lock_guard<std::mutex> lock(object.mutex());
        EXPECT_EQ(object.deletes, QList<qint32> { 9 });
    }
    EXPECT_EQ(count("BacnetGetDeviceList"), lists + 1);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "7");
}

TEST_F(BacnetViewTest, ConfigurationOpensTheSubDeviceViewAndRefreshesAfterwards)
{
    FakeBacnetObject other { &kit.main };
    ASSERT_TRUE(other.bind(&kit.objects, QStringLiteral("object.x..srv1")));
    other.devices = { device(7, "a", "hw", "A") };
    kit.recordView(QStringLiteral("ConfigView"));
    auto view = manager(QStringLiteral("object.x..srv1"));
    EXPECT_TRUE(view->configViewName().isEmpty());
    view->editDevice(); // nothing selected: no dialog
    EXPECT_TRUE(RecordedView::opened().isEmpty());

    view->devicesWidget()->setCurrentItem(view->devicesWidget()->topLevelItem(0));
    EXPECT_EQ(view->configViewName(), "ConfigView.subdevice.bacnet7.srv1");
    QString title;
    modals.then([&](QWidget* w) {
        title = w->windowTitle();
        qobject_cast<QDialog*>(w)->reject();
        return true;
    });
    const int lists = other.received().count("BacnetGetDeviceList");
    view->editDevice();
    EXPECT_EQ(title, "Configuration");
    ASSERT_EQ(RecordedView::opened().size(), 1);
    EXPECT_EQ(RecordedView::opened()[0].name, "ConfigView.subdevice.bacnet7.srv1");
    EXPECT_EQ(other.received().count("BacnetGetDeviceList"), lists + 1);

    // A proxy name without ".." gives no device id.
    FakeBacnetObject local { &kit.main };
    ASSERT_TRUE(local.bind(&kit.objects, QStringLiteral("object.bacnetlocal")));
    local.devices = { device(7, "a", "hw", "A") };
    auto plain = manager(QStringLiteral("object.bacnetlocal"));
    EXPECT_TRUE(plain->deviceId().isEmpty());
    plain->devicesWidget()->setCurrentItem(plain->devicesWidget()->topLevelItem(0));
    EXPECT_EQ(plain->configViewName(), "ConfigView.subdevice.bacnet7.");
}

TEST_F(BacnetViewTest, TheWizardDiscoversProposesAndReturnsTheChosenDevice)
{
    QBacnetAddDeviceWizard wizard(&kit.hux, nullptr, nullptr);
    EXPECT_EQ(wizard.windowTitle(), "Add BACnet device");
    EXPECT_EQ(wizard.portBox()->value(), 47808);
    EXPECT_EQ(wizard.idBox()->maximum(), 4194303);
    EXPECT_EQ(wizard.portBox()->minimum(), 1);
    EXPECT_EQ(wizard.portBox()->maximum(), 65535);

    IfObjectProxy* proxy = nullptr;
    ASSERT_TRUE(kit.objects.object(kObject, &proxy));
    {
        QBacnetAddDeviceWizard live(&kit.hux, proxy, nullptr);
        live.show();
        ASSERT_TRUE(HardwareGuiKit::until([&] { return live.devicesWidget()->topLevelItemCount() == 2; }));
        EXPECT_EQ(row(live.devicesWidget(), 0), (QStringList { "12", "10.0.0.12", "47809" }));
        live.devicesWidget()->setCurrentItem(live.devicesWidget()->topLevelItem(0));
        live.next();
        ASSERT_EQ(live.currentId(), 1);
        QComboBox* types = live.typeBox();
        ASSERT_EQ(types->count(), 3);
        EXPECT_EQ(types->itemText(0), "Honeywell");
        EXPECT_EQ(types->itemData(1).toString(), "sie");
        EXPECT_EQ(types->itemText(2), "Unknown");
        EXPECT_EQ(live.idBox()->value(), 12);
        EXPECT_EQ(live.nameEdit()->text(), "BACnet device 12");
        EXPECT_EQ(live.addressEdit()->text(), "10.0.0.12");
        EXPECT_EQ(live.portBox()->value(), 47809);
        types->setCurrentIndex(1);
        live.done(QDialog::Accepted);
        EXPECT_EQ(live.result().info.id, 12);
        EXPECT_EQ(live.result().type, "sie");
        EXPECT_EQ(live.result().name, "BACnet device 12");
        EXPECT_EQ(live.result().info.port, 47809);
    }
    {
        // A failed types request leaves "Unknown", sent as an empty type; no row chosen keeps the defaults.
        object.failCommand("BacnetGetSupportedTypes", 9);
        answer(QMessageBox::Ok);
        QBacnetAddDeviceWizard failed(&kit.hux, proxy, nullptr);
        failed.show();
        ASSERT_TRUE(HardwareGuiKit::until([&] { return failed.devicesWidget()->topLevelItemCount() == 2; }));
        failed.devicesWidget()->setCurrentItem(nullptr);
        failed.next();
        ASSERT_TRUE(HardwareGuiKit::until([&] { return modals.idle(); }));
        EXPECT_EQ(failed.typeBox()->count(), 1);
        EXPECT_EQ(failed.typeBox()->currentText(), "Unknown");
        EXPECT_EQ(failed.idBox()->value(), 0);
        EXPECT_TRUE(failed.addressEdit()->text().isEmpty());
        EXPECT_TRUE(failed.nameEdit()->text().isEmpty());
        EXPECT_EQ(failed.portBox()->value(), 47808);
        failed.done(QDialog::Accepted);
        EXPECT_TRUE(failed.result().type.isEmpty());
        failed.done(QDialog::Rejected);
    }
    proxy->release();
}

TEST_F(BacnetViewTest, AddingThroughTheWizardSendsTheDeviceAndRefreshes)
{
    auto view = manager();
    modals.then([&](QWidget* w) {
        auto* wizard = qobject_cast<QBacnetAddDeviceWizard*>(w);
        if (!wizard || wizard->devicesWidget()->topLevelItemCount() != 2)
            return false;
        wizard->devicesWidget()->setCurrentItem(wizard->devicesWidget()->topLevelItem(1));
        wizard->next();
        wizard->nameEdit()->setText("Chiller");
        wizard->accept();
        return true;
    });
    view->addDevice();
    {
        std::lock_guard<std::mutex> lock(object.mutex());
        ASSERT_EQ(object.sets.size(), 1);
        EXPECT_EQ(object.sets[0].info.id, 3);
        EXPECT_EQ(object.sets[0].name, "Chiller");
        EXPECT_EQ(object.sets[0].type, "hw"); // the first type
    }
    ASSERT_EQ(view->devicesWidget()->topLevelItemCount(), 1);
    EXPECT_EQ(view->devicesWidget()->topLevelItem(0)->text(3), "Chiller");

    // Cancelled: nothing is sent.
    modals.then([&](QWidget* w) {
        auto* wizard = qobject_cast<QBacnetAddDeviceWizard*>(w);
        if (!wizard)
            return false;
        wizard->reject();
        return true;
    });
    view->addDevice();
    std::lock_guard<std::mutex> lock(object.mutex());
    EXPECT_EQ(object.sets.size(), 1);
}

TEST_F(BacnetViewTest, TheDevicePageShowsTheDeviceAndApplyWritesTheNewName)
{
    setDevices({ device(7, "10.0.0.7", "sie", "Boiler"), device(8, "10.0.0.8", "zz", "Pump") });
    object.deviceGetId = 7;
    auto* host = new QViewHostDialog(QStringLiteral("BacnetDeviceConfigView.") + kObject, "Device", &kit.hux);
    auto* view = qobject_cast<QBacnetDeviceConfigView*>(host->view());
    ASSERT_TRUE(view);
    const auto field = [&](const char* name) { return view->findChild<QLineEdit*>(name); };
    EXPECT_EQ(field("deviceNameLineEdit")->text(), "Boiler");
    EXPECT_EQ(field("deviceIdLineEdit")->text(), "7");
    EXPECT_EQ(field("deviceAddressLineEdit")->text(), "10.0.0.7");
    EXPECT_EQ(field("deviceTypeEdit")->text(), "Siemens");
    EXPECT_TRUE(field("deviceIdLineEdit")->isReadOnly());
    EXPECT_FALSE(field("deviceNameLineEdit")->isReadOnly());
    field("deviceNameLineEdit")->setText("Boiler 2");
    ASSERT_TRUE(host->buttonBox()->button(QDialogButtonBox::Ok));
    host->buttonBox()->button(QDialogButtonBox::Ok)->click();
    {
        std::lock_guard<std::mutex> lock(object.mutex());
        ASSERT_EQ(object.sets.size(), 1);
        EXPECT_EQ(object.sets[0].name, "Boiler 2");
        EXPECT_EQ(object.sets[0].type, "sie");
        EXPECT_EQ(object.sets[0].info.port, 47808);
    }
    delete host;

    // A type outside the table shows "Unknown"; so does every type when the table could not be read,
    // which shows no box.
    object.deviceGetId = 8;
    QWidget parent;
    QBacnetDeviceConfigView unknown(&kit.hux, QStringLiteral("BacnetDeviceConfigView.") + kObject, nullptr, nullptr,
        QContextData(), &parent);
    EXPECT_EQ(unknown.findChild<QLineEdit*>("deviceTypeEdit")->text(), "Unknown");
    object.failCommand("BacnetGetSupportedTypes", 9);
    object.deviceGetId = 7;
    QBacnetDeviceConfigView silent(&kit.hux, QStringLiteral("BacnetDeviceConfigView.") + kObject, nullptr, nullptr,
        QContextData(), &parent);
    EXPECT_EQ(silent.findChild<QLineEdit*>("deviceTypeEdit")->text(), "Unknown");
    EXPECT_TRUE(parent.property("applyButton").toBool());
    EXPECT_TRUE(modals.titles.isEmpty());
}
