// The backup manager with the real object registry, message registry and device model, its tasks
// on a network thread whose clock the test moves and on fake message sockets.

#include "backupmanagertestkit.h"

#include "qkolsbackupprotocol.h"

#include <limits>

namespace P = QKolsBackupProtocol;

namespace {

class KolsBackupManagerTest : public BackupManagerTestBase
{
protected:
    // Takes the task of the socket created last through its login, then ends it as the peer says.
    void loginLast()
    {
        FakeMsgSocket* socket = sockets.last();
        ASSERT_NE(socket, nullptr);
        socket->observer->stateChanged(1, IfMsgSocket::Connected);
        socket->observer->dataReceived(1, P::Challenge, QByteArray(33, 'c').constData(), 33);
        socket->observer->dataReceived(1, P::LoginAccepted, nullptr, 0);
    }
    void finishLast()
    {
        loginLast();
        QByteArray empty(40, '\0');
        const qint64 none = -1;
        memcpy(empty.data() + 32, &none, 8);
        sockets.last()->observer->dataReceived(1, P::FileListEntry, empty.constData(), 40);
    }
    void dropLast() { sockets.last()->observer->stateChanged(1, IfMsgSocket::Closed); }
};

} // namespace

TEST_F(KolsBackupManagerTest, OneTaskOfAQueueRunsAtATimeAndQueuesRunSideBySide)
{
    EXPECT_EQ(add(1, task("a")), IfCmdBase::Success);
    EXPECT_EQ(add(1, task("b")), IfCmdBase::Success);
    EXPECT_EQ(add(1, task("c")), IfCmdBase::Success);
    EXPECT_EQ(add(2, task("x")), IfCmdBase::Success);
    EXPECT_EQ(stateList(1), (QStringList { "a 0", "b 0", "c 0" }));
    EXPECT_TRUE(manager->states(1)[0].message.startsWith("Waiting till")) << qPrintable(manager->states(1)[0].message);
    EXPECT_TRUE(manager->states(1)[1].message.isEmpty()) << "not started";

    net.advance(2000);
    EXPECT_EQ(stateList(1), (QStringList { "a 1", "b 0", "c 0" }));
    EXPECT_EQ(stateList(2), (QStringList { "x 1" }));
    ASSERT_EQ(sockets.sockets.size(), 2);

    // a finishes: b starts; a stays visible until deleted.
    sockets.sockets[0]->observer->stateChanged(1, IfMsgSocket::Connected);
    sockets.sockets[0]->observer->dataReceived(1, P::Challenge, QByteArray(33, 'c').constData(), 33);
    sockets.sockets[0]->observer->dataReceived(1, P::LoginRefused, nullptr, 0);
    EXPECT_EQ(stateList(1), (QStringList { "a 3", "b 0", "c 0" }));
    EXPECT_EQ(manager->states(1)[0].message, "Login failed!");
    net.advance(2000);
    EXPECT_EQ(stateList(1), (QStringList { "a 3", "b 1", "c 0" }));
    finishLast();
    EXPECT_EQ(stateList(1), (QStringList { "a 3", "b 2", "c 0" }));
    net.advance(2000);
    EXPECT_EQ(stateList(1), (QStringList { "a 3", "b 2", "c 1" }));
}

TEST_F(KolsBackupManagerTest, AConnectionErrorMovesTheTaskBehindTheOthersAndRetriesAfterTwoSeconds)
{
    add(0, task("a"));
    add(0, task("b"));
    net.advance(2000);
    loginLast();
    dropLast();
    // a is behind b, waiting; b is started (a waits for its turn).
    EXPECT_EQ(stateList(0), (QStringList { "b 0", "a 0" }));
    net.advance(2000);
    EXPECT_EQ(stateList(0), (QStringList { "b 1", "a 0" }));
    finishLast();
    // Now a again, after the short delay of a retry.
    EXPECT_EQ(stateList(0), (QStringList { "b 2", "a 0" }));
    net.advance(1999);
    EXPECT_EQ(stateList(0), (QStringList { "b 2", "a 0" }));
    net.advance(1);
    EXPECT_EQ(stateList(0), (QStringList { "b 2", "a 1" }));
    EXPECT_EQ(sockets.sockets.size(), 3);
}

TEST_F(KolsBackupManagerTest, BadQueueNumbersAndUnknownTasksFailAndLeaveTheQueuesAlone)
{
    add(0, task("a"));
    struct Case
    {
        const char* what;
        std::function<int()> send;
        const char* logged;
    };
    const QVector<Case> cases {
        { "add -1", [&] { return add(-1, task("z")); }, "Q_ASSERTL(i >= 0 && i < QUEUE_COUNT)" },
        { "add 3", [&] { return add(3, task("z")); }, "Q_ASSERTL(i >= 0 && i < QUEUE_COUNT)" },
        { "del 3", [&] { return del(3, "a"); }, "Q_ASSERTL(i >= 0 && i < QUEUE_COUNT)" },
        { "del unknown", [&] { return del(0, "nobody"); }, nullptr },
        { "del other queue", [&] { return del(1, "a"); }, nullptr },
        { "state 5", [&] { return status(5).first; }, "Q_ASSERTL(i >= 0 && i < QUEUE_COUNT)" },
        { "move queue 3", [&] { return move("a", 3, 0); }, "Q_ASSERTL(i < 3)" },
        { "move queue -1", [&] { return move("a", -1, 0); }, nullptr },
        { "move past end", [&] { return move("a", 0, 1); }, "Q_ASSERTL(k < m_queues[i].size())" },
        { "move negative", [&] { return move("a", 0, -1); }, nullptr },
        { "move unknown", [&] { return move("nobody", 0, 0); }, nullptr },
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(c.send(), IfCmdBase::Failed) << c.what;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.what;
        }
        EXPECT_EQ(stateList(0), (QStringList { "a 0" })) << c.what;
    }
    EXPECT_EQ(status(1).first, IfCmdBase::Success);
    EXPECT_TRUE(status(1).second.isEmpty());
}

// A range the recorder's Windows file times cannot hold is a bad request: no task, nothing waits.
TEST_F(KolsBackupManagerTest, ARangeOutsideTheFileTimesIsRefused)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    const struct
    {
        const char* what;
        qint64 time1;
        qint64 time2;
    } cases[] = {
        { "ending at the top of the clock", Base, top - 1 },
        { "from the bottom to the top", bottom, top },
        { "beginning before 1601", -11644473600000LL - 1, Base },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QKolsBackupTaskData data = task("far");
        data.time1 = c.time1;
        data.time2 = c.time2;
        EXPECT_EQ(add(0, data), IfCmdBase::InvalidArgument);
        EXPECT_TRUE(stateList(0).isEmpty());
    }
    // A range that ends far in the future but within them is taken, and waits.
    QKolsBackupTaskData later = task("later");
    later.time2 = Base + 100LL * 365 * 86400000;
    EXPECT_EQ(add(0, later), IfCmdBase::Success);
    EXPECT_EQ(stateList(0), (QStringList { "later 0" }));
}

TEST_F(KolsBackupManagerTest, OnlyWaitingTasksMoveAndOnlyOntoTheirPlaces)
{
    for (const char* id : { "a", "b", "c", "d" })
        add(0, task(id));
    net.advance(2000); // a runs
    EXPECT_EQ(move("c", 0, 0), IfCmdBase::Failed) << "onto the running task";
    EXPECT_EQ(move("a", 0, 2), IfCmdBase::Failed) << "the running task";
    EXPECT_EQ(move("d", 0, 1), IfCmdBase::Success);
    EXPECT_EQ(stateList(0), (QStringList { "a 1", "d 0", "b 0", "c 0" }));
    EXPECT_EQ(move("d", 0, 3), IfCmdBase::Success);
    EXPECT_EQ(stateList(0), (QStringList { "a 1", "b 0", "c 0", "d 0" }));
}

TEST_F(KolsBackupManagerTest, DeletingARunningTaskClosesItsSocketAndStartsTheNext)
{
    add(0, task("a"));
    add(0, task("same"));
    add(0, task("same"));
    net.advance(2000);
    FakeMsgSocket* running = sockets.last();
    loginLast();
    EXPECT_EQ(del(0, "a"), IfCmdBase::Success);
    EXPECT_EQ(running->aborts, 1);
    EXPECT_EQ(running->observer, nullptr);
    EXPECT_EQ(stateList(0), (QStringList { "same 0", "same 0" }));
    net.advance(2000);
    EXPECT_EQ(stateList(0), (QStringList { "same 1", "same 0" }));
    // Of two tasks with one id the nearer to the front goes.
    EXPECT_EQ(del(0, "same"), IfCmdBase::Success);
    EXPECT_EQ(manager->states(0).size(), 1);
    EXPECT_TRUE(manager->states(0)[0].message.startsWith("Waiting till"));
}

TEST_F(KolsBackupManagerTest, ReconnectingTheNetworkEmptiesEveryQueue)
{
    add(0, task("a"));
    add(1, task("b"));
    add(2, task("c"));
    net.advance(2000);
    manager->disconnect();
    EXPECT_EQ(sockets.last()->aborts, 1) << "the running task closed its socket";
    manager->connect();
    for (int q = 0; q < 3; ++q)
        EXPECT_TRUE(manager->states(q).isEmpty());
    EXPECT_EQ(add(0, task("new")), IfCmdBase::Success);
}

TEST_F(KolsBackupManagerTest, PeersNeedAnAdministratorToChangeTheQueuesAndALoginToListThem)
{
    struct Case
    {
        const char* what;
        IfUnknownObject* user;
        int add, del, move, state;
    };
    const QVector<Case> cases {
        { "operator", op.get(), IfCmdBase::PermissionDenied, IfCmdBase::PermissionDenied,
            IfCmdBase::PermissionDenied, IfCmdBase::Success },
        { "administrator", admin.get(), IfCmdBase::Success, IfCmdBase::Success, IfCmdBase::Success,
            IfCmdBase::Success },
    };
    for (const Case& c : cases) {
        add(0, task("kept"));
        EXPECT_EQ(add(0, task("t"), c.user), c.add) << c.what;
        EXPECT_EQ(move("kept", 0, 0, c.user), c.move) << c.what;
        EXPECT_EQ(del(0, "kept", c.user), c.del) << c.what;
        EXPECT_EQ(status(0, c.user).first, c.state) << c.what;
        manager->disconnect();
        manager->connect();
    }
    // A peer message without the user of its connection passes no handler.
    auto cmd = make<IfKolsBackupTaskState>();
    cmd->setAddress("10.0.0.5:4500");
    EXPECT_EQ(sendTo(cmd.get()), IfCmdBase::PermissionDenied);
}

TEST_F(KolsBackupManagerTest, NoCopyLeavingTheManagerCarriesTheServerPassword)
{
    QKolsBackupTaskData data = task("a");
    data.connection.password = "s3cret";
    auto cmd = make<IfKolsBackupTaskAdd>();
    cmd->req().queue = 0;
    cmd->req().data = data;
    ASSERT_EQ(sendTo(cmd.get()), IfCmdBase::Success);
    EXPECT_TRUE(cmd->res().state.data.connection.password.isEmpty());
    EXPECT_EQ(cmd->res().state.data.connection.login, "operator");
    net.advance(2000);
    loginLast();
    const auto listed = status(0);
    ASSERT_EQ(listed.second.size(), 1);
    EXPECT_TRUE(listed.second[0].data.connection.password.isEmpty());
    ASSERT_FALSE(notified.isEmpty());
    for (const QKolsBackupTaskStateData& s : notified)
        EXPECT_TRUE(s.data.connection.password.isEmpty()) << qPrintable(s.message);
    for (const FakeLog::Line& line : log.lines())
        EXPECT_FALSE(line.text.contains("s3cret")) << qPrintable(line.text);
    EXPECT_EQ(manager->states(0)[0].data.connection.password, "s3cret") << "kept for the task";
}

TEST_F(KolsBackupManagerTest, StatesArePublishedAndLoggedUnderTheTaskName)
{
    QKolsBackupTaskData data = task("a");
    data.taskName = "Night";
    add(0, data);
    net.advance(2000);
    finishLast();
    QStringList messages;
    for (const QKolsBackupTaskStateData& s : notified)
        messages << QString::number(s.state) + " " + s.message.left(12);
    EXPECT_EQ(messages, (QStringList { "0 Waiting till", "1 Connecting t", "1 Checking log", "1 Configuring ",
                            "1 Getting back", "2 Backup finis" }));
    bool found = false;
    for (const FakeLog::Line& line : log.lines())
        found |= line.text == "Backup finished" && line.source == "Backup" && line.category == "Night";
    EXPECT_TRUE(found);
}

TEST_F(KolsBackupManagerTest, TheConnectionComesFromTheTaskTheMasterConnectionOrTheServerController)
{
    QDvrInfo server;
    server.dvrId = "srv1";
    server.address = "10.1.2.3";
    server.port = 4100;
    controller.addServer(server);
    QKolsBackupConnection masterConnection;
    masterConnection.address = "127.0.0.9";
    masterConnection.port = 4444;
    masterConnection.login = "self";
    master.set(masterConnection);

    struct Case
    {
        QString serverId;
        QString address; // in the task
        QByteArray host;
        quint16 port;
    };
    const QVector<Case> cases {
        { "srv1", "192.168.0.7", "192.168.0.7", 4000 },
        { "hux", QString(), "127.0.0.9", 4444 },
        { "srv1", QString(), "10.1.2.3", 4100 },
        { "@10.9.9.9@rec7@7", "@10.9.9.9@rec7@7", "10.9.9.9", 4000 },
    };
    for (const Case& c : cases) {
        QKolsBackupTaskData data = task(c.serverId);
        data.serverId = c.serverId;
        data.connection.address = c.address;
        add(0, data);
        net.advance(2000);
        ASSERT_NE(sockets.last(), nullptr);
        EXPECT_EQ(sockets.last()->host, c.host) << qPrintable(c.serverId);
        EXPECT_EQ(sockets.last()->port, c.port) << qPrintable(c.serverId);
        EXPECT_EQ(del(0, c.serverId), IfCmdBase::Success);
    }
    // A server the controller does not know, and no controller at all.
    QKolsBackupTaskData unknown = task("x");
    unknown.serverId = "nowhere";
    unknown.connection.address.clear();
    add(1, unknown);
    app.setPlugins(nullptr);
    QKolsBackupTaskData orphan = task("y");
    orphan.serverId = "srv1";
    orphan.connection.address.clear();
    add(2, orphan);
    net.advance(2000);
    EXPECT_EQ(manager->states(1)[0].state, 3);
    EXPECT_EQ(manager->states(1)[0].message, "Invalid address or backup server disabled on this device...");
    EXPECT_EQ(manager->states(2)[0].message, "Invalid address or backup server disabled on this device...");
}
