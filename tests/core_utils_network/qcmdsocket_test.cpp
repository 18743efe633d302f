#include "nettesting.h"
#include "qcmdsocket.h"
#include "qmsgsocket.h"
#include "qnetworkserver.h"
#include "qnetworksocketfactory.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeuser.h"
#include "general/qaudiomessages.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "qbinio.h"
#include "objects/qiomanager.h"
#include "testmessages.h"

#include <gtest/gtest.h>

namespace {

struct Received
{
    QString objectName;
    QIfPtr<IfCmd> cmd;
};

// Both sides of command connections: the server's observer and the client's.
class CmdRecorder : public IfCmdServerObserver, public IfCmdSocketObserver
{
public:
    void newConnection(quint32, IfCmdSocket* socket) override
    {
        sockets.append(QIfPtr<IfCmdSocket>(socket));
        if (user)
            static_cast<QCmdSocket*>(socket)->setPeerUser(peerUser());
    }
    void stateChanged(quint32 id, int state) override { states.append({ id, state }); }
    void commandReceived(quint32, const QString& objectName, IfCmd* cmd) override
    {
        commands.append({ objectName, QIfPtr<IfCmd>(cmd) });
        if (answer) {
            auto ping = QIfPtr<IfCmd>(cmd).query<IfTestPing>();
            if (ping)
                ping->res().echoed = qint64(ping->req().value) * 2;
            if (auto client = QIfPtr<IfCmd>(cmd).query<IfNetGetCmdClientInfo>()) {
                client->res().info.login = QStringLiteral("root");
                client->res().info.password = QStringLiteral("secret");
            }
            cmd->setResult(true);
        }
    }
    void dataReceived(quint32, quint32 kind, const char* data, quint32 size) override
    {
        frames.append({ 0, kind, QByteArray(data, int(size)), data != nullptr });
    }
    void messageReceived(quint32, const QString& objectName, IfMsg* msg) override
    {
        messages.append(qMakePair(objectName, QIfPtr<IfMsg>(msg)));
    }

    QPeerUser peerUser() const
    {
        QPeerUser out;
        QPeerUser::make(user.get(), &out);
        return out;
    }

    QIfPtr<FakeUser> user;
    bool answer = true;
    QVector<QIfPtr<IfCmdSocket>> sockets;
    QVector<QPair<quint32, int>> states;
    QVector<Received> commands;
    QVector<QNetFrame> frames;
    QVector<QPair<QString, QIfPtr<IfMsg>>> messages;
};

QByteArray le32(quint32 v)
{
    return qFrameHeader(v, 0).left(4);
}

QByteArray utf16(const QString& s)
{
    QByteArray out;
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// A request payload made by hand, independent of the serializer.
QByteArray request(const QByteArray& id, const QGuid& type, const QString& name, const QByteArray& body)
{
    return id + type.toBytes() + le32(quint32(name.size() * 2)) + utf16(name) + body;
}

class CmdSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerSupportTestMessages(&registry);
        registerGeneralMessages(&registry);
        registerCmdServerMessages(&registry);
        registry.init(&app);
        serverSide.user = QIfPtr<FakeUser>(new FakeUser("remote"));
        QIfPtr<IfNetworkServer> made;
        ASSERT_TRUE(servers.create(1, &serverSide, &serverSide, made.out(), false));
        server = made;
        ASSERT_TRUE(server->listen("127.0.0.1", 0));
    }
    void TearDown() override
    {
        for (auto& s : serverSide.sockets)
            s->abort();
        if (client)
            client->abort();
        if (raw)
            raw->abort();
        server->close();
    }

    QCmdSocket* connectClient()
    {
        QIfPtr<IfCmdSocket> made;
        EXPECT_TRUE(sockets.create(7, &clientSide, made.out(), false));
        client = QIfPtr<QCmdSocket>(static_cast<QCmdSocket*>(made.get()));
        client->connectToHost("127.0.0.1", server->port());
        EXPECT_TRUE(loop.waitFor([&] { return !serverSide.sockets.isEmpty() && client->state() == 2; }));
        return client.get();
    }
    QCmdSocket* serverSocket() { return static_cast<QCmdSocket*>(serverSide.sockets.front().get()); }

    // A plain message socket as the peer, for payloads made by hand.
    void connectRaw()
    {
        raw = QIfPtr<QMsgSocket>(new QMsgSocket(3, loop.io, &rawSide));
        raw->connectToHost("127.0.0.1", server->port());
        ASSERT_TRUE(loop.waitFor([&] { return !serverSide.sockets.isEmpty() && raw->state() == 2; }));
    }

    QIfPtr<IfTestPing> ping(qint32 value)
    {
        IfTestPing* cmd = nullptr;
        EXPECT_TRUE(registry.create(&cmd));
        auto hold = QIfPtr<IfTestPing>::adopt(cmd);
        hold->req().value = value;
        hold->req().text = "hi";
        return hold;
    }

    QNetTestLoop loop;
    FakeApp app;
    QIoManager registry;
    QNetworkSocketFactory sockets { nullptr, &registry, &loop.scheduler, loop.io };
    QNetworkServerFactory servers { nullptr, &registry, &loop.scheduler, loop.io };
    CmdRecorder serverSide;
    CmdRecorder clientSide;
    QMsgRecorder rawSide;
    QIfPtr<IfNetworkServer> server;
    QIfPtr<QCmdSocket> client;
    QIfPtr<QMsgSocket> raw;
};

TEST_F(CmdSocketTest, CommandRoundTripCarriesTheConnectionsUser)
{
    connectClient();
    auto cmd = ping(21);
    client->send(QStringLiteral("camera.1"), cmd.get());
    EXPECT_EQ(client->pendingCount(), 1);
    ASSERT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }));
    EXPECT_EQ(cmd->state(), IfCmdBase::Success);
    EXPECT_EQ(cmd->res().echoed, 42);
    EXPECT_EQ(client->pendingCount(), 0);

    ASSERT_EQ(serverSide.commands.size(), 1);
    const Received& got = serverSide.commands[0];
    EXPECT_EQ(got.objectName, QStringLiteral("camera.1"));
    EXPECT_EQ(got.cmd->user(), serverSide.user.get());
    EXPECT_FALSE(got.cmd->address().isEmpty());
    EXPECT_FALSE(qIsLocalMessage(got.cmd.get()));
    auto received = got.cmd.query<IfTestPing>();
    EXPECT_EQ(received->req().text, QStringLiteral("hi"));
    EXPECT_EQ(serverSocket()->pendingCount(), 0);
}

// An answer to the peer carries no stored password, unless the server is one that hands out
// credentials; the answering side's own command keeps it.
TEST_F(CmdSocketTest, AnswersToThePeerCarryNoStoredPassword)
{
    connectClient();
    for (bool hide : { true, false }) {
        SCOPED_TRACE(hide);
        serverSocket()->setHidesResponsePasswords(hide);
        QIfPtr<IfNetGetCmdClientInfo> cmd;
        ASSERT_TRUE(registry.create(cmd.out()));
        client->send(QStringLiteral("object.x"), cmd.get());
        ASSERT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }));
        EXPECT_EQ(cmd->state(), IfCmdBase::Success);
        EXPECT_EQ(cmd->res().info.login, QStringLiteral("root"));
        EXPECT_EQ(cmd->res().info.password, hide ? QString() : QStringLiteral("secret"));
    }
}

TEST_F(CmdSocketTest, WithoutAUserNothingIsDelivered)
{
    serverSide.user.reset();
    connectClient();
    auto cmd = ping(1);
    client->send("obj", cmd.get());
    ASSERT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }));
    EXPECT_EQ(cmd->state(), IfCmdBase::PermissionDenied);

    QIfPtr<IfTestNotify> note;
    ASSERT_TRUE(registry.create(note.out()));
    client->sendMsg("obj", note.get());
    loop.spin(50);
    EXPECT_TRUE(serverSide.commands.isEmpty());
    EXPECT_TRUE(serverSide.messages.isEmpty());
    EXPECT_TRUE(clientSide.frames.isEmpty());
}

TEST_F(CmdSocketTest, NotificationIsStampedAndAcknowledged)
{
    connectClient();
    QIfPtr<IfTestNotify> note;
    ASSERT_TRUE(registry.create(note.out()));
    note->data().code = 5;
    client->sendMsg(QStringLiteral("door.2"), note.get());
    ASSERT_TRUE(loop.waitFor([&] { return !clientSide.frames.isEmpty(); }));
    EXPECT_EQ(clientSide.frames[0].kind, 1504u);
    EXPECT_TRUE(clientSide.frames[0].data.isEmpty());
    ASSERT_EQ(serverSide.messages.size(), 1);
    EXPECT_EQ(serverSide.messages[0].first, QStringLiteral("door.2"));
    IfMsg* msg = serverSide.messages[0].second.get();
    EXPECT_EQ(msg->user(), serverSide.user.get());
    EXPECT_EQ(serverSide.messages[0].second.query<IfTestNotify>()->data().code, 5);
}

// What a peer sends wrongly is its fault: an answer or a warning, never an assertion line.
TEST_F(CmdSocketTest, BadRequestsGetTheirStatusOrNothing)
{
    struct Case
    {
        const char* name;
        QByteArray payload;
        int status; // -1: no answer
    };
    const QByteArray id = QByteArray(16, '\x11');
    const Case cases[] = {
        { "unknown type", request(id, QGuid("{01234567-89AB-CDEF-0123-456789ABCDEF}"), "o", {}), 7 },
        { "garbage body", request(id, IfTestPing::IID, "o", "\x01\x02\x03"), 2 },
        { "too short", id + "1234", -1 },
        { "only the identifier", id, -1 },
        { "negative name length", id + IfTestPing::IID.toBytes() + le32(0xfffffffe), -1 },
        { "name beyond the end", id + IfTestPing::IID.toBytes() + le32(40) + "ab", -1 },
    };
    connectRaw();
    QAssertCapture asserts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rawSide.frames.clear();
        raw->send(1502, c.payload.constData(), quint32(c.payload.size()));
        if (c.status < 0) {
            loop.spin(30);
            EXPECT_TRUE(rawSide.frames.isEmpty());
            EXPECT_EQ(raw->state(), IfMsgSocket::Connected);
            continue;
        }
        ASSERT_TRUE(loop.waitFor([&] { return !rawSide.frames.isEmpty(); }));
        EXPECT_EQ(rawSide.frames[0].kind, 1503u);
        EXPECT_EQ(rawSide.frames[0].data, id + le32(quint32(c.status)));
    }
    // A notification cut short is not acknowledged.
    rawSide.frames.clear();
    const QByteArray note = IfTestNotify::IID.toBytes() + le32(40) + "ab";
    raw->send(1501, note.constData(), quint32(note.size()));
    loop.spin(30);
    EXPECT_TRUE(rawSide.frames.isEmpty());
    EXPECT_TRUE(serverSide.messages.isEmpty());
    EXPECT_EQ(raw->state(), IfMsgSocket::Connected);
    EXPECT_TRUE(serverSide.commands.isEmpty());
    EXPECT_EQ(asserts.count(), 0);
}

TEST_F(CmdSocketTest, PendingIdentifierIsNeverReplaced)
{
    serverSide.answer = false;
    connectRaw();
    const QByteArray id = QByteArray(16, '\x22');
    const QByteArray body = QBinIoWriter::toBytes(QTestPingReq { 9, "a" });
    const QByteArray first = request(id, IfTestPing::IID, "first", body);
    const QByteArray second = request(id, IfTestPing::IID, "second", body);
    raw->send(1502, first.constData(), quint32(first.size()));
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.commands.size() == 1; }));
    QAssertCapture asserts;
    raw->send(1502, second.constData(), quint32(second.size()));
    ASSERT_TRUE(loop.waitFor([&] { return rawSide.frames.size() == 1; }));
    EXPECT_EQ(rawSide.frames[0].data, id + le32(2));
    EXPECT_EQ(asserts.count(), 0);
    EXPECT_EQ(serverSide.commands.size(), 1);
    EXPECT_TRUE(serverSocket()->isPending(id));

    // A reply for an identifier nobody waits for changes nothing.
    const QByteArray stray = QByteArray(16, '\x33') + le32(1);
    raw->send(1503, stray.constData(), quint32(stray.size()));

    // The original command is still the one that answers.
    auto held = serverSide.commands[0].cmd.query<IfTestPing>();
    EXPECT_EQ(serverSide.commands[0].objectName, QStringLiteral("first"));
    held->res().echoed = 77;
    held->setResult(true);
    ASSERT_TRUE(loop.waitFor([&] { return rawSide.frames.size() == 2; }));
    EXPECT_EQ(rawSide.frames[1].data, id + le32(1) + QBinIoWriter::toBytes(QTestPingRes { 77 }));
    EXPECT_FALSE(serverSocket()->isPending(id));
}

TEST_F(CmdSocketTest, UnansweredCommandTimesOutOnBothSides)
{
    serverSide.answer = false;
    connectClient();
    EXPECT_EQ(client->timeout(), QCmdSocket::DefaultTimeout);
    client->setTimeout(0);
    EXPECT_EQ(client->timeout(), 1);
    // The first check was scheduled one default time-out after connecting; a new connection picks
    // up the short values.
    client->abort();
    serverSide.sockets.clear();
    QIfPtr<IfCmdSocket> made;
    ASSERT_TRUE(sockets.create(8, &clientSide, made.out(), false));
    client = QIfPtr<QCmdSocket>(static_cast<QCmdSocket*>(made.get()));
    client->setTimeout(40);
    client->setCheckInterval(10);
    client->connectToHost("127.0.0.1", server->port());
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == 2 && !serverSide.sockets.isEmpty(); }));

    auto cmd = ping(3);
    client->send("obj", cmd.get());
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.commands.size() == 1; }));
    ASSERT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }));
    EXPECT_EQ(cmd->state(), IfCmdBase::Timeout);
    // The entry goes once the completion, queued on the network thread, has sent the reply.
    EXPECT_TRUE(loop.waitFor([&] { return client->pendingCount() == 0; }));
    IfCmd* held = serverSide.commands[0].cmd.get();
    ASSERT_TRUE(loop.waitFor([&] { return held->isFinished(); }));
    EXPECT_EQ(held->state(), IfCmdBase::Timeout);
}

// The check completes a command only once its age is strictly above the time-out.
TEST_F(CmdSocketTest, TimeOutIsMeasuredFromTheSendingTime)
{
    serverSide.answer = false;
    qint64 wall = 1000000;
    QIfPtr<IfCmdSocket> made;
    ASSERT_TRUE(sockets.create(8, &clientSide, made.out(), false));
    client = QIfPtr<QCmdSocket>(static_cast<QCmdSocket*>(made.get()));
    client->setClock([&] { return wall; });
    client->setTimeout(5);
    client->setCheckInterval(1);
    client->connectToHost("127.0.0.1", server->port());
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == 2 && !serverSide.sockets.isEmpty(); }));
    client->setTimeout(1000);

    auto cmd = ping(3);
    client->send("obj", cmd.get());
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.commands.size() == 1; }));
    wall += 1000;
    loop.spin(30);
    EXPECT_FALSE(cmd->isFinished());
    wall += 1;
    ASSERT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }));
    EXPECT_EQ(cmd->state(), IfCmdBase::Timeout);
}

TEST_F(CmdSocketTest, DisconnectFromHostClosesGracefully)
{
    connectClient();
    client->disconnectFromHost();
    EXPECT_EQ(client->state(), IfMsgSocket::Closed);
    QCmdSocket* side = serverSocket();
    ASSERT_TRUE(loop.waitFor([&] { return side->state() == IfMsgSocket::Error; }));
    EXPECT_EQ(side->errorString(), QStringLiteral("Connection closed !"));
}

TEST_F(CmdSocketTest, ServerMadeSocketsNeverTimeOut)
{
    clientSide.user = QIfPtr<FakeUser>(new FakeUser("server"));
    clientSide.answer = false;
    connectClient();
    client->setPeerUser(clientSide.peerUser());
    QCmdSocket* side = serverSocket();
    side->setTimeout(1);
    side->setCheckInterval(1);
    auto cmd = ping(4);
    side->send("obj", cmd.get());
    ASSERT_TRUE(loop.waitFor([&] { return clientSide.commands.size() == 1; }));
    loop.spin(60);
    EXPECT_FALSE(cmd->isFinished());
    clientSide.commands[0].cmd->setResult(true);
    ASSERT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }));
    EXPECT_EQ(cmd->state(), IfCmdBase::Success);
    EXPECT_EQ(cmd->res().echoed, 0);
}

TEST_F(CmdSocketTest, CancelTellsThePeer)
{
    serverSide.answer = false;
    connectClient();
    auto cmd = ping(5);
    client->send("obj", cmd.get());
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.commands.size() == 1; }));
    cmd->cancel();
    IfCmd* held = serverSide.commands[0].cmd.get();
    ASSERT_TRUE(loop.waitFor([&] { return held->isFinished(); }));
    EXPECT_EQ(held->state(), IfCmdBase::Cancelled);
    EXPECT_EQ(client->pendingCount(), 0);
    EXPECT_EQ(serverSocket()->pendingCount(), 0);
}

TEST_F(CmdSocketTest, CloseFailsPendingCommandsWithCommunicationError)
{
    serverSide.answer = false;
    connectClient();
    auto cmd = ping(6);
    client->send("obj", cmd.get());
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.commands.size() == 1; }));
    client->abort();
    EXPECT_EQ(cmd->state(), IfCmdBase::CommunicationError);
    EXPECT_EQ(client->pendingCount(), 0);
    IfCmd* held = serverSide.commands[0].cmd.get();
    ASSERT_TRUE(loop.waitFor([&] { return held->isFinished(); }));
    EXPECT_EQ(held->state(), IfCmdBase::CommunicationError);
    EXPECT_TRUE(clientSide.frames.isEmpty());
}

TEST_F(CmdSocketTest, OtherKindsReachTheObserverInOrder)
{
    connectClient();
    client->sendData(77, "a", 1);
    client->sendData(78, nullptr, 0);
    client->sendData(1504, nullptr, 0);
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 3; }));
    EXPECT_EQ(serverSide.frames[0].kind, 77u);
    EXPECT_EQ(serverSide.frames[0].data, QByteArray("a"));
    EXPECT_EQ(serverSide.frames[1].kind, 78u);
    EXPECT_EQ(serverSide.frames[2].kind, 1504u);
}

// Large byte arrays of received messages keep their bytes in the socket's input buffer instead of a
// copy; the socket must then read on into new buffers and never write over what a message holds.
TEST_F(CmdSocketTest, LargeArraysOfReceivedMessagesKeepTheirBytesWhileTheSocketReadsOn)
{
    connectClient();
    struct Case
    {
        int size;
        char fill;
    };
    const Case cases[] = { { 65536, 'a' }, { 100, 'b' }, { 65536, 'c' }, { 1048576, 'd' }, { 20000, 'e' },
        { 65536, 'f' } };
    for (const Case& c : cases) {
        QIfPtr<IfAudioBackDataMsg> msg;
        ASSERT_TRUE(registry.create(msg.out()));
        msg->data().sessionId = QString(QLatin1Char(c.fill));
        msg->data().data = QByteArray(c.size, c.fill);
        client->sendMsg(QStringLiteral("audio.1"), msg.get());
    }
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.messages.size() == int(std::size(cases)); }));
    int lent = 0;
    for (int k = 0; k < int(std::size(cases)); ++k) {
        SCOPED_TRACE(k);
        auto msg = serverSide.messages[k].second.query<IfAudioBackDataMsg>();
        ASSERT_TRUE(msg);
        const QByteArray& data = msg->data().data;
        EXPECT_EQ(msg->data().sessionId, QString(QLatin1Char(cases[k].fill)));
        EXPECT_EQ(data, QByteArray(cases[k].size, cases[k].fill));
        // A lent array is raw data to Qt: no capacity of its own.
        lent += data.capacity() == 0 ? 1 : 0;
    }
    EXPECT_GE(lent, 3);
    // Changing one copies it first: the others, and what the socket still holds, stay as they were.
    auto first = serverSide.messages[0].second.query<IfAudioBackDataMsg>();
    QByteArray changed = first->data().data;
    changed[0] = 'z';
    EXPECT_EQ(first->data().data, QByteArray(65536, 'a'));
    serverSide.messages.clear();
    EXPECT_EQ(changed.count('a'), 65535);
}

// Large arrays go out from their own bytes rather than a copy in the send buffer: what reaches the
// peer must still be what was sent, whatever the sender does with its arrays afterwards and however
// far the send buffer grows and moves its data meanwhile.
TEST_F(CmdSocketTest, LargeArraysSentFromTheirOwnBytesArriveAsTheyWereWhenSent)
{
    connectClient();
    const int count = 24;
    QByteArray raw(65536, 'r');
    for (int k = 0; k < count; ++k) {
        QIfPtr<IfAudioBackDataMsg> msg;
        ASSERT_TRUE(registry.create(msg.out()));
        msg->data().frequency = k;
        QByteArray& data = msg->data().data;
        if (k == 3) {
            // Raw data belongs to the caller, who may change it once the call returned.
            data = QByteArray::fromRawData(raw.constData(), raw.size());
        } else {
            data = QByteArray(k % 2 ? 1048576 : 70000, char('A' + k));
        }
        client->sendMsg(QStringLiteral("audio.1"), msg.get());
        // The sender's own array changes: it copies first, the queued bytes stay.
        if (k != 3)
            data.fill('x');
    }
    raw.fill('y');
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.messages.size() == count; }));
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        auto msg = serverSide.messages[k].second.query<IfAudioBackDataMsg>();
        ASSERT_TRUE(msg);
        EXPECT_EQ(msg->data().frequency, k);
        const QByteArray expected = k == 3 ? QByteArray(65536, 'r') : QByteArray(k % 2 ? 1048576 : 70000, char('A' + k));
        EXPECT_TRUE(msg->data().data == expected);
    }
}

TEST_F(CmdSocketTest, TlsIsRefusedWithoutAContext)
{
    QAssertCapture asserts;
    QIfPtr<IfCmdSocket> cmd;
    EXPECT_FALSE(sockets.create(1, &clientSide, cmd.out(), true));
    EXPECT_FALSE(cmd);
    QIfPtr<IfNetworkServer> tlsServer;
    EXPECT_FALSE(servers.create(2, &serverSide, &serverSide, tlsServer.out(), true));
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_context!=0)"));
}

} // namespace
