// The scheduler's plate event and activate-recognition dialogs against a fake scheduler object:
// what a Get answer fills, the device and camera lists' edge cases, and what OK sends (and that the
// dialog closes even when the scheduler refuses).

#include "config/qlprscheduleractionconfigview.h"
#include "config/qlprschedulereventconfigview.h"
#include "lprconfigkit.h"
#include "messageboxcloser.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace lprconfigkit;

namespace {

QStringList texts(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

QList<QLprDeviceInfo> devices()
{
    return { deviceInfo(QStringLiteral("srv.1"), QStringLiteral("Recorder"), { 2, 0 }, { "Lane", "Entry" }),
        deviceInfo(QStringLiteral("srv.2"), QStringLiteral("Parking"), { 4, 5, 6 }, { "North", "South" }),
        deviceInfo(QStringLiteral("srv.3"), QStringLiteral("Empty"), {}, {}) };
}

struct SchedulerFixture : ::testing::Test
{
    ConfigBench bench;

    template <class T> std::unique_ptr<T> open()
    {
        auto view = std::make_unique<T>(&bench.hux, QString(), nullptr, nullptr, QContextData());
        view->setTaskId(QStringLiteral("task-1"));
        view->setItemId(QStringLiteral("item-7"));
        view->setSchedulerName(Scheduler);
        view->load();
        return view;
    }
};

} // namespace

TEST_F(SchedulerFixture, EventFormFromItsAnswer)
{
    QGetLprSchedulerEventRes& item = bench.eventItem;
    item.devicesInfo = devices();
    item.deviceId = QStringLiteral("srv.2");
    item.licenceNo = QStringLiteral("LU 1");
    item.direction = 2;
    item.source = 5;
    item.status = -2;
    auto view = open<QLprSchedulerEventConfigView>();
    EXPECT_EQ(view->windowTitle(), QStringLiteral("LPR event"));
    const QList<QGetLprSchedulerEventReq> asked = bench.take(bench.eventGets);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].taskId, QStringLiteral("task-1"));
    EXPECT_EQ(asked[0].eventId, QStringLiteral("item-7"));
    EXPECT_EQ(texts(view->deviceBox()), (QStringList { "Recorder", "Parking", "Empty" }));
    EXPECT_EQ(view->deviceBox()->currentText(), QStringLiteral("Parking"));
    EXPECT_EQ(texts(view->cameraBox()), (QStringList { "All", "North", "South" })) << "no camera 6 without a name";
    EXPECT_EQ(view->cameraBox()->currentText(), QStringLiteral("South"));
    EXPECT_EQ(view->licenceNumberEdit()->text(), QStringLiteral("LU 1"));
    EXPECT_EQ(view->directionBox()->currentText(), QStringLiteral("Leave"));
    EXPECT_EQ(view->statusBox()->currentText(), QStringLiteral("Unknown"));
    EXPECT_EQ(texts(view->statusBox()), (QStringList { "All", "Unknown", "Ignored", "Authorized", "Wanted" }));

    view->licenceNumberEdit()->setText(QStringLiteral("WA"));
    view->statusBox()->setCurrentIndex(4);
    view->directionBox()->setCurrentIndex(1);
    view->buttonBox()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(view->result(), QDialog::Accepted);
    const QList<QSetLprSchedulerEventReq> sent = bench.take(bench.eventSets);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].taskId, QStringLiteral("task-1"));
    EXPECT_EQ(sent[0].eventId, QStringLiteral("item-7"));
    EXPECT_EQ(sent[0].deviceId, QStringLiteral("srv.2"));
    EXPECT_EQ(sent[0].source, 5);
    EXPECT_EQ(sent[0].licenceNo, QStringLiteral("WA"));
    EXPECT_EQ(sent[0].direction, 1);
    EXPECT_EQ(sent[0].status, 2);
    EXPECT_EQ(sent[0].owner, 0);
}

TEST_F(SchedulerFixture, EventEdgeCases)
{
    QGetLprSchedulerEventRes& item = bench.eventItem;
    item.devicesInfo = devices();
    // A doubled device id: the later cameras replace the earlier ones, the later entry is selected.
    item.devicesInfo << deviceInfo(QStringLiteral("srv.1"), QStringLiteral("Recorder again"), { 9 }, { "Nine" });
    item.deviceId = QStringLiteral("srv.1");
    item.source = 0; // the earlier table's camera
    item.status = 7;
    item.direction = 5;
    auto view = open<QLprSchedulerEventConfigView>();
    EXPECT_EQ(view->deviceBox()->currentIndex(), 3);
    EXPECT_EQ(texts(view->cameraBox()), (QStringList { "All", "Nine" }));
    EXPECT_EQ(view->cameraBox()->currentText(), QStringLiteral("All")) << "an unknown source";
    EXPECT_EQ(view->statusBox()->currentIndex(), -1) << "an unmatched status";
    // Choosing another device resets the camera to "All".
    view->deviceBox()->setCurrentIndex(1);
    EXPECT_EQ(texts(view->cameraBox()), (QStringList { "All", "North", "South" }));
    EXPECT_EQ(view->cameraBox()->currentIndex(), 0);
    view->cameraBox()->setCurrentIndex(1);
    view->deviceBox()->setCurrentIndex(0);
    EXPECT_EQ(view->cameraBox()->currentIndex(), 0);
    view->accept();
    const QList<QSetLprSchedulerEventReq> sent = bench.take(bench.eventSets);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].deviceId, QStringLiteral("srv.1"));
    EXPECT_EQ(sent[0].source, -1);
    EXPECT_EQ(sent[0].status, 0) << "no status entry sends 0";
    EXPECT_EQ(sent[0].direction, 0) << "no direction shown sends All";
    EXPECT_TRUE(sent[0].licenceNo.isEmpty());

    // An unknown device selects the first one.
    item.deviceId = QStringLiteral("srv.9");
    auto unknown = open<QLprSchedulerEventConfigView>();
    EXPECT_EQ(unknown->deviceBox()->currentIndex(), 0);
}

TEST_F(SchedulerFixture, EventFailuresStillClose)
{
    bench.eventGetStatus = IfCmdBase::Failed;
    bench.eventSetStatus = IfCmdBase::Failed;
    BoxCloser closer;
    auto view = open<QLprSchedulerEventConfigView>();
    EXPECT_EQ(view->deviceBox()->count(), 0);
    EXPECT_EQ(view->statusBox()->count(), 5) << "the entries from construction";
    view->accept();
    EXPECT_EQ(view->result(), QDialog::Accepted);
    EXPECT_EQ(closer.boxes,
        (QStringList { "LprGetSchedulerEvent: Unable to get configuration!\r\nUnknown error!",
            "LprSetSchedulerEvent: Unable to set configuration!\r\nUnknown error!" }));
    const QList<QSetLprSchedulerEventReq> sent = bench.take(bench.eventSets);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].deviceId.isEmpty());
    EXPECT_EQ(sent[0].status, -1) << "the first status entry, All";
}

TEST_F(SchedulerFixture, ActionFormAndEdgeCases)
{
    QLprGetSchedulerActionRes& item = bench.actionItem;
    item.devicesInfo = devices();
    item.deviceId = QStringLiteral("srv.1");
    item.channel = 2;
    auto view = open<QLprSchedulerActionConfigView>();
    EXPECT_EQ(view->windowTitle(), QStringLiteral("LPR activate action"));
    const QList<QLprGetSchedulerActionReq> asked = bench.take(bench.actionGets);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].actionId, QStringLiteral("item-7"));
    EXPECT_EQ(texts(view->cameraBox()), (QStringList { "Entry", "Lane" })) << "no All";
    EXPECT_EQ(view->cameraBox()->currentText(), QStringLiteral("Lane"));
    view->accept();
    QList<QLprSetSchedulerActionReq> sent = bench.take(bench.actionSets);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].taskId, QStringLiteral("task-1"));
    EXPECT_EQ(sent[0].actionId, QStringLiteral("item-7"));
    EXPECT_EQ(sent[0].deviceId, QStringLiteral("srv.1"));
    EXPECT_EQ(sent[0].channel, 2);

    // A stored channel the device lost: its first camera; another device: its first camera; a device
    // without cameras: channel 0.
    item.channel = 7;
    auto lost = open<QLprSchedulerActionConfigView>();
    EXPECT_EQ(lost->cameraBox()->currentText(), QStringLiteral("Entry"));
    lost->deviceBox()->setCurrentIndex(1);
    EXPECT_EQ(lost->cameraBox()->currentText(), QStringLiteral("North"));
    lost->deviceBox()->setCurrentIndex(2);
    EXPECT_EQ(lost->cameraBox()->count(), 0);
    lost->accept();
    sent = bench.take(bench.actionSets);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].deviceId, QStringLiteral("srv.3"));
    EXPECT_EQ(sent[0].channel, 0);
}

TEST_F(SchedulerFixture, ActionFailuresStillClose)
{
    bench.actionGetStatus = IfCmdBase::Failed;
    bench.actionSetStatus = IfCmdBase::Failed;
    BoxCloser closer;
    auto view = open<QLprSchedulerActionConfigView>();
    view->accept();
    EXPECT_EQ(view->result(), QDialog::Accepted);
    EXPECT_EQ(closer.boxes,
        (QStringList { "LprGetSchedulerAction: Unable to get configuration!\r\nUnknown error!",
            "LprSetSchedulerAction: Unable to set configuration!\r\nUnknown error!" }));
    // Without a scheduler nothing is read or sent, and OK still closes.
    AssertCounter asserts;
    QLprSchedulerActionConfigView alone(&bench.hux, QString(), nullptr, nullptr, QContextData());
    alone.load();
    alone.accept();
    EXPECT_EQ(alone.result(), QDialog::Accepted);
    EXPECT_EQ(asserts.count(), 2);
    EXPECT_EQ(bench.take(bench.actionSets).size(), 1) << "only the first dialog's";
}
