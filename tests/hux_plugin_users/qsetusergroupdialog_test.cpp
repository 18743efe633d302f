// The group dialog and its access editor against the fake users object and the fake server
// controller: default rights with the archive rights, the archive limit, the AD box, the modes per
// kind of device, masks from the schema's channels, and the mends for a failed load and a new
// group's id.

#include "qsetusergroupdialog.h"

#include "assertcapture.h"
#include "fakedvrcontroller.h"
#include "userstestkit.h"

#include "devices/qdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "widgets/qxmltreewidget.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolBox>

#include <memory>

namespace {

const char* const Tree = R"(<item object="group.root" text="root">
  <item text="HUX VUR" icon="central" object="centralServer"/>
  <item text="Site" object="group.site">
    <item text="Active" icon="server" object="dvr1">
      <item text="Cam" object="subdevice.camera.dvr1"/>
    </item>
    <item text="Passive" icon="server" object="dvr2"/>
  </item>
</item>)";

const char* const Schema = R"(<device name="DVR"><types>
  <type id="video" name="Video" liveMask="101" archMask="101">
    <item number="0" name="Gate"/><item number="2" name="Yard"/></type>
  <type id="audio" name="Audio" liveMask="1" archMask="1"><item number="0" name="Mic"/></type>
  <type id="input" name="Inputs" liveMask="1"><item number="0" name="Door"/></type>
</types><accessRights><right type="ptz" text="PTZ control"/></accessRights></device>)";

class SetUserGroupDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.users.setDefaultRights({ "video", "audio", "DvrConfirmAlarm" }, { "Live video", "Live sound", "Alarms" });
        QDvrInfo active;
        active.dvrId = "dvr1";
        active.type = 0;
        active.schema = Schema;
        controller.addServer(active);
        QDvrInfo passive;
        passive.dvrId = "dvr2";
        passive.type = 1;
        passive.schema = Schema;
        controller.addServer(passive);
        controller.m_tree = Tree;
        engine.app.setPlugins(&controller);
        engine.app.setDevices(&devices);
        ASSERT_TRUE(engine.bind());
        ASSERT_TRUE(engine.registry.object(UsersObject, &proxy));
    }
    void TearDown() override
    {
        if (proxy)
            proxy->release();
    }
    std::unique_ptr<QSetUserGroupDialog> open(qint64 id = 1, bool edit = false, const QString& device = "dvr1")
    {
        return std::make_unique<QSetUserGroupDialog>(&engine.hux, proxy, id, QSet<QString>(), device, edit, nullptr);
    }
    template <class W> W* child(QWidget* dialog, const char* name) { return dialog->findChild<W*>(QLatin1String(name)); }
    void select(QSetUserGroupDialog* d, const QString& id)
    {
        auto* tree = child<QXmlTreeWidget>(d, "deviceWidget");
        tree->setCurrentItem(tree->findItem(id));
    }
    void check(QSetUserGroupDialog* d, const QString& id, bool on)
    {
        child<QXmlTreeWidget>(d, "deviceWidget")->findItem(id)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }

    UsersEngine engine;
    FakeDvrControllerPlugins controller;
    QDeviceManager devices { nullptr, &engine.registry, nullptr };
    IfObjectProxy* proxy = nullptr;
};

} // namespace

TEST_F(SetUserGroupDialogTest, ANewGroupWithVideoRightsOnOneServer)
{
    auto d = open();
    auto* rights = child<QListWidget>(d.get(), "rightsWidget");
    QStringList ids;
    for (int i = 0; i < rights->count(); ++i)
        ids << rights->item(i)->data(Qt::UserRole).toString() + "=" + rights->item(i)->text();
    EXPECT_EQ(ids, (QStringList { "video=Live video", "video.arch=Archive video", "audio=Live sound",
                       "audio.arch=Archive sound", "DvrConfirmAlarm=Alarms" }));
    EXPECT_EQ(controller.m_flags, 11);
    auto* tree = child<QXmlTreeWidget>(d.get(), "deviceWidget");
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Devices");

    // A device first made current while unchecked shows the no-access text.
    select(d.get(), "dvr1");
    EXPECT_EQ(d->currentDevice(), "dvr1");
    EXPECT_TRUE(child<QGroupBox>(d.get(), "groupBox")->isHidden());
    EXPECT_EQ(child<QLabel>(d.get(), "noAccessLabel")->text(), "No access granted to this device.");
    check(d.get(), "dvr1", true);
    EXPECT_FALSE(child<QGroupBox>(d.get(), "groupBox")->isHidden());
    EXPECT_TRUE(child<QRadioButton>(d.get(), "defaultRadioButton")->isChecked());

    // Custom: the video page lists channels 1 and 3 with their names.
    child<QRadioButton>(d.get(), "customRadioButton")->setChecked(true);
    auto* types = child<QToolBox>(d.get(), "typesWidget");
    QStringList titles;
    for (int i = 0; i < types->count(); ++i)
        titles << types->itemText(i);
    EXPECT_EQ(titles, (QStringList { "Live audio", "Archive audio", "Inputs", "Live video", "Archive video", "Other" }));
    auto* video = qobject_cast<QListWidget*>(types->widget(titles.indexOf("Live video")));
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(video->count(), 2);
    EXPECT_EQ(video->item(0)->text(), "1. Gate");
    EXPECT_EQ(video->item(1)->text(), "3. Yard");
    video->item(1)->setCheckState(Qt::Checked);

    child<QLineEdit>(d.get(), "nameEdit")->setText("Operators");
    child<QSpinBox>(d.get(), "archivePlaybackLimitSpinBox")->setValue(90);
    const QUserGroupData group = d->fillGroup();
    EXPECT_EQ(group.name, "Operators");
    ASSERT_EQ(group.data.size(), 1);
    EXPECT_EQ(group.data[0].id, "archiveLimitMin");
    EXPECT_EQ(group.data[0].value, "90");
    ASSERT_EQ(group.devices.size(), 1);
    const QUserDeviceData& dvr = group.devices[0];
    EXPECT_EQ(dvr.device, "dvr1");
    EXPECT_FALSE(dvr.defaultRights);
    EXPECT_FALSE(dvr.admin);
    QList<bool> videoMask;
    for (const QUserTypeRights& t : dvr.types)
        if (t.type == "video")
            videoMask = t.mask;
    EXPECT_EQ(videoMask, (QList<bool> { false, false, true }));

    // A group added elsewhere meanwhile: the new group takes the next id of the list read on OK.
    QUserGroupData other;
    other.id = 5;
    other.name = "Elsewhere";
    engine.users.setGroup(other);
    ModalScript script;
    d->accept();
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join('\n').toStdString();
    const auto stored = engine.users.groups();
    EXPECT_EQ(stored.value(5).name, "Elsewhere") << "not replaced";
    ASSERT_TRUE(stored.contains(6));
    EXPECT_EQ(stored.value(6).name, "Operators");
}

TEST_F(SetUserGroupDialogTest, ModesPerKindOfDeviceAndTheAdministratorTexts)
{
    QUserGroupData g;
    g.id = 2;
    g.name = "Loaded";
    g.defaultRights = QStringList { "video", "ghost" };
    g.data = { { "archiveLimitMin", "x" } };
    QUserDeviceData central;
    central.device = "centralServer";
    central.defaultRights = true;
    QUserDeviceData passive;
    passive.device = "dvr2";
    passive.defaultRights = false;
    QUserDeviceData active;
    active.device = "dvr1";
    active.defaultRights = false;
    active.types = { QUserTypeRights { "video", { true } } };
    QUserDeviceData sub;
    sub.device = "subdevice.camera.dvr1";
    g.devices = { central, passive, sub };
    engine.users.setGroup(g);
    auto d = open(2, true, "centralServer");
    EXPECT_EQ(child<QSpinBox>(d.get(), "archivePlaybackLimitSpinBox")->value(), 0) << "not a number";
    // The central server: Administrator and Custom only; a stored Default is shown as Custom.
    EXPECT_EQ(d->currentDevice(), "centralServer");
    EXPECT_TRUE(child<QRadioButton>(d.get(), "defaultRadioButton")->isHidden());
    EXPECT_TRUE(child<QRadioButton>(d.get(), "customRadioButton")->isChecked());
    // A sub-device under an unchecked server.
    select(d.get(), "subdevice.camera.dvr1");
    EXPECT_EQ(child<QLabel>(d.get(), "noAccessLabel")->text(),
        "User has no access to this device because parent DVR is blocked.");
    select(d.get(), "centralServer");
    child<QRadioButton>(d.get(), "adminRadioButton")->setChecked(true);
    EXPECT_EQ(child<QLabel>(d.get(), "typesInfoLabel")->text(),
        "Administrator can change HUX VUR configuration. Administrator has always a full access to all DVR's.");
    // A passive server: Administrator and "User"; its stored Custom is shown and stored as Default.
    select(d.get(), "dvr2");
    EXPECT_TRUE(child<QRadioButton>(d.get(), "customRadioButton")->isHidden());
    EXPECT_EQ(child<QRadioButton>(d.get(), "defaultRadioButton")->text(), "User");
    EXPECT_TRUE(child<QRadioButton>(d.get(), "defaultRadioButton")->isChecked());
    EXPECT_EQ(child<QLabel>(d.get(), "noAccessLabel")->text(), "HUX VUR administrator has always full access to all DVR's");
    const QUserGroupData saved = d->fillGroup();
    EXPECT_EQ(saved.defaultRights, QStringList { "video" }) << "an id the engine does not list is lost";
    bool sawPassive = false;
    for (const QUserDeviceData& e : saved.devices) {
        if (e.device == "dvr2") {
            sawPassive = true;
            EXPECT_TRUE(e.defaultRights);
        }
        if (e.device == "centralServer") {
            EXPECT_TRUE(e.admin);
        }
    }
    EXPECT_TRUE(sawPassive);
    EXPECT_EQ(saved.devices.size(), 3);

    // A short saved mask: channels past its end stay unchecked.
    engine.users.setGroup([&] {
        QUserGroupData h = g;
        h.devices = { active };
        return h;
    }());
    auto e = open(2, true, "dvr1");
    auto* types = child<QToolBox>(e.get(), "typesWidget");
    QListWidget* video = nullptr;
    for (int i = 0; i < types->count(); ++i)
        if (types->itemText(i) == "Live video")
            video = qobject_cast<QListWidget*>(types->widget(i));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(video->item(1)->checkState(), Qt::Unchecked);
}

TEST_F(SetUserGroupDialogTest, TheDomainBoxAndTheFailedLoad)
{
    auto d = open();
    child<QLineEdit>(d.get(), "nameEdit")->setText("Domain users");
    child<QCheckBox>(d.get(), "activeDirectoryCheckBox")->click();
    EXPECT_FALSE(child<QLineEdit>(d.get(), "nameEdit")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(d.get(), "nameEdit")->text(), "Domain users");
    {
        ModalScript script;
        d->accept();
        EXPECT_EQ(script.boxes,
            QStringList { "Warning!: Invalid ActiveDirectory group. Please select correct ActiveDirectory group!" });
    }
    child<QLineEdit>(d.get(), "sidLineEdit")->setText("S-1-5-21");
    child<QLineEdit>(d.get(), "domainLineEdit")->setText("CORP");
    child<QCheckBox>(d.get(), "activeDirectoryCheckBox")->click();
    EXPECT_TRUE(child<QLineEdit>(d.get(), "nameEdit")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(d.get(), "sidLineEdit")->text(), "S-1-5-21");
    const QUserGroupData unchecked = d->fillGroup();
    EXPECT_TRUE(unchecked.domain.isEmpty());
    EXPECT_TRUE(unchecked.domainGroupSid.isEmpty());

    // A group that could not be read is never sent.
    QUserGroupData g;
    g.id = 9;
    g.name = "Kept";
    g.devices = { QUserDeviceData { "dvr1", true, false, {}, {} } };
    engine.users.setGroup(g);
    engine.users.failCommand("UserGetGroup", 4);
    ModalScript script;
    auto e = open(9, true);
    child<QLineEdit>(e.get(), "nameEdit")->setText("Changed");
    e->accept();
    EXPECT_EQ(script.boxes.last(), "Warning!: The group could not be read, so nothing was saved.");
    EXPECT_FALSE(engine.users.received().contains("UserSetGroup"));
    EXPECT_EQ(engine.users.groups().value(9).devices.size(), 1);
}

TEST_F(SetUserGroupDialogTest, AnOpenedGroupChecksItsDevicesBeforeTheChosenOneIsShown)
{
    QUserGroupData g;
    g.id = 3;
    g.name = "Site";
    QUserDeviceData active;
    active.device = "dvr1";
    active.defaultRights = false;
    active.types = { QUserTypeRights { "video", { true, false, true } } };
    QUserDeviceData sub;
    sub.device = "subdevice.camera.dvr1";
    sub.defaultRights = true;
    g.devices = { active, sub };
    engine.users.setGroup(g);

    const struct {
        bool loadFails;
        QString current;
        QStringList checked;
    } cases[] = {
        { false, "dvr1", { "dvr1", "subdevice.camera.dvr1" } },
        { true, QString(), {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loadFails ? "load fails" : "loaded");
        if (c.loadFails)
            engine.users.failCommand("UserGetGroup", 4);
        ModalScript script;
        auto d = open(3, true, "dvr1");
        auto* tree = child<QXmlTreeWidget>(d.get(), "deviceWidget");
        EXPECT_EQ(tree->checkedObjects(), c.checked);
        for (const char* object : { "centralServer", "dvr1", "subdevice.camera.dvr1", "dvr2" })
            EXPECT_TRUE(tree->findItem(object)->data(0, Qt::CheckStateRole).isValid()) << object << " has a box";
        for (const char* object : { "group.root", "group.site" })
            EXPECT_FALSE(tree->findItem(object)->data(0, Qt::CheckStateRole).isValid()) << object << " has no box";
        EXPECT_EQ(tree->selectedObject(), c.current);
        EXPECT_EQ(d->currentDevice(), c.current);
        if (c.loadFails)
            continue;
        // The chosen device opens as the checked device it is, on its stored custom rights.
        EXPECT_FALSE(child<QGroupBox>(d.get(), "groupBox")->isHidden());
        EXPECT_TRUE(child<QLabel>(d.get(), "noAccessLabel")->isHidden());
        EXPECT_TRUE(child<QRadioButton>(d.get(), "customRadioButton")->isChecked());
        select(d.get(), "subdevice.camera.dvr1");
        EXPECT_TRUE(child<QLabel>(d.get(), "noAccessLabel")->isHidden()) << "its server is checked";
        EXPECT_TRUE(child<QRadioButton>(d.get(), "defaultRadioButton")->isChecked());
    }
}

TEST(SetUserGroupDialogAlone, WithoutControllerOrProxyNothingIsSentOrShown)
{
    UsersEngine engine;
    QAssertCapture asserts;
    QSetUserGroupDialog d(&engine.hux, nullptr, 1, {}, QString(), false, nullptr);
    EXPECT_TRUE(asserts.texts().join('\n').contains("DvrController")) << asserts.texts().join('\n').toStdString();
    EXPECT_EQ(d.findChild<QListWidget*>("rightsWidget")->count(), 0);
    d.findChild<QLineEdit*>("nameEdit")->setText("x");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.fillGroup().devices.isEmpty());
}
