// The five alarm-system item dialogs against the engine's own scheduler with the landed zone and
// sensor items (their Get and Set answered by the real items, the zone and sensor lists built by the
// real device manager), and their form states on their own.
#include "alarmkit.h"

#include "app/qapp.h"
#include "app/qcoreconnectionmanager.h"
#include "callbacks/qobjectproxyobserver.h"
#include "dialogs/qviewhostdialog.h"
#include "dvrmanager/qdvrmanagermessages.h"
#include "qalarmsystemactions.h"
#include "qalarmsystemevents.h"
#include "scheduler/qalarmsystemschedulerforms.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulermessages.h"
#include "scheduler/qschedulersensoractionconfigview.h"
#include "scheduler/qschedulersensoreventconfigview.h"
#include "scheduler/qschedulersensortemperatureeventconfigview.h"
#include "scheduler/qschedulerzoneactionconfigview.h"
#include "scheduler/qschedulerzoneeventconfigview.h"
#include "tasks/qcmdwait.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace alarmkit;
namespace F = AlarmSystemSchedulerForms;

namespace {

constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

class RootHux : public FakeHux
{
public:
    RootHux() { FakeHux::appLog = &log; }
    Log log;
};

// The workstation's server controller as far as the remote-element choice asks it: the servers the
// scheduler's items may use, a list the test changes.
class ServerList
{
public:
    ServerList(IfTaskQueue* queue, const QString& device)
        : m_proxy(new QObjectProxyObserver(queue, device))
        , m_device(device)
    {
        m_proxy->registerHandler(this, &ServerList::get);
    }
    bool publish(IfObjectManager* objects)
    {
        return m_proxy->connectEx(objects, QStringLiteral("object.dvrController..") + m_device);
    }
    QStringList ids;

private:
    void get(int, IfDvrGetServersToConnect* cmd)
    {
        cmd->res().dvrIds = ids;
        cmd->setResult(true);
    }
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    QString m_device;
};

std::function<void(QDialog*)> g_inDialog;
void runInDialog(QDialog* dialog)
{
    if (g_inDialog)
        g_inDialog(dialog);
}

class SchedulerViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QCmdDialog::setDelays(30000, 50);
        m_app.reset(new QApp(m_dir.path(),
            { "hux", "-settings_path", m_dir.path() + "/settings", "-log_path", m_dir.path() + "/logs" }, "hux",
            false, false));
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QScheduler("hux")));
        registerAlarmSystemMessages(m_app->ioManager());
        registerDvrManagerMessages(m_app->ioManager());
        m_app->init();
        ASSERT_TRUE(registerSchedulerZoneEvent(m_app.get()));
        ASSERT_TRUE(registerSchedulerSensorEvent(m_app.get()));
        ASSERT_TRUE(registerSchedulerSensorTemperatureEvent(m_app.get()));
        ASSERT_TRUE(registerSchedulerZoneAction(m_app.get()));
        ASSERT_TRUE(registerSchedulerSensorAction(m_app.get()));
        // The connection loads the engine, which routes the items' commands from then on.
        ASSERT_TRUE(m_app->coreConnectionManager()->connect("server1", QString(), QString()));
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_app->devices()->device("panel", &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(QStringLiteral(
            "<device name=\"Panel\"><types>"
            "<type id=\"zone\" name=\"Zones\" liveMask=\"11\"><item number=\"0\" name=\"Hall\"/>"
            "<item number=\"1\" name=\"Store\"/></type>"
            "<type id=\"sensor\" name=\"Sensors\" liveMask=\"11\">"
            "<item number=\"0\" name=\"Boiler\" properties=\"temperature\"/><item number=\"1\" name=\"Window\"/></type>"
            "</types></device>")));
        device->setOnline(true);
        hux.coreApp = m_app.get();
        auto add = make<IfSchedulerSetTaskItem>();
        add->req().info = { task, "Task", false };
        ASSERT_EQ(send(add.get()), IfCmdBase::Success);
    }
    void TearDown() override
    {
        QSchedulerItemConfigView::setDialogRunner(nullptr);
        g_inDialog = nullptr;
        m_servers.reset();
        m_app->coreConnectionManager()->disconnect();
        m_app->exit();
        m_app.reset();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    template <class If> QIfPtr<If> make()
    {
        If* typed = nullptr;
        EXPECT_TRUE(m_app->ioManager()->create(&typed));
        return QIfPtr<If>::adopt(typed);
    }
    int send(IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_app->objects()->object("scheduler..hux", &raw));
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 10000, true);
        return command->state();
    }
    QString addEvent(const QString& factory)
    {
        auto cmd = make<IfSchedulerAddEvent>();
        cmd->req().taskId = task;
        cmd->req().factoryId = factory;
        EXPECT_EQ(send(cmd.get()), IfCmdBase::Success) << factory.toStdString();
        return cmd->res().eventId;
    }
    QString addAction(const QString& factory)
    {
        auto cmd = make<IfSchedulerAddAction>();
        cmd->req().taskId = task;
        cmd->req().factoryId = factory;
        EXPECT_EQ(send(cmd.get()), IfCmdBase::Success) << factory.toStdString();
        return cmd->res().actionId;
    }
    // Runs a Set or Get of the family, filled by fill; the command for reading back.
    template <class If, class Fill> QIfPtr<If> run(Fill fill)
    {
        auto cmd = make<If>();
        fill(cmd->req());
        EXPECT_EQ(send(cmd.get()), IfCmdBase::Success);
        return cmd;
    }
    template <class View> std::unique_ptr<View> open(const QString& item, const QString& scheduler = "scheduler..hux")
    {
        auto view = std::make_unique<View>(&hux, "View", nullptr, nullptr, QContextData());
        view->setTaskId(task);
        view->setItemId(item);
        if (!scheduler.isEmpty())
            view->setSchedulerName(scheduler);
        view->load();
        return view;
    }
    static QStringList objectsOf(QXmlComboBox* box)
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(box->tree()); *it; ++it)
            if (auto* x = dynamic_cast<QXmlTreeWidgetItem*>(*it))
                if (!x->object().isEmpty())
                    out << x->object();
        return out;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ServerList> m_servers;
    BoxCloser boxes;
    std::unique_ptr<QApp> m_app;
    RootHux hux;
    QString task = "t1";
};

} // namespace

// ---- form states on their own

TEST(AlarmSchedulerForms, ValueListsKeepTheirOrderAndAStoredValueOutsideThemSelectsNothing)
{
    EXPECT_EQ(F::sensorStates().size(), 13);
    EXPECT_EQ(F::sensorStates().first().text, "Sensor alarm");
    EXPECT_EQ(F::sensorStates().last().value, 0);
    const QList<F::Entry> alarms = F::zoneAlarmStates();
    QStringList texts;
    for (const F::Entry& e : alarms)
        texts << QStringLiteral("%1=%2").arg(e.text).arg(e.value);
    EXPECT_EQ(texts.join(", "),
        "None=-1, Zone alarm=3, Fire alarm=4, Sensors violated=2, Zone blocked=1, Alarm memory=5, "
        "Fire alarm memory=6, Alarms blocked=1, No alarm=0");
    struct Case
    {
        qint32 stored;
        int index;
        qint32 written;
    };
    for (const Case& c : { Case { 1, 4, 1 }, Case { 7, -1, 0 }, Case { -1, 0, -1 }, Case { 0, 8, 0 } }) {
        SCOPED_TRACE(c.stored);
        F::ZoneEventForm form;
        QAlarmSystemGetSchedulerZoneEventRes res;
        res.alarmState = c.stored;
        res.zoneState = c.stored;
        F::apply(form, res);
        EXPECT_EQ(form.alarmIndex, c.index);
        EXPECT_EQ(F::request(form, "t", "e", "z").alarmState, c.written);
    }
}

TEST(AlarmSchedulerForms, TemperatureBoundsAreTenThousandthsRoundedToTheFieldsOneDecimal)
{
    struct Case
    {
        const char* what;
        qint64 lower, upper;          // stored
        bool lowerChecked, upperChecked;
        double lowerShown, upperShown;
        qint64 lowerWritten, upperWritten;
    };
    const Case cases[] = {
        { "above only", 215000, kMax, true, false, 21.5, 0, 215000, kMax },
        { "below only, negative", kMin, -1000, false, true, 0, -0.1, kMin, -1000 },
        { "both, finer than a decimal", 215432, 301499, true, true, 21.5, 30.1, 215000, 301000 },
        { "beyond the field's range", kMin + 1, kMax - 1, true, true, -1000000, 1000000, -10000000000LL,
            10000000000LL },
        { "neither", kMin, kMax, false, false, 0, 0, kMin, kMax },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QAlarmSystemGetSensorTemperatureEventRes res;
        res.lowerBound = c.lower;
        res.upperBound = c.upper;
        F::TemperatureEventForm form;
        F::apply(form, res);
        EXPECT_EQ(form.lowerChecked, c.lowerChecked);
        EXPECT_EQ(form.upperChecked, c.upperChecked);
        EXPECT_DOUBLE_EQ(form.lower, c.lowerShown);
        EXPECT_DOUBLE_EQ(form.upper, c.upperShown);
        EXPECT_EQ(form.isValid(), c.lowerChecked || c.upperChecked);
        const QAlarmSystemSetSensorTemperatureEventReq req = F::request(form, "t", "e", "s");
        EXPECT_EQ(req.lowerBound, c.lowerWritten);
        EXPECT_EQ(req.upperBound, c.upperWritten);
    }
    EXPECT_EQ(F::boundOf(21.55), 216000) << "one decimal first, then the scale";
    EXPECT_EQ(F::boundOf(-0.05), -1000) << QString::number(-0.05, 'f', 1).toStdString();
}

TEST(AlarmSchedulerForms, AnActionListWithoutTheStoredTypeSelectsNothingAndWritesZero)
{
    QAlarmSystemSchedulerGetZoneActionRes res;
    res.actions = { { 1, "Disarm" }, { 3, "Force arm" } };
    res.actionType = 3;
    res.persistent = true;
    F::ActionForm form;
    F::apply(form, res);
    EXPECT_EQ(form.actionIndex, 1);
    EXPECT_EQ(F::zoneActionRequest(form, "t", "a", "z").actionType, 3);
    EXPECT_TRUE(F::zoneActionRequest(form, "t", "a", "z").persistent);
    res.actionType = 0;
    F::apply(form, res);
    EXPECT_EQ(form.actionIndex, -1);
    EXPECT_EQ(F::zoneActionRequest(form, "t", "a", "z").actionType, 0);
}

// ---- the dialogs against the real scheduler

TEST_F(SchedulerViewsTest, TheSensorStateDialogShowsTheStoredItemAndWritesWhatIsChosen)
{
    const QString item = addEvent("SchedulerSensorEvent");
    run<IfAlarmSystemSetSchedulerSensorEvent>([&](QAlarmSystemSetSchedulerSensorEventReq& r) {
        r.taskId = task;
        r.eventId = item;
        r.sensorId = sensorName(1);
        r.sensorState = 7;
        r.activationTime = 12;
    });
    auto view = open<QSchedulerSensorEventConfigView>(item);
    EXPECT_EQ(view->windowTitle(), "Sensor state changed");
    EXPECT_EQ(view->size(), QSize(350, 200));
    EXPECT_EQ(view->objectBox()->objectName(), "sensorComboBox");
    EXPECT_EQ(view->remoteButton()->text(), "Add remote element...");
    EXPECT_EQ(objectsOf(view->objectBox()), QStringList({ sensorName(0), sensorName(1) }));
    EXPECT_EQ(view->objectBox()->selectedObject(), sensorName(1));
    EXPECT_EQ(view->stateBox()->currentText(), "Alarm memory");
    EXPECT_EQ(view->activateAfterBox()->value(), 12);
    view->objectBox()->setSelectedObject(sensorName(0));
    view->stateBox()->setCurrentIndex(view->stateBox()->findData(11));
    view->activateAfterBox()->setValue(3);
    view->buttonBox()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(view->result(), QDialog::Accepted);
    auto back = run<IfAlarmSystemGetSchedulerSensorEvent>([&](QAlarmSystemGetSchedulerSensorEventReq& r) {
        r.taskId = task;
        r.eventId = item;
    });
    EXPECT_EQ(back->res().sensorId, sensorName(0));
    EXPECT_EQ(back->res().sensorState, 11);
    EXPECT_EQ(back->res().activationTime, 3);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("\n").toStdString();
}

TEST_F(SchedulerViewsTest, TheZoneStateDialogLeavesAnUnlistedStateUnselectedAndWritesZeroAndAnEmptyZone)
{
    const QString item = addEvent("SchedulerZoneEvent");
    run<IfAlarmSystemSetSchedulerZoneEvent>([&](QAlarmSystemSetSchedulerZoneEventReq& r) {
        r.taskId = task;
        r.eventId = item;
        r.zoneId = zoneName(1);
        r.zoneState = 1;
        r.alarmState = 7;
    });
    auto view = open<QSchedulerZoneEventConfigView>(item);
    EXPECT_EQ(view->windowTitle(), "Zone state changed");
    EXPECT_EQ(view->objectBox()->selectedObject(), zoneName(1));
    EXPECT_EQ(view->armingStateBox()->currentText(), "Armed");
    EXPECT_EQ(view->alarmStateBox()->currentIndex(), -1) << "7 (test) is not offered";
    view->objectBox()->setSelectedObject(QString());
    view->accept();
    auto back = run<IfAlarmSystemGetSchedulerZoneEvent>([&](QAlarmSystemGetSchedulerZoneEventReq& r) {
        r.taskId = task;
        r.eventId = item;
    });
    EXPECT_EQ(back->res().zoneId, QString()) << "no zone chosen: an empty id";
    EXPECT_EQ(back->res().alarmState, 0);
    EXPECT_EQ(back->res().zoneState, 1);
}

TEST_F(SchedulerViewsTest, TheTemperatureDialogWritesItsBoundsAndRefusesNone)
{
    const QString item = addEvent("SchedulerSensorTemperatureEvent");
    auto view = open<QSchedulerSensorTemperatureEventConfigView>(item);
    EXPECT_EQ(view->windowTitle(), "Temperature change event");
    EXPECT_EQ(objectsOf(view->objectBox()), QStringList({ sensorName(0) })) << "only sensors with a temperature";
    EXPECT_EQ(view->lowerBoundSpinBox()->decimals(), 1);
    EXPECT_EQ(view->lowerBoundSpinBox()->suffix(), QString::fromUtf8(" \u00b0C"));
    struct Case
    {
        const char* what;
        bool lower, upper;
        double lowerValue, upperValue;
        qint64 lowerWritten, upperWritten;
    };
    const Case cases[] = {
        { "above 21.5", true, false, 21.5, 0, 215000, kMax },
        { "below -0.1", false, true, 0, -0.1, kMin, -1000 },
        { "between", true, true, -5, 30.1, -50000, 301000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = open<QSchedulerSensorTemperatureEventConfigView>(item);
        v->objectBox()->setSelectedObject(sensorName(0));
        v->lowerBoundBox()->setChecked(c.lower);
        v->upperBoundBox()->setChecked(c.upper);
        EXPECT_EQ(v->lowerBoundSpinBox()->isEnabled(), c.lower);
        v->lowerBoundSpinBox()->setValue(c.lowerValue);
        v->upperBoundSpinBox()->setValue(c.upperValue);
        v->accept();
        EXPECT_EQ(v->result(), QDialog::Accepted);
        auto back = run<IfAlarmSystemGetSchedulerSensorTemperatureEvent>(
            [&](QAlarmSystemGetSensorTemperatureEventReq& r) {
                r.taskId = task;
                r.eventId = item;
            });
        EXPECT_EQ(back->res().lowerBound, c.lowerWritten);
        EXPECT_EQ(back->res().upperBound, c.upperWritten);
        EXPECT_EQ(back->res().sensorId, sensorName(0));
    }
    // A stored bound finer than a decimal comes back rounded, and OK writes the rounded value.
    run<IfAlarmSystemSetSchedulerSensorTemperatureEvent>([&](QAlarmSystemSetSensorTemperatureEventReq& r) {
        r.taskId = task;
        r.eventId = item;
        r.sensorId = sensorName(0);
        r.lowerBound = 215432;
        r.upperBound = kMax;
    });
    auto rounded = open<QSchedulerSensorTemperatureEventConfigView>(item);
    EXPECT_DOUBLE_EQ(rounded->lowerBoundSpinBox()->value(), 21.5);
    EXPECT_FALSE(rounded->upperBoundBox()->isChecked());
    rounded->accept();
    auto back = run<IfAlarmSystemGetSchedulerSensorTemperatureEvent>([&](QAlarmSystemGetSensorTemperatureEventReq& r) {
        r.taskId = task;
        r.eventId = item;
    });
    EXPECT_EQ(back->res().lowerBound, 215000);

    // No bound: a warning, nothing written, the dialog stays open.
    auto none = open<QSchedulerSensorTemperatureEventConfigView>(item);
    none->lowerBoundBox()->setChecked(false);
    none->upperBoundBox()->setChecked(false);
    none->setResult(-1);
    none->accept();
    EXPECT_EQ(none->result(), -1);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0], "Invalid condition: No valid temperature condition was defined!");
    back = run<IfAlarmSystemGetSchedulerSensorTemperatureEvent>([&](QAlarmSystemGetSensorTemperatureEventReq& r) {
        r.taskId = task;
        r.eventId = item;
    });
    EXPECT_EQ(back->res().lowerBound, 215000);
}

TEST_F(SchedulerViewsTest, TheActionDialogsOfferTheEnginesActionsAndWriteTheChoice)
{
    const QString zoneItem = addAction("SchedulerZoneAction");
    run<IfAlarmSystemSchedulerSetZoneAction>([&](QAlarmSystemSchedulerSetZoneActionReq& r) {
        r.taskId = task;
        r.actionId = zoneItem;
        r.zoneId = zoneName(0);
        r.actionType = 3;
        r.persistent = true;
    });
    auto zone = open<QSchedulerZoneActionConfigView>(zoneItem);
    EXPECT_EQ(zone->windowTitle(), "Change zone state");
    EXPECT_GE(zone->actionBox()->count(), 2);
    EXPECT_EQ(zone->actionBox()->currentData().toInt(), 3);
    EXPECT_TRUE(zone->persistentBox()->isChecked());
    zone->actionBox()->setCurrentIndex(zone->actionBox()->findData(1));
    zone->persistentBox()->setChecked(false);
    zone->accept();
    auto zoneBack = run<IfAlarmSystemSchedulerGetZoneAction>([&](QAlarmSystemSchedulerGetZoneActionReq& r) {
        r.taskId = task;
        r.actionId = zoneItem;
    });
    EXPECT_EQ(zoneBack->res().actionType, 1);
    EXPECT_FALSE(zoneBack->res().persistent);
    EXPECT_EQ(zoneBack->res().zoneId, zoneName(0));

    const QString sensorItem = addAction("SchedulerSensorAction");
    auto sensor = open<QSchedulerSensorActionConfigView>(sensorItem);
    EXPECT_EQ(sensor->windowTitle(), "Block sensor");
    EXPECT_GE(sensor->actionBox()->count(), 2);
    sensor->objectBox()->setSelectedObject(sensorName(1));
    sensor->actionBox()->setCurrentIndex(sensor->actionBox()->findData(1));
    sensor->accept();
    auto sensorBack = run<IfAlarmSystemSchedulerGetSensorAction>([&](QAlarmSystemSchedulerGetSensorActionReq& r) {
        r.taskId = task;
        r.actionId = sensorItem;
    });
    EXPECT_EQ(sensorBack->res().sensorId, sensorName(1));
    EXPECT_EQ(sensorBack->res().actionType, 1);
}

TEST_F(SchedulerViewsTest, AReloadReplacesTheFormsSelectionsWithTheStoredOnes)
{
    const QString item = addEvent("SchedulerSensorEvent");
    const qint32 stored = run<IfAlarmSystemGetSchedulerSensorEvent>([&](QAlarmSystemGetSchedulerSensorEventReq& r) {
        r.taskId = task;
        r.eventId = item;
    })->res().sensorState;
    auto view = open<QSchedulerSensorEventConfigView>(item);
    view->stateBox()->setCurrentIndex(3);
    ASSERT_NE(view->stateBox()->currentData().toInt(), stored);
    view->objectBox()->setSelectedObject(sensorName(1));
    view->load();
    EXPECT_EQ(view->stateBox()->currentData().toInt(), stored);
    EXPECT_EQ(view->objectBox()->selectedObject(), QString());
}

TEST_F(SchedulerViewsTest, AFailedGetKeepsTheConstructionStateAndAFailedSetStillCloses)
{
    const QString item = addEvent("SchedulerZoneEvent");
    auto view = open<QSchedulerZoneEventConfigView>(item, "scheduler..nosuch");
    ASSERT_EQ(boxes.boxes.size(), 1) << "the failed Get is shown";
    EXPECT_EQ(objectsOf(view->objectBox()), QStringList());
    EXPECT_EQ(view->armingStateBox()->currentText(), "None");
    EXPECT_EQ(view->alarmStateBox()->currentText(), "None");
    EXPECT_EQ(view->activateAfterBox()->value(), 0);
    view->accept();
    EXPECT_EQ(view->result(), QDialog::Accepted);
    EXPECT_EQ(boxes.boxes.size(), 2) << "the failed Set is shown too";

    auto temperature = open<QSchedulerSensorTemperatureEventConfigView>(item, "scheduler..nosuch");
    EXPECT_TRUE(temperature->lowerBoundBox()->isChecked());
    EXPECT_TRUE(temperature->upperBoundBox()->isChecked());
    EXPECT_DOUBLE_EQ(temperature->lowerBoundSpinBox()->value(), 0);
    auto action = open<QSchedulerZoneActionConfigView>(item, "scheduler..nosuch");
    EXPECT_EQ(action->actionBox()->count(), 0);
}

TEST_F(SchedulerViewsTest, WithoutASchedulerNothingIsSentAndOkStillCloses)
{
    const QString item = addEvent("SchedulerSensorEvent");
    const qint32 stored = run<IfAlarmSystemGetSchedulerSensorEvent>([&](QAlarmSystemGetSchedulerSensorEventReq& r) {
        r.taskId = task;
        r.eventId = item;
    })->res().sensorState;
    QAssertCapture asserts;
    auto view = open<QSchedulerSensorEventConfigView>(item, QString());
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_proxy)"));
    view->stateBox()->setCurrentIndex(2);
    view->accept();
    EXPECT_EQ(view->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    auto back = run<IfAlarmSystemGetSchedulerSensorEvent>([&](QAlarmSystemGetSchedulerSensorEventReq& r) {
        r.taskId = task;
        r.eventId = item;
    });
    EXPECT_EQ(back->res().sensorState, stored) << "nothing was written";
    EXPECT_NE(view->stateBox()->currentData().toInt(), stored);
}

TEST_F(SchedulerViewsTest, AddRemoteElementReloadsTheItemWithANewGetWhenTheServersChanged)
{
    m_servers.reset(new ServerList(m_app->mainThread(), QStringLiteral("hux")));
    m_servers->ids = QStringList() << QStringLiteral("dvr1");
    ASSERT_TRUE(m_servers->publish(m_app->objects()));
    const QString item = addEvent("SchedulerZoneEvent");
    run<IfAlarmSystemSetSchedulerZoneEvent>([&](QAlarmSystemSetSchedulerZoneEventReq& r) {
        r.taskId = task;
        r.eventId = item;
        r.zoneId = zoneName(0);
        r.zoneState = 3;
        r.alarmState = -1;
    });
    auto view = open<QSchedulerZoneEventConfigView>(item);
    ASSERT_EQ(view->armingStateBox()->currentText(), "Time to exit");
    QSchedulerItemConfigView::setDialogRunner(&runInDialog);
    QString shown;
    // The same servers after the choice: nothing is read again.
    g_inDialog = [&](QDialog* dialog) { shown = static_cast<QViewHostDialog*>(dialog)->viewName(); };
    view->armingStateBox()->setCurrentIndex(1);
    view->remoteButton()->click();
    EXPECT_EQ(shown, "DvrTreeEditView.object.dvrController..hux");
    EXPECT_EQ(view->armingStateBox()->currentText(), "Armed") << "kept: no new Get";
    // Another server chosen: a new Get replaces the form's selections with the stored ones.
    g_inDialog = [&](QDialog*) { m_servers->ids.append(QStringLiteral("dvr2")); };
    view->remoteButton()->click();
    EXPECT_EQ(view->armingStateBox()->currentText(), "Time to exit");
    EXPECT_EQ(view->objectBox()->selectedObject(), zoneName(0));
}
