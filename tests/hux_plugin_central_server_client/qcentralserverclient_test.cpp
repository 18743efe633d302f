// The central-server client plugin and its two views against a recording server's fake client object
// and scheduler bound in a small engine.
#include "qcentralserverclientconfigview.h"
#include "qhuxplugincentralserverclient.h"
#include "qschedulercentralserversendeventconfigview.h"

#include "assertcapture.h"
#include "centralservertestkit.h"
#include "fakecentral/fakecsclientobject.h"
#include "fakecentral/fakesendreportscheduler.h"
#include "fakequeue.h"

#include "dialogs/qcmddialog.h"
#include "dvrmanager/qdvrmanagermessages.h"
#include "scheduler/qschedulermessages.h"
#include "servermanagerclient/qservermanagerclientmessages.h"
#include "services/qviewmanager.h"

#include <gtest/gtest.h>

#include <QtGui/QTextCursor>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

#include <memory>

using namespace CentralServerTestKit;

namespace {

const QString kClient = QStringLiteral("object.csClient..kols.7");
const QString kScheduler = QStringLiteral("object.scheduler..kols.7");

// The configuration host: carries the apply button and emits apply().
class Host : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

QCsClientConfig storedConfig()
{
    QCsClientConfig c;
    c.binEnabled = true;
    c.binServer.address = QStringLiteral("vur.example");
    c.binServer.port = 4050;
    c.binServer.login = QStringLiteral("kept-login"); // no control for it
    c.binServer.url = QStringLiteral("/kept"); // no control for it
    c.binServer.password = QStringLiteral("bin-secret");
    c.binServer.sslEnabled = true;
    c.httpEnabled = false;
    c.httpServer.address = QStringLiteral("hooks.example");
    c.httpServer.port = 8080;
    c.httpServer.url = QStringLiteral("/notify");
    c.httpServer.login = QStringLiteral("hook");
    c.httpServer.password = QStringLiteral("http-secret");
    c.reportsInterval = 90000; // shown as 1 minute
    return c;
}

class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(20, 5);
        registerServerManagerClientMessages(&engine.io);
        registerSchedulerMessages(&engine.io);
        client.setConfig(storedConfig(), QStringLiteral("dvr-7"));
        ASSERT_TRUE(client.bind());
    }
    void TearDown() override
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        client.unbind();
        queue.waitIdle();
    }
    std::unique_ptr<QCentralServerClientConfigView> open()
    {
        return std::make_unique<QCentralServerClientConfigView>(
            &engine.hux, "CsClientConfigView." + kClient, nullptr, nullptr, QContextData(), &host);
    }
    template <class W> static W* child(QWidget* view, const char* name)
    {
        W* w = view->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QStringList sets() const
    {
        QStringList out;
        for (const QString& r : client.requests())
            if (r.startsWith("CsSet"))
                out << r;
        return out;
    }

    Engine engine;
    QFakeThreadQueue queue;
    FakeCsClientObject client { &engine.app, &queue, kClient };
    Host host;
};

} // namespace

TEST_F(ClientTest, LoadsTheFormAndAnUnchangedApplySendsNothing)
{
    auto view = open();
    EXPECT_EQ(view->windowTitle(), "Hux VUR Client");
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_EQ(client.requests(), (QStringList { "CsGetClientConfig", "CsGetClientDvrId" }));
    EXPECT_EQ(child<QLineEdit>(view.get(), "dvrIdLineEdit")->text(), "dvr-7");
    EXPECT_EQ(child<QSpinBox>(view.get(), "reportIntervalSpinBox")->value(), 1);
    EXPECT_EQ(child<QSpinBox>(view.get(), "reportIntervalSpinBox")->suffix(), " min");
    EXPECT_EQ(child<QLineEdit>(view.get(), "addressLineEdit")->text(), "vur.example");
    EXPECT_EQ(child<QSpinBox>(view.get(), "portSpinBoxBin")->value(), 4050);
    EXPECT_TRUE(child<QCheckBox>(view.get(), "binSslCheckBox")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(view.get(), "httpEnabledCheckBox")->isChecked());
    EXPECT_EQ(child<QLineEdit>(view.get(), "urlLineEdit")->text(), "/notify");
    EXPECT_EQ(child<QLineEdit>(view.get(), "loginLineEditHttp")->text(), "hook");
    for (const char* name : { "passwordLineEditBin", "passwordLineEditHttp" })
        EXPECT_EQ(child<QLineEdit>(view.get(), name)->echoMode(), QLineEdit::Password) << name;

    emit host.apply();
    EXPECT_TRUE(sets().isEmpty()) << "the stored login, URL, passwords and 90000 ms go back as read";
    EXPECT_EQ(view->formConfig().reportsInterval, 90000);
    EXPECT_EQ(view->formConfig().binServer.login, "kept-login");
    EXPECT_EQ(view->formConfig().binServer.url, "/kept");
    for (const QString& line : engine.hux.log.lines + engine.hux.log.errors)
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
}

TEST_F(ClientTest, OnlyTheIdSendsCsSetClientDvrIdAloneThenNothing)
{
    auto view = open();
    child<QLineEdit>(view.get(), "dvrIdLineEdit")->setText("dvr-8");
    emit host.apply();
    EXPECT_EQ(sets(), QStringList { "CsSetClientDvrId" });
    EXPECT_EQ(client.dvrId(), "dvr-8");
    EXPECT_EQ(view->storedDvrId(), "dvr-8");
    emit host.apply();
    EXPECT_EQ(sets(), QStringList { "CsSetClientDvrId" });
}

TEST_F(ClientTest, ChangedFieldsGoWithTheUnchangedOnesAsRead)
{
    auto view = open();
    // The interval changed by the user: written in whole minutes.
    child<QSpinBox>(view.get(), "reportIntervalSpinBox")->setValue(5);
    child<QLineEdit>(view.get(), "passwordLineEditHttp")->setText("new-http");
    emit host.apply();
    ASSERT_EQ(client.configSets().size(), 1);
    const QCsClientConfig sent = client.configSets().first();
    EXPECT_EQ(sent.reportsInterval, 300000);
    EXPECT_EQ(sent.httpServer.password, "new-http");
    EXPECT_EQ(sent.binServer.password, "bin-secret");
    EXPECT_EQ(sent.binServer.login, "kept-login");
    EXPECT_EQ(sent.binServer.url, "/kept");
    EXPECT_EQ(sent.httpServer.login, "hook");
    EXPECT_EQ(view->storedConfig().reportsInterval, 300000);
    emit host.apply();
    EXPECT_EQ(client.configSets().size(), 1);

    // Each field of the form reaches its place.
    struct Case
    {
        std::function<void()> change;
        std::function<bool(const QCsClientConfig&)> check;
    };
    QWidget* v = view.get();
    const Case cases[] = {
        { [&] { child<QCheckBox>(v, "binEnabledCheckBox")->setChecked(false); },
            [](const QCsClientConfig& c) { return !c.binEnabled; } },
        { [&] { child<QLineEdit>(v, "addressLineEdit")->setText("other"); },
            [](const QCsClientConfig& c) { return c.binServer.address == "other"; } },
        { [&] { child<QSpinBox>(v, "portSpinBoxBin")->setValue(9999); },
            [](const QCsClientConfig& c) { return c.binServer.port == 9999; } },
        { [&] { child<QCheckBox>(v, "binSslCheckBox")->setChecked(false); },
            [](const QCsClientConfig& c) { return !c.binServer.sslEnabled; } },
        { [&] { child<QCheckBox>(v, "httpEnabledCheckBox")->setChecked(true); },
            [](const QCsClientConfig& c) { return c.httpEnabled; } },
        { [&] { child<QLineEdit>(v, "hostLineEdit")->setText("h2"); },
            [](const QCsClientConfig& c) { return c.httpServer.address == "h2"; } },
        { [&] { child<QSpinBox>(v, "portSpinBoxHttp")->setValue(81); },
            [](const QCsClientConfig& c) { return c.httpServer.port == 81; } },
        { [&] { child<QLineEdit>(v, "urlLineEdit")->setText("/u2"); },
            [](const QCsClientConfig& c) { return c.httpServer.url == "/u2"; } },
        { [&] { child<QLineEdit>(v, "loginLineEditHttp")->setText("l2"); },
            [](const QCsClientConfig& c) { return c.httpServer.login == "l2"; } },
        { [&] { child<QCheckBox>(v, "httpSslCheckBox")->setChecked(true); },
            [](const QCsClientConfig& c) { return c.httpServer.sslEnabled; } },
        { [&] { child<QLineEdit>(v, "passwordLineEditBin")->setText("b2"); },
            [](const QCsClientConfig& c) { return c.binServer.password == "b2"; } },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const int before = client.configSets().size();
        cases[i].change();
        emit host.apply();
        ASSERT_EQ(client.configSets().size(), before + 1);
        EXPECT_TRUE(cases[i].check(client.configSets().last()));
    }
}

TEST_F(ClientTest, FailuresKeepTheStoredValuesAndTheNextApplySendsAgain)
{
    {
        BoxCloser boxes;
        client.setFailure(QString(), 5);
        auto view = open();
        ASSERT_EQ(boxes.texts.size(), 2);
        for (const QString& t : boxes.texts)
            EXPECT_TRUE(t.startsWith("Unable to get configuration!")) << t.toStdString();
        EXPECT_EQ(child<QSpinBox>(view.get(), "reportIntervalSpinBox")->value(), 60);
        EXPECT_TRUE(child<QLineEdit>(view.get(), "dvrIdLineEdit")->text().isEmpty());
        // A set after a failed read sends the form whole.
        client.setFailure(QString(), 0);
        child<QLineEdit>(view.get(), "dvrIdLineEdit")->setText("x");
        emit host.apply();
        ASSERT_EQ(client.configSets().size(), 1);
        EXPECT_EQ(client.configSets().first().reportsInterval, 3600000);
        EXPECT_TRUE(client.configSets().first().binServer.login.isEmpty());
    }
    BoxCloser boxes;
    auto view = open();
    child<QLineEdit>(view.get(), "dvrIdLineEdit")->setText("y");
    child<QLineEdit>(view.get(), "hostLineEdit")->setText("z");
    client.setFailure("", 5);
    emit host.apply();
    ASSERT_EQ(boxes.texts.size(), 2);
    for (const QString& t : boxes.texts) {
        EXPECT_TRUE(t.startsWith("Unable to set configuration!")) << t.toStdString();
        EXPECT_FALSE(t.contains("secret"));
    }
    client.setFailure("", 0);
    const int before = client.configSets().size();
    emit host.apply();
    EXPECT_EQ(client.configSets().size(), before + 1);
    EXPECT_EQ(client.dvrId(), "y");
}

// The port fields take 1 to 65535 (the form's 0 to 9999 kept out every port past 9999); a stored
// port outside shows as it is, and Apply refuses it with the reason for a server in use, sending
// nothing, while a switched-off server keeps what it has.
TEST_F(ClientTest, APortOutsideOneTo65535OfAServerInUseIsRefusedWithTheReason)
{
    QCsClientConfig stored = storedConfig();
    stored.binServer.port = 0;
    stored.httpServer.port = 70000;
    client.setConfig(stored, QStringLiteral("dvr-7"));
    auto view = open();
    auto* bin = child<QSpinBox>(view.get(), "portSpinBoxBin");
    auto* http = child<QSpinBox>(view.get(), "portSpinBoxHttp");
    EXPECT_EQ(bin->value(), 0) << "shown as stored";
    EXPECT_EQ(http->value(), 70000);
    {
        BoxCloser boxes;
        emit host.apply();
        EXPECT_EQ(boxes.texts,
            QStringList {
                "The port 0 is not a number from 1 to 65535: enter the port the server listens on." });
        EXPECT_TRUE(sets().isEmpty());
    }
    // The HTTP server is switched off: its port is not the form's to refuse.
    bin->setValue(48000);
    {
        BoxCloser boxes;
        emit host.apply();
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    }
    ASSERT_EQ(client.configSets().size(), 1);
    EXPECT_EQ(client.configSets().first().binServer.port, 48000);
    EXPECT_EQ(client.configSets().first().httpServer.port, 70000);
    child<QCheckBox>(view.get(), "httpEnabledCheckBox")->setChecked(true);
    {
        BoxCloser boxes;
        emit host.apply();
        EXPECT_EQ(boxes.texts,
            QStringList {
                "The port 70000 is not a number from 1 to 65535: enter the port the server listens on." });
    }
    EXPECT_EQ(client.configSets().size(), 1);
    http->setValue(65535);
    emit host.apply();
    ASSERT_EQ(client.configSets().size(), 2);
    EXPECT_EQ(client.configSets().last().httpServer.port, 65535);
    EXPECT_EQ(http->maximum(), 70000) << "widened for what was stored";
    auto again = open();
    EXPECT_EQ(child<QSpinBox>(again.get(), "portSpinBoxBin")->minimum(), 1);
    EXPECT_EQ(child<QSpinBox>(again.get(), "portSpinBoxBin")->maximum(), 65535);
}

TEST_F(ClientTest, SendReportNowPostsTheNotificationAndShowsItsBox)
{
    auto view = open();
    BoxCloser boxes;
    child<QPushButton>(view.get(), "pushButton_2")->click();
    ASSERT_TRUE(until([&] { return client.reports() == 1; }));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.titles.first(), "DVR Report");
    EXPECT_EQ(boxes.texts.first(), "Report request has been sent. Please inspect logs to see the result.");

    // Without the object nothing is loaded, saved or sent.
    QCoreObjectManager empty;
    engine.app.setObjects(&empty);
    const QStringList before = client.requests();
    QCentralServerClientConfigView none(
        &engine.hux, "CsClientConfigView." + kClient, nullptr, nullptr, QContextData(), nullptr);
    none.generateReport();
    none.saveConfiguration();
    engine.app.setObjects(&engine.registry);
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(client.requests(), before);
}

TEST_F(ClientTest, NotConnectedBothReadsFailAtOnce)
{
    client.unbind();
    QAssertCapture asserts;
    BoxCloser boxes;
    auto view = open();
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_proxy->isConnected())"));
    EXPECT_EQ(boxes.texts.size(), 2);
}

TEST_F(ClientTest, SendEventViewReadsAndWritesTheActionThroughTheScheduler)
{
    FakeSendReportScheduler scheduler(&engine.app, &queue, kScheduler);
    ASSERT_TRUE(scheduler.bind());
    QKolsSetKolsServerManagerSendReportReq stored;
    stored.taskId = "task.001";
    stored.actionId = "KolsServerManagerSendReport.2";
    stored.severity = 2;
    stored.source_num = 7;
    stored.source_name = "Gate";
    stored.message = "Opened at %time%";
    scheduler.setAction(stored);

    QSchedulerCentralServerSendEventConfigView view(
        &engine.hux, "SchedulerCentralServerSendEventConfig", nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(view.windowTitle(), "Configure action");
    EXPECT_EQ(view.severityComboBox()->count(), 4);
    EXPECT_EQ(view.severityComboBox()->itemText(3), "Critical");
    EXPECT_EQ(view.messageParamButton()->text(), "%");
    EXPECT_TRUE(view.messageParamButton()->autoRaise());
    view.setTaskId(stored.taskId);
    view.setItemId(stored.actionId);
    view.setSchedulerName(kScheduler);
    view.load();
    EXPECT_EQ(view.severityComboBox()->currentIndex(), 2);
    EXPECT_EQ(view.sourceNameLineEdit()->text(), "Gate");
    EXPECT_EQ(view.messageTextEdit()->toPlainText(), "Opened at %time%");

    view.severityComboBox()->setCurrentIndex(3);
    view.sourceNameLineEdit()->setText("Door");
    emit view.buttonBox()->accepted();
    EXPECT_EQ(view.result(), QDialog::Accepted);
    QKolsSetKolsServerManagerSendReportReq back;
    ASSERT_TRUE(scheduler.action(stored.taskId, stored.actionId, &back));
    EXPECT_EQ(back.severity, 3);
    EXPECT_EQ(back.source_num, 0);
    EXPECT_EQ(back.source_name, "Door");
    EXPECT_EQ(back.message, "Opened at %time%");

    // A failed set shows the status alone and still closes the dialog as accepted.
    BoxCloser boxes;
    scheduler.setFailure(5);
    QSchedulerCentralServerSendEventConfigView again(
        &engine.hux, "SchedulerCentralServerSendEventConfig", nullptr, nullptr, QContextData(), nullptr);
    again.setSchedulerName(kScheduler);
    again.configureEvent();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts.first(), "Invalid argument provided!");

    // Without a scheduler: the assertion, nothing sent.
    QAssertCapture asserts;
    QSchedulerCentralServerSendEventConfigView unbound(
        &engine.hux, "SchedulerCentralServerSendEventConfig", nullptr, nullptr, QContextData(), nullptr);
    unbound.load();
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_proxy)"));
    const int sets = scheduler.sets();
    unbound.configureEvent();
    EXPECT_EQ(scheduler.sets(), sets);
}

TEST_F(ClientTest, MessageParameterIsInsertedAtTheCursor)
{
    QSchedulerCentralServerSendEventConfigView view(
        &engine.hux, "SchedulerCentralServerSendEventConfig", nullptr, nullptr, QContextData(), nullptr);
    view.messageTextEdit()->setPlainText("ab");
    QTextCursor cursor = view.messageTextEdit()->textCursor();
    cursor.setPosition(1);
    view.messageTextEdit()->setTextCursor(cursor);
    QSchedulerCentralServerSendEventConfigView::setParamRunner(
        [](QDialog*) { return int(QDialog::Rejected); });
    view.messageParamButton()->click();
    EXPECT_EQ(view.messageTextEdit()->toPlainText(), "ab");
    QSchedulerCentralServerSendEventConfigView::setParamRunner(nullptr);
}

TEST(HuxPluginCentralServerClient, RegistersBothFamiliesAndTwoViews)
{
    Engine engine;
    QViewManager views;
    engine.hux.viewManager = &views;
    QHuxPluginCentralServerClient plugin;
    EXPECT_EQ(plugin.objectName(), "CentralServerClient");
    EXPECT_TRUE(plugin.initialize(QString(), &engine.hux));
    for (const char* name : { "CsGetClientConfig", "CsSetClientConfig", "CsGetClientDvrId",
             "CsSetClientDvrId", "CsGenerateDvrReportMsg", "DvrGetList", "DvrAdd" }) {
        IfMsgBase* msg = nullptr;
        EXPECT_TRUE(engine.io.create(name, &msg)) << name;
        if (msg)
            msg->release();
    }
    for (const char* view : { "CsClientConfigView", "SchedulerCentralServerSendEventConfig" }) {
        EXPECT_TRUE(views.hasFactory(view)) << view;
        EXPECT_TRUE(views.viewText(view).isEmpty());
        EXPECT_TRUE(views.hasFlags(view, 0));
    }
    // A second plugin is refused each view: logged, still true.
    QAssertCapture asserts;
    QHuxPluginCentralServerClient again;
    EXPECT_TRUE(again.initialize(QString(), &engine.hux));
    int refused = 0;
    for (const QString& text : asserts.texts())
        refused += text.startsWith("Q_VERIFY(views->addFactory(") ? 1 : 0;
    EXPECT_EQ(refused, 2) << asserts.texts().join(" | ").toStdString();
    EXPECT_EQ(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"),
        static_cast<HuxPluginInterface*>(&plugin));
}

#include "qcentralserverclient_test.moc"
