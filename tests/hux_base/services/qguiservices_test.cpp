#include "interfaces/archiveinterface.h"
#include "assertcapture.h"
#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "fakelog.h"
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "services/qapplog.h"
#include "services/qcurrentitem.h"
#include "qgenericactionfactory.h"
#include "services/qinputdevicecontext.h"
#include "qitemcontext.h"
#include "services/qmainmenu.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"
#include "services/qviewwidget.h"

#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAction>

#include <memory>

namespace {

// --- Item context --------------------------------------------------------------------------------

class FakeArchive : public ArchiveInterface
{
public:
    int playerCount() const override { return count; }
    ArchivePlayerInterface* player(int index) override
    {
        asked << index;
        return nullptr;
    }
    int count = 0;
    QList<int> asked;
};

TEST(QItemContext, OverridesBaseAndDefaults)
{
    QItemContext context(QContextData { { "archmode", 0 }, { "window", "window.1" }, { "oneCamera", true } });
    EXPECT_EQ(context.archMode(), 0);
    context.setArchMode(1);
    EXPECT_EQ(context.archMode(), 1);
    context.setArchMode(-1);
    EXPECT_EQ(context.archMode(), 0);
    EXPECT_EQ(context.archNumber(), -1);
    EXPECT_EQ(context.windowNumber(), -1);
    EXPECT_EQ(context.window(), "window.1");
    context.setWindow("window.2");
    EXPECT_EQ(context.data().value("window").toString(), "window.2");
    context.setWindow(QString());
    EXPECT_EQ(context.window(), "window.1");
    context.setWindowNumber(3);
    context.setValue("extra", 5);
    context.setValue("extra", QVariant());
    EXPECT_EQ(context.overrides(), (QContextData { { "winnum", 3 } }));
    const QContextData merged = context.data();
    EXPECT_EQ(merged.value("winnum").toInt(), 3);
    EXPECT_TRUE(merged.value("oneCamera").toBool());
    EXPECT_EQ(QItemContext().value("oneCamera", false).toBool(), false);
}

TEST(QItemContext, ArchiveNumbersAndChannelNames)
{
    FakeHux app;
    QItemContext context;
    context.setArchNumber(5);
    // No archive service yet: no players, and the number falls back to 0.
    EXPECT_EQ(context.validArchNumber(&app), 0);
    EXPECT_EQ(context.archivePlayer(&app), nullptr);
    FakeArchive archive;
    archive.count = 2;
    app.archiveService = &archive;
    EXPECT_EQ(context.validArchNumber(&app), 0);
    context.setArchNumber(1);
    EXPECT_EQ(context.validArchNumber(&app), 1);
    context.archivePlayer(&app);
    EXPECT_EQ(archive.asked, QList<int> { 1 });

    const QString live = "video..live..0..kols1..3";
    context.setArchMode(1);
    context.setArchNumber(2);
    EXPECT_EQ(context.channelName(live), "video..arch..2..kols1..3");
    context.setArchMode(0);
    EXPECT_EQ(context.channelName("video..arch..2..kols1..3"), live);
    context.setArchMode(-1);
    EXPECT_EQ(context.channelName("video..arch..2..kols1..3"), "video..arch..2..kols1..3");
    EXPECT_EQ(context.channelName("not a channel"), "not a channel");
    context.setArchMode(1);
    context.setArchNumber(-1);
    // Not range-checked: without a number the archive index is -1, which is no valid channel name.
    EXPECT_EQ(context.channelName(live), "video..arch..-1..kols1..3");
}

// --- View base -----------------------------------------------------------------------------------

class ViewBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appLog.bind(&log);
        settings.setLog(&appLog);
        settings.init(home.settingsPath());
        settings.connect("site");
        app.settingsManager = &settings;
    }
    GuiTestHome home;
    FakeLog log;
    QAppLog appLog;
    QSettingsManager settings;
    FakeHux app;
};

// A view keeping one number, in the pattern of every view that persists.
class CounterView : public QViewWidget
{
public:
    CounterView(HuxInterface* app, const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData& context, QWidget* parent)
        : QViewWidget(app, name, local, global, context, parent)
    {
        loadSettings();
    }
    bool save(GlobalSettingsInterface* settings) override
    {
        if (!settings->lockForWrite())
            return false;
        settings->setValue("count", count);
        return settings->commit();
    }
    void load(GlobalSettingsInterface* settings) override
    {
        count = settings->value("count", 0).toInt();
        settings->setValid();
    }
    int count = 0;
};

TEST_F(ViewBaseTest, AViewOwnsItsSettingsAndPersistsThroughThem)
{
    QPointer<QSettingsGlobal> global(static_cast<QSettingsGlobal*>(settings.globalSettings("Counter")));
    QPointer<QObject> local(dynamic_cast<QObject*>(settings.localSettings("Counter")));
    auto view = std::make_unique<CounterView>(&app, "Counter.left", dynamic_cast<LocalSettingsInterface*>(local.data()),
        global.data(), QContextData { { "winnum", 1 } }, nullptr);
    EXPECT_EQ(view->name(), "Counter.left");
    EXPECT_EQ(view->context().windowNumber(), 1);
    EXPECT_EQ(global->parent(), view.get());
    EXPECT_EQ(local->parent(), view.get());
    view->count = 4;
    view->setModified();
    EXPECT_TRUE(global->isLockedForWrite());
    view->saveSettings();
    EXPECT_FALSE(global->isLockedForWrite());
    view.reset();
    EXPECT_TRUE(global.isNull());
    EXPECT_TRUE(local.isNull());

    CounterView again(&app, "Counter", nullptr, settings.globalSettings("Counter"), QContextData(), nullptr);
    EXPECT_EQ(again.count, 4);
}

TEST_F(ViewBaseTest, AViewWithoutSettingsOrRootStillWorks)
{
    QAssertCapture asserts;
    QViewWidget plain(nullptr, "Plain", nullptr, nullptr, QContextData(), nullptr);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(app)"));
    plain.loadSettings();
    plain.saveSettings();
    plain.setModified();
    EXPECT_EQ(plain.globalSettings(), nullptr);

    // The base persists nothing: its save and load leave the group as it was.
    std::unique_ptr<GlobalSettingsInterface> group(settings.globalSettings("Plain"));
    group->setValid();
    EXPECT_FALSE(plain.save(group.get()));
    plain.load(group.get());
    EXPECT_TRUE(group->allKeys().isEmpty());
    EXPECT_FALSE(group->isLockedForWrite());
}

// --- Main menu -----------------------------------------------------------------------------------

class MenuAction : public QAction
{
public:
    MenuAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent)
        : QAction(name, parent)
    {
    }
};

TEST(QMainMenu, ActionsAreListedOnceInOrder)
{
    FakeHux app;
    QActionManager actions;
    actions.init();
    app.actionManager = &actions;
    actions.addFactory("About", QString(), "About", "", new QGenericActionFactory<MenuAction>(&app));
    QMainMenu menu(&app);
    QSignalSpy changed(&menu, &QMainMenu::actionsChanged);
    QAction own("own");
    menu.addAction(&own);
    menu.addAction(&own);
    menu.addAction(static_cast<QAction*>(nullptr));
    menu.addAction(QStringLiteral("Unknown"));
    EXPECT_EQ(changed.count(), 1);
    QMetaObject::invokeMethod(&menu, "addAction", Q_ARG(QString, "About.x"));
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(menu.actions()[0], &own);
    EXPECT_EQ(menu.actions()[1]->text(), "About.x");
    EXPECT_EQ(menu.actions()[1]->parent(), &menu);
}

// --- Current item --------------------------------------------------------------------------------

class ConnectionSignal : public QObject
{
    Q_OBJECT
signals:
    void connectionStateChanged(bool connected);
};

TEST(QCurrentItem, SignalsOnChangeOnlyAndForgetsOnConnectionChanges)
{
    ConnectionSignal connection;
    QCurrentItem item(nullptr, &connection);
    QStringList order;
    QObject::connect(&item, &QCurrentItem::deviceChanged, [&] { order << "device"; });
    QObject::connect(&item, &QCurrentItem::videoChannelChanged, [&] { order << "video"; });
    QObject::connect(&item, &QCurrentItem::backChannelChanged, [&] { order << "back"; });
    QObject::connect(&item, &QCurrentItem::alarmChannelChanged, [&] { order << "alarm"; });
    item.setDevice("kols1");
    item.setDevice("kols1");
    item.setVideoChannel("video..live..0..kols1..1");
    item.setBackChannel("audioback..live..0..kols1..1");
    item.setAlarmChannel("alarm..live..0..kols1..1");
    EXPECT_EQ(order, (QStringList { "device", "video", "back", "alarm" }));
    order.clear();
    emit connection.connectionStateChanged(false);
    EXPECT_EQ(order, (QStringList { "video", "device" }));
    EXPECT_EQ(item.device(), "");
    EXPECT_EQ(item.backChannel(), "audioback..live..0..kols1..1");
    EXPECT_EQ(item.property("alarmChannel").toString(), "alarm..live..0..kols1..1");
    order.clear();
    emit connection.connectionStateChanged(true);
    EXPECT_TRUE(order.isEmpty());
}

// A channel chosen (a tile, a camera in a tree) makes its device current: the views that follow the
// current device waited for a choice in the Servers panel only.
TEST(QCurrentItem, AChosenChannelMakesItsDeviceCurrent)
{
    QCurrentItem item(nullptr, nullptr);
    QStringList order;
    QObject::connect(&item, &QCurrentItem::deviceChanged, [&] { order << "device " + item.device(); });
    QObject::connect(&item, &QCurrentItem::videoChannelChanged, [&] { order << "video"; });
    item.setDevice("kols.002");
    order.clear();
    const struct
    {
        const char* channel;
        const char* device;
    } cases[] = { { "video..live..0..kols.001..3", "kols.001" }, { "video..arch..1..kols.002..0", "kols.002" },
        { "video..live..0..subdevice.4.kols.001..0", "kols.001" }, { "not a channel", "kols.001" },
        { "", "kols.001" } };
    for (const auto& c : cases) {
        item.setVideoChannel(c.channel);
        EXPECT_EQ(item.device(), c.device) << c.channel;
    }
    EXPECT_EQ(order, (QStringList { "video", "device kols.001", "video", "device kols.002", "video",
                         "device kols.001", "video", "video" }));
    EXPECT_EQ(QCurrentItem::deviceOfChannel("video..live..0..subdevice.4.kols.001..0"), "kols.001");
    EXPECT_EQ(QCurrentItem::deviceOfChannel("kols.001"), "");
}

// The device chosen last is kept in the connection's settings and made current again after a
// restart, once its objects are ready: a recorder's mirror comes online before its document, and a
// view that fills at the change (the door-event browser's door list) must find the document in.
class CurrentItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.init(home.settingsPath());
        settings.connect("site");
        core.setDevices(&devices);
        app.settingsManager = &settings;
        app.coreApp = &core;
        recorder = device("kols.001");
        // A mirror of the recorder's own device, as the recorder connection makes it.
        recorder->setAlias("kols");
    }
    QIfPtr<IfDeviceInfo> device(const QString& id)
    {
        IfDeviceInfo* raw = nullptr;
        EXPECT_TRUE(devices.device(id, &raw));
        return QIfPtr<IfDeviceInfo>::adopt(raw);
    }
    // The recorder's connection at a start: online at once, its document a while later.
    void recorderStarts()
    {
        recorder->setOnline(false);
        recorder->setOnline(true);
    }
    void documentArrives()
    {
        ASSERT_TRUE(recorder->loadSchema("<device><config object=\"object.doors.events\"/><channel "
                                         "type=\"door\" number=\"3\"/></device>"));
    }
    void registryReportsTheDocument() { devices.reportChanges(recorder.get(), 0x110); }
    QString stored()
    {
        const std::unique_ptr<GlobalSettingsInterface> group(settings.globalSettings("CurrentItem"));
        return group->value("device").toString();
    }
    GuiTestHome home;
    QSettingsManager settings;
    FakeDeviceManager devices;
    FakeApp core;
    FakeHux app;
    ConnectionSignal connection;
    QIfPtr<IfDeviceInfo> recorder;
};

TEST_F(CurrentItemTest, TheDeviceChosenLastComesBackOnceItsDocumentIsIn)
{
    recorderStarts();
    documentArrives();
    {
        QCurrentItem first(&app, &connection);
        emit connection.connectionStateChanged(true);
        first.setVideoChannel("video..live..0..kols.001..2");
        EXPECT_EQ(stored(), "kols.001");
        // Forgetting at a disconnect is no choice: the stored device stays.
        emit connection.connectionStateChanged(false);
        EXPECT_EQ(first.device(), "");
    }
    EXPECT_EQ(stored(), "kols.001");

    // Restarted: the recorder online before its document; current once the registry reports the
    // document, and the views told of the change find its objects.
    QCurrentItem second(&app, &connection);
    QStringList seen;
    QObject::connect(&second, &QCurrentItem::deviceChanged,
        [&] { seen << second.device() + " " + recorder->allObjects(false).join(","); });
    recorderStarts();
    emit connection.connectionStateChanged(true);
    EXPECT_EQ(second.device(), "");
    documentArrives();
    EXPECT_EQ(second.device(), "") << "the document is in, its report not yet";
    registryReportsTheDocument();
    EXPECT_EQ(
        seen.join('|').toStdString(), "kols.001 object.doors.events..kols.001,door..live..0..kols.001..3");
    // A later document changes nothing more.
    registryReportsTheDocument();
    EXPECT_EQ(seen.size(), 1);
}

// A recorder that sends no document (the project's fake recorder, an older server) still comes back:
// online without one for the wait, it is made current then, as it is. A document within the wait
// ends it at once; a recorder gone before the wait ends waits again when it is back.
TEST_F(CurrentItemTest, ARecorderThatSendsNoDocumentComesBackAfterTheWait)
{
    {
        QCurrentItem first(&app, &connection);
        emit connection.connectionStateChanged(true);
        first.setDevice("kols.001");
        emit connection.connectionStateChanged(false);
    }
    QCurrentItem item(&app, &connection);
    QTimer* wait = item.documentWaitTimer();
    EXPECT_EQ(wait->interval(), QCurrentItem::DefaultDocumentWaitMs);
    EXPECT_TRUE(wait->isSingleShot());
    recorder->setOnline(false);
    emit connection.connectionStateChanged(true);
    EXPECT_FALSE(wait->isActive()) << "nothing to wait for while the recorder is away";
    recorder->setOnline(true);
    devices.reportChanges(recorder.get(), 0x01);
    EXPECT_EQ(item.device(), "");
    ASSERT_TRUE(wait->isActive());
    // Gone before the wait ends: its end changes nothing, and the wait begins again at the return.
    recorder->setOnline(false);
    devices.reportChanges(recorder.get(), 0x01);
    EXPECT_FALSE(wait->isActive());
    QMetaObject::invokeMethod(wait, "timeout");
    EXPECT_EQ(item.device(), "");
    recorder->setOnline(true);
    devices.reportChanges(recorder.get(), 0x01);
    ASSERT_TRUE(wait->isActive());
    QStringList seen;
    QObject::connect(&item, &QCurrentItem::deviceChanged, [&] { seen << item.device(); });
    QMetaObject::invokeMethod(wait, "timeout");
    EXPECT_EQ(seen, QStringList { "kols.001" });
    // A document after that changes nothing more.
    documentArrives();
    registryReportsTheDocument();
    EXPECT_EQ(seen.size(), 1);

    // Next connection: the document within the wait ends it at once.
    emit connection.connectionStateChanged(false);
    recorderStarts();
    devices.reportChanges(recorder.get(), 0x01);
    seen.clear();
    emit connection.connectionStateChanged(true);
    EXPECT_EQ(item.device(), "");
    ASSERT_TRUE(wait->isActive());
    documentArrives();
    registryReportsTheDocument();
    EXPECT_EQ(seen, QStringList { "kols.001" });
    EXPECT_FALSE(wait->isActive());
    // Another choice during the wait wins, and the wait ends.
    emit connection.connectionStateChanged(false);
    recorderStarts();
    devices.reportChanges(recorder.get(), 0x01);
    emit connection.connectionStateChanged(true);
    ASSERT_TRUE(wait->isActive());
    item.setDevice("hux");
    EXPECT_FALSE(wait->isActive());
    QMetaObject::invokeMethod(wait, "timeout");
    EXPECT_EQ(item.device(), "hux");
}

// A choice the settings group refuses (another writer holds it) is not kept, and the log says so.
TEST_F(CurrentItemTest, AChoiceTheGroupRefusesIsSaidInTheLog)
{
    FakeLog engineLog;
    QAppLog appLog;
    appLog.init(&engineLog);
    app.appLog = &appLog;
    QCurrentItem item(&app, &connection);
    emit connection.connectionStateChanged(true);
    const std::unique_ptr<GlobalSettingsInterface> other(settings.globalSettings("CurrentItem"));
    other->setValid();
    ASSERT_TRUE(other->lockForWrite());
    item.setDevice("kols.001");
    EXPECT_EQ(item.device(), "kols.001");
    EXPECT_TRUE(engineLog.contains("The current device kols.001 could not be kept in the settings group \"CurrentItem\""));
    other->commit();
    app.appLog = nullptr;
}

TEST_F(CurrentItemTest, ADocumentReportedBeforeTheConnectionIsUpCountsAtTheConnection)
{
    {
        QCurrentItem first(&app, &connection);
        emit connection.connectionStateChanged(true);
        first.setDevice("kols.001");
        emit connection.connectionStateChanged(false);
    }
    QCurrentItem second(&app, &connection);
    recorderStarts();
    documentArrives();
    registryReportsTheDocument();
    emit connection.connectionStateChanged(true);
    EXPECT_EQ(second.device(), "kols.001");

    // The recorder gone and back: its new document is waited for again.
    emit connection.connectionStateChanged(false);
    recorderStarts();
    emit connection.connectionStateChanged(true);
    EXPECT_EQ(second.device(), "");
    documentArrives();
    registryReportsTheDocument();
    EXPECT_EQ(second.device(), "kols.001");
}

// Another choice before the document wins, none chosen too; this engine's own device (the
// workstation) has no document and comes back once online.
TEST_F(CurrentItemTest, AChoiceBeforeTheDocumentWinsAndTheWorkstationComesBackAtOnce)
{
    const QIfPtr<IfDeviceInfo> workstation = device("hux");
    workstation->setOnline(true);
    {
        QCurrentItem item(&app, &connection);
        emit connection.connectionStateChanged(true);
        item.setDevice("kols.001");
        emit connection.connectionStateChanged(false);
        recorderStarts();
        emit connection.connectionStateChanged(true);
        item.setDevice("hux");
        documentArrives();
        registryReportsTheDocument();
        EXPECT_EQ(item.device(), "hux");
        EXPECT_EQ(stored(), "hux");
    }
    {
        QCurrentItem item(&app, &connection);
        emit connection.connectionStateChanged(true);
        EXPECT_EQ(item.device(), "hux");
        // None chosen (a group in the layouts bar): nothing comes back.
        item.setDevice("");
        EXPECT_EQ(stored(), "");
    }
    QCurrentItem item(&app, &connection);
    emit connection.connectionStateChanged(true);
    workstation->setOnline(false);
    workstation->setOnline(true);
    EXPECT_EQ(item.device(), "");
}

// --- Input device context ------------------------------------------------------------------------

class InputContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.init(home.settingsPath());
        app.settingsManager = &settings;
    }
    QString stored()
    {
        QSettingsLocal group("InputDeviceContext");
        return group.value("context").toString();
    }
    GuiTestHome home;
    QSettingsManager settings;
    FakeHux app;
};

TEST_F(InputContextTest, NamesTitlesAndPersistence)
{
    {
        QInputDeviceContext input(&app);
        input.init();
        EXPECT_EQ(input.context(), InputContextDefault);
        EXPECT_EQ(input.contextFromName("PTZ"), InputContextDefault);
        EXPECT_EQ(input.contextFromName(""), InputContextDefault);
        EXPECT_EQ(input.contextFromName("zoom"), InputContextZoom);
        EXPECT_EQ(input.contextName(InputContext(9)), "default");
        EXPECT_EQ(input.contextTitle(InputContextPtz), "PTZ");
        EXPECT_EQ(input.contextTitle(InputContext(-1)), "default");
        input.setContext(QStringLiteral("zoom"));
        QSignalSpy changed(&input, &QInputDeviceContext::contextChanged);
        QSignalSpy invoked(&input, &QInputDeviceContext::setContextInvoked);
        input.setContext(QStringLiteral("zoom"));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(invoked.count(), 1);
        input.setContext(QStringLiteral("PTZ"));
        EXPECT_EQ(input.context(), InputContextDefault);
        input.setContext(InputContextPtz);
    }
    EXPECT_EQ(stored(), "ptz");
    QInputDeviceContext later(&app);
    later.init();
    EXPECT_EQ(later.context(), InputContextPtz);
}

TEST_F(InputContextTest, TemporaryTextContextIsNotStored)
{
    QInputDeviceContext input(&app);
    input.init();
    input.setContext(InputContextPtz);
    QSignalSpy changed(&input, &QInputDeviceContext::contextChanged);
    QSignalSpy invoked(&input, &QInputDeviceContext::setContextInvoked);
    input.setTemporaryTextContext();
    input.setTemporaryTextContext();
    EXPECT_EQ(input.context(), InputContextText);
    EXPECT_EQ(stored(), "ptz");
    input.restoreContext();
    EXPECT_EQ(input.context(), InputContextPtz);
    EXPECT_EQ(stored(), "ptz");
    EXPECT_EQ(changed.count(), 2);
    input.restoreContext();
    EXPECT_EQ(changed.count(), 2);

    // A text context the operator chose comes back as it was: only the request is signalled.
    input.setContext(InputContextText);
    EXPECT_EQ(stored(), "text");
    changed.clear();
    invoked.clear();
    input.setTemporaryTextContext();
    input.restoreContext();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(invoked.count(), 2);
    EXPECT_EQ(input.context(), InputContextText);
}

// --- Application log -----------------------------------------------------------------------------

TEST(QAppLog, LinesGoToTheEngineLogWithTheSourceGui)
{
    FakeLog log;
    QAppLog appLog;
    appLog.write("dropped");
    appLog.init(&log);
    ASSERT_TRUE(appLog.isAttached());
    appLog.write("one");
    appLog.write("two", "Layouts");
    appLog.error("three", "Layouts");
    appLog.error("four");
    QMetaObject::invokeMethod(&appLog, "write", Q_ARG(QString, "five"), Q_ARG(QString, "c"), Q_ARG(QString, "Plugin"));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0].text, "one");
    EXPECT_EQ(lines[0].category, "");
    EXPECT_EQ(lines[0].source, "Gui");
    EXPECT_EQ(lines[1].category, "Layouts");
    EXPECT_TRUE(lines[2].warning);
    EXPECT_EQ(lines[2].source, "Gui");
    EXPECT_TRUE(lines[3].warning);
    EXPECT_EQ(lines[3].category, "");
    EXPECT_EQ(lines[4].source, "Plugin");
}

} // namespace

#include "qguiservices_test.moc"
