// The two door scheduler dialogs against a fake scheduler object that answers the four door
// scheduler commands and keeps what it is told to store.
#include "scheduler/qdoorschedulereventconfigview.h"
#include "scheduler/qschedulerdooractionconfigview.h"

#include "doorkit.h"
#include "messageboxcloser.h"
#include "objects/qobjectproxy.h"
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <mutex>

using namespace doorkit;

namespace {

const QString Scheduler = QStringLiteral("object.scheduler..acs");

class DoorSchedulerDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.registry.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&bench.app)).get());
        provider = std::make_unique<FakeIoProvider>(&bench.providerQueue, QStringLiteral("acs"));
        provider->bind(&bench.registry, Scheduler);
        bench.settle();
        provider->setReply([this](IfMsgBase* message) {
            std::lock_guard<std::mutex> lock(mutex);
            IfDoorGetSchedulerEvent* getEvent = nullptr;
            IfDoorSetSchedulerEvent* setEvent = nullptr;
            IfDoorGetSchedulerAction* getAction = nullptr;
            IfDoorSetSchedulerAction* setAction = nullptr;
            IfCmd* cmd = nullptr;
            if (message->queryInterface(IfDoorGetSchedulerEvent::IID, reinterpret_cast<void**>(&getEvent))) {
                getEventReq = getEvent->req();
                getEvent->res() = eventRes;
                cmd = getEvent;
            } else if (message->queryInterface(IfDoorSetSchedulerEvent::IID, reinterpret_cast<void**>(&setEvent))) {
                storedEvents << setEvent->req();
                cmd = setEvent;
            } else if (message->queryInterface(IfDoorGetSchedulerAction::IID, reinterpret_cast<void**>(&getAction))) {
                getAction->res() = actionRes;
                cmd = getAction;
            } else if (message->queryInterface(IfDoorSetSchedulerAction::IID, reinterpret_cast<void**>(&setAction))) {
                storedActions << setAction->req();
                cmd = setAction;
            }
            if (cmd) {
                if (status != IfCmdBase::Success)
                    cmd->setError(status);
                cmd->release();
            }
        });
        provider->setAnswer(IfCmdBase::Success);
        provider->clear();
    }
    template <class T> std::unique_ptr<T> open(const QString& scheduler = Scheduler)
    {
        auto dialog = std::make_unique<T>(&bench.hux, "Config", nullptr, nullptr, QContextData(), nullptr);
        dialog->setTaskId("task1");
        dialog->setItemId("item1");
        dialog->setSchedulerName(scheduler);
        return dialog;
    }
    static QList<int> data(QComboBox* box)
    {
        QList<int> out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemData(i).toInt();
        return out;
    }
    static QDoorShortInfo door(int index, const QString& name, const QString& device)
    {
        QDoorShortInfo d;
        d.index = index;
        d.name = name;
        d.deviceId = device;
        return d;
    }

    DoorBench bench;
    std::unique_ptr<FakeIoProvider> provider;
    std::mutex mutex;
    int status = IfCmdBase::Success;
    QDoorGetSchedulerEventReq getEventReq;
    QDoorGetSchedulerEventRes eventRes;
    QDoorGetSchedulerActionRes actionRes;
    QList<QDoorSetSchedulerEventReq> storedEvents;
    QList<QDoorSetSchedulerActionReq> storedActions;
};

} // namespace

TEST_F(DoorSchedulerDialogsTest, TheDoorKeyRoundTripsAndShortBytesKeepTheCleared)
{
    const QDoorShortInfo gate = door(3, "Gate \"1\"", "subdevice.a.kols");
    const QByteArray key = QDoorSchedulerEventConfigView::doorKey(gate);
    EXPECT_EQ(key.size(), 4 + 4 + 2 * gate.name.size() + 4 + 2 * gate.deviceId.size());
    EXPECT_EQ(key.left(4), QByteArray("\x03\x00\x00\x00", 4));
    const QDoorShortInfo back = QDoorSchedulerEventConfigView::doorOfKey(key);
    EXPECT_EQ(back.index, 3);
    EXPECT_EQ(back.name, gate.name);
    EXPECT_EQ(back.deviceId, gate.deviceId);
    EXPECT_EQ(QDoorSchedulerEventConfigView::doorOfKey(QByteArray("\x01\x00", 2)).index, -1);
    const QDoorShortInfo cut = QDoorSchedulerEventConfigView::doorOfKey(key.left(key.size() - 1));
    EXPECT_EQ(cut.index, 3);
    EXPECT_EQ(cut.name, gate.name);
    EXPECT_EQ(cut.deviceId, "");
}

TEST_F(DoorSchedulerDialogsTest, TheEventDialogShowsTheStoredEventAndStoresTheForm)
{
    eventRes.doors = { door(0, "Front", "kols"), door(3, "Gate", "kols") };
    QDoorUserInfo ada;
    ada.dbId = 7;
    ada.name = "Ada";
    eventRes.users = { ada };
    eventRes.doorNumber = 3;
    eventRes.cardNo = "C7";
    eventRes.userId = 7;
    eventRes.type = 2;
    eventRes.state = 43;
    eventRes.direction = 1;
    eventRes.deviceId = "kols";
    auto dialog = open<QDoorSchedulerEventConfigView>();
    dialog->load();
    EXPECT_EQ(getEventReq.taskId, "task1");
    EXPECT_EQ(getEventReq.eventId, "item1");
    EXPECT_EQ(dialog->doorBox()->currentText(), "Gate");
    EXPECT_EQ(dialog->cardEdit()->text(), "C7");
    EXPECT_EQ(dialog->userBox()->currentText(), "Ada");
    EXPECT_EQ(dialog->typeBox()->currentData().toInt(), 2);
    EXPECT_EQ(data(dialog->stateBox()), QList<int>({ -1, 40, 41, 42, 43, 45, 46, 44 }));
    EXPECT_EQ(dialog->stateBox()->currentData().toInt(), 43);
    EXPECT_EQ(dialog->directionBox()->currentIndex(), 1);
    // A type change resets the state.
    dialog->typeBox()->setCurrentIndex(dialog->typeBox()->findData(3));
    EXPECT_EQ(dialog->stateBox()->currentIndex(), 0);
    dialog->accept();
    ASSERT_EQ(storedEvents.size(), 1);
    EXPECT_EQ(storedEvents[0].taskId, "task1");
    EXPECT_EQ(storedEvents[0].eventId, "item1");
    EXPECT_EQ(storedEvents[0].doorNumber, 3);
    EXPECT_EQ(storedEvents[0].deviceId, "kols");
    EXPECT_EQ(storedEvents[0].cardNo, "C7");
    EXPECT_EQ(storedEvents[0].userId, 7);
    EXPECT_EQ(storedEvents[0].type, 3);
    EXPECT_EQ(storedEvents[0].state, -1);
    EXPECT_EQ(storedEvents[0].direction, 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(DoorSchedulerDialogsTest, AStoredDoorThatIsGoneSelectsAllAndAllTypesListEveryState)
{
    eventRes.doors = { door(0, "Front", "kols") };
    eventRes.doorNumber = 9;
    eventRes.deviceId = "kols";
    eventRes.type = -1;
    eventRes.state = -1;
    auto dialog = open<QDoorSchedulerEventConfigView>();
    dialog->load();
    EXPECT_EQ(dialog->doorBox()->currentIndex(), 0);
    EXPECT_EQ(dialog->typeBox()->currentIndex(), 0);
    const QList<int> states = data(dialog->stateBox());
    EXPECT_EQ(states.mid(0, 17), QList<int>({ -1, 0, 1, 2, 3, 4, 5, 6, 7, 40, 41, 42, 43, 45, 46, 44, 10 }));
    EXPECT_EQ(states.mid(states.size() - 6), QList<int>({ 63, 64, 65, 30, 31, 32 }));
    dialog->accept();
    ASSERT_EQ(storedEvents.size(), 1);
    EXPECT_EQ(storedEvents[0].doorNumber, -1);
    EXPECT_EQ(storedEvents[0].deviceId, "");
}

TEST_F(DoorSchedulerDialogsTest, FailuresAreSaidAndOkStillCloses)
{
    status = IfCmdBase::InvalidArgument;
    BoxCloser boxes;
    auto dialog = open<QDoorSchedulerEventConfigView>();
    dialog->load();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].contains("Unable to get configuration!")) << boxes.boxes[0].toStdString();
    EXPECT_EQ(dialog->doorBox()->count(), 1) << "the lists of the empty answer";
    EXPECT_EQ(dialog->typeBox()->count(), 11);
    dialog->accept();
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[1].contains("Unable to set configuration!"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    auto action = open<QSchedulerDoorActionConfigView>();
    action->load();
    EXPECT_TRUE(boxes.boxes.value(2).contains("Unable to get configuration!"));
    EXPECT_EQ(data(action->stateBox()), QList<int>({ 1, 2, 3, 4, 5, 6, 7 }));
    action->accept();
    EXPECT_TRUE(boxes.boxes.value(3).contains("Unable to set configuration!"));
    EXPECT_EQ(action->result(), QDialog::Accepted);
}

TEST_F(DoorSchedulerDialogsTest, WithoutTheSchedulerNothingIsSentAndTheFormStaysAsBuilt)
{
    auto dialog = open<QDoorSchedulerEventConfigView>(QString());
    EXPECT_EQ(dialog->proxy(), nullptr);
    dialog->load();
    EXPECT_EQ(dialog->doorBox()->count(), 0);
    dialog->accept();
    auto action = open<QSchedulerDoorActionConfigView>(QString());
    action->load();
    EXPECT_EQ(action->stateBox()->count(), 0);
    action->accept();
    EXPECT_EQ(action->result(), QDialog::Accepted);
    EXPECT_TRUE(provider->received().isEmpty());
}

// A door chosen by keyboard is stored as a click stores it: the arrow keys on the closed box, from
// the stored door and from an action that has none yet (the box shows the list's root).
TEST_F(DoorSchedulerDialogsTest, ADoorChosenByKeyboardIsStoredAsAClickStoresIt)
{
    actionRes.doors = QStringLiteral("<item text=\"Devices\"><item text=\"Gate\" object=\"door..live..0..acs..3\"/>"
                                     "<item text=\"Front\" object=\"door..live..0..acs..0\"/></item>");
    struct Case
    {
        const char* stored;
        const char* chosen;
    };
    for (const Case& c : { Case { "door..live..0..acs..3", "door..live..0..acs..0" }, Case { "", "door..live..0..acs..3" } }) {
        SCOPED_TRACE(c.stored);
        storedActions.clear();
        actionRes.doorObject = QLatin1String(c.stored);
        auto dialog = open<QSchedulerDoorActionConfigView>();
        dialog->load();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->doorBox()->setFocus();
        QTest::keyClick(dialog->doorBox(), Qt::Key_Down);
        EXPECT_EQ(dialog->doorBox()->selectedObject(), QLatin1String(c.chosen));
        dialog->accept();
        ASSERT_EQ(storedActions.size(), 1);
        EXPECT_EQ(storedActions[0].doorObject, QLatin1String(c.chosen));
    }
}

TEST_F(DoorSchedulerDialogsTest, TheActionDialogsAfterReleaseRulesDelayAndPermanentChange)
{
    actionRes.doors = QStringLiteral("<item text=\"Devices\"><item text=\"Gate\" object=\"door..live..0..acs..3\"/>"
                                     "<item text=\"Front\" object=\"door..live..0..acs..0\"/></item>");
    actionRes.doorObject = QStringLiteral("door..live..0..acs..3");
    actionRes.newState = 4;
    actionRes.afterState = 2;
    actionRes.delayTime = 30;
    actionRes.persistent = false;
    auto dialog = open<QSchedulerDoorActionConfigView>();
    dialog->load();
    EXPECT_EQ(dialog->doorBox()->selectedObject(), "door..live..0..acs..3");
    EXPECT_EQ(dialog->stateBox()->currentData().toInt(), 4);
    EXPECT_EQ(data(dialog->afterBox()), QList<int>({ 1, 2, 5, 6, 7 })) << "Blocked";
    EXPECT_EQ(dialog->afterBox()->currentData().toInt(), 2);
    EXPECT_EQ(dialog->delayBox()->value(), 30);
    EXPECT_FALSE(dialog->persistBox()->isChecked());
    EXPECT_TRUE(dialog->delayWidget()->isEnabled());
    dialog->stateBox()->setCurrentIndex(dialog->stateBox()->findData(5));
    EXPECT_EQ(data(dialog->afterBox()), QList<int>({ 1 }));
    dialog->stateBox()->setCurrentIndex(dialog->stateBox()->findData(6));
    EXPECT_EQ(data(dialog->afterBox()), QList<int>({ 2 }));
    dialog->stateBox()->setCurrentIndex(dialog->stateBox()->findData(1));
    EXPECT_EQ(data(dialog->afterBox()), QList<int>({ 2, 3, 4, 5, 6, 7 }));
    dialog->delayBox()->setValue(500);
    EXPECT_EQ(dialog->delayBox()->value(), 99);
    dialog->persistBox()->click();
    EXPECT_TRUE(dialog->persistBox()->isChecked());
    EXPECT_FALSE(dialog->delayWidget()->isEnabled());
    dialog->accept();
    ASSERT_EQ(storedActions.size(), 1);
    EXPECT_EQ(storedActions[0].taskId, "task1");
    EXPECT_EQ(storedActions[0].actionId, "item1");
    EXPECT_EQ(storedActions[0].doorObject, "door..live..0..acs..3");
    EXPECT_EQ(storedActions[0].newState, 1);
    EXPECT_EQ(storedActions[0].afterState, 2);
    EXPECT_EQ(storedActions[0].delayTime, 99) << "sent though disabled";
    EXPECT_TRUE(storedActions[0].persistent);
    dialog->persistBox()->click();
    EXPECT_TRUE(dialog->delayWidget()->isEnabled());
}
