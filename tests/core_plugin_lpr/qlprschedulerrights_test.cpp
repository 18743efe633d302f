// Who may read a plate-recognition task item: the real scheduler in a running engine, its HTTP API
// on 127.0.0.1 with the accounts of a user manager, and curl as the client.

#include "qlprscheduleritems.h"

#include "fakeusermanager.h"
#include "httphandler.h"
#include "app/qapp.h"
#include "app/qcoreconnectionmanager.h"
#include "qhttpserver.h"
#include "qhttpserverstate.h"
#include "qmessagefamilies.h"
#include "requiretool.h"
#include "scheduler/qscheduler.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <memory>

namespace {

struct Answer
{
    int status = 0; // HTTP status; 0 when curl did not run to its end
    QByteArray body;
};

class LprSchedulerRights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "curl is missing";
        ASSERT_TRUE(m_dir.isValid());
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        registerLprSchedulerEvent(m_app.get());
        registerMessageFamilies(m_app->ioManager());
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QScheduler(QStringLiteral("hux"))));
        // The administrator of this engine, and a user who may use it but administers nothing.
        auto* users = new FakeUserManager;
        const QIfPtr<FakeAccountUser> chief(new FakeAccountUser(QStringLiteral("chief")));
        chief->allowDevice(QStringLiteral("hux"));
        chief->setAdmin(QStringLiteral("hux"));
        users->addAccount(QStringLiteral("chief"), QStringLiteral("chief-pw"), chief);
        const QIfPtr<FakeAccountUser> clerk(new FakeAccountUser(QStringLiteral("clerk")));
        clerk->allowDevice(QStringLiteral("hux"));
        clerk->grant(QStringLiteral("hux"), QStringLiteral("video"));
        users->addAccount(QStringLiteral("clerk"), QStringLiteral("clerk-pw"), clerk);
        ASSERT_TRUE(m_app->pluginManager()->addObject(users));
        m_app->init();
        ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));

        QHttpConfigData config;
        config.interfaceAddr = QStringLiteral("127.0.0.1");
        config.port = 0;
        config.isEnabled = true;
        config.api = true;
        m_server = std::make_unique<QHttpServer>(
            m_app.get(), config, QStringLiteral("hux"), m_state, &createRequestHandler);
        m_server->start();
        ASSERT_TRUE(m_server->waitUntilListening(10000));
        m_port = m_server->boundPort();
        ASSERT_NE(m_port, 0);
    }
    void TearDown() override
    {
        if (m_server)
            m_server->stop();
        m_server.reset();
        if (m_app) {
            m_app->coreConnectionManager()->disconnect();
            m_app->exit();
        }
        m_app.reset();
    }

    // A JSON command to the scheduler object; credentials "login:password", none when empty. The
    // main thread's events run meanwhile.
    Answer call(const QString& credentials, const QString& command, const QByteArray& body)
    {
        QStringList args { "-s", "--max-time", "15", "-w", "\n%{http_code}", "--data-binary",
            QString::fromUtf8(body), "-H", "Accept: application/json" };
        if (!credentials.isEmpty())
            args << "-u" << credentials;
        args << QStringLiteral("http://127.0.0.1:%1/api/%2?object=scheduler").arg(m_port).arg(command);
        QProcess curl;
        QEventLoop loop;
        QObject::connect(
            &curl, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        curl.start(QStringLiteral("curl"), args);
        if (curl.waitForStarted(10000) && curl.state() != QProcess::NotRunning)
            loop.exec();
        Answer answer;
        if (curl.state() != QProcess::NotRunning) {
            curl.kill();
            curl.waitForFinished();
            return answer;
        }
        const QByteArray out = curl.readAllStandardOutput();
        const int cut = out.lastIndexOf('\n');
        answer.body = out.left(cut);
        answer.status = out.mid(cut + 1).toInt();
        return answer;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QApp> m_app;
    QHttpServerState m_state;
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
};

} // namespace

TEST_F(LprSchedulerRights, TheEventsGetAnswersTheAdministratorAndRefusesEveryoneElse)
{
    const QString admin = QStringLiteral("chief:chief-pw");
    Answer a
        = call(admin, "SchedulerSetTaskItem", R"({"info":{"id":"plates","name":"plates","status":false}})");
    ASSERT_EQ(a.status, 200) << a.body.toStdString();
    a = call(admin, "SchedulerAddEvent", R"({"taskId":"plates","factoryId":"LprSchedulerEvent"})");
    ASSERT_EQ(a.status, 200) << a.body.toStdString();
    const QString eventId = QJsonDocument::fromJson(a.body).object().value("eventId").toString();
    ASSERT_FALSE(eventId.isEmpty()) << a.body.toStdString();
    const QByteArray ids = QStringLiteral(R"("taskId":"plates","eventId":"%1")").arg(eventId).toUtf8();
    a = call(admin, "LprSetSchedulerEvent",
        "{" + ids
            + R"(,"deviceId":"hux","licenceNo":"KR 45","direction":2,"owner":7,"source":-1,"status":-2})");
    ASSERT_EQ(a.status, 200) << a.body.toStdString();

    const struct
    {
        const char* who;
        QString credentials;
        int status;
    } cases[] = {
        { "the administrator", admin, 200 },
        { "a user who administers nothing", QStringLiteral("clerk:clerk-pw"), 403 },
        { "the administrator's login with another password", QStringLiteral("chief:clerk-pw"), 401 },
        { "no credentials", QString(), 401 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        const Answer got = call(c.credentials, "LprGetSchedulerEvent", "{" + ids + "}");
        EXPECT_EQ(got.status, c.status) << got.body.toStdString();
        if (c.status != 200) {
            EXPECT_FALSE(got.body.contains("KR 45")) << got.body.toStdString();
            continue;
        }
        const QJsonObject event = QJsonDocument::fromJson(got.body).object();
        EXPECT_EQ(event.value("deviceId").toString(), "hux");
        EXPECT_EQ(event.value("licenceNo").toString(), "KR 45");
        EXPECT_EQ(event.value("direction").toInt(), 2);
        EXPECT_EQ(event.value("owner").toInt(), 7);
        EXPECT_EQ(event.value("source").toInt(), -1);
        EXPECT_EQ(event.value("status").toInt(), -2);
        EXPECT_TRUE(event.value("devicesInfo").isArray()) << got.body.toStdString();
    }
    // Nor may the user change the item: the plate stays as the administrator set it.
    a = call(QStringLiteral("clerk:clerk-pw"), "LprSetSchedulerEvent",
        "{" + ids
            + R"(,"deviceId":"hux","licenceNo":"XX 1","direction":0,"owner":0,"source":-1,"status":-2})");
    EXPECT_EQ(a.status, 403) << a.body.toStdString();
    a = call(admin, "LprGetSchedulerEvent", "{" + ids + "}");
    EXPECT_EQ(QJsonDocument::fromJson(a.body).object().value("licenceNo").toString(), "KR 45")
        << a.body.toStdString();
    // The refusals are the command's own status 4, not the HTTP layer's.
    const auto logged = [this] {
        QFile log(m_dir.path() + "/logs/log1.txt");
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    QDeadlineTimer deadline(10000);
    while (logged().count("`LprSetSchedulerEvent` [scheduler..hux] Permission denied!") < 1
        && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(logged().count("`LprGetSchedulerEvent` [scheduler..hux] Permission denied!"), 1);
    EXPECT_EQ(logged().count("`LprSetSchedulerEvent` [scheduler..hux] Permission denied!"), 1);
}
