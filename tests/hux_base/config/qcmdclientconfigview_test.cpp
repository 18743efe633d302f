#include "config/qcmdclientconfigview.h"

#include "fakeapp.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "general/qcmdservermessages.h"
#include "dialogs/qcmddialog.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "callbacks/qobjectproxyobserver.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

#include <memory>
#include <mutex>

namespace {

const QString kClient = QStringLiteral("object.cmdClient");

class ClientHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

// A command client as the engine's answers it: Get gives the settings without the password, Set
// takes them (an empty password keeps the stored one) and is recorded.
class FakeCmdClient
{
public:
    FakeCmdClient(IfApp* app, IfTaskQueue* queue)
        : m_app(app)
        , observer(queue)
    {
        observer.registerHandler<IfNetGetCmdClientInfo>(this, &FakeCmdClient::onGet);
        observer.registerHandler<IfNetSetCmdClientInfo>(this, &FakeCmdClient::onSet);
    }
    ~FakeCmdClient() { observer.disconnect(); }
    bool bind() { return observer.connectEx(m_app->objects(), kClient); }
    void setInfo(const QNetClientInfo& info)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_info = info;
    }
    QNetClientInfo info() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_info;
    }
    QList<QNetClientInfo> sets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sets;
    }
    void failSets(int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_setFailure = status;
    }

private:
    void onGet(int, IfNetGetCmdClientInfo* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        cmd->res().info = m_info;
        cmd->res().info.password.clear();
        cmd->setResult(true);
    }
    void onSet(int, IfNetSetCmdClientInfo* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sets << cmd->req().info;
        if (m_setFailure > 1) {
            cmd->setError(m_setFailure);
            return;
        }
        const QString password = m_info.password;
        m_info = cmd->req().info;
        if (m_info.password.isEmpty())
            m_info.password = password;
        cmd->setResult(true);
    }

    IfApp* m_app;
    mutable std::mutex m_mutex;
    QNetClientInfo m_info;
    QList<QNetClientInfo> m_sets;
    int m_setFailure = 0;

public:
    QObjectProxyObserver observer;
};

// The host of a page: what the configuration view and the view host dialog offer it.
class Host : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

// Closes message boxes as they appear and keeps their texts.
class BoxCloser
{
public:
    BoxCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

QNetClientInfo stored()
{
    QNetClientInfo info;
    info.port = 4100;
    info.address = QStringLiteral("10.1.2.3");
    info.enabled = false;
    info.login = QStringLiteral("operator");
    info.password = QStringLiteral("s3cret");
    info.authType = 2;
    return info;
}

class CmdClientConfigViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(20, 5);
        registerCmdServerMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        ASSERT_TRUE(registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get()));
        hux.coreApp = &app;
        client.setInfo(stored());
        ASSERT_TRUE(client.bind());
    }
    void TearDown() override
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        client.observer.disconnect();
        queue.waitIdle();
        messages.exit();
    }
    std::unique_ptr<QCmdClientConfigView> open(const QString& name = QStringLiteral("CmdClientConfigView.") + kClient)
    {
        return std::make_unique<QCmdClientConfigView>(&hux, name, nullptr, nullptr, QContextData(), &host);
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeThreadQueue queue;
    FakeCmdClient client { &app, &queue };
    ClientHux hux;
    Host host;
};

} // namespace

TEST(CmdClientConfigViewNames, ObjectNameWithinTheViewName)
{
    const struct
    {
        const char* view;
        const char* client;
    } rows[] = {
        { "CmdClientConfigView.object.cmdClient", "object.cmdClient" },
        { "CmdClientConfigView.object.cmdClient..extra.text", "object.cmdClient" },
        { "CmdClientConfigView", "" },
        { "CmdClientConfigView.", "" },
        { "CmdClientConfigView...x", "" },
    };
    for (const auto& r : rows)
        EXPECT_EQ(QCmdClientConfigView::clientName(r.view), QString(r.client)) << r.view;
}

TEST_F(CmdClientConfigViewTest, OpensWithTheClientsSettingsAndAppliesThemUnchanged)
{
    auto page = open(QStringLiteral("CmdClientConfigView.") + kClient + QStringLiteral("..tab"));
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_EQ(page->addressEdit()->text(), "10.1.2.3");
    EXPECT_EQ(page->portEdit()->text(), "4100");
    EXPECT_EQ(page->loginEdit()->text(), "operator");
    EXPECT_TRUE(page->passwordEdit()->text().isEmpty()) << "the client never tells its password";
    EXPECT_EQ(page->passwordEdit()->placeholderText(), "(unchanged)");
    EXPECT_EQ(page->passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(page->enabledCheckBox()->isChecked());

    emit host.apply();
    ASSERT_EQ(client.sets().size(), 1);
    const QNetClientInfo sent = client.sets().first();
    EXPECT_EQ(sent.port, 4100);
    EXPECT_EQ(sent.address, "10.1.2.3");
    EXPECT_FALSE(sent.enabled);
    EXPECT_EQ(sent.login, "operator");
    EXPECT_TRUE(sent.password.isEmpty());
    EXPECT_EQ(sent.authType, 0) << "the page does not set the authentication type";
    EXPECT_EQ(client.info().password, "s3cret") << "an unchanged Apply keeps the password";

    // Edited fields travel as typed, a new password included.
    page->enabledCheckBox()->setChecked(true);
    page->addressEdit()->setText("127.0.0.1");
    page->portEdit()->setText(" 65535 ");
    page->loginEdit()->setText("admin");
    page->passwordEdit()->setText("new one");
    emit host.apply();
    ASSERT_EQ(client.sets().size(), 2);
    const QNetClientInfo now = client.info();
    EXPECT_TRUE(now.enabled);
    EXPECT_EQ(now.address, "127.0.0.1");
    EXPECT_EQ(now.port, 65535);
    EXPECT_EQ(now.login, "admin");
    EXPECT_EQ(now.password, "new one");
}

TEST_F(CmdClientConfigViewTest, PortsTheClientCannotDialAreRefused)
{
    auto page = open();
    BoxCloser boxes;
    for (const char* port : { "12a", "70000", "0", "-1", "", "65536", "0x50" }) {
        SCOPED_TRACE(port);
        page->portEdit()->setText(port);
        const int before = boxes.texts.size();
        emit host.apply();
        ASSERT_EQ(boxes.texts.size(), before + 1);
        EXPECT_TRUE(boxes.texts.last().contains("1 to 65535"));
        EXPECT_EQ(page->portEdit()->text(), QString(port)) << "the entry stays";
    }
    EXPECT_TRUE(client.sets().isEmpty()) << "nothing was sent";
    page->portEdit()->setText("1");
    emit host.apply();
    ASSERT_EQ(client.sets().size(), 1);
    EXPECT_EQ(client.sets().first().port, 1);
}

TEST_F(CmdClientConfigViewTest, WithoutAClientThePageStaysInItsFirstState)
{
    // No "." in the name; an object nobody serves.
    for (const QString& name : { QStringLiteral("CmdClientConfigView"), QStringLiteral("CmdClientConfigView.object.nobody") }) {
        SCOPED_TRACE(name.toStdString());
        auto page = open(name);
        EXPECT_TRUE(page->enabledCheckBox()->isChecked());
        EXPECT_TRUE(page->addressEdit()->text().isEmpty());
        EXPECT_TRUE(page->portEdit()->text().isEmpty());
        page->portEdit()->setText("4000");
        emit host.apply();
    }
    EXPECT_TRUE(client.sets().isEmpty());
}

TEST_F(CmdClientConfigViewTest, AFailedApplyShowsItsTextAndKeepsTheEntries)
{
    auto page = open();
    BoxCloser boxes;
    client.failSets(4);
    page->loginEdit()->setText("someone");
    emit host.apply();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.first().startsWith("Unable to apply changes!"));
    EXPECT_EQ(page->loginEdit()->text(), "someone");
    EXPECT_EQ(client.info().login, "operator");
}

#include "qcmdclientconfigview_test.moc"
