// The server time view against the fake network object: the plugin's registrations, the date and
// time read when built, the two failure boxes of a failed date read, what the set buttons send, the
// entered value kept until "Refresh", invalid replies left out, an inert tab without an object, and
// the hidden tab bar.

#include "qhuxpluginnetworkadapters.h"
#include "qnetworkadaptersconfigview.h"
#include "qtimetabform.h"

#include "fakeapp.h"
#include "fakehux.h"
#include "fakenetworkadaptersobject.h"
#include "fakequeue.h"
#include "userstestkit.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/apploginterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "services/qviewmanager.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>

#include <gtest/gtest.h>

namespace {

const QString ClockObject = QStringLiteral("object.network.adapters..centralServer");

class TimeHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class TimeLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString& category) override { lines << category + ": " + text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class TimeEngine
{
public:
    TimeEngine()
    {
        QCmdDialog::setDelays(20, 5);
        registerNetworkAdaptersMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        registry.registerObject("object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        hux.coreApp = &app;
        hux.appLog = &log;
    }
    ~TimeEngine()
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        clock.unbind();
        queue.waitIdle();
        messages.exit();
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeThreadQueue queue;
    FakeNetworkAdaptersObject clock { &queue };
    TimeLog log;
    TimeHux hux;
};

const QDateTime Noon(QDate(2023, 11, 5), QTime(14, 25, 36));

} // namespace

TEST(TimeTabForm, PluginRegistersTheFamilyAndTheView)
{
    QViewManager views;
    views.init();
    FakeApp app;
    QIoManager io;
    io.init(&app);
    app.setIoManager(&io);
    TimeHux hux;
    TimeLog log;
    hux.coreApp = &app;
    hux.viewManager = &views;
    hux.appLog = &log;
    QHuxPluginNetworkAdapters plugin(QStringLiteral("hux"));
    EXPECT_EQ(plugin.objectName(), "NetworkAdapters");
    EXPECT_EQ(plugin.mode(), "hux");
    EXPECT_EQ(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), static_cast<HuxPluginInterface*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast("HuxPluginInterface"), static_cast<HuxPluginInterface*>(&plugin));
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_EQ(plugin.app(), &hux);
    EXPECT_EQ(io.names().size(), 9);
    EXPECT_TRUE(views.hasFactory("NetworkAdaptersConfigView"));
    EXPECT_TRUE(log.lines.contains("Network Adapters: starting network adapters")) << log.lines.join('\n').toStdString();
    io.exit();
}

TEST(TimeTabForm, ReadsDateAndTimeWhenBuiltAndShowsNoTabBar)
{
    TimeEngine engine;
    engine.clock.setClock(Noon);
    ASSERT_TRUE(engine.clock.bind(&engine.registry, ClockObject));
    ModalScript script;
    QNetworkAdaptersConfigView view(&engine.hux, "NetworkAdaptersConfigView." + ClockObject, nullptr, nullptr,
        QContextData(), nullptr);
    EXPECT_EQ(view.objectName(), "QNetworkConfigView");
    EXPECT_EQ(view.windowTitle(), "Network configuration");
    ASSERT_EQ(view.tabWidget()->count(), 1);
    EXPECT_EQ(view.tabWidget()->tabText(0), "System time");
    view.show();
    EXPECT_FALSE(view.tabWidget()->tabBar()->isVisible());
    QTimeTabForm* tab = view.timeTab();
    EXPECT_EQ(tab->dateEdit()->date(), Noon.date());
    EXPECT_EQ(tab->timeEdit()->time(), Noon.time());
    EXPECT_EQ(tab->timeEdit()->displayFormat(), "HH:mm:ss");
    EXPECT_EQ(engine.clock.received(), (QStringList { "NetworkGetDate", "NetworkGetTime" }));
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join('\n').toStdString();
}

TEST(TimeTabForm, AFailedDateReadStillReadsTheTime)
{
    {
        TimeEngine engine;
        engine.clock.setClock(Noon);
        engine.clock.failCommand("NetworkGetDate", 5);
        ASSERT_TRUE(engine.clock.bind(&engine.registry, ClockObject));
        ModalScript script;
        QTimeTabForm tab(&engine.hux, "NetworkAdaptersConfigView." + ClockObject, nullptr);
        EXPECT_EQ(tab.timeEdit()->time(), Noon.time());
        EXPECT_NE(tab.dateEdit()->date(), Noon.date());
        ASSERT_EQ(script.boxes.size(), 1);
        EXPECT_TRUE(script.boxes[0].contains("Can't get server date!")) << script.boxes[0].toStdString();
    }
    // Both reads failing give two boxes with the same text.
    TimeEngine both;
    both.clock.failCommand("NetworkGetDate", 5);
    both.clock.failCommand("NetworkGetTime", 5);
    ASSERT_TRUE(both.clock.bind(&both.registry, ClockObject));
    ModalScript twice;
    QTimeTabForm failing(&both.hux, "NetworkAdaptersConfigView." + ClockObject, nullptr);
    ASSERT_EQ(twice.boxes.size(), 2);
    EXPECT_TRUE(twice.boxes[0].contains("Can't get server date!"));
    EXPECT_TRUE(twice.boxes[1].contains("Can't get server date!"));
    EXPECT_EQ(both.clock.received(), (QStringList { "NetworkGetDate", "NetworkGetTime" }));
}

TEST(TimeTabForm, SetButtonsSendTheEditsAndTheEntryStaysUntilRefresh)
{
    TimeEngine engine;
    engine.clock.setClock(Noon);
    ASSERT_TRUE(engine.clock.bind(&engine.registry, ClockObject));
    ModalScript script;
    QTimeTabForm tab(&engine.hux, "NetworkAdaptersConfigView." + ClockObject, nullptr);
    tab.timeEdit()->setTime(QTime(8, 9, 10));
    tab.setTimeButton()->click();
    ASSERT_EQ(engine.clock.setTimes().size(), 1);
    const QNetworkTime sent = engine.clock.setTimes()[0];
    EXPECT_EQ(sent.id, 0);
    EXPECT_EQ(sent.hh, 8);
    EXPECT_EQ(sent.mm, 9);
    EXPECT_EQ(sent.ss, 10);
    EXPECT_EQ(engine.clock.clock().time(), QTime(8, 9, 10));
    tab.dateEdit()->setDate(QDate(2025, 2, 28));
    tab.setDateButton()->click();
    ASSERT_EQ(engine.clock.setDates().size(), 1);
    const QNetworkDate date = engine.clock.setDates()[0];
    EXPECT_EQ(date.id, 0);
    EXPECT_EQ(date.type, "");
    EXPECT_EQ(date.yy, 2025);
    EXPECT_EQ(date.mm, 2);
    EXPECT_EQ(date.dd, 28);
    EXPECT_EQ(engine.clock.clock().date(), QDate(2025, 2, 28));
    EXPECT_EQ(engine.clock.received().count("NetworkGetTime"), 1) << "setting reads nothing back";

    // The server's clock moves on; the edit keeps the entry until "Refresh".
    engine.clock.setClock(QDateTime(QDate(2025, 2, 28), QTime(23, 59, 1)));
    tab.timeEdit()->setTime(QTime(1, 2, 3));
    EXPECT_EQ(tab.timeEdit()->time(), QTime(1, 2, 3));
    tab.refreshButton()->click();
    EXPECT_EQ(tab.timeEdit()->time(), QTime(23, 59, 1));
    EXPECT_EQ(engine.clock.received().count("NetworkGetDate"), 1) << "the date is read only when built";

    // A refused set shows its box and leaves the edit.
    engine.clock.failCommand("NetworkSetTime", 5);
    tab.timeEdit()->setTime(QTime(4, 4, 4));
    tab.setTimeButton()->click();
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_TRUE(script.boxes[0].contains("Can't set time!")) << script.boxes[0].toStdString();
    EXPECT_EQ(tab.timeEdit()->time(), QTime(4, 4, 4));
}

TEST(TimeTabForm, InvalidRepliesLeaveTheEdits)
{
    const struct
    {
        const char* name;
        QNetworkDate date;
        QNetworkTime time;
    } rows[] = {
        { "day 0, hour 24", { 0, 0, 5, 2024, "" }, { 0, 24, 0, 0 } },
        { "month 13, minute 60", { 0, 1, 13, 2024, "" }, { 0, 1, 60, 0 } },
        { "30 February, second -1", { 0, 30, 2, 2024, "" }, { 0, 1, 1, -1 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TimeEngine engine;
        engine.clock.answerDate(row.date);
        engine.clock.answerTime(row.time);
        ASSERT_TRUE(engine.clock.bind(&engine.registry, ClockObject));
        ModalScript script;
        QTimeTabForm tab(&engine.hux, "NetworkAdaptersConfigView." + ClockObject, nullptr);
        QDateEdit defaultDate;
        QTimeEdit defaultTime;
        EXPECT_EQ(tab.dateEdit()->date(), defaultDate.date());
        EXPECT_EQ(tab.timeEdit()->time(), defaultTime.time());
        EXPECT_TRUE(script.boxes.isEmpty());
    }
}

TEST(TimeTabForm, WithoutADotOrAnObjectTheTabIsInert)
{
    TimeEngine engine;
    engine.clock.setClock(Noon);
    ASSERT_TRUE(engine.clock.bind(&engine.registry, ClockObject));
    ModalScript script;
    for (const QString& name : { QStringLiteral("NetworkAdaptersConfigView"),
             QStringLiteral("NetworkAdaptersConfigView.object.network.adapters..elsewhere") }) {
        SCOPED_TRACE(name.toStdString());
        QTimeTabForm tab(&engine.hux, name, nullptr);
        tab.setTimeButton()->click();
        tab.setDateButton()->click();
        tab.refreshButton()->click();
    }
    EXPECT_TRUE(engine.clock.received().isEmpty()) << engine.clock.received().join(',').toStdString();
    EXPECT_TRUE(script.boxes.isEmpty());
    // Unbound: a proxy that is not connected sends nothing either.
    engine.clock.unbind();
    QTimeTabForm tab(&engine.hux, "NetworkAdaptersConfigView." + ClockObject, nullptr);
    tab.refreshButton()->click();
    EXPECT_TRUE(engine.clock.received().isEmpty());
}
