#include "cmdengines.h"

#include "assertcapture.h"
#include "qkolslogin.h"
#include "qnetworkcmddispatcher.h"
#include "qnetworkcmddispatcherplugin.h"
#include "qnetworkserver.h"

#include <QtCore/QtEndian>
#include <gtest/gtest.h>

using namespace cmdtest;

namespace {

QString logText(const FakeLog& log)
{
    QString out;
    for (const FakeLog::Line& line : log.lines())
        out += line.text + QLatin1String(" | ") + line.source + QLatin1String(" | ") + line.category
            + QLatin1Char('\n');
    return out;
}

// Logins of the dispatcher's items: against a command server, and against a recorder made by hand
// from a bare message server.
class DispatcherLoginTest : public ::testing::Test
{
protected:
    DispatcherLoginTest()
    {
        server.addUser(QStringLiteral("operator"), QStringLiteral("pw"));
        server.setListenAddress(QStringLiteral("127.0.0.1"), 0);
        server.init(&loop.scheduler, &sockets, &servers);
        server.connect();
        plugin.init(&loop.scheduler, &sockets, nullptr);
        plugin.connect();
        QIfPtr<IfNetworkServer> made;
        EXPECT_TRUE(servers.create(9, &recorder, &recorder, made.out(), false));
        recorderServer = made;
        EXPECT_TRUE(recorderServer->listen("127.0.0.1", 0));
    }
    ~DispatcherLoginTest() override
    {
        for (auto& s : recorder.accepted)
            s->abort();
        recorderServer->close();
        plugin.disconnect();
        plugin.exit();
        server.disconnect();
        server.exit();
        loop.spin(5);
    }
    QIfPtr<QTestPing> ping(int value)
    {
        QIfPtr<QTestPing> cmd(new QTestPing(nullptr));
        cmd->req().value = value;
        return cmd;
    }
    // Answers the recorder login: a challenge, then the result record of the given size and word.
    void recorderLogin(quint32 resultSize, quint32 resultWord)
    {
        ASSERT_TRUE(loop.waitFor([&] { return !recorder.frames.isEmpty(); }))
            << logText(served.engine.log).toStdString();
        ASSERT_EQ(recorder.frames[0].kind, 20u);
        ASSERT_EQ(recorder.frames[0].data, QByteArray(60, '\0'));
        QByteArray challenge(124, '\0');
        const QString text = QStringLiteral("CHALLENGE42");
        for (int k = 0; k < text.size(); ++k)
            qToLittleEndian<quint16>(text.at(k).unicode(), challenge.data() + 2 * k);
        recorder.accepted[0]->send(45, challenge.constData(), 124);
        ASSERT_TRUE(loop.waitFor([&] { return recorder.frames.size() >= 2; }));
        ASSERT_EQ(recorder.frames[1].kind, 44u);
        const QByteArray answer = recorder.frames[1].data;
        ASSERT_EQ(answer.size(), 224);
        QString digest;
        for (int k = 0; k < 32; ++k)
            digest.append(QChar(qFromLittleEndian<quint16>(answer.constData() + 96 + 2 * k)));
        EXPECT_EQ(digest, QKolsLogin::digest(QStringLiteral("pw"), text));
        QByteArray result(int(resultSize), '\0');
        if (resultSize >= 32)
            qToLittleEndian<quint32>(resultWord, result.data() + 28);
        recorder.accepted[0]->send(21, result.constData(), resultSize);
    }

    QNetTestLoop loop;
    ServedEngine served { &loop.scheduler };
    QNetworkSocketFactory sockets { &served.engine.log, &served.engine.io, &loop.scheduler, loop.io };
    QNetworkServerFactory servers { &served.engine.log, &served.engine.io, &loop.scheduler, loop.io };
    TestCmdServer server { &served.engine.app, QStringLiteral("srv1"), QString() };
    QNetworkCmdDispatcher dispatcher { &served.engine.app };
    QNetworkCmdDispatcherPlugin plugin { &served.engine.app, &dispatcher, dispatcher.queueCount() };
    QMsgRecorder recorder;
    QIfPtr<IfNetworkServer> recorderServer;
};

} // namespace

TEST_F(DispatcherLoginTest, CommandServerLogin)
{
    struct Case
    {
        const char* name;
        QString password;
        int state;
    };
    const Case cases[] = {
        { "right password", QStringLiteral("pw"), IfCmdBase::Success },
        { "wrong password", QStringLiteral("nope"), IfCmdBase::PermissionDenied },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QIfPtr<QTestPing> cmd = ping(6);
        dispatcher.post(QStringLiteral("object.vca..srv1"), cmd.get(), QStringLiteral("127.0.0.1"),
            server.boundPort(), QStringLiteral("operator"), c.password, 10000, 0, 0);
        ASSERT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }))
            << logText(served.engine.log).toStdString();
        EXPECT_EQ(cmd->state(), c.state);
        if (c.state == IfCmdBase::Success) {
            EXPECT_EQ(cmd->res().echoed, 12);
        }
    }
    EXPECT_TRUE(served.engine.log.contains(QStringLiteral("Wrong login!")));
    EXPECT_FALSE(served.engine.log.contains(QStringLiteral("nope")));
}

TEST_F(DispatcherLoginTest, RecorderLoginResults)
{
    struct Case
    {
        const char* name;
        quint32 size;
        quint32 word;
        int state;
        bool itemSent;
    };
    const Case cases[] = {
        { "accepted", 32, 0, IfCmdBase::Ready, true },
        { "refused", 80, 1, IfCmdBase::PermissionDenied, false },
        { "too short", 31, 0, IfCmdBase::CommunicationError, false },
        { "too long", 81, 0, IfCmdBase::CommunicationError, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.frames.clear();
        for (auto& s : recorder.accepted)
            s->abort();
        recorder.accepted.clear();
        QIfPtr<QTestPing> cmd = ping(1);
        dispatcher.post(QStringLiteral("rec.object"), cmd.get(), QStringLiteral("127.0.0.1"),
            recorderServer->port(), QStringLiteral("admin"), QStringLiteral("pw"), 10000, 1, 0);
        recorderLogin(c.size, c.word);
        if (c.itemSent) {
            ASSERT_TRUE(loop.waitFor([&] { return recorder.frames.size() >= 3; }));
            EXPECT_EQ(recorder.frames[2].kind, 1502u); // the command itself
            recorder.accepted[0]->abort();
            ASSERT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }));
        } else {
            ASSERT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }));
            EXPECT_EQ(cmd->state(), c.state);
            loop.spin(10);
            EXPECT_EQ(recorder.frames.size(), 2);
        }
    }
}

TEST_F(DispatcherLoginTest, RelayAddressSendsTheSetupRecordOnly)
{
    QIfPtr<QTestPing> cmd = ping(1);
    const QString address = QStringLiteral("@127.0.0.1@rec.target@3");
    dispatcher.post(QStringLiteral("rec.object"), cmd.get(), address, recorderServer->port(),
        QStringLiteral("admin"), QStringLiteral("pw"), 10000, 0, 0);
    ASSERT_TRUE(loop.waitFor([&] { return !recorder.frames.isEmpty(); }));
    EXPECT_EQ(recorder.frames[0].kind, 0u);
    EXPECT_EQ(recorder.frames[0].data.size(), 792);
    EXPECT_EQ(qFromLittleEndian<quint32>(recorder.frames[0].data.constData() + 256), 3u);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(recorder.frames[0].data.constData())),
        QStringLiteral("rec.target"));
    recorder.accepted[0]->abort();
    ASSERT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }));
}

TEST_F(DispatcherLoginTest, RelayOfAnotherTypeIsSentAsGivenWithAWarning)
{
    QIfPtr<QTestPing> cmd = ping(1);
    QAssertCapture asserts;
    dispatcher.post(QStringLiteral("rec.object"), cmd.get(), QStringLiteral("@127.0.0.1@rec.target@5"),
        recorderServer->port(), QStringLiteral("admin"), QStringLiteral("pw"), 10000, 0, 0);
    ASSERT_TRUE(loop.waitFor([&] { return !recorder.frames.isEmpty(); }));
    EXPECT_EQ(qFromLittleEndian<quint32>(recorder.frames[0].data.constData() + 256), 5u);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(setup.type == (quint32) type)"));
    recorder.accepted[0]->abort();
    ASSERT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }));
}
