// The bridge list view and its pages against fake bridge managers of recording servers with 3, 4 and
// 8 video channels: the plugin's registration, a server without bridges, tab names after a removal,
// the add and remove limits, what Apply sends (addresses, login, password and pairs; empty addresses
// left out), the host's "changed" only on edits, the pair rules and the masked password.

#include "../hux_plugin_dvr_events/dvreventskit.h"
#include "bridgehost.h"
#include "fakevcabridgemanager.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "messageboxcloser.h"
#include "qhuxpluginvcabridge.h"
#include "qvcabridgeconfigview.h"
#include "qvcabridgemanagerconfigview.h"
#include "vca/qvcamessages.h"
#include "widgets/qxmlcombobox.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString schemaOf(int cameras)
{
    QString items;
    for (int i = 0; i < cameras; ++i)
        items += QStringLiteral("<item number=\"%1\" name=\"Cam %1\"/>").arg(i);
    const QString mask(cameras, QLatin1Char('1'));
    return QStringLiteral("<device name=\"DVR\"><types><type id=\"video\" name=\"Video\" liveMask=\"%1\" archMask=\"%1\">%2</type></types></device>")
        .arg(mask, items);
}

QString deviceOf(int cameras) { return QStringLiteral("kols.00%1").arg(cameras); }
QString managerOf(int cameras) { return QStringLiteral("object.vca.bridges..") + deviceOf(cameras); }

QVcaBridgeConfig bridge(const QString& address, QList<QPair<int, int>> pairs = {})
{
    QVcaBridgeConfig b;
    b.address = address;
    b.login = "admin";
    b.password = "s3cret";
    for (const auto& p : pairs) {
        QVcaBridgeCamera c;
        c.bridgeChannel = p.first;
        c.deviceChannel = p.second;
        b.cameras << c;
    }
    return b;
}

QList<QPair<int, int>> pairsOf(const QVcaBridgeConfig& b)
{
    QList<QPair<int, int>> out;
    for (const QVcaBridgeCamera& c : b.cameras)
        out << qMakePair(int(c.bridgeChannel), int(c.deviceChannel));
    return out;
}

class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerVcaMessages(&client.io);
        hux.coreApp = &client.app;
        client.start();
        QCmdDialog::setDelays(20, 5);
        for (int cameras : { 3, 4, 8 }) {
            IfDeviceInfo* d = nullptr;
            ASSERT_TRUE(client.devices->device(deviceOf(cameras), &d) && d);
            d->loadSchema(schemaOf(cameras));
            d->release();
            managers[cameras].reset(new FakeVcaBridgeManager(
                &client.app, client.network->scheduler(), managerOf(cameras), deviceOf(cameras)));
            ASSERT_TRUE(managers[cameras]->bind());
        }
    }
    void TearDown() override
    {
        for (auto& m : managers)
            m.reset();
    }
    std::unique_ptr<QVcaBridgeManagerConfigView> makeView(int cameras)
    {
        return std::make_unique<QVcaBridgeManagerConfigView>(
            &hux, "VcaBridgeManagerConfigView." + managerOf(cameras), nullptr, nullptr, QContextData(), &host);
    }
    QStringList tabTexts(QTabWidget* tabs)
    {
        QStringList out;
        for (int i = 0; i < tabs->count(); ++i)
            out << tabs->tabText(i);
        return out;
    }
    QVcaBridgeConfigView* page(QVcaBridgeManagerConfigView* view, int i)
    {
        return qobject_cast<QVcaBridgeConfigView*>(view->tabs()->widget(i));
    }
    void apply(FakeVcaBridgeManager& manager)
    {
        const int before = manager.sets().size();
        host.pressApply();
        ASSERT_TRUE(waitUntil([&] { return manager.sets().size() > before; }));
    }

    ClientEngine client;
    EventsHux hux;
    BridgeHost host;
    std::unique_ptr<FakeVcaBridgeManager> managers[9];
    BoxCloser boxes;
};

} // namespace

TEST_F(BridgeTest, ThePluginRegistersTheViewByNameOnly)
{
    QHuxPluginVcaBridge plugin;
    EXPECT_EQ(plugin.objectName(), "PluginVcaBridge");
    EXPECT_NE(plugin.qt_metacast("HuxPluginInterface"), nullptr);
    EXPECT_NE(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), nullptr);
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_TRUE(hux.views()->hasFactory("VcaBridgeManagerConfigView"));
    QWidget* view = hux.views()->createView(&host, "VcaBridgeManagerConfigView." + managerOf(8), nullptr, nullptr, QContextData());
    ASSERT_NE(qobject_cast<QVcaBridgeManagerConfigView*>(view), nullptr);
    EXPECT_TRUE(host.property("applyButton").toBool());
    delete view;
    plugin.exit();
}

TEST_F(BridgeTest, NoBridgesGiveOneEmptyBridgeAndTheHostStaysUnchanged)
{
    auto view = makeView(8);
    EXPECT_EQ(view->objectName(), "QVcaBridgeManagerConfigView");
    EXPECT_EQ(managers[8]->gets(), 1);
    EXPECT_EQ(tabTexts(view->tabs()), QStringList({ "Bridge 1" }));
    EXPECT_FALSE(host.property("changed").toBool());
    QVcaBridgeConfigView* p = page(view.get(), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->addressEdit()->text().isEmpty());
    EXPECT_TRUE(p->loginEdit()->text().isEmpty());
    EXPECT_TRUE(p->passwordEdit()->text().isEmpty());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p->idEdit(i)->text(), QString::number(i));
        EXPECT_EQ(p->cameraBox(i)->selectedObject(), "object.none");
    }
    EXPECT_EQ(pairsOf(p->bridge()), (QList<QPair<int, int>> { { 0, -1 }, { 1, -1 }, { 2, -1 }, { 3, -1 } }));
    // Typing marks the host changed.
    QTest::keyClicks(p->addressEdit(), "10.0.0.7");
    EXPECT_TRUE(host.property("changed").toBool());
}

TEST_F(BridgeTest, RemovingTheMiddleOfThreeRenamesTheTabs)
{
    managers[8]->setBridges({ bridge("a"), bridge("b"), bridge("c") });
    auto view = makeView(8);
    ASSERT_EQ(tabTexts(view->tabs()), QStringList({ "Bridge 1", "Bridge 2", "Bridge 3" }));
    EXPECT_EQ(view->tabs()->currentIndex(), 2);
    view->tabs()->setCurrentIndex(1);
    view->removeButton()->click();
    EXPECT_EQ(tabTexts(view->tabs()), QStringList({ "Bridge 1", "Bridge 2" }));
    EXPECT_EQ(page(view.get(), 1)->addressEdit()->text(), "c");
    EXPECT_TRUE(host.property("changed").toBool());
}

TEST_F(BridgeTest, TheAddAndRemoveLimitsFollowTheVideoChannels)
{
    const struct
    {
        int cameras;
        int bridges;
        bool add;
        bool remove;
    } rows[] = {
        { 3, 0, false, false }, // one empty tab, three channels
        { 4, 0, true, false },
        { 8, 0, true, false },
        { 8, 2, true, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QString("%1 cameras, %2 bridges").arg(row.cameras).arg(row.bridges).toStdString());
        QList<QVcaBridgeConfig> list;
        for (int i = 0; i < row.bridges; ++i)
            list << bridge(QString("b%1").arg(i));
        managers[row.cameras]->setBridges(list);
        auto view = makeView(row.cameras);
        EXPECT_EQ(view->addButton()->isEnabled(), row.add);
        EXPECT_EQ(view->removeButton()->isEnabled(), row.remove);
    }
    // Four channels: a second bridge disables Add again; eight channels allow it until the third.
    auto four = makeView(4);
    four->addButton()->click();
    EXPECT_EQ(four->tabs()->count(), 2);
    EXPECT_FALSE(four->addButton()->isEnabled());
    EXPECT_TRUE(four->removeButton()->isEnabled());
    four->removeButton()->click();
    EXPECT_TRUE(four->addButton()->isEnabled());
    EXPECT_FALSE(four->removeButton()->isEnabled());
    four->removeButton()->click();
    EXPECT_EQ(four->tabs()->count(), 1) << "the last tab stays";
    managers[8]->setBridges({});
    auto eight = makeView(8);
    eight->addButton()->click();
    EXPECT_TRUE(eight->addButton()->isEnabled());
    eight->addButton()->click();
    EXPECT_FALSE(eight->addButton()->isEnabled());
}

TEST_F(BridgeTest, ApplySendsTheFilledBridgesAndLeavesOutEmptyAddresses)
{
    auto view = makeView(8);
    QVcaBridgeConfigView* p = page(view.get(), 0);
    QTest::keyClicks(p->addressEdit(), "192.168.1.20");
    QTest::keyClicks(p->loginEdit(), "operator");
    QTest::keyClicks(p->passwordEdit(), "pa55");
    EXPECT_EQ(p->passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(p->passwordEdit()->displayText(), QString(4, p->passwordEdit()->displayText().at(0)));
    EXPECT_NE(p->passwordEdit()->displayText(), "pa55");
    p->idEdit(1)->setText("7");
    p->cameraBox(1)->setSelectedObject(QChannelInfo(deviceOf(8), "video", 5, -1).name());
    p->idEdit(2)->clear();
    p->cameraBox(2)->setSelectedObject(QChannelInfo(deviceOf(8), "video", 6, -1).name());
    view->addButton()->click(); // a second bridge without an address
    apply(*managers[8]);
    const QVcaBridgeSetConfigReq sent = managers[8]->sets().last();
    ASSERT_EQ(sent.bridges.size(), 1);
    EXPECT_EQ(sent.bridges[0].address, "192.168.1.20");
    EXPECT_EQ(sent.bridges[0].login, "operator");
    EXPECT_EQ(sent.bridges[0].password, "pa55");
    EXPECT_EQ(pairsOf(sent.bridges[0]), (QList<QPair<int, int>> { { 0, -1 }, { 7, 5 }, { -1, -1 }, { 3, -1 } }));
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // Every address empty: an empty list.
    auto empty = makeView(4);
    apply(*managers[4]);
    EXPECT_TRUE(managers[4]->sets().last().bridges.isEmpty());
}

TEST_F(BridgeTest, ThePairRulesOfAPage)
{
    const QString cam5 = QChannelInfo(deviceOf(8), "video", 5, -1).name();
    IfDeviceInfo* device = nullptr;
    ASSERT_TRUE(client.devices->device(deviceOf(8), &device) && device);
    const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
    {
        // A pair without a bridge channel shows its row; read back it is {row, camera}.
        QVcaBridgeConfigView p(&hux, device, bridge("x", { { 4, -1 }, { -1, 5 } }), nullptr);
        EXPECT_EQ(p.idEdit(1)->text(), "1");
        EXPECT_EQ(p.cameraBox(1)->selectedObject(), cam5);
        EXPECT_EQ(p.passwordEdit()->text(), "s3cret");
        EXPECT_EQ(p.passwordEdit()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(pairsOf(p.bridge()), (QList<QPair<int, int>> { { 4, -1 }, { 1, 5 }, { 2, -1 }, { 3, -1 } }));
        // A cleared id gives {-1, -1} whatever the camera.
        p.idEdit(1)->clear();
        EXPECT_EQ(pairsOf(p.bridge()).at(1), qMakePair(-1, -1));
    }
    {
        // More than four pairs: the first four shown and given back.
        QVcaBridgeConfigView p(&hux, device, bridge("y", { { 10, 0 }, { 11, 1 }, { 12, 2 }, { 13, 3 }, { 14, 4 } }), nullptr);
        EXPECT_EQ(pairsOf(p.bridge()), (QList<QPair<int, int>> { { 10, 0 }, { 11, 1 }, { 12, 2 }, { 13, 3 } }));
    }
    // Loading marks nothing changed; a camera chosen does.
    managers[8]->setBridges({ bridge("z", { { 0, 2 } }) });
    auto view = makeView(8);
    EXPECT_FALSE(host.property("changed").toBool());
    page(view.get(), 0)->cameraBox(3)->setSelectedObject(cam5);
    EXPECT_TRUE(host.property("changed").toBool());
}

TEST_F(BridgeTest, AFailedLoadLeavesNoTabsAndAMissingManagerSendsNothing)
{
    managers[8]->setFailure(9);
    auto view = makeView(8);
    EXPECT_EQ(view->tabs()->count(), 0);
    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.isEmpty(); }));
    EXPECT_TRUE(boxes.boxes.first().startsWith("VcaBridgeGetConfig: ")) << boxes.boxes.first().toStdString();
    EXPECT_TRUE(view->addButton()->isEnabled());

    hux.logLines.lines.clear();
    auto lost = std::make_unique<QVcaBridgeManagerConfigView>(
        &hux, "VcaBridgeManagerConfigView", nullptr, nullptr, QContextData(), &host);
    EXPECT_FALSE(lost->hasProxy());
    EXPECT_FALSE(lost->hasDevice());
    EXPECT_EQ(hux.logLines.lines.size(), 2);
    lost->addBridge();
    host.pressApply();
    EXPECT_EQ(lost->tabs()->count(), 1);
}
