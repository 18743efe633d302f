// The zone and sensor configuration views over the engine's real zone and sensor objects, with a
// provider that answers the rename and the in-process alarm object of the central server.
#include "alarmkit.h"

#include "config/qalarmsystemitemconfigview.h"
#include "dialogs/qcmddialog.h"
#include "fakealarmobject.h"
#include "widgets/qdvralarmcombobox.h"

#include <QtWidgets/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using namespace alarmkit;

namespace {

// A host as the view host dialog is: it offers Apply when asked and emits apply().
class Host : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

QDvrAlarmConfiguration alarm(const QString& id, const QString& name)
{
    QDvrAlarmConfiguration c;
    c.id = id;
    c.name = name;
    return c;
}

class ConfigViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(30000, 50);
        zoneProvider = bench.provide(zoneName(0));
        sensorProvider = bench.provide(sensorName(1));
        central.reset(new FakeAlarmObject(&bench.app, &bench.providerQueue, QStringLiteral("centralServer")));
        ASSERT_TRUE(central->bind());
        central->setConfigurations({ alarm("a1", "Intruder"), alarm("a2", "Fire") });
        bench.settle();
        bench.hux.gui.runPending();
    }
    void TearDown() override
    {
        central.reset();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    // The names of the HardwareSetChannelName requests the provider received.
    QStringList renames(FakeIoProvider* provider)
    {
        bench.providerQueue.waitIdle();
        QStringList names;
        for (const QIfPtr<IfHardwareSetChannelName>& cmd : provider->receivedOf<IfHardwareSetChannelName>())
            names << cmd->req().name;
        provider->clear();
        return names;
    }

    Bench bench;
    FakeIoProvider* zoneProvider = nullptr;
    FakeIoProvider* sensorProvider = nullptr;
    std::unique_ptr<FakeAlarmObject> central;
    BoxCloser boxes;
};

} // namespace

TEST_F(ConfigViewsTest, TheZoneViewShowsItsHeaderNameActionAndAsksForApply)
{
    Host host;
    QAlarmSystemZoneConfigView view(
        &bench.hux, QStringLiteral("AlarmSystemZoneConfigView.") + zoneName(0), nullptr, nullptr, {}, &host);
    EXPECT_EQ(view.objectName(), "QAlarmSystemZoneConfigView");
    EXPECT_EQ(view.itemObject(), zoneName(0)) << "the whole rest of the name, its '..' kept";
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_TRUE(view.isEnabled());
    QLabel* header = view.headerLabel();
    EXPECT_EQ(header->objectName(), "configLabel_1");
    EXPECT_EQ(header->text(), "Zone configuration");
    EXPECT_EQ(header->font().pointSize(), 12);
    EXPECT_EQ(header->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(header->palette().color(QPalette::Active, QPalette::Window), QColor(105, 105, 105));
    EXPECT_EQ(header->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(120, 120, 120));
    EXPECT_TRUE(header->autoFillBackground());
    EXPECT_EQ(header->margin(), 10);
    EXPECT_EQ(header->minimumHeight(), 40);
    EXPECT_EQ(header->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(view.nameEdit()->text(), "Hall");
    ASSERT_TRUE(view.actionButton()->defaultAction());
    EXPECT_EQ(view.actionButton()->defaultAction()->metaObject()->className(), std::string("QAlarmSystemZoneAction"));
    EXPECT_EQ(view.alarmComboBox()->cause().eventType, 203);
    EXPECT_EQ(view.alarmComboBox()->cause().sourceType, "zone");
}

TEST_F(ConfigViewsTest, TheAlarmEventTypeFollowsPolonInTheDeviceIdCaseSensitively)
{
    struct Case
    {
        const char* object;
        int zone;
        int sensor;
    };
    const Case cases[] = {
        { "zone..live..0..panel..1", 203, 232 },
        { "zone..live..0..polon.1..1", 204, 237 },
        { "zone..live..0..Polon.1..1", 203, 232 },
        { "zone..live..0..firepolon..1", 204, 237 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(QAlarmSystemItemConfigView::alarmEventType(c.object, 203, 204), c.zone);
        EXPECT_EQ(QAlarmSystemItemConfigView::alarmEventType(c.object, 232, 237), c.sensor);
    }
}

TEST_F(ConfigViewsTest, ApplySendsTheNameAsTypedAndAFailureShowsTheStatus)
{
    Host host;
    QAlarmSystemZoneConfigView view(
        &bench.hux, QStringLiteral("AlarmSystemZoneConfigView.") + zoneName(0), nullptr, nullptr, {}, &host);
    const QStringList typed { "Hall", "  Front hall ", "", "<b>x" };
    for (const QString& name : typed) {
        SCOPED_TRACE(name.toStdString());
        view.nameEdit()->setText(name);
        emit host.apply();
        EXPECT_EQ(renames(zoneProvider), QStringList({ name }));
        EXPECT_EQ(view.nameEdit()->text(), name);
    }
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("\n").toStdString();
    zoneProvider->setAnswer(IfCmdBase::PermissionDenied);
    emit host.apply();
    EXPECT_EQ(renames(zoneProvider).size(), 1);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].contains("HardwareSetChannelName")) << boxes.boxes[0].toStdString();
}

TEST_F(ConfigViewsTest, TheAlarmBindingIsAssignedAtOnceAndSurvivesCancel)
{
    {
        Host host;
        QAlarmSystemSensorConfigView view(
            &bench.hux, QStringLiteral("AlarmSystemSensorConfigView.") + sensorName(1), nullptr, nullptr, {}, &host);
        QDvrAlarmComboBox* box = view.alarmComboBox();
        EXPECT_EQ(box->cause().eventType, 232);
        const int fire = box->findData(QStringLiteral("a2"));
        ASSERT_GE(fire, 0);
        box->setCurrentIndex(fire);
        bench.providerQueue.waitIdle();
        bench.hux.gui.runPending();
        EXPECT_EQ(central->binding(box->cause()), "a2");
        // The host is cancelled: the view goes without apply().
    }
    EXPECT_EQ(renames(sensorProvider), QStringList());
    const QDvrAlarmCause cause { 232, QStringLiteral("panel"), QStringLiteral("sensor"), 1 };
    EXPECT_EQ(central->binding(cause), "a2");
}

TEST_F(ConfigViewsTest, ASensorShowsItsZonesButtonOnlyWhenThePanelReportedAZone)
{
    Host host;
    const QString name = QStringLiteral("AlarmSystemSensorConfigView.") + sensorName(1);
    {
        QAlarmSystemSensorConfigView view(&bench.hux, name, nullptr, nullptr, {}, &host);
        EXPECT_EQ(view.objectName(), "QAlarmSystemSensorConfigView");
        EXPECT_EQ(view.windowTitle(), "Sensor configuration");
        EXPECT_EQ(view.headerLabel()->text(), "Sensor configuration");
        EXPECT_EQ(view.nameEdit()->text(), "Window");
        EXPECT_TRUE(view.zoneLabel()->isHidden());
        EXPECT_TRUE(view.zoneButton()->isHidden());
        ASSERT_TRUE(view.actionButton()->defaultAction());
        EXPECT_EQ(view.actionButton()->defaultAction()->metaObject()->className(),
            std::string("QAlarmSystemSensorAction"));
    }
    bench.sensor(sensorName(1))->setZone(zoneName(2));
    QAlarmSystemSensorConfigView view(&bench.hux, name, nullptr, nullptr, {}, &host);
    EXPECT_FALSE(view.zoneLabel()->isHidden());
    EXPECT_EQ(view.zoneLabel()->text(), "Associated zone:");
    ASSERT_TRUE(view.zoneButton()->defaultAction());
    EXPECT_EQ(view.zoneButton()->defaultAction()->metaObject()->className(), std::string("QAlarmSystemZoneAction"));
    EXPECT_EQ(view.zoneButton()->defaultAction()->text(), "Store");
}

TEST_F(ConfigViewsTest, WithoutTheObjectTheFormIsInertAndApplySendsNothing)
{
    struct Case
    {
        const char* what;
        QString name;
    };
    const Case cases[] = {
        { "no point", QStringLiteral("AlarmSystemZoneConfigView") },
        { "unknown object", QStringLiteral("AlarmSystemZoneConfigView.nosuch..live..0..panel..1") },
        { "unknown sensor", QStringLiteral("AlarmSystemSensorConfigView.nosuch..live..0..panel..1") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        QAssertCapture asserts;
        std::unique_ptr<QAlarmSystemItemConfigView> view;
        if (c.name.startsWith("AlarmSystemSensor"))
            view.reset(new QAlarmSystemSensorConfigView(&bench.hux, c.name, nullptr, nullptr, {}, &host));
        else
            view.reset(new QAlarmSystemZoneConfigView(&bench.hux, c.name, nullptr, nullptr, {}, &host));
        EXPECT_FALSE(asserts.texts().isEmpty()) << "the failed lookup is reported";
        EXPECT_FALSE(view->isEnabled());
        EXPECT_EQ(view->nameEdit()->text(), QString());
        EXPECT_TRUE(view->actionButton()->isHidden());
        EXPECT_FALSE(view->actionButton()->defaultAction());
        view->nameEdit()->setText("x");
        emit host.apply();
        EXPECT_EQ(renames(zoneProvider), QStringList());
        EXPECT_EQ(renames(sensorProvider), QStringList());
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

#include "qalarmsystemconfigviews_test.moc"
