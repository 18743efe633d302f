// The Satel plugin and its views against the fake Satel integration: registration, the event time
// and the user code's bytes, the module list with its polling, the ETHM-1 dialog, remove, the events
// and troubles of a clicked module, configuring a module, and one module's page with its refresh,
// dropped late answers, edits kept and apply.

#include "qethmconfigdialog.h"
#include "qhuxpluginsatel.h"
#include "qsatelconfigview.h"
#include "qsatelformat.h"
#include "qsatelmoduleconfigview.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "fakesatelobjects.h"
#include "manualviewtimers.h"
#include "userstestkit.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/apploginterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "services/qviewmanager.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

const QString SatelObject = QStringLiteral("object.satel..rec1");

class SatelIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int = 0) override { return icon(name, 0, 0); }
    QIcon icon(const QString& name, int, int) override
    {
        QPixmap p(4, 4);
        p.fill(name == "circle_green" ? Qt::green : name == "circle_red" ? Qt::red : Qt::blue);
        return QIcon(p);
    }
    QPixmap pixmap(const QString&, int = 0, int = 0) override { return {}; }
};

QColor iconColor(const QIcon& icon)
{
    return icon.isNull() ? QColor() : icon.pixmap(4, 4).toImage().pixelColor(1, 1);
}

class SatelHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class SatelLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class SatelEngine
{
public:
    SatelEngine()
    {
        QCmdDialog::setDelays(20, 5);
        registerSatelMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setDevices(&devices);
        registry.registerObject("object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        hux.coreApp = &app;
        hux.appLog = &log;
        hux.iconManager = &icons;
        hux.guiScheduler = &gui;
        IfDeviceInfo* device = nullptr;
        devices.device(QStringLiteral("rec1"), &device);
        device->loadSchema(QStringLiteral("<device><config object=\"object.satel\"/><child name=\"m1\"/>"
                                          "<child name=\"m2\"/></device>"));
        // The module devices carry the modules' names.
        for (const QString& id : device->children()) {
            IfDeviceInfo* child = nullptr;
            if (device->child(id, &child)) {
                if (auto* fake = dynamic_cast<FakeDevice*>(child))
                    fake->setName(id.contains("m1") ? "Office" : "Store");
                child->release();
            }
        }
        device->release();
        satel.setModules({ module("Office", "10.0.0.1", QByteArray("1234")), module("Store", "10.0.0.2", QByteArray()) });
        satel.setState("10.0.0.1", "Connected", 0);
        satel.setState("10.0.0.2", "No answer", 5);
    }
    ~SatelEngine()
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        satel.unbind();
        queue.waitIdle();
        gui.clear();
        messages.exit();
    }
    static QSatelEthmModule module(const QString& name, const QString& address, const QByteArray& code)
    {
        QSatelEthmModule m;
        m.name = name;
        m.address = address;
        m.userCode = code;
        return m;
    }
    // Runs the GUI tasks (the queued completions) until the condition holds.
    bool runGuiUntil(const std::function<bool()>& condition)
    {
        return waitFor([&] {
            gui.runPending();
            return condition();
        });
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    FakeDeviceManager devices;
    QFakeThreadQueue queue;
    QFakeClockScheduler gui;
    FakeSatelIntegration satel { &queue };
    SatelLog log;
    SatelIcons icons;
    SatelHux hux;
};

class ApplyHost : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

QTreeWidget* tree(QWidget& view, const char* name) { return view.findChild<QTreeWidget*>(name); }

QSatelEvent event(int yearMaker, int month, int day, int hour, int minute, const QString& text = QString())
{
    QSatelEvent e;
    e.yearMaker = yearMaker, e.month = month, e.day = day, e.hour = hour, e.minute = minute, e.text = text;
    return e;
}

} // namespace

TEST(SatelPlugin, RegistersTheFamilyAndBothViewsInNoCategory)
{
    QViewManager views;
    views.init();
    FakeApp app;
    QIoManager io;
    io.init(&app);
    app.setIoManager(&io);
    SatelHux hux;
    hux.coreApp = &app;
    hux.viewManager = &views;
    QHuxPluginSatel plugin;
    EXPECT_EQ(plugin.objectName(), "HuxPluginSatel");
    EXPECT_EQ(plugin.qt_metacast("QHuxPluginSatel"), static_cast<void*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), static_cast<HuxPluginInterface*>(&plugin));
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    IfMsgBase* info = nullptr;
    ASSERT_TRUE(io.create(QGuid("{8E977360-57C8-4A26-B7CD-EC852E42A6DE}"), &info));
    info->release();
    ASSERT_TRUE(io.create("SatelGetEthmModuleInfo", &info));
    info->release();
    EXPECT_TRUE(views.hasFactory("SatelConfigView"));
    EXPECT_TRUE(views.hasFactory("SatelModuleConfigView"));
    QDomDocument doc;
    QDomElement root = doc.createElement("views");
    doc.appendChild(root);
    views.listViews(root);
    EXPECT_FALSE(doc.toString().contains("Satel")) << doc.toString().toStdString();
    ASSERT_TRUE(plugin.initialize(QString(), &hux)) << "a second start keeps the first registrations";
    plugin.exit();
    io.exit();
}

TEST(SatelFormat, EventYearsFromTheYearMarkerAndTheUserCodesBytes)
{
    const struct
    {
        int yearMaker;
        int expectedYear;
    } years[] = { { 0, 2024 }, { 3, 2023 }, { 1, 2021 }, { 2, 2022 }, { 4, 2024 }, { -1, 2024 }, { 1 << 30, 2024 } };
    for (const auto& y : years) {
        SCOPED_TRACE(y.yearMaker);
        EXPECT_EQ(satelEventTime(event(y.yearMaker, 1, 2, 3, 4), 2024), QString("%1-01-02 3:04").arg(y.expectedYear));
    }
    EXPECT_EQ(satelEventTime(event(3, 3, 4, 7, 5), 2024), "2023-03-04 7:05");
    EXPECT_EQ(satelEventTime(event(0, 2, 30, 1, 1), 2024), "") << "no 30 February";
    EXPECT_EQ(satelEventTime(event(0, 1, 1, 24, 0), 2024), "") << "no hour 24";

    // Shown as UTF-8 up to the first zero byte; an untouched field sends the bytes back as stored, a
    // typed code goes as UTF-8 (an "é" stays C3 A9).
    const QByteArray stored = QByteArray::fromHex("c3a931320000ff");
    EXPECT_EQ(satelUserCodeText(stored), QString::fromUtf8("\xc3\xa9" "12"));
    EXPECT_EQ(satelUserCodeBytes(satelUserCodeText(stored), stored), stored);
    EXPECT_EQ(satelUserCodeBytes(QString::fromUtf8("\xc3\xa9"), QByteArray("1")), QByteArray::fromHex("c3a9"));
    EXPECT_EQ(satelUserCodeBytes("1234", QByteArray()), QByteArray("1234")) << "ASCII as before";
}

TEST(EthmConfigDialog, EditKeepsTheAddressAndMasksTheCodeAndAnEmptyAddressCancels)
{
    QEthmConfigDialog fresh;
    EXPECT_EQ(fresh.windowTitle(), "ETHM-1 configuration");
    EXPECT_EQ(fresh.findChild<QSpinBox*>("portSpinBox")->value(), 7094);
    EXPECT_FALSE(fresh.findChild<QLineEdit*>("addressLineEdit")->isReadOnly());
    fresh.accept();
    EXPECT_EQ(fresh.result(), QDialog::Rejected) << "an empty address counts as cancelled";

    QEthmConfigDialog edit;
    QSatelEthmModule m = SatelEngine::module("Office", "10.0.0.1", QByteArray::fromHex("c3a9"));
    m.port = 7100;
    edit.setModule(m);
    EXPECT_TRUE(edit.findChild<QLineEdit*>("addressLineEdit")->isReadOnly());
    EXPECT_EQ(edit.findChild<QLineEdit*>("userCodeLineEdit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit.findChild<QSpinBox*>("portSpinBox")->value(), 7100);
    edit.accept();
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    EXPECT_EQ(toJson(edit.module()), toJson(m)) << "unchanged fields give the same four values";
}

TEST(SatelConfigView, ListsTheModulesAndPollsTheirStatesWhileShown)
{
    SatelEngine engine;
    ASSERT_TRUE(engine.satel.bind(&engine.registry, SatelObject));
    ModalScript script;
    ManualViewTimers timers;
    QSatelConfigView view(&engine.hux, "SatelConfigView." + SatelObject, nullptr, nullptr, QContextData(), nullptr);
    QTreeWidget* modules = tree(view, "modulesWidget");
    ASSERT_EQ(modules->topLevelItemCount(), 2);
    EXPECT_EQ(timers.running(QSatelConfigView::PollIntervalMs), 1);
    EXPECT_EQ(modules->topLevelItem(0)->text(0), "Office");
    EXPECT_EQ(modules->topLevelItem(0)->text(1), "10.0.0.1");
    EXPECT_EQ(modules->topLevelItem(0)->text(2), "7094");
    EXPECT_EQ(modules->topLevelItem(0)->data(1, Qt::UserRole).toByteArray(), QByteArray("1234"));
    EXPECT_EQ(modules->currentItem(), modules->topLevelItem(0));
    EXPECT_EQ(engine.satel.askedAddresses(), QStringList({ "10.0.0.1", "10.0.0.1" })) << "events, then troubles";

    // Hidden: the tick sends nothing.
    engine.satel.clearReceived();
    view.pollTick();
    EXPECT_TRUE(engine.satel.received().isEmpty());
    view.show();
    // Through its timer; the poll is marked as repeated, for the log.
    ASSERT_TRUE(timers.fire(QSatelConfigView::PollIntervalMs));
    EXPECT_EQ(engine.satel.received(), QStringList { "SatelGetConnectionStates" });
    EXPECT_EQ(engine.satel.receivedRepeated(), QStringList { "SatelGetConnectionStates" });
    EXPECT_EQ(modules->topLevelItem(0)->text(3), "Connected");
    EXPECT_EQ(iconColor(modules->topLevelItem(0)->icon(3)), QColor(Qt::green));
    EXPECT_EQ(modules->topLevelItem(1)->text(3), "No answer");
    EXPECT_EQ(iconColor(modules->topLevelItem(1)->icon(3)), QColor(Qt::red));

    // The fake turns one module's state: the next poll shows it.
    engine.satel.setState("10.0.0.2", "Connected", 0);
    view.pollTick();
    EXPECT_EQ(modules->topLevelItem(1)->text(3), "Connected");

    // Fewer states than rows leave the rest; a state for another address logs and still updates.
    {
        QAssertCapture asserts;
        engine.satel.overrideStates({ QSatelConnectionState { "10.9.9.9", "Odd", 1 } });
        view.pollTick();
        EXPECT_EQ(modules->topLevelItem(0)->text(3), "Odd");
        EXPECT_EQ(modules->topLevelItem(1)->text(3), "Connected");
        ASSERT_EQ(asserts.texts().size(), 1);
        EXPECT_TRUE(asserts.texts()[0].startsWith("Q_ASSERTL(item->text(COL_ADDR) == state.address)"));
    }
    EXPECT_TRUE(view.isPolling());
    // A failed poll ends polling for good.
    engine.satel.failCommand("SatelGetConnectionStates", 4);
    view.pollTick();
    EXPECT_FALSE(view.isPolling());
    EXPECT_EQ(timers.running(QSatelConfigView::PollIntervalMs), 0);
    EXPECT_EQ(script.boxes.size(), 1);
}

TEST(SatelConfigView, AnEmptyListIsNotPolledAndAddingThroughTheDialogSendsTheModule)
{
    SatelEngine engine;
    engine.satel.setModules({});
    ASSERT_TRUE(engine.satel.bind(&engine.registry, SatelObject));
    ModalScript script;
    QSatelConfigView view(&engine.hux, "SatelConfigView." + SatelObject, nullptr, nullptr, QContextData(), nullptr);
    view.show();
    engine.satel.clearReceived();
    view.pollTick();
    EXPECT_TRUE(engine.satel.received().isEmpty()) << "no poll while the list is empty";

    // Add module, OK with the address empty: nothing sent, the list not reloaded.
    script.then([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    view.addModule();
    EXPECT_TRUE(engine.satel.received().isEmpty());

    script.then([](QWidget* modal) {
        modal->findChild<QLineEdit*>("nameLineEdit")->setText("Gate");
        modal->findChild<QLineEdit*>("addressLineEdit")->setText("10.0.0.7");
        modal->findChild<QLineEdit*>("userCodeLineEdit")->setText(QString::fromUtf8("\xc3\xa9"));
        static_cast<QDialog*>(modal)->accept();
    });
    view.addModule();
    ASSERT_EQ(engine.satel.modules().size(), 1);
    EXPECT_EQ(engine.satel.modules()[0].address, "10.0.0.7");
    EXPECT_EQ(engine.satel.modules()[0].port, 7094);
    EXPECT_EQ(engine.satel.modules()[0].userCode, QByteArray::fromHex("c3a9")) << "typed as UTF-8";
    EXPECT_EQ(tree(view, "modulesWidget")->topLevelItemCount(), 1) << "reloaded";
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join('|').toStdString();
}

TEST(SatelConfigView, EditRemoveClickAndConfigure)
{
    SatelEngine engine;
    engine.satel.setEvents("10.0.0.2", { event(0, 5, 6, 8, 9, "<b>Zone 2</b>") });
    engine.satel.setTroubles("10.0.0.2", { "AC", "Battery" });
    ASSERT_TRUE(engine.satel.bind(&engine.registry, SatelObject));
    ModalScript script;
    QSatelConfigView view(&engine.hux, "SatelConfigView." + SatelObject, nullptr, nullptr, QContextData(), nullptr);
    QTreeWidget* modules = tree(view, "modulesWidget");

    // Double-click: the address read-only, the code masked; OK sends the same four values.
    QString readOnly;
    script.then([&](QWidget* modal) {
        auto* address = modal->findChild<QLineEdit*>("addressLineEdit");
        readOnly = address->isReadOnly() ? "ro" : "rw";
        EXPECT_EQ(modal->findChild<QLineEdit*>("userCodeLineEdit")->echoMode(), QLineEdit::Password);
        static_cast<QDialog*>(modal)->accept();
    });
    engine.satel.clearReceived();
    view.moduleItemDoubleClicked(modules->topLevelItem(0), 0);
    EXPECT_EQ(readOnly, "ro");
    EXPECT_EQ(engine.satel.received().value(0), "SatelSetEthmModule");
    EXPECT_EQ(toJson(engine.satel.modules()[0]), toJson(SatelEngine::module("Office", "10.0.0.1", "1234")));

    // A click clears and loads the row's events and troubles; shown as plain text.
    view.moduleItemClicked(modules->topLevelItem(1), 0);
    QTreeWidget* events = tree(view, "eventsWidget");
    ASSERT_EQ(events->topLevelItemCount(), 1);
    EXPECT_EQ(events->topLevelItem(0)->text(1), "<b>Zone 2</b>");
    EXPECT_TRUE(events->topLevelItem(0)->text(0).endsWith("-05-06 8:09"));
    EXPECT_EQ(view.findChild<QListWidget*>("troublesWidget")->count(), 2);
    // A failing load still clears first.
    engine.satel.failCommand("SatelGetRecentEvents", 4);
    engine.satel.failCommand("SatelGetTroublesList", 4);
    view.moduleItemClicked(modules->topLevelItem(1), 0);
    EXPECT_EQ(events->topLevelItemCount(), 0);
    EXPECT_EQ(view.findChild<QListWidget*>("troublesWidget")->count(), 0);
    engine.satel.clearFailures();

    // Remove answered No: nothing; Yes: removed and reloaded.
    modules->setCurrentItem(modules->topLevelItem(1));
    engine.satel.clearReceived();
    script.then([](QWidget* modal) { answerBox(modal, QMessageBox::No); });
    view.removeModule();
    EXPECT_TRUE(engine.satel.received().isEmpty());
    script.then([](QWidget* modal) { answerBox(modal, QMessageBox::Yes); });
    view.removeModule();
    EXPECT_EQ(engine.satel.received().value(0), "SatelRemoveEthmModule");
    ASSERT_EQ(engine.satel.modules().size(), 1);
    EXPECT_EQ(modules->topLevelItemCount(), 1);

    // Configure module: the module's child device by name opens "ConfigView.<child>"; a name that
    // matches no child opens nothing; the list is reloaded either way.
    QString opened;
    script.then([&](QWidget* modal) {
        opened = modal->windowTitle();
        static_cast<QDialog*>(modal)->reject();
    });
    modules->setCurrentItem(modules->topLevelItem(0));
    engine.satel.clearReceived();
    view.showConfigView();
    EXPECT_EQ(opened, "Configuration");
    EXPECT_EQ(engine.satel.received().value(0), "SatelGetEthmModuleList");
    engine.satel.setModules({ SatelEngine::module("Nobody", "10.0.0.3", {}) });
    script.then([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    view.showConfigView();
    ASSERT_EQ(modules->topLevelItem(0)->text(0), "Nobody");
    engine.satel.clearReceived();
    view.showConfigView();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(engine.satel.received().value(0), "SatelGetEthmModuleList") << "reloaded without a dialog";
    EXPECT_EQ(modules->topLevelItem(0)->text(0), "Nobody");
}

TEST(SatelConfigView, WithoutItsObjectNothingIsSent)
{
    SatelEngine engine;
    QAssertCapture asserts;
    QSatelConfigView view(&engine.hux, "SatelConfigView", nullptr, nullptr, QContextData(),
        nullptr);
    view.show();
    view.pollTick();
    view.removeModule();
    view.setModule(SatelEngine::module("a", "b", {}));
    EXPECT_TRUE(engine.satel.received().isEmpty());
    EXPECT_EQ(tree(view, "modulesWidget")->topLevelItemCount(), 0);
}

TEST(SatelModuleConfigView, RefreshesWithoutWaitingKeepsEditsAndApplies)
{
    SatelEngine engine;
    engine.satel.setIntegraName("10.0.0.1", "INTEGRA 128");
    engine.satel.setTroubles("10.0.0.1", { "Low battery" });
    engine.satel.setModules({ SatelEngine::module("Office", "10.0.0.1", QByteArray::fromHex("c3a9")) });
    ASSERT_TRUE(engine.satel.bindModule(&engine.registry, "object.satelModule..m1", "10.0.0.1"));
    ModalScript script;
    ApplyHost host;
    ManualViewTimers timers;
    QSatelModuleConfigView view(&engine.hux, "SatelModuleConfigView.object.satelModule..m1", nullptr, nullptr,
        QContextData(), &host);
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_TRUE(view.isRefreshing());
    // One repeating timer of three seconds, and nothing else.
    ASSERT_EQ(timers.entries.size(), 1u);
    EXPECT_EQ(timers.entries[0].ms, 3000);
    EXPECT_TRUE(timers.entries[0].repeat);
    auto* name = view.findChild<QLineEdit*>("nameLineEdit");
    auto* address = view.findChild<QLineEdit*>("addressLineEdit");
    EXPECT_TRUE(address->isReadOnly());
    ASSERT_TRUE(engine.runGuiUntil([&] { return name->text() == "Office"; }));
    EXPECT_EQ(view.findChild<QLineEdit*>("integraNameLineEdit")->text(), "INTEGRA 128");
    EXPECT_EQ(view.findChild<QLineEdit*>("connectionStateLineEdit")->text(), "Connected");
    EXPECT_EQ(view.findChild<QListWidget*>("troublesWidget")->count(), 1);

    // The name being edited survives the refreshes; a tick of the timer asks again, marked as
    // repeated so that the log keeps it out.
    name->setText("Edited");
    engine.satel.setIntegraName("10.0.0.1", "INTEGRA 256");
    engine.satel.clearReceived();
    ASSERT_TRUE(timers.fire(3000));
    ASSERT_TRUE(waitFor([&] { return !engine.satel.received().isEmpty(); }));
    EXPECT_EQ(engine.satel.received(), QStringList { "SatelGetEthmModuleInfo" });
    EXPECT_EQ(engine.satel.receivedRepeated(), QStringList { "SatelGetEthmModuleInfo" });
    ASSERT_TRUE(engine.runGuiUntil([&] { return view.findChild<QLineEdit*>("integraNameLineEdit")->text() == "INTEGRA 256"; }));
    EXPECT_EQ(name->text(), "Edited");

    // A late answer is dropped: the first request is answered after the next one has started.
    engine.satel.holdCommand("SatelGetEthmModuleInfo");
    view.refresh();
    ASSERT_TRUE(waitFor([&] { return engine.satel.heldCount() == 1; }));
    view.refresh();
    ASSERT_TRUE(waitFor([&] { return engine.satel.heldCount() == 2; }));
    engine.satel.holdCommand("SatelGetEthmModuleInfo", false);
    engine.satel.setIntegraName("10.0.0.1", "stale");
    ASSERT_EQ(engine.satel.answerHeld(1), 1);
    engine.queue.waitIdle();
    engine.gui.runPending();
    auto* integra = view.findChild<QLineEdit*>("integraNameLineEdit");
    EXPECT_EQ(integra->text(), "INTEGRA 256") << "the superseded answer changes nothing";
    engine.satel.setIntegraName("10.0.0.1", "fresh");
    ASSERT_EQ(engine.satel.answerHeld(), 1);
    ASSERT_TRUE(engine.runGuiUntil([&] { return integra->text() == "fresh"; }));

    // Apply: the form's values, the untouched code as stored; the next answer refills the fields.
    emit host.apply();
    QList<QSatelEthmModule> stored = engine.satel.modules();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, "Edited");
    EXPECT_EQ(stored[0].userCode, QByteArray::fromHex("c3a9"));
    view.refresh();
    ASSERT_TRUE(engine.runGuiUntil([&] { return name->text() == "Edited"; }));
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join('|').toStdString();
}

TEST(SatelModuleConfigView, ApplyBeforeTheFirstAnswerSendsTheDefaultsAndNoObjectSendsNothing)
{
    SatelEngine engine;
    engine.satel.setModules({});
    engine.satel.holdCommand("SatelGetEthmModuleInfo");
    ASSERT_TRUE(engine.satel.bindModule(&engine.registry, "object.satelModule..m1", "10.0.0.1"));
    ApplyHost host;
    {
        QSatelModuleConfigView view(&engine.hux, "SatelModuleConfigView.object.satelModule..m1", nullptr, nullptr,
            QContextData(), &host);
        emit host.apply();
        ASSERT_EQ(engine.satel.modules().size(), 1);
        EXPECT_EQ(toJson(engine.satel.modules()[0]), toJson(QSatelEthmModule())) << "empty address and name, 7094";
    }
    // The view is gone: answering its request now runs nothing of it.
    engine.satel.answerHeld();
    engine.queue.waitIdle();
    engine.gui.runPending();

    QAssertCapture asserts;
    QSatelModuleConfigView lost(&engine.hux, "SatelModuleConfigView", nullptr, nullptr, QContextData(),
        nullptr);
    lost.refresh();
    lost.setEthmModule();
    QStringList starts;
    for (const QString& t : asserts.texts())
        starts << t.section(' ', 0, 0);
    EXPECT_TRUE(starts.contains("Q_VERIFYL(m_app->core()->objects()->object(proxyName,")) << starts.join('|').toStdString();
    EXPECT_TRUE(starts.contains("Q_ASSERTL(parent)"));
    EXPECT_TRUE(starts.contains("Q_ASSERTL(m_proxy)"));
}

#include "satelviews_test.moc"
