// The counters view over the engine's real device manager and object registry: the device's
// "object.vca" and "object.vca.counters" are served by a fake provider that answers VcaGetInfo from
// the test's rules and keeps the counter list that VcaSetCounterConfig and VcaRenameCounter change.
// The embedded camera view is a widget with the camera view's properties; prompts are answered by
// the test.

#include "devices/qdevicemanager.h"
#include "fakeclockscheduler.h"
#include "interfaces/ifdeviceinfo.h"
#include "messageboxcloser.h"
#include "qvcacountersview.h"
#include "services/qviewmanager.h"
#include "vcakit.h"
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

using namespace VcaKit;

namespace {

const QString kDevice = QStringLiteral("srv.1");

// The camera view as the counters view uses it: only its properties.
class CameraViews : public ViewFactoryInterface
{
public:
    bool hasFlags(unsigned mask) const override { return mask == 0; }
    QWidget* create(QWidget* parent, const QString&, LocalSettingsInterface* l, GlobalSettingsInterface* g,
        const QContextData&) override
    {
        delete l;
        delete g;
        return new QWidget(parent);
    }
};

class VcaCountersViewTest : public Fixture
{
public:
    void SetUp() override
    {
        Fixture::SetUp();
        views.init();
        views.addFactory(QStringLiteral("video"), QString(), QString(), QString(), new CameraViews);
        hux.viewManager = &views;
        devices.reset(new QDeviceManager(&mainThread, &registry, nullptr));
        app.setDevices(devices.get());
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices->device(kDevice, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(QStringLiteral(
            "<device><types><type id=\"video\" name=\"Cameras\" liveMask=\"111\"><item number=\"0\" name=\"Gate\"/>"
            "<item number=\"1\" name=\"Hall\"/><item number=\"2\" name=\"Yard\"/></type></types></device>")));
        for (int n = 0; n < 3; ++n) {
            mainThread.runPending();
            mainThread.advance(1000);
        }
        QVcaElementInfo door { 1, QStringLiteral("Door"), QByteArray("\1\1", 2) };
        QVcaElementInfo fence { 2, QStringLiteral("Fence"), QByteArray("\1\0\1", 3) };
        QVcaElementInfo in { 3, QStringLiteral("In"), QByteArray("\1", 1) };
        rules = { door, fence, in };
        QVcaCounterConfig stored;
        stored.name = QStringLiteral("In");
        stored.resetConfig = 5;
        stored.camera.number = 0;
        stored.camera.rect = { 1000, 1000, 3000, 2000 };
        stored.incRules = { { 0, QStringLiteral("Door") } };
        deviceCounters = { stored };
        serveBoth();
        QVcaCountersView::setPrompts({ [this](QWidget*, const QString& title, const QString&, const QString&) {
                                          asked << title;
                                          return answers.isEmpty() ? QString() : answers.takeFirst();
                                      },
            [this](QWidget*, const QString& title, const QString&) {
                asked << title;
                return yes;
            },
            [this](QWidget*, const QString&, const QString& text) { warnings << text; },
            [this](QWidget*, const QString&, const QString& text) { informations << text; } });
    }
    void TearDown() override
    {
        QVcaCountersView::setPrompts({});
        view.reset();
        objectsProvider.reset();
        countersProvider.reset();
        mainThread.runPending();
        app.setDevices(nullptr);
        Fixture::TearDown();
    }
    void serveBoth()
    {
        objectsProvider = std::make_unique<FakeIoProvider>(&providerQueue, kDevice);
        ASSERT_TRUE(objectsProvider->bind(&registry, QStringLiteral("object.vca..") + kDevice));
        objectsProvider->setReply([this](IfMsgBase* message) {
            IfVcaGetInfo* get = nullptr;
            if (message->queryInterface(IfVcaGetInfo::IID, reinterpret_cast<void**>(&get)) && get) {
                get->res().rules = rules;
                get->setResult(true);
                get->release();
            }
        });
        countersProvider = std::make_unique<FakeIoProvider>(&providerQueue, kDevice);
        ASSERT_TRUE(countersProvider->bind(&registry, QStringLiteral("object.vca.counters..") + kDevice));
        countersProvider->setReply([this](IfMsgBase* message) {
            std::lock_guard<std::mutex> lock(mutex);
            IfVcaGetCounterConfig* get = nullptr;
            IfVcaSetCounterConfig* set = nullptr;
            IfVcaRenameCounter* rename = nullptr;
            if (message->queryInterface(IfVcaGetCounterConfig::IID, reinterpret_cast<void**>(&get)) && get) {
                get->res().config = deviceCounters;
                get->setResult(true);
                get->release();
            } else if (message->queryInterface(IfVcaSetCounterConfig::IID, reinterpret_cast<void**>(&set)) && set) {
                deviceCounters = set->req().config;
                ++sets;
                set->setResult(true);
                set->release();
            } else if (message->queryInterface(IfVcaRenameCounter::IID, reinterpret_cast<void**>(&rename))
                && rename) {
                ++renames;
                for (QVcaCounterConfig& c : deviceCounters)
                    if (c.name == rename->req().oldName)
                        c.name = rename->req().newName;
                rename->setResult(true);
                rename->release();
            }
        });
        providerQueue.waitIdle();
    }
    void open()
    {
        view = std::make_unique<QVcaCountersView>(&hux, QStringLiteral("VcaCountersView.object.vca.counters..") + kDevice,
            nullptr, nullptr, QContextData(), &host);
    }
    void choose(const QString& name)
    {
        const auto found = view->countersList()->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        view->countersList()->setCurrentItem(found.first());
    }
    static QStringList rows(QTreeWidget* tree)
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(0);
        return out;
    }
    static QTreeWidgetItem* row(QTreeWidget* tree, const QString& text)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == text)
                return tree->topLevelItem(i);
        return nullptr;
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < view->countersList()->count(); ++i)
            out << view->countersList()->item(i)->text();
        return out;
    }

    QFakeClockScheduler mainThread;
    QViewManager views;
    std::unique_ptr<QDeviceManager> devices;
    std::unique_ptr<FakeIoProvider> objectsProvider;
    std::unique_ptr<FakeIoProvider> countersProvider;
    std::mutex mutex;
    QList<QVcaElementInfo> rules;
    QList<QVcaCounterConfig> deviceCounters;
    int sets = 0;
    int renames = 0;
    QStringList answers;
    QStringList asked;
    bool yes = true;
    QStringList warnings;
    QStringList informations;
    BoxCloser boxes;
    QWidget host;
    std::unique_ptr<QVcaCountersView> view;
};

} // namespace

TEST_F(VcaCountersViewTest, ACounterShowsItsCameraRulesAndRectangle)
{
    open();
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_EQ(listed(), QStringList { "In" });
    EXPECT_FALSE(view->configBox()->isEnabled()) << "no counter chosen yet";
    ASSERT_NE(view->videoView(), nullptr);
    choose("In");
    EXPECT_TRUE(view->configBox()->isEnabled());
    EXPECT_EQ(view->resetBox()->currentText(), "1 hour");
    EXPECT_EQ(view->cameraBox()->selectedObject(), "video..live..0..srv.1..0");
    EXPECT_EQ(view->videoView()->property("videoChannel").toString(), "video..live..0..srv.1..0");
    EXPECT_EQ(rows(view->incRules()), (QStringList { "Door", "Fence", "In" }));
    EXPECT_EQ(row(view->incRules(), "Door")->checkState(0), Qt::Checked);
    EXPECT_TRUE(row(view->incRules(), "In")->isDisabled()) << "a rule named like a counter";
    EXPECT_TRUE(view->osdBox()->isChecked());
    EXPECT_EQ(view->videoView()->property("overlayRect").toRect(), QRect(QPoint(1000, 1000), QPoint(3000, 2000)));

    // Camera 2 offers only its rules and drops every check.
    view->cameraBox()->setSelectedObject("video..live..0..srv.1..1");
    EXPECT_EQ(rows(view->incRules()), QStringList { "Door" });
    EXPECT_EQ(row(view->incRules(), "Door")->checkState(0), Qt::Unchecked);
    view->cameraBox()->setSelectedObject("video..live..0..srv.1..2");
    EXPECT_EQ(rows(view->decRules()), QStringList { "Fence" });
}

TEST_F(VcaCountersViewTest, AddingChecksNamesAndApplyStoresTheWholeList)
{
    open();
    answers = QStringList { "In" };
    view->addCounter();
    EXPECT_EQ(warnings, QStringList { "Counter with this name already exists!" });
    EXPECT_EQ(listed(), QStringList { "In" });
    answers = QStringList { "" };
    view->addCounter();
    EXPECT_EQ(listed(), QStringList { "In" }) << "an empty name does nothing";
    answers = QStringList { "Out" };
    view->addCounter();
    EXPECT_EQ(listed(), (QStringList { "In", "Out" }));
    EXPECT_EQ(view->countersList()->currentItem()->text(), "Out");
    // "Show OSD" on the preview, a rule of camera 1, then Apply.
    view->osdBox()->setChecked(false);
    view->osdBox()->setChecked(true);
    EXPECT_EQ(view->videoView()->property("overlayRect").toRect(), QRect(QPoint(5000, 5000), QPoint(5999, 5399)));
    row(view->decRules(), "Fence")->setCheckState(0, Qt::Checked);
    view->resetBox()->setCurrentIndex(10);
    view->applyChanges();
    ASSERT_EQ(sets, 1);
    ASSERT_EQ(deviceCounters.size(), 2);
    const QVcaCounterConfig out = deviceCounters[1];
    EXPECT_EQ(out.name, "Out");
    EXPECT_EQ(out.resetConfig, 10);
    EXPECT_EQ(out.camera.number, 0);
    EXPECT_EQ(out.camera.rect.x1, 5000);
    EXPECT_EQ(out.camera.rect.y1, 5000);
    EXPECT_EQ(out.camera.rect.x2, 5999);
    EXPECT_EQ(out.camera.rect.y2, 5399);
    ASSERT_EQ(out.decRules.size(), 1);
    EXPECT_EQ(out.decRules[0].rule, "Fence");
    EXPECT_EQ(out.decRules[0].camera, 0);
    EXPECT_EQ(deviceCounters[0].incRules.size(), 1) << "the other counter unchanged";

    // Unchecked "Show OSD" stores zeros at the next store.
    view->osdBox()->setChecked(false);
    view->applyChanges();
    EXPECT_EQ(deviceCounters[1].camera.rect.x2, 0);
    EXPECT_EQ(deviceCounters[1].camera.rect.y2, 0);
}

TEST_F(VcaCountersViewTest, RemovingWithoutApplyLeavesTheDeviceAlone)
{
    open();
    choose("In");
    yes = false;
    view->removeCounter();
    EXPECT_EQ(listed(), QStringList { "In" });
    yes = true;
    view->removeCounter();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(view->configBox()->isEnabled());
    view.reset();
    EXPECT_EQ(deviceCounters.size(), 1) << "nothing applied";
    EXPECT_EQ(sets, 0);
}

TEST_F(VcaCountersViewTest, RenamingGoesToTheDeviceAndKeepsUnappliedAdditions)
{
    open();
    answers = QStringList { "Out" };
    view->addCounter();
    choose("In");
    answers = QStringList { "In" };
    view->renameCounter();
    EXPECT_EQ(renames, 0) << "the same name sends nothing";
    answers = QStringList { "Out" };
    view->renameCounter();
    EXPECT_EQ(renames, 0) << "an existing name is refused first";
    EXPECT_EQ(warnings, QStringList { "Counter with this name already exists!" });
    answers = QStringList { "Entrance" };
    view->renameCounter();
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(listed(), (QStringList { "Entrance", "Out" })) << "read anew, the unapplied addition kept";
    EXPECT_EQ(informations, QStringList { "All scheduler actions should be updated manually to reflect new counter name." });
    EXPECT_EQ(deviceCounters.size(), 1);
    EXPECT_EQ(deviceCounters[0].name, "Entrance");
}

TEST_F(VcaCountersViewTest, ADeviceRectangleWithoutAreaShowsNoOsd)
{
    const QVcaRect cases[] = { { 2000, 1000, 2000, 3000 }, { 1000, 2000, 3000, 2000 }, { 5000, 5000, 1000, 6000 } };
    for (const QVcaRect& r : cases) {
        SCOPED_TRACE(r.x2);
        deviceCounters[0].camera.rect = r;
        open();
        choose("In");
        EXPECT_FALSE(view->osdBox()->isChecked());
        view->applyChanges();
        EXPECT_EQ(deviceCounters[0].camera.rect.x1, 0) << "stored as no rectangle";
        deviceCounters[0].camera.rect = r;
    }
}
