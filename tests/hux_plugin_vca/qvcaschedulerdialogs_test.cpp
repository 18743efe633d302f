// The scheduler's three analytics dialogs against a scheduler object served on the engine's real
// registry: the provider answers the Get commands from the item the test stores (and the catalogue
// of the device asked to be described) and keeps what the Set commands write.

#include "dialogs/qcmddialog.h"
#include "messageboxcloser.h"
#include "qvcaschedulercounterconfigview.h"
#include "qvcaschedulereventconfigview.h"
#include "vcakit.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QSpinBox>

using namespace VcaKit;

namespace {

QVcaElementInfo element(const QString& name, const QByteArray& sources)
{
    QVcaElementInfo e;
    e.name = name;
    e.sources = sources;
    return e;
}

QStringList texts(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class VcaDialogTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        serve(QStringLiteral("scheduler..hux"), [this](IfMsgBase* message) { answer(message); });
    }
    void answer(IfMsgBase* message)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const int status = message->isCommand() && failAll ? int(IfCmdBase::Failed) : 0;
        if (auto* get = query<IfVcaGetSchedulerEvent>(message)) {
            described << get->req().deviceToDescribe;
            get->res() = storedEvent;
            const QVcaGetSchedulerEventRes catalogue = catalogues.value(get->req().deviceToDescribe);
            get->res().types = catalogue.types;
            get->res().rules = catalogue.rules;
            get->res().zones = catalogue.zones;
            get->res().classes = catalogue.classes;
            finish(get, status);
        } else if (auto* set = query<IfVcaSetSchedulerEvent>(message)) {
            eventWrites << set->req();
            finish(set, status);
        } else if (auto* get = query<IfVcaGetSchedulerCounter>(message)) {
            described << get->req().deviceToDescribe;
            get->res() = storedCounter;
            get->res().counters = counters.value(get->req().deviceToDescribe.isEmpty() ? storedCounter.deviceId
                                                                                      : get->req().deviceToDescribe);
            finish(get, status);
        } else if (auto* set = query<IfVcaSetSchedulerCounter>(message)) {
            counterWrites << set->req();
            finish(set, status);
        } else if (auto* get = query<IfVcaGetSchedulerCounterAction>(message)) {
            described << get->req().deviceToDescribe;
            get->res() = storedAction;
            get->res().counters = counters.value(get->req().deviceToDescribe.isEmpty() ? storedAction.deviceId
                                                                                      : get->req().deviceToDescribe);
            finish(get, status);
        } else if (auto* set = query<IfVcaSetSchedulerCounterAction>(message)) {
            actionWrites << set->req();
            finish(set, status);
        }
    }
    template <class I> static I* query(IfMsgBase* message)
    {
        I* typed = nullptr;
        if (!message->queryInterface(I::IID, reinterpret_cast<void**>(&typed)) || !typed)
            return nullptr;
        typed->release(); // the provider keeps the message for the test
        return typed;
    }
    template <class C> static void finish(C* cmd, int status)
    {
        if (status)
            cmd->setError(status);
        else
            cmd->setResult(true);
    }
    template <class View> std::unique_ptr<View> open(const QString& name)
    {
        auto view = std::make_unique<View>(&hux, name, nullptr, nullptr, QContextData());
        view->setTaskId(QStringLiteral("t1"));
        view->setItemId(QStringLiteral("i1"));
        view->setSchedulerName(QStringLiteral("scheduler..hux"));
        view->load();
        return view;
    }
    void catalogue(const QString& device)
    {
        QVcaGetSchedulerEventRes c;
        c.types = { { "presence", "Presence" }, { "dwell", "Dwell" } };
        c.rules = { element("Door", QByteArray("\1\0\1", 3)), element("Fence", QByteArray("\0\0\1\1", 4)),
            element("Short", QByteArray("\1", 1)) };
        c.zones = { element("Yard", QByteArray("\1\1\1", 3)) };
        c.classes = { element("person", QByteArray("\0\0\1", 3)), element("car", QByteArray()) };
        catalogues.insert(device, c);
    }

    std::mutex mutex;
    bool failAll = false;
    QStringList described;
    QVcaGetSchedulerEventRes storedEvent;
    QHash<QString, QVcaGetSchedulerEventRes> catalogues;
    QList<QVcaSetSchedulerEventReq> eventWrites;
    QVcaGetSchedulerCounterRes storedCounter;
    QVcaGetSchedulerCounterActionRes storedAction;
    QHash<QString, QStringList> counters;
    QList<QVcaSetSchedulerCounterReq> counterWrites;
    QList<QVcaSetSchedulerCounterActionReq> actionWrites;
    BoxCloser boxes;
};

} // namespace

TEST_F(VcaDialogTest, TheEventDialogFiltersByCameraAndStoresItsChoice)
{
    storedEvent.devices = { { "srv.1", "Server 1" }, { "srv.2", "Server 2" } };
    storedEvent.deviceId = "srv.2";
    storedEvent.source = -1;
    storedEvent.type = "dwell";
    storedEvent.rule = "Door";
    storedEvent.zone = "Yard";
    storedEvent.classId = "person";
    storedEvent.maxDuration = 0;
    catalogue("srv.1");
    catalogue("srv.2");
    auto view = open<QVcaSchedulerEventConfigView>("VcaSchedulerEventConfig");
    EXPECT_EQ(described, (QStringList { "", "srv.2" })) << "the item, then the stored device's catalogue";
    EXPECT_EQ(view->deviceBox()->currentData().toString(), "srv.2");
    EXPECT_EQ(view->sourceBox()->text(), "All cameras");
    EXPECT_EQ(view->maxDurationBox()->value(), 1) << "0 ms shows 1 s";
    EXPECT_EQ(texts(view->typeBox()), (QStringList { "All", "Presence", "Dwell" }));
    EXPECT_EQ(view->typeBox()->currentText(), "Dwell");
    EXPECT_EQ(texts(view->ruleBox()), (QStringList { "All", "Door", "Fence", "Short" })) << "every rule for all";
    EXPECT_EQ(view->ruleBox()->currentText(), "Door");
    EXPECT_EQ(view->classBox()->currentText(), "person");

    // Camera 3 (index 2): only items whose third byte is set; short sources hide an item.
    view->sourceBox()->setValue(3);
    EXPECT_EQ(view->sourceBox()->text(), "Camera 3");
    EXPECT_EQ(texts(view->ruleBox()), (QStringList { "All", "Door", "Fence" }));
    EXPECT_EQ(view->ruleBox()->currentText(), "Door") << "a choice that exists there survives";
    EXPECT_EQ(texts(view->classBox()), (QStringList { "All", "person" }));
    // Camera 2: Door is hidden, so "All" is chosen and an empty rule stored.
    view->sourceBox()->setValue(2);
    EXPECT_EQ(view->ruleBox()->currentText(), "All");
    view->accept();
    EXPECT_EQ(view->result(), QDialog::Accepted);
    ASSERT_EQ(eventWrites.size(), 1);
    const QVcaSetSchedulerEventReq w = eventWrites[0];
    EXPECT_EQ(w.taskId, "t1");
    EXPECT_EQ(w.eventId, "i1");
    EXPECT_EQ(w.deviceId, "srv.2");
    EXPECT_EQ(w.source, 1);
    EXPECT_EQ(w.type, "dwell");
    EXPECT_EQ(w.rule, "");
    EXPECT_EQ(w.zone, "Yard");
    EXPECT_EQ(w.classId, "") << "person does not exist for camera 2";
    EXPECT_EQ(w.maxDuration, 1000);
}

TEST_F(VcaDialogTest, ADeviceChangeReadsItsCatalogueAndReselectsTheStoredChoice)
{
    storedEvent.devices = { { "srv.1", "Server 1" }, { "srv.2", "Server 2" } };
    storedEvent.deviceId = "srv.1";
    storedEvent.source = -1;
    storedEvent.rule = "Door";
    catalogue("srv.2");
    auto view = open<QVcaSchedulerEventConfigView>("VcaSchedulerEventConfig");
    EXPECT_EQ(texts(view->ruleBox()), QStringList { "All" }) << "srv.1 has no catalogue";
    view->deviceBox()->setCurrentIndex(1);
    EXPECT_EQ(described.last(), "srv.2");
    EXPECT_EQ(view->ruleBox()->currentText(), "Door") << "the engine's stored rule";
    view->ruleBox()->setCurrentIndex(2);
    view->deviceBox()->setCurrentIndex(0);
    view->deviceBox()->setCurrentIndex(1);
    EXPECT_EQ(view->ruleBox()->currentText(), "Door") << "not the one just picked";
}

TEST_F(VcaDialogTest, WithoutDevicesOrWithFailingCommandsTheDialogStillCloses)
{
    {
        auto view = open<QVcaSchedulerEventConfigView>("VcaSchedulerEventConfig");
        EXPECT_EQ(view->deviceBox()->count(), 0);
        EXPECT_EQ(texts(view->ruleBox()), QStringList { "All" });
        EXPECT_EQ(texts(view->zoneBox()), QStringList { "All" });
        EXPECT_EQ(texts(view->classBox()), QStringList { "All" });
        view->accept();
        ASSERT_EQ(eventWrites.size(), 1);
        EXPECT_EQ(eventWrites[0].source, 0) << "the stored camera 1 of an empty answer";
        EXPECT_EQ(eventWrites[0].deviceId, "");
    }
    failAll = true;
    boxes.boxes.clear();
    auto view = open<QVcaSchedulerEventConfigView>("VcaSchedulerEventConfig");
    EXPECT_EQ(boxes.boxes.size(), 2) << "load, then the catalogue read that still runs";
    EXPECT_TRUE(boxes.boxes.value(0).contains("Unable to get configuration!"));
    view->accept();
    EXPECT_EQ(view->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.boxes.last().contains("Unable to set configuration!"));

    auto counter = open<QVcaSchedulerCounterConfigView>("VcaSchedulerCounterConfig");
    EXPECT_EQ(counter->deviceBox()->count(), 0) << "filled from an empty answer";
    counter->accept();
    EXPECT_EQ(counter->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.boxes.last().contains("Unable to set configuration!"));
}

TEST_F(VcaDialogTest, ANewCounterItemShowsNothingChosenAndSendsEmptyValues)
{
    storedCounter.devices = { { "srv.1", "Server 1" } };
    counters.insert("", { "In", "Out" });
    auto view = open<QVcaSchedulerCounterConfigView>("VcaSchedulerCounterConfig");
    EXPECT_EQ(view->windowTitle(), "VCA Counter");
    EXPECT_EQ(view->deviceBox()->currentIndex(), -1);
    EXPECT_EQ(view->counterBox()->currentIndex(), -1);
    EXPECT_EQ(view->valueBox()->value(), 0);
    EXPECT_EQ(view->operationBox()->currentIndex(), -1);
    view->accept();
    ASSERT_EQ(counterWrites.size(), 1);
    EXPECT_EQ(counterWrites[0].deviceId, "");
    EXPECT_EQ(counterWrites[0].counterName, "");
    EXPECT_EQ(counterWrites[0].triggerValue, 0);
    EXPECT_EQ(counterWrites[0].triggerOp, 0);
}

TEST_F(VcaDialogTest, TheCounterEventListsTheChosenDevicesCountersAndTakesNegativeThresholds)
{
    storedCounter.devices = { { "srv.1", "Server 1" }, { "srv.2", "Server 2" } };
    storedCounter.deviceId = "srv.1";
    storedCounter.counterName = "In";
    storedCounter.triggerValue = -5;
    storedCounter.triggerOp = 2;
    counters.insert("srv.1", { "In", "Out" });
    counters.insert("srv.2", { "Out", "In", "Gone" });
    auto view = open<QVcaSchedulerCounterConfigView>("VcaSchedulerCounterConfig");
    EXPECT_EQ(texts(view->counterBox()), (QStringList { "In", "Out" }));
    EXPECT_EQ(view->counterBox()->currentText(), "In");
    EXPECT_EQ(view->valueBox()->value(), -5);
    EXPECT_EQ(view->operationBox()->currentText(), "is less than");
    view->deviceBox()->setCurrentIndex(1);
    EXPECT_EQ(described.last(), "srv.2");
    EXPECT_EQ(texts(view->counterBox()), (QStringList { "Out", "In", "Gone" }));
    EXPECT_EQ(view->counterBox()->currentText(), "In");
    view->valueBox()->setValue(-2000000000);
    EXPECT_EQ(view->valueBox()->value(), -999999999);
    view->operationBox()->setCurrentIndex(2);
    view->accept();
    ASSERT_EQ(counterWrites.size(), 1);
    EXPECT_EQ(counterWrites[0].deviceId, "srv.2");
    EXPECT_EQ(counterWrites[0].counterName, "In");
    EXPECT_EQ(counterWrites[0].triggerValue, -999999999);
    EXPECT_EQ(counterWrites[0].triggerOp, 3);

    // A stored counter the device no longer has: none current, an empty name sent.
    storedCounter.counterName = "Lost";
    auto again = open<QVcaSchedulerCounterConfigView>("VcaSchedulerCounterConfig");
    EXPECT_EQ(again->counterBox()->currentIndex(), -1);
    again->accept();
    EXPECT_EQ(counterWrites.last().counterName, "");
}

TEST_F(VcaDialogTest, TheCounterActionSendsResetAsTheLargestIntAndDecrementAsMinusOne)
{
    storedAction.devices = { { "srv.1", "Server 1" } };
    storedAction.deviceId = "srv.1";
    storedAction.counterName = "In";
    storedAction.action = 1;
    counters.insert("srv.1", { "In" });
    auto view = open<QVcaSchedulerCounterActionConfigView>("VcaSchedulerCounterActionConfig");
    EXPECT_EQ(view->actionBox()->currentText(), "Increment");
    const struct
    {
        const char* text;
        qint32 value;
    } cases[] = { { "Reset", 2147483647 }, { "Increment", 1 }, { "Decrement", -1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        view->actionBox()->setCurrentIndex(view->actionBox()->findText(QLatin1String(c.text)));
        view->accept();
        ASSERT_FALSE(actionWrites.isEmpty());
        EXPECT_EQ(actionWrites.last().action, c.value);
        EXPECT_EQ(actionWrites.last().actionId, "i1");
        EXPECT_EQ(actionWrites.last().counterName, "In");
    }
    storedAction.action = 5;
    auto unknown = open<QVcaSchedulerCounterActionConfigView>("VcaSchedulerCounterActionConfig");
    EXPECT_EQ(unknown->actionBox()->currentIndex(), -1) << "no entry for an unknown action";
    unknown->accept();
    EXPECT_EQ(actionWrites.last().action, 0);
}
