// The live events view over the engine's real device manager and object registry, with the GUI's
// real current-item service: the device's "object.vca" is served by a fake provider that answers
// VcaGetInfo, and the test publishes start and end notifications on it as a recorder's
// connection does.

#include "devices/qdevicemanager.h"
#include "fakeclockscheduler.h"
#include "interfaces/ifdeviceinfo.h"
#include "messageboxcloser.h"
#include "qvcaliveview.h"
#include "services/qcurrentitem.h"
#include "vcakit.h"

#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeWidget>

using namespace VcaKit;

namespace {

const QString kDevice = QStringLiteral("srv.1");

class VcaLiveViewTest : public Fixture
{
public:
    void SetUp() override
    {
        Fixture::SetUp();
        devices.reset(new QDeviceManager(&mainThread, &registry, nullptr));
        app.setDevices(devices.get());
        hux.guiScheduler = &gui;
        hux.currentItem = &current;
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices->device(kDevice, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(QStringLiteral(
            "<device><types><type id=\"video\" name=\"Cameras\" liveMask=\"111\"><item number=\"0\" name=\"Gate\"/>"
            "<item number=\"1\" name=\"Hall\"/><item number=\"2\" name=\"(no name)\"/></type></types></device>")));
        settle();
        serve(QStringLiteral("object.vca..") + kDevice, [this](IfMsgBase* message) {
            IfVcaGetInfo* get = nullptr;
            if (!message->queryInterface(IfVcaGetInfo::IID, reinterpret_cast<void**>(&get)) || !get)
                return;
            ++infoRequests;
            get->res().types = { { "presence", "Presence" } };
            if (failInfo)
                get->setError(IfCmdBase::Failed);
            else
                get->setResult(true);
            get->release();
        });
    }
    void TearDown() override
    {
        view.reset();
        provider.reset();
        gui.runPending();
        mainThread.runPending();
        app.setDevices(nullptr);
        Fixture::TearDown();
    }
    void settle()
    {
        for (int n = 0; n < 3; ++n) {
            mainThread.runPending();
            mainThread.advance(1000);
        }
    }
    void openOn(const QString& device)
    {
        current.setDevice(device);
        view = std::make_unique<QVcaLiveView>(&hux, QStringLiteral("VcaLiveView"), nullptr, nullptr, QContextData());
        view->resize(900, 400);
        view->show();
    }
    void post(const QVcaEvent& e)
    {
        IfObjectProxy* raw = nullptr;
        ASSERT_TRUE(registry.object(QStringLiteral("object.vca..") + kDevice, &raw));
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        IfVcaEventNotify* notify = nullptr;
        ASSERT_TRUE(io.create(&notify));
        notify->data().event = e;
        notify->data().dvrId = kDevice;
        proxy->post(notify);
        notify->release();
        gui.runPending();
    }
    static QVcaEvent event(qint64 id, qint64 t1, qint64 t2, int source = 0)
    {
        QVcaEvent e;
        e.id = id;
        e.time1 = t1;
        e.time2 = t2;
        e.source = source;
        e.type = QStringLiteral("presence");
        e.ruleName = QStringLiteral("Door");
        e.zoneName = QStringLiteral("Yard");
        e.className = QStringLiteral("person");
        return e;
    }
    qint64 cell(int row, int column) const
    {
        return view->tree()->topLevelItem(row)->data(column, Qt::UserRole).toLongLong();
    }

    QFakeClockScheduler mainThread;
    QFakeClockScheduler gui;
    std::unique_ptr<QDeviceManager> devices;
    QCurrentItem current { &hux, nullptr };
    std::unique_ptr<QVcaLiveView> view;
    std::atomic<int> infoRequests { 0 };
    bool failInfo = false;
    BoxCloser boxes;
};

} // namespace

TEST_F(VcaLiveViewTest, AStartAppendsARowAndItsEndFillsTheNewestOpenOne)
{
    openOn(kDevice);
    post(event(7, 1000, 0, 2));
    ASSERT_EQ(view->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(infoRequests, 1) << "the type names are asked for at the first event";
    QTreeWidgetItem* row = view->tree()->topLevelItem(0);
    EXPECT_EQ(row->text(QVcaLiveView::TypeColumn), "Presence");
    EXPECT_EQ(row->text(QVcaLiveView::SourceColumn), "Camera 3") << "an unnamed third camera";
    EXPECT_EQ(row->text(QVcaLiveView::RuleColumn), "Door");
    EXPECT_EQ(cell(0, QVcaLiveView::StartColumn), 1000);
    EXPECT_EQ(cell(0, QVcaLiveView::EndColumn), 0);

    // Two open rows of the same event: the end closes the newer one; a filled end is not matched.
    post(event(7, 2000, 0, 2));
    post(event(7, 0, 3000, 2));
    EXPECT_EQ(cell(0, QVcaLiveView::EndColumn), 0);
    EXPECT_EQ(cell(1, QVcaLiveView::EndColumn), 3000);
    post(event(7, 0, 4000, 2));
    EXPECT_EQ(cell(0, QVcaLiveView::EndColumn), 4000);
    post(event(7, 0, 5000, 2));
    ASSERT_EQ(view->tree()->topLevelItemCount(), 3) << "no open row left: the end is a row of its own";
    EXPECT_EQ(cell(2, QVcaLiveView::StartColumn), 0);
    EXPECT_EQ(cell(2, QVcaLiveView::EndColumn), 5000);
    // Another source does not match.
    post(event(8, 6000, 0, 0));
    post(event(8, 0, 7000, 1));
    EXPECT_EQ(view->tree()->topLevelItemCount(), 5);
    EXPECT_EQ(view->tree()->topLevelItem(3)->text(QVcaLiveView::SourceColumn), "Gate");
    EXPECT_EQ(infoRequests, 1);
}

TEST_F(VcaLiveViewTest, TheHundredAndFirstEventRemovesTheOldestAndTheListFollowsItsEnd)
{
    openOn(kDevice);
    for (int i = 1; i <= 101; ++i)
        post(event(i, i * 1000, 0));
    ASSERT_EQ(view->tree()->topLevelItemCount(), QVcaLiveView::MaxRows);
    EXPECT_EQ(cell(0, QVcaLiveView::TypeColumn), 2) << "the first event went";
    QScrollBar* bar = view->tree()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()) << "followed every new row";
    // An end for the removed row appends a row.
    post(event(1, 0, 500));
    EXPECT_EQ(view->tree()->topLevelItemCount(), QVcaLiveView::MaxRows);
    EXPECT_EQ(cell(QVcaLiveView::MaxRows - 1, QVcaLiveView::EndColumn), 500);

    // Scrolled away from the end, new rows do not move the list.
    bar->setValue(0);
    post(event(300, 300000, 0));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(VcaLiveViewTest, ADeviceChangeEmptiesTheListAndAFailedCatalogueLeavesTypesEmpty)
{
    failInfo = true;
    openOn(kDevice);
    post(event(1, 1000, 0));
    ASSERT_EQ(view->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(view->tree()->topLevelItem(0)->text(QVcaLiveView::TypeColumn), "");
    ASSERT_FALSE(boxes.boxes.isEmpty());
    EXPECT_TRUE(boxes.boxes.last().contains("Unable to get VCA configuration!"));
    post(event(2, 2000, 0));
    EXPECT_EQ(infoRequests, 1) << "not asked again until the next subscription";

    current.setDevice(QStringLiteral("srv.none"));
    EXPECT_EQ(view->tree()->topLevelItemCount(), 0);
    post(event(3, 3000, 0));
    EXPECT_EQ(view->tree()->topLevelItemCount(), 0) << "no longer subscribed";
    current.setDevice(kDevice);
    failInfo = false;
    post(event(4, 4000, 0));
    EXPECT_EQ(infoRequests, 2);
    EXPECT_EQ(view->tree()->topLevelItem(0)->text(QVcaLiveView::TypeColumn), "Presence");
}

TEST_F(VcaLiveViewTest, ShowingAnEventsCameraMakesItTheCurrentChannel)
{
    openOn(kDevice);
    post(event(1, 1000, 0, 1));
    view->showCameraForEvent(0);
    EXPECT_EQ(current.videoChannel(), QStringLiteral("video..live..0..srv.1..1"));
    view->showCameraForEvent(5);
    EXPECT_EQ(current.videoChannel(), QStringLiteral("video..live..0..srv.1..0")) << "no such row: camera 0";
}
