// The PC health view against the fake hardware-monitor object: the plugin's registrations, the
// limits loaded into the form, the readings under their groups with their icons and texts (in two
// locales), the poll interval as the server's interval sets it, polling stopped when monitoring is
// off, what Apply sends, the check box resetting the interval, a failed poll keeping the last
// readings, readings of an unknown type left out, and an inert view without an object.

#include "qhardwaremonitorconfigview.h"
#include "qhuxpluginhardwaremonitor.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakehardwaremonitorobject.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "userstestkit.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/apploginterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "services/qviewmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "testtime.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString MonitorObject = QStringLiteral("object.hardware.monitor..centralServer");
const QString ViewName = QStringLiteral("HardwareMonitorConfigView.") + MonitorObject;

class MonitorHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class MonitorLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

// "ok" is green, "warning" red, anything else grey; the names asked for are kept.
class MonitorIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int overlay = 0) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int, int) override
    {
        asked << name;
        return QIcon(pixmap(name));
    }
    QPixmap pixmap(const QString& name, int = 0, int = 0) override
    {
        QPixmap p(8, 8);
        p.fill(name == "ok" ? Qt::green : name == "warning" ? Qt::red : Qt::gray);
        return p;
    }
    QStringList asked;
};

class MonitorEngine
{
public:
    MonitorEngine()
    {
        QCmdDialog::setDelays(20, 5);
        registerHardwareMonitorMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        registry.registerObject("object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        hux.coreApp = &app;
        hux.appLog = &log;
        hux.iconManager = &icons;
        hux.guiScheduler = &gui;
    }
    ~MonitorEngine()
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        monitor.unbind();
        monitor.releasePending();
        queue.waitIdle();
        QCoreApplication::processEvents();
        messages.exit();
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeThreadQueue queue;
    FakeHardwareMonitorObject monitor { &queue };
    MonitorLog log;
    MonitorIcons icons;
    QCoreTaskScheduler2 gui;
    MonitorHux hux;
};

bool waitUntil(const std::function<bool()>& done, int msec = 5000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Waits until the view has no poll pending (the reply has been handled).
bool settled(QHardwareMonitorConfigView& view) { return waitUntil([&] { return !view.pollPending(); }); }

QHardwareMonitorSensorValue sensor(int type, const QString& name, qint64 value, bool alarm = false)
{
    QHardwareMonitorSensorValue v;
    v.hardwareType = 1;
    v.sensorType = type;
    v.sourceName = name;
    v.value = value;
    v.alarm = alarm;
    return v;
}

QHardwareMonitorLimits sampleLimits()
{
    QHardwareMonitorLimits l;
    l.hddMaxTemp = 50;
    l.gpuMaxTemp = 90;
    l.cpuMaxTemp = 70;
    l.minDiskSize = 1536;
    l.minFreeSpace = 2000;
    return l;
}

QStringList childTexts(QTreeWidgetItem* group, int column)
{
    QStringList out;
    for (int i = 0; i < group->childCount(); ++i)
        out << group->child(i)->text(column);
    return out;
}

QRgb iconColour(QTreeWidgetItem* item) { return item->icon(0).pixmap(8, 8).toImage().pixel(2, 2); }

class LocaleScope
{
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST(HardwareMonitorConfigView, PluginRegistersTheFamilyAndTheView)
{
    QViewManager views;
    views.init();
    FakeApp app;
    QIoManager io;
    io.init(&app);
    app.setIoManager(&io);
    MonitorHux hux;
    hux.coreApp = &app;
    hux.viewManager = &views;
    QHuxPluginHardwareMonitor plugin;
    EXPECT_EQ(plugin.objectName(), "HardwareMonitor");
    EXPECT_EQ(plugin.parent(), nullptr);
    EXPECT_EQ(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), static_cast<HuxPluginInterface*>(&plugin));
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_EQ(io.names().size(), 3);
    EXPECT_TRUE(views.hasFactory("HardwareMonitorConfigView"));
    io.exit();
}

TEST(HardwareMonitorConfigView, LoadsTheLimitsAndShowsOnlyTheGroupsThatHaveReadings)
{
    LocaleScope scope(QLocale::c());
    MonitorEngine engine;
    engine.monitor.setLimits(30, sampleLimits());
    engine.monitor.setSensors({ sensor(0, "CPU core", 4550), sensor(0, "GPU", 9512), sensor(0, "Disk 1", 3100) });
    ASSERT_TRUE(engine.monitor.bind(&engine.registry, MonitorObject));
    ModalScript script;
    QHardwareMonitorConfigView view(&engine.hux, ViewName, nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(view.windowTitle(), "PC health");
    EXPECT_EQ(view.tabWidget()->currentIndex(), 0);
    EXPECT_EQ(view.cpuBox()->value(), 70);
    EXPECT_EQ(view.gpuBox()->value(), 90);
    EXPECT_EQ(view.hddTempBox()->value(), 50);
    EXPECT_DOUBLE_EQ(view.diskSizeBox()->value(), 1.5);
    EXPECT_EQ(view.freeSpaceBox()->value(), 2000);
    EXPECT_TRUE(view.monitorBox()->isChecked());
    EXPECT_EQ(view.intervalBox()->value(), 30);
    EXPECT_TRUE(view.intervalBox()->isEnabled());
    ASSERT_TRUE(settled(view));

    QTreeWidget* tree = view.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Temperature");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Free space");
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "Fan");
    EXPECT_EQ(tree->topLevelItem(3)->text(0), "Load");
    EXPECT_FALSE(view.group(0)->isHidden());
    for (int type : { 1, 2, 3 })
        EXPECT_TRUE(view.group(type)->isHidden()) << type;
    EXPECT_EQ(childTexts(view.group(0), 0), (QStringList { "CPU core", "GPU", "Disk 1" }));
    EXPECT_EQ(childTexts(view.group(0), 1).value(0), QString::fromUtf8("45.5 \xc2\xb0" "C"));
    // The GPU (95.12 over 90) and the disk (31 under 50): the fake works the alarms out.
    EXPECT_EQ(iconColour(view.group(0)->child(0)), QColor(Qt::green).rgb());
    EXPECT_EQ(iconColour(view.group(0)->child(1)), QColor(Qt::red).rgb());
    EXPECT_EQ(iconColour(view.group(0)->child(2)), QColor(Qt::green).rgb());
    EXPECT_EQ(view.group(0)->child(0)->flags(), Qt::ItemIsEnabled);
    EXPECT_TRUE(view.group(0)->isExpanded());
    EXPECT_TRUE(script.boxes.isEmpty());

    // The next reading replaces the last one and moves groups in and out of sight.
    engine.monitor.setSensors({ sensor(1, "Fan 1", 120000), sensor(2, "C:", 1536), sensor(3, "CPU", 1234) });
    view.getSensorValues();
    ASSERT_TRUE(settled(view));
    EXPECT_TRUE(view.group(0)->isHidden());
    EXPECT_EQ(view.group(0)->childCount(), 0);
    EXPECT_EQ(childTexts(view.group(1), 1), QStringList { "1200 rpm" });
    EXPECT_EQ(childTexts(view.group(2), 1), QStringList { "1.5 GB" });
    EXPECT_EQ(iconColour(view.group(2)->child(0)), QColor(Qt::red).rgb()) << "1536 MB free, 2000 required";
    EXPECT_EQ(childTexts(view.group(3), 1), QStringList { "12.34 %" });
}

TEST(HardwareMonitorConfigView, ValueTextsInTwoLocales)
{
    const struct
    {
        int type;
        qint64 value;
        const char* c;
        const char* german;
    } rows[] = {
        { 0, 4550, "45.5 \xc2\xb0" "C", "45,5 \xc2\xb0" "C" },
        { 0, -250, "-2.5 \xc2\xb0" "C", "-2,5 \xc2\xb0" "C" },
        { 2, 1024, "1024 MB", "1024 MB" },
        { 2, 1536, "1.5 GB", "1,5 GB" },
        { 2, 0, "0 MB", "0 MB" },
        { 2, 1024 * 2000, "2000.0 GB", "2000,0 GB" },
        { 1, 123456, "1234.56 rpm", "1234,56 rpm" },
        { 3, 5000, "50 %", "50 %" },
        { 9, 150, "1.5", "1,5" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.c);
        {
            LocaleScope scope(QLocale::c());
            EXPECT_EQ(QHardwareMonitorConfigView::sensorValueText(row.type, row.value), QString::fromUtf8(row.c));
        }
        {
            LocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
            QString expected = QString::fromUtf8(row.german);
            EXPECT_EQ(QHardwareMonitorConfigView::sensorValueText(row.type, row.value), expected);
        }
    }
}

TEST(HardwareMonitorConfigView, PollIntervalFollowsTheServersInterval)
{
    const struct
    {
        int serverInterval;
        bool checked;
        int spin;
        int timer; // -1: no further poll
    } rows[] = {
        { 0, false, 1, -1 },
        { 1, true, 1, 1000 },
        { 2, true, 2, 1000 },
        { 3, true, 3, 1500 },
        { 10, true, 10, 5000 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.serverInterval);
        MonitorEngine engine;
        engine.monitor.setLimits(row.serverInterval, sampleLimits());
        engine.monitor.setSensors({ sensor(0, "CPU", 4000) });
        ASSERT_TRUE(engine.monitor.bind(&engine.registry, MonitorObject));
        QHardwareMonitorConfigView view(&engine.hux, ViewName, nullptr, nullptr, QContextData(), nullptr);
        EXPECT_EQ(view.monitorBox()->isChecked(), row.checked);
        EXPECT_EQ(view.intervalBox()->value(), row.spin);
        EXPECT_EQ(view.intervalBox()->isEnabled(), row.checked);
        ASSERT_TRUE(settled(view));
        EXPECT_EQ(view.group(0)->childCount(), 1) << "the first reading is always shown";
        EXPECT_EQ(view.pollTimer()->isActive(), row.timer > 0);
        if (row.timer > 0) {
            EXPECT_EQ(view.pollTimer()->interval(), row.timer);
            // The timer's poll asks again, and only after its reply is the timer started anew.
            engine.monitor.holdSensorReplies(true);
            view.pollTimer()->stop();
            QMetaObject::invokeMethod(view.pollTimer(), "timeout");
            ASSERT_TRUE(waitUntil([&] { return engine.monitor.pendingCount() == 1; }));
            EXPECT_FALSE(view.pollTimer()->isActive());
            engine.monitor.releasePending();
            ASSERT_TRUE(settled(view));
            EXPECT_TRUE(view.pollTimer()->isActive());
        }
        EXPECT_EQ(engine.monitor.count("HardwareMonitorGetSensorValues"), row.timer > 0 ? 2 : 1);
        // The polls are marked as repeated, so that the log keeps them out.
        EXPECT_EQ(engine.monitor.repeatedCount("HardwareMonitorGetSensorValues"),
            engine.monitor.count("HardwareMonitorGetSensorValues"));
    }
}

TEST(HardwareMonitorConfigView, ApplySendsTheFormAndPollsAtOnce)
{
    MonitorEngine engine;
    engine.monitor.setLimits(10, QHardwareMonitorLimits());
    ASSERT_TRUE(engine.monitor.bind(&engine.registry, MonitorObject));
    ModalScript script;
    QHardwareMonitorConfigView view(&engine.hux, ViewName, nullptr, nullptr, QContextData(), nullptr);
    ASSERT_TRUE(settled(view));
    view.cpuBox()->setValue(71);
    view.gpuBox()->setValue(88);
    view.hddTempBox()->setValue(45);
    view.diskSizeBox()->setValue(1.5);
    view.freeSpaceBox()->setValue(900);
    view.monitorBox()->click();
    EXPECT_FALSE(view.monitorBox()->isChecked());
    EXPECT_EQ(view.intervalBox()->value(), 1);
    EXPECT_FALSE(view.intervalBox()->isEnabled());
    EXPECT_EQ(engine.monitor.timeInterval(), 10) << "nothing is sent until Apply";
    const int polls = engine.monitor.count("HardwareMonitorGetSensorValues");
    view.applyButton()->click();
    EXPECT_EQ(engine.monitor.timeInterval(), 0);
    const QHardwareMonitorLimits sent = engine.monitor.limits();
    EXPECT_EQ(sent.cpuMaxTemp, 71);
    EXPECT_EQ(sent.gpuMaxTemp, 88);
    EXPECT_EQ(sent.hddMaxTemp, 45);
    EXPECT_EQ(sent.minDiskSize, 1536);
    EXPECT_EQ(sent.minFreeSpace, 900);
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(engine.monitor.count("HardwareMonitorGetSensorValues"), polls + 1);
    EXPECT_FALSE(view.pollTimer()->isActive()) << "monitoring is off";

    // Checking again resets the interval to 10; gigabytes go back as whole megabytes.
    view.monitorBox()->click();
    EXPECT_TRUE(view.monitorBox()->isChecked());
    EXPECT_EQ(view.intervalBox()->value(), 10);
    EXPECT_TRUE(view.intervalBox()->isEnabled());
    view.intervalBox()->setValue(4);
    view.diskSizeBox()->setValue(2.345);
    view.applyButton()->click();
    EXPECT_EQ(engine.monitor.timeInterval(), 4);
    EXPECT_EQ(engine.monitor.limits().minDiskSize, 2401) << "2.345 GB is 2401.28 MB";
    ASSERT_TRUE(settled(view));
    EXPECT_TRUE(view.pollTimer()->isActive());
    EXPECT_EQ(view.pollTimer()->interval(), 2000);
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join('\n').toStdString();

    // A refused Apply shows its box and polls all the same.
    engine.monitor.failCommand("HardwareMonitorSetLimits", 4);
    const int before = engine.monitor.count("HardwareMonitorGetSensorValues");
    view.applyButton()->click();
    EXPECT_EQ(script.boxes.size(), 1);
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(engine.monitor.count("HardwareMonitorGetSensorValues"), before + 1);
}

TEST(HardwareMonitorConfigView, AFailedPollKeepsTheReadingsAndSchedulesTheNext)
{
    MonitorEngine engine;
    engine.monitor.setLimits(4, QHardwareMonitorLimits());
    engine.monitor.setSensors({ sensor(0, "CPU", 4550) });
    ASSERT_TRUE(engine.monitor.bind(&engine.registry, MonitorObject));
    QHardwareMonitorConfigView view(&engine.hux, ViewName, nullptr, nullptr, QContextData(), nullptr);
    ASSERT_TRUE(settled(view));
    ASSERT_EQ(view.group(0)->childCount(), 1);
    engine.monitor.failCommand("HardwareMonitorGetSensorValues", 5);
    engine.monitor.setSensors({});
    view.pollTimer()->stop();
    view.getSensorValues();
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(childTexts(view.group(0), 0), QStringList { "CPU" });
    EXPECT_TRUE(view.pollTimer()->isActive());
    EXPECT_EQ(view.pollTimer()->interval(), 2000);
}

TEST(HardwareMonitorConfigView, AFailedLoadKeepsTheStartValuesAndDoesNotPoll)
{
    MonitorEngine engine;
    engine.monitor.setLimits(3, sampleLimits());
    engine.monitor.failCommand("HardwareMonitorGetLimits", 5);
    ASSERT_TRUE(engine.monitor.bind(&engine.registry, MonitorObject));
    ModalScript script;
    QHardwareMonitorConfigView view(&engine.hux, ViewName, nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(script.boxes.size(), 1);
    EXPECT_EQ(view.intervalBox()->value(), 10);
    EXPECT_EQ(view.cpuBox()->value(), 0);
    EXPECT_TRUE(view.monitorBox()->isChecked());
    EXPECT_FALSE(view.pollPending());
    EXPECT_EQ(engine.monitor.count("HardwareMonitorGetSensorValues"), 0);
}

TEST(HardwareMonitorConfigView, ReadingsOfAnUnknownTypeAreLeftOut)
{
    MonitorEngine engine;
    QHardwareMonitorConfigView view(&engine.hux, "HardwareMonitorConfigView", nullptr, nullptr, QContextData(), nullptr);
    QAssertCapture asserts;
    view.showSensorValues({ sensor(7, "odd", 100), sensor(-1, "negative", 5), sensor(3, "CPU load", 9950, true) });
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(0)"));
    EXPECT_EQ(asserts.texts().size(), 2);
    EXPECT_EQ(childTexts(view.group(3), 0), QStringList { "CPU load" });
    EXPECT_EQ(iconColour(view.group(3)->child(0)), QColor(Qt::red).rgb());
    for (int type : { 0, 1, 2 })
        EXPECT_TRUE(view.group(type)->isHidden());
}

TEST(HardwareMonitorConfigView, WithoutAnObjectTheFormKeepsItsStartValues)
{
    MonitorEngine engine;
    ModalScript script;
    for (const QString& name : { QStringLiteral("HardwareMonitorConfigView"), ViewName }) {
        SCOPED_TRACE(name.toStdString());
        QHardwareMonitorConfigView view(&engine.hux, name, nullptr, nullptr, QContextData(), nullptr);
        EXPECT_TRUE(view.monitorBox()->isChecked());
        EXPECT_EQ(view.intervalBox()->value(), 10);
        EXPECT_EQ(view.intervalBox()->minimum(), 1);
        EXPECT_EQ(view.diskSizeBox()->maximum(), 1000000);
        view.applyButton()->click();
        view.getSensorValues();
        EXPECT_FALSE(view.pollPending());
        for (int type = 0; type < 4; ++type)
            EXPECT_TRUE(view.group(type)->isHidden());
    }
    EXPECT_TRUE(engine.monitor.received().isEmpty());
    EXPECT_TRUE(script.boxes.isEmpty());
}
