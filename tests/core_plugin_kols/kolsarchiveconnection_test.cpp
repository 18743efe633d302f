// The remote archive set and its archive connections on a fake clock with fake sockets: what the set
// builds, the archive port's requests made of the reader's commands, the replies handed back to the
// reader and the stream, the socket states and the published texts.

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakearchivewindow.h"
#include "fakeaudiochannel.h"
#include "fakeclockscheduler.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakesocketfactory.h"
#include "fakevideochannel.h"
#include "bookmark/qbookmarkmessages.h"
#include "fakecommandrecorder.h"
#include "interfaces/ifarchive.h"
#include "interfaces/ifarchivemap.h"
#include "objects/qiomanager.h"
#include "qkolsarchiveconnectionmap.h"
#include "qnotify.h"
#include "interfaces/ifdeviceinfo.h"
#include "devices/qdevicemanager.h"
#include "qkolsarchive.h"
#include "qkolsarchiveconnection1.h"
#include "qkolsarchiverecords.h"
#include "qkolsarchivesocket.h"
#include "qkolsarchivestreambase.h"
#include "qmediaframeallocator.h"
#include "texts/qtimestamp.h"
#include "channels/qvideochannelobserver.h"

#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace kols;

namespace {

qint32 intAt(const QByteArray& b, int offset) { return qFromLittleEndian<qint32>(b.constData() + offset); }
qint64 int64At(const QByteArray& b, int offset) { return qFromLittleEndian<qint64>(b.constData() + offset); }

// The registry: playback channel objects the test holds; every other name a fake proxy made on lookup.
class Objects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (const QIfPtr<FakeVideoChannel> channel = video.value(name))
            return channel->queryInterface(iid, out);
        if (const QIfPtr<FakeAudioChannel> channel = audio.value(name))
            return channel->queryInterface(iid, out);
        if (const QIfPtr<IfArchiveMapEx> map = maps.value(name))
            return map->queryInterface(iid, out);
        return fallback.object(name, iid, out);
    }
    using IfObjectManager::object;
    QHash<QString, QIfPtr<FakeVideoChannel>> video;
    QHash<QString, QIfPtr<FakeAudioChannel>> audio;
    QHash<QString, QIfPtr<IfArchiveMapEx>> maps;
    FakeObjectManager fallback;
};

// A playback stream that records the range it is told.
class RangeStream : public QKolsArchiveStreamBase
{
public:
    QString name() const override { return QStringLiteral("range"); }
    bool registerObserver(IfMediaStreamObserver*) override { return true; }
    bool unregisterObserver(IfMediaStreamObserver*) override { return true; }
    bool hasObserver() const override { return false; }
    qint64 firstTime() const override { return begin; }
    qint64 lastTime() const override { return end; }
    qint64 position() const override { return 0; }
    void setPlayMode(int, int) override { }
    int mode() const override { return 0; }
    int speed() const override { return 16; }
    bool seek(qint64) override { return true; }
    qint64 nextPosition() const override { return NothingToPlay; }
    bool next() override { return false; }
    void setRange(qint64 b, qint64 e) override
    {
        begin = b;
        end = e;
    }
    qint64 begin = 0;
    qint64 end = 0;
};

// Reads the reader's data as a stream would: frame times, -1 for the end, -2 wait, -3 no data.
class Waker : public QKolsArchiveReaderObserver
{
public:
    void dataAvailable(QKolsArchiveReaderSource*) override { ++calls; }
    int calls = 0;
};

class ArchiveSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.setCmdLine(&options);
        app.setLog(&log);
        app.setFrameAllocator(&allocator);
        app.setObjects(&objects);
        app.setArchive(&archive);
        objects.fallback.setCreateOnLookup(true);
        IfDeviceInfo* created = nullptr;
        ASSERT_TRUE(devices.device(QStringLiteral("kols.7"), &created));
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        for (int n = 0; n < 32; ++n) {
            objects.video.insert(device->channelObject(QStringLiteral("video"), n, 0), FakeVideoChannel::create());
            objects.audio.insert(device->channelObject(QStringLiteral("audio"), n, 0), FakeAudioChannel::create());
        }
        server.address = QStringLiteral("10.1.2.3");
        server.port = 4000;
        server.login = QStringLiteral("operator");
        server.password = QStringLiteral("secret");
        env.clock = [this] { return now; };
        env.random = [this] { return random; };
        env.makeStream = [this](QKolsArchiveConnection1* c) {
            auto s = std::make_unique<RangeStream>();
            streams[c] = s.get();
            return std::unique_ptr<QKolsArchiveStreamBase>(std::move(s));
        };
    }
    void TearDown() override
    {
        set.reset();
        clock.runPending();
    }
    void make(quint32 video, quint32 audio)
    {
        set = std::make_unique<QKolsArchive>(&app, &clock, &factory, server, device.get(), video, audio, 0, env);
    }
    FakeVideoChannel* playback(int n) const
    {
        return objects.video.value(device->channelObject(QStringLiteral("video"), n, 0)).get();
    }
    // Opens the reader and lets the connect delay pass: the connection's socket logs in.
    FakeMsgSocket* openAndLogIn(QKolsArchiveConnection1* c, int status = 0)
    {
        c->reader()->setObserver(&waker);
        c->reader()->open();
        clock.runPending();
        clock.advance(1000);
        FakeMsgSocket* s = factory.last();
        if (!s)
            return nullptr;
        s->setState(IfMsgSocket::Connected);
        c->stateChanged(0, IfMsgSocket::Connected);
        receive(c, QKolsLogin::LoginResultKind, loginReply(status));
        clock.runPending();
        return s;
    }
    static QByteArray loginReply(int status)
    {
        QKolsLoginReply reply;
        reply.result = status;
        return reply.toBytes();
    }
    void receive(QKolsArchiveConnection1* c, quint32 kind, const QByteArray& data)
    {
        c->dataReceived(0, kind, data.constData(), quint32(data.size()));
        clock.runPending();
    }
    static QByteArray readReply(int camera, qint64 ms, int id, const QByteArray& payload, bool key = true)
    {
        QKolsReadReply head;
        head.camera = camera;
        head.time = ms > 0 ? QTimestamp::toWindowsTime(ms) : ms;
        head.requestId = id;
        head.frameType = key ? 1 : 2;
        head.dataSize = payload.size();
        return head.toBytes() + payload;
    }
    // A small MPEG-4 picture record: the format code of 176x144 and 8 bytes of picture.
    static QByteArray picture()
    {
        QByteArray d(8, '\0');
        qToLittleEndian<quint32>(quint32(11) << 24 | quint32(9) << 16 | quint32(1) << 8 | 21u, d.data());
        return d + QByteArray("\x00\x00\x01\xb6picture", 11);
    }
    static QVector<quint32> kinds(const FakeMsgSocket* s)
    {
        QVector<quint32> k;
        for (const auto& f : s->frames)
            k << f.kind;
        return k;
    }
    // -1 for the end of data, -2 wait, -3 no data, else the frame's time.
    qint64 read(QKolsArchiveReader* reader)
    {
        IfFrame* out = nullptr;
        const int r = reader->read(&out);
        QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(out);
        switch (r) {
        case QKolsArchiveReader::ReadFrame:
            return out->meta()->time();
        case QKolsArchiveReader::ReadEnd:
            return -1;
        case QKolsArchiveReader::ReadWait:
            return -2;
        default:
            return -3;
        }
    }

    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    QFakeClockScheduler clock;
    Objects objects;
    FakeArchiveWindow archive;
    QDeviceManager devices { &clock, &objects, nullptr };
    QIfPtr<IfDeviceInfo> device;
    FakeSocketFactory factory;
    QKolsServerAddress server;
    QKolsArchiveEnv env;
    qint64 now = 5000;
    quint32 random = 1234;
    Waker waker;
    QHash<QKolsArchiveConnection1*, RangeStream*> streams;
    std::unique_ptr<QKolsArchive> set;
};

} // namespace

namespace {

// The socket every archive connection has, with what reaches its hooks recorded.
class TestSocket final : public QKolsArchiveSocket
{
public:
    TestSocket(QKolsArchive* archive, Port port) : QKolsArchiveSocket(archive, port) { }
    ~TestSocket() override { dropSocket(); }
    void open() { openSocket(); }
    void drop() { dropSocket(); }
    // As after the server closed it: no abort, and the login let go.
    void dropClosed()
    {
        detachSocket(false);
        resetLogin();
        releaseSocket();
    }

    QVector<int> states;
    QStringList texts;
    QVector<int> logins;
    QVector<quint32> records;

private:
    void socketStateChanged(int state, const QString& text) override
    {
        states << state;
        texts << text;
    }
    void loginResult(int status) override { logins << status; }
    void recordReceived(quint32 kind, const char*, quint32) override { records << kind; }
};

} // namespace

TEST_F(ArchiveSet, TheConnectionsSocketFindsItsPortLogsInThereAndHandsOnTheOtherRecords)
{
    using Port = QKolsArchiveSocket::Port;
    struct Case
    {
        Port port;
        const char* address;
        QByteArray host;
        quint16 hostPort;
        quint32 login; // the first record on Connected (0: the relay's setup)
        quint32 result;
        quint32 challenge;
        quint32 answer;
        quint32 otherResult; // the other port's login result: not this socket's
    };
    const Case cases[] = {
        { Port::Archive, "10.1.2.3", "10.1.2.3", 4001, QKolsLogin::LoginKind, QKolsLogin::LoginResultKind,
            QKolsLogin::ChallengeKind, QKolsLogin::AnswerKind, QKolsLogin::StreamLoginResultKind },
        { Port::Archive, "@relay.example@north@2", "relay.example", 4000, QKolsLogin::RelaySetupKind,
            QKolsLogin::LoginResultKind, QKolsLogin::ChallengeKind, QKolsLogin::AnswerKind,
            QKolsLogin::StreamLoginResultKind },
        { Port::Live, "10.1.2.3", "10.1.2.3", 4000, QKolsLogin::StreamLoginKind, QKolsLogin::StreamLoginResultKind,
            QKolsLogin::StreamChallengeKind, QKolsLogin::StreamAnswerKind, QKolsLogin::LoginResultKind },
        { Port::Live, "@relay.example@north@2", "relay.example", 4000, QKolsLogin::RelaySetupKind,
            QKolsLogin::StreamLoginResultKind, QKolsLogin::StreamChallengeKind, QKolsLogin::StreamAnswerKind,
            QKolsLogin::LoginResultKind },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.port == Port::Live ? "live " : "archive ") + k.address);
        server.address = QString::fromLatin1(k.address);
        make(0, 0);
        factory.sockets.clear();
        TestSocket socket(set.get(), k.port);
        EXPECT_FALSE(socket.hasSocket());
        socket.open();
        ASSERT_EQ(factory.sockets.size(), 1);
        FakeMsgSocket* s = factory.last();
        EXPECT_EQ(s->host, k.host);
        EXPECT_EQ(s->port, k.hostPort);
        EXPECT_EQ(s->observer, &socket);
        EXPECT_TRUE(socket.hasSocket());

        socket.stateChanged(0, IfMsgSocket::Connecting);
        EXPECT_TRUE(s->frames.isEmpty()) << "no login before Connected";
        s->setState(IfMsgSocket::Connected);
        socket.stateChanged(0, IfMsgSocket::Connected);
        ASSERT_EQ(kinds(s), QVector<quint32>({ k.login }));
        EXPECT_EQ(socket.statusText(), QStringLiteral("Connected"));

        const auto receive = [&](quint32 kind, const QByteArray& data) {
            socket.dataReceived(0, kind, data.constData(), quint32(data.size()));
        };
        receive(k.result, loginReply(3).left(31)); // too short to hold a status
        receive(k.result, loginReply(3));
        receive(k.result, loginReply(0));
        EXPECT_EQ(socket.logins, QVector<int>({ 3, 0 }));
        receive(k.challenge, QByteArray(QKolsLogin::ChallengeSize, 'c'));
        EXPECT_EQ(kinds(s), QVector<quint32>({ k.login, k.answer })) << "the challenge is answered";
        receive(k.otherResult, loginReply(0));
        receive(ReadReplyKind, QByteArray(8, '\0'));
        EXPECT_EQ(socket.records, QVector<quint32>({ k.otherResult, quint32(ReadReplyKind) }));
        EXPECT_EQ(socket.logins.size(), 2);

        // A state the socket does not have keeps the status; Error shows the socket's error text.
        socket.stateChanged(0, 17);
        EXPECT_EQ(socket.statusText(), QStringLiteral("Connected"));
        s->error = QStringLiteral("refused by peer");
        socket.stateChanged(0, IfMsgSocket::Error);
        EXPECT_EQ(socket.statusText(), QStringLiteral("refused by peer"));
        EXPECT_EQ(socket.states,
            QVector<int>({ IfMsgSocket::Connecting, IfMsgSocket::Connected, 17, IfMsgSocket::Error }));
        EXPECT_EQ(socket.texts,
            QStringList({ QStringLiteral("Connecting..."), QStringLiteral("Connected"), QString(),
                QStringLiteral("refused by peer") }));

        socket.drop();
        EXPECT_FALSE(socket.hasSocket());
        EXPECT_EQ(s->observer, nullptr);
        EXPECT_EQ(s->aborts, 1);
        // After the server closed it, the socket is let go without an abort.
        socket.open();
        ASSERT_EQ(factory.sockets.size(), 2);
        socket.dropClosed();
        EXPECT_FALSE(socket.hasSocket());
        EXPECT_EQ(factory.last()->observer, nullptr);
        EXPECT_EQ(factory.last()->aborts, 0);
        factory.failing = true;
        socket.open();
        EXPECT_FALSE(socket.hasSocket()) << "no socket when the factory makes none";
        factory.failing = false;
        set.reset();
    }
}

TEST_F(ArchiveSet, MasksChooseTheChannelsAndEveryConnectionHasItsNamedCommandObject)
{
    make(0x5, 0);
    EXPECT_EQ(set->connectionCount(), 6);
    for (int n = 0; n < 32; ++n) {
        SCOPED_TRACE(n);
        const bool recorded = n == 0 || n == 2;
        EXPECT_EQ(set->videoChannel(n) != nullptr, recorded);
        EXPECT_EQ(set->audioChannel(n), nullptr);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(set->connection(s, n) != nullptr, recorded);
    }
    EXPECT_EQ(set->audioConnection(), nullptr) << "audio mask 0";
    EXPECT_TRUE(set->videoChannel(0)->isConnected());
    EXPECT_EQ(playback(0)->streamCount(), 3);

    QKolsArchiveConnection1* c = set->connection(1, 2);
    EXPECT_EQ(c->commandObject(), QStringLiteral("object.kolsArchiveReader.kols.7.0.2.1"));
    EXPECT_NE(objects.fallback.proxy(c->commandObject())->observer(), nullptr);
    EXPECT_EQ(c->channelObject(), device->channelObject(QStringLiteral("video"), 2, 0));
    EXPECT_EQ(archive.streams.size(), 6) << "every stream is registered with reader 0";
    EXPECT_EQ(c->logSource(), QStringLiteral("KolsArchiveConnection1"));

    set->setArchiveState(2, 2);
    EXPECT_EQ(playback(2)->secondMode(), 2);
    set->setArchiveState(1, 1); // no observer: ignored
    set->setArchiveState(40, 1);
    EXPECT_EQ(playback(1)->secondMode(), 0);

    set.reset();
    EXPECT_TRUE(archive.streams.isEmpty()) << "unregistered again";
}

TEST_F(ArchiveSet, AudioMaskAddsObserversAndOneAudioConnection)
{
    make(0x1, 0x6);
    ASSERT_NE(set->audioConnection(), nullptr);
    EXPECT_EQ(set->audioConnection()->channel(), 5000);
    EXPECT_TRUE(set->audioConnection()->isAudio());
    EXPECT_EQ(set->audioConnection()->commandObject(), QStringLiteral("object.kolsArchiveReader.kols.7.0.5000.0"));
    EXPECT_NE(set->audioChannel(1), nullptr);
    EXPECT_NE(set->audioChannel(2), nullptr);
    EXPECT_EQ(set->audioChannel(0), nullptr);
    EXPECT_EQ(set->connectionCount(), 4);
}

TEST_F(ArchiveSet, ConnectsAfterTheRandomDelayToTheArchivePortOrTheRelayHost)
{
    struct Case
    {
        const char* address;
        QByteArray host;
        quint16 port;
    };
    const Case cases[] = {
        { "10.1.2.3", "10.1.2.3", 4001 },
        { "@relay.example@north@2", "relay.example", 4000 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address);
        server.address = QString::fromLatin1(k.address);
        factory.sockets.clear();
        make(0x1, 0);
        QKolsArchiveConnection1* c = set->connection(0, 0);
        c->reader()->open();
        clock.runPending();
        EXPECT_TRUE(c->isConnectPending());
        clock.advance(233); // 1234 % 1000 is 234
        EXPECT_TRUE(factory.sockets.isEmpty());
        clock.advance(1);
        ASSERT_EQ(factory.sockets.size(), 1);
        EXPECT_EQ(factory.last()->host, k.host);
        EXPECT_EQ(factory.last()->port, k.port);
        EXPECT_EQ(factory.last()->id(), 0u);
        c->reader()->close();
        clock.runPending();
        EXPECT_FALSE(c->hasSocket());
        set.reset();
    }
}

TEST_F(ArchiveSet, LoginStartsTheSessionAndTheReaderSeeksWithKeepAlivesAtMostHourly)
{
    make(0x8, 0);
    QKolsArchiveConnection1* c = set->connection(2, 3);
    FakeMsgSocket* s = openAndLogIn(c);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(c->isLoggedIn());
    // The archive form of the login, then start and keep-alive.
    ASSERT_EQ(kinds(s), (QVector<quint32> { 20, 1000, 26 }));
    EXPECT_EQ(s->frames[0].data.size(), QKolsLogin::LoginSize);
    EXPECT_EQ(s->frames[1].data, archiveStartRecord());
    EXPECT_EQ(playback(3)->sentFrames().size(), 2) << "Connected twice, on stream 2";

    s->frames.clear();
    c->reader()->setSize(640, 360);
    c->reader()->seek(1600000000000, 0x20 | 0x4);
    clock.runPending();
    ASSERT_EQ(kinds(s), (QVector<quint32> { 1021, 26, 1001 })) << "the first seek sends a keep-alive";
    EXPECT_EQ(intAt(s->frames[0].data, 0), 3);
    EXPECT_EQ(intAt(s->frames[0].data, 8), 640);
    EXPECT_EQ(intAt(s->frames[0].data, 12), 360);
    const QByteArray seek = s->frames[2].data;
    EXPECT_EQ(int64At(seek, 0), QTimestamp::toWindowsTime(1600000000000));
    EXPECT_EQ(intAt(seek, 8), 1 << 3);
    EXPECT_EQ(intAt(seek, 12), 64 | 0x20) << "video flag, the reader's fast bit, nothing else";
    EXPECT_EQ(intAt(seek, 16), c->reader()->requestId());

    s->frames.clear();
    now += 3600000;
    c->reader()->seek(1600000001000, 0);
    clock.runPending();
    EXPECT_EQ(kinds(s), (QVector<quint32> { 1001 })) << "within the hour";
    now += 1;
    c->reader()->seek(1600000002000, 0);
    clock.runPending();
    EXPECT_EQ(kinds(s), (QVector<quint32> { 1001, 26, 1001 })) << "after the hour";

    // The seek is answered: 99 frames; a pause asks for one.
    s->frames.clear();
    QByteArray done(36, '\0');
    qToLittleEndian<qint32>(c->reader()->requestId(), done.data() + 32);
    receive(c, SeekReplyKind, done);
    ASSERT_EQ(kinds(s), (QVector<quint32> { 1003 }));
    EXPECT_EQ(intAt(s->frames[0].data, 0), 99);
    EXPECT_EQ(intAt(s->frames[0].data, 8), c->reader()->requestId());
    for (int i = 0; i < 61; ++i)
        receive(c, ReadReplyKind, readReply(3, 1600000002000 + 40 * i, c->reader()->requestId(), picture(), i == 0));
    ASSERT_EQ(kinds(s).size(), 2);
    EXPECT_EQ(s->frames[1].kind, 1003u);
    EXPECT_EQ(intAt(s->frames[1].data, 0), 1) << "the pause";
    EXPECT_EQ(read(c->reader()), 1600000002000);
}

TEST_F(ArchiveSet, ReadRepliesEndTheDataOrBecomeReadErrorsAndShortRepliesAreIgnored)
{
    make(0x1, 0);
    QKolsArchiveConnection1* c = set->connection(0, 0);
    QKolsArchiveReader* r = c->reader();
    struct Case
    {
        const char* what;
        QByteArray reply;
        qint64 read;
    };
    auto id = [&] { return r->requestId(); };
    FakeMsgSocket* s = openAndLogIn(c);
    ASSERT_NE(s, nullptr);
    auto seek = [&] {
        r->seek(1600000000000, 0);
        clock.runPending();
        QByteArray done(36, '\0');
        qToLittleEndian<qint32>(id(), done.data() + 32);
        receive(c, SeekReplyKind, done);
        ASSERT_EQ(r->state(), QKolsArchiveReader::StateReady);
    };
    seek();
    receive(c, ReadReplyKind, readReply(0, 1600000000000, id(), QByteArray()));
    EXPECT_EQ(read(r), -1) << "payload length 0 ends the data";

    const Case errors[] = {
        { "channel 40", readReply(40, 1600000000000, 0, picture()), -3 },
        { "time 0", readReply(0, 0, 0, picture()), -3 },
        { "negative time", readReply(0, -5, 0, picture()), -3 },
        { "a payload the conversion refuses", readReply(0, 1600000000000, 0, QByteArray(6, '\1')), -3 },
    };
    for (const Case& k : errors) {
        SCOPED_TRACE(k.what);
        seek();
        QByteArray reply = k.reply;
        qToLittleEndian<qint32>(id(), reply.data() + 44);
        receive(c, ReadReplyKind, reply);
        EXPECT_EQ(r->state(), QKolsArchiveReader::StateError);
        EXPECT_EQ(read(r), k.read);
    }

    seek();
    QByteArray cut = readReply(0, 1600000000000, id(), picture());
    cut.chop(1);
    receive(c, ReadReplyKind, cut); // shorter than its payload length: ignored
    receive(c, ReadReplyKind, QByteArray(63, '\0'));
    receive(c, SeekReplyKind, QByteArray(35, '\0'));
    EXPECT_EQ(r->state(), QKolsArchiveReader::StateReady);
    EXPECT_EQ(read(r), -2);

    // Kind 27 sets the stream's range, from the recorder's times; under 20 bytes it is ignored.
    QByteArray range(20, '\0');
    qToLittleEndian<qint64>(QTimestamp::toWindowsTime(1500000000000), range.data() + 4);
    qToLittleEndian<qint64>(QTimestamp::toWindowsTime(1500000900000), range.data() + 12);
    receive(c, TimeRangeKind, range.left(19));
    EXPECT_EQ(streams.value(c)->begin, 0);
    receive(c, TimeRangeKind, range);
    EXPECT_EQ(streams.value(c)->begin, 1500000000000);
    EXPECT_EQ(streams.value(c)->end, 1500000900000);
}

TEST_F(ArchiveSet, ServerCloseWaitsForTheReaderButAnErrorReconnectsAfterTwoSeconds)
{
    make(0x1, 0);
    QKolsArchiveConnection1* c = set->connection(0, 0);
    FakeMsgSocket* s = openAndLogIn(c);
    ASSERT_NE(s, nullptr);
    c->reader()->seek(1600000000000, 0);
    clock.runPending();

    s->setState(IfMsgSocket::Closed);
    c->stateChanged(0, IfMsgSocket::Closed);
    clock.runPending();
    EXPECT_EQ(c->statusText(), QStringLiteral("Closed"));
    EXPECT_FALSE(c->hasSocket());
    EXPECT_FALSE(c->isLoggedIn());
    EXPECT_EQ(c->reader()->state(), QKolsArchiveReader::StateConnecting);
    clock.advance(10000);
    EXPECT_EQ(factory.sockets.size(), 1) << "no reconnect of its own";
    c->reader()->close();
    clock.runPending();

    FakeMsgSocket* second = openAndLogIn(c);
    ASSERT_EQ(factory.sockets.size(), 2) << "the next open connects again";
    second->error = QStringLiteral("Connection refused");
    second->setState(IfMsgSocket::Error);
    c->stateChanged(0, IfMsgSocket::Error);
    clock.runPending();
    EXPECT_EQ(c->statusText(), QStringLiteral("Connection refused"));
    EXPECT_EQ(second->aborts, 1);
    EXPECT_FALSE(c->hasSocket());
    EXPECT_EQ(c->reader()->state(), QKolsArchiveReader::StateConnecting);
    clock.advance(1999);
    EXPECT_EQ(factory.sockets.size(), 2);
    clock.advance(1);
    EXPECT_EQ(factory.sockets.size(), 3) << "2 s after the error";
    EXPECT_TRUE(playback(0)->texts(0).isEmpty());
    bool logged = false;
    for (const FakeLog::Line& line : log.lines())
        logged |= line.text == QLatin1String("Connection refused") && line.source == QLatin1String("KolsArchiveConnection0")
            && line.category == QLatin1String("10.1.2.3");
    EXPECT_TRUE(logged);
}

TEST_F(ArchiveSet, RefusedLoginsPublishTheirTextAndLeaveTheReaderWaiting)
{
    const struct
    {
        int status;
        const char* text;
    } cases[] = { { 1, "Access denied" }, { 2, "Maximum connection count" }, { 3, "Time expired" },
        { 4, "Time restriction" } };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        make(0x1, 0);
        QKolsArchiveConnection1* c = set->connection(1, 0);
        FakeMsgSocket* s = openAndLogIn(c, k.status);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(c->statusText(), QString::fromLatin1(k.text));
        EXPECT_FALSE(c->isLoggedIn());
        EXPECT_TRUE(c->hasSocket()) << "the socket stays open";
        EXPECT_EQ(kinds(s), (QVector<quint32> { 20 })) << "no start, no keep-alive";
        EXPECT_EQ(c->reader()->state(), QKolsArchiveReader::StateConnecting);
        const auto sent = playback(0)->sentFrames();
        ASSERT_FALSE(sent.isEmpty());
        IfFrame* last = sent.last().frame.get();
        EXPECT_EQ(sent.last().stream, 1);
        EXPECT_EQ(last->meta()->codec(), IfFrame::VideoText);
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(last->data())), QString::fromLatin1(k.text));
        EXPECT_EQ(playback(0)->rawFrames().size(), sent.size()) << "delivered both ways";
        // An unknown status changes nothing.
        receive(c, QKolsLogin::LoginResultKind, loginReply(9));
        EXPECT_EQ(c->statusText(), QString::fromLatin1(k.text));
        c->reader()->close();
        set.reset();
        clock.runPending();
    }
}

namespace {

// A channel's archive map: records what its provider hands it.
class FakeMap : public QRefCounted<IfArchiveMapEx>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfArchiveMapEx, IfArchiveMap, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void getData(quint32*, int) override { }
    QList<QArchiveMapRecord> records() const override { return recorded; }
    bool containsRange(qint64, qint64) const override { return false; }
    qint64 begin() const override { return from; }
    qint64 end() const override { return to; }
    qint64 recordedBegin() const override { return 0; }
    qint64 recordedEnd() const override { return 0; }
    IfNotify* dataNotifier() override { return nullptr; }
    void activate() override { }
    void deactivate() override { }
    IfNotify* recordsNotifier() override { return nullptr; }
    void setFlags(qint64, qint64, qint64, qint64, const quint8*, int) override { }
    void setData(qint64 f, qint64 t, qint64 sf, qint64 st, const quint32* c, int n) override
    {
        from = f;
        to = t;
        segmentFrom = sf;
        segmentTo = st;
        colours = QVector<quint32>(c, c + n);
        ++dataCalls;
    }
    void setRecordedInfo(qint64, qint64, const QList<QArchiveMapRecord>& r) override
    {
        recorded = r;
        ++recordCalls;
    }
    bool isComplete(qint64, qint64) const override { return false; }
    bool isComplete() const override { return false; }
    bool isActive() const override { return true; }
    IfNotify* activationNotifier() override { return nullptr; }

    qint64 from = 0, to = 0, segmentFrom = 0, segmentTo = 0;
    QVector<quint32> colours;
    QList<QArchiveMapRecord> recorded;
    int dataCalls = 0;
    int recordCalls = 0;
};

class MapConnection : public ArchiveSet
{
protected:
    void SetUp() override
    {
        ArchiveSet::SetUp();
        registerBookmarkMessages(&io);
        app.setIoManager(&io);
        io.init(&app);
        for (int n = 0; n < 32; ++n) {
            QIfPtr<FakeMap> map(new FakeMap);
            maps[n] = map.get();
            objects.maps.insert(device->channelObject(QStringLiteral("map"), n, 0), map);
        }
        bookmarks = objects.fallback.add(device->configItemObject(QStringLiteral("object.bookmarks")));
        ASSERT_TRUE(server.connect(bookmarks.get()));
        server.setStatus(0); // the test answers the queries
        env.timing.reconnectMs = 3000;
    }
    void TearDown() override
    {
        ArchiveSet::TearDown();
        server.disconnect();
        io.exit();
    }
    QKolsArchiveConnectionMap* map() const { return set->mapConnection(); }
    FakeMsgSocket* logIn()
    {
        FakeMsgSocket* s = factory.last();
        if (!s)
            return nullptr;
        s->setState(IfMsgSocket::Connected);
        map()->stateChanged(0, IfMsgSocket::Connected);
        const QByteArray reply = loginReply(0);
        map()->dataReceived(0, QKolsLogin::StreamLoginResultKind, reply.constData(), quint32(reply.size()));
        clock.runPending();
        return s;
    }
    QList<QIfPtr<IfBookmarkQuery>> queries() const
    {
        QList<QIfPtr<IfBookmarkQuery>> list;
        for (const QIfPtr<IfMsgBase>& m : server.messages())
            if (m && *m->interfaceId() == IfBookmarkQuery::IID)
                list << QIfPtr<IfBookmarkQuery>(static_cast<IfBookmarkQuery*>(m.get()));
        return list;
    }
    // A map reply of the three run-length coded arrays.
    static QByteArray mapReply(const qint64 (&t)[4], const QVector<qint32>& map, const QVector<qint32>& err,
        const QVector<qint32>& wrn, quint32 flags = 0x80000000u)
    {
        QByteArray r(56, '\0');
        for (int k = 0; k < 4; ++k)
            qToLittleEndian<qint64>(QTimestamp::toWindowsTime(t[k]), r.data() + 8 * k);
        qToLittleEndian<qint32>(map.size(), r.data() + 32);
        qToLittleEndian<qint32>(err.size(), r.data() + 36);
        qToLittleEndian<qint32>(wrn.size(), r.data() + 40);
        qToLittleEndian<qint32>(4 * (map.size() + err.size() + wrn.size()), r.data() + 44);
        qToLittleEndian<quint32>(flags, r.data() + 48);
        for (const QVector<qint32>* a : { &map, &err, &wrn })
            for (qint32 v : *a) {
                QByteArray w(4, '\0');
                qToLittleEndian<qint32>(v, w.data());
                r += w;
            }
        return r;
    }
    void postListChanged()
    {
        IfBookmarkListChangedMsg* msg = nullptr;
        ASSERT_TRUE(io.create(&msg));
        QIfPtr<IfBookmarkListChangedMsg> held = QIfPtr<IfBookmarkListChangedMsg>::adopt(msg);
        bookmarks->consumer()->post(msg);
        clock.runPending();
    }

    QIoManager io;
    FakeMap* maps[32] = {};
    QIfPtr<FakeObjectProxy> bookmarks;
    FakeCommandRecorder server;
};

} // namespace

TEST(KolsArchiveMapColours, ErrorBeforeWarningBeforeRecordedElseEmptyAndShortArraysAreClear)
{
    using M = QKolsArchiveConnectionMap;
    const QVector<qint32> map { 0x1, 0x1, 0x0, 0x3 };
    const QVector<qint32> err { 0x1, 0x0 };
    const QVector<qint32> wrn { 0x1, 0x1, 0x1 };
    EXPECT_EQ(M::colour(0, 0, map, err, wrn), M::Error);
    EXPECT_EQ(M::colour(0, 1, map, err, wrn), M::Warning);
    EXPECT_EQ(M::colour(0, 2, map, err, wrn), M::Warning);
    EXPECT_EQ(M::colour(0, 3, map, err, wrn), M::Recorded) << "past the end of err and wrn: clear";
    EXPECT_EQ(M::colour(1, 3, map, err, wrn), M::Recorded);
    EXPECT_EQ(M::colour(1, 0, map, err, wrn), M::Empty);
    EXPECT_EQ(M::colour(31, 2, map, err, wrn), M::Empty);
}

TEST_F(MapConnection, TheWindowOpensTheLiveSocketAndAReplyColoursEveryMap)
{
    make(0x1, 0);
    EXPECT_TRUE(factory.sockets.isEmpty()) << "no window, no socket";
    archive.setRange(1600000000000, 1600000600000);
    clock.runPending();
    ASSERT_EQ(factory.sockets.size(), 1);
    EXPECT_EQ(factory.last()->port, 4000) << "the live port";
    // A window change before the login sends nothing.
    archive.setRange(1600000000000, 1600000700000);
    clock.runPending();
    EXPECT_TRUE(factory.last()->frames.isEmpty());

    FakeMsgSocket* s = logIn();
    ASSERT_NE(s, nullptr);
    QVector<quint32> kinds;
    for (const auto& f : s->frames)
        kinds << f.kind;
    EXPECT_EQ(kinds, (QVector<quint32> { 3, 15, 1000, 16 }));
    const QByteArray request = s->frames.last().data;
    EXPECT_EQ(qFromLittleEndian<quint32>(request.constData()), 0x800005DCu);
    EXPECT_EQ(qFromLittleEndian<qint64>(request.constData() + 4), QTimestamp::toWindowsTime(1600000000000));
    EXPECT_EQ(qFromLittleEndian<qint64>(request.constData() + 12), QTimestamp::toWindowsTime(1600000700000));
    ASSERT_EQ(queries().size(), 1) << "bookmarks asked for at once";
    EXPECT_EQ(queries()[0]->req().from, 1600000000000);
    EXPECT_EQ(queries()[0]->req().to, 1600000700000);

    // map: 3 slots of 0x5 then 0x1 0x0; err: slot 0 of channel 0; wrn: all clear (run of 5 zeros).
    const qint64 t[4] = { 1600000000000, 1600000700000, 1600000000000, 1600000500000 };
    const QByteArray reply = mapReply(t, { qint32(0x80000003), 0x5, 2, 0x1, 0x0 }, { 1, 0x1 }, { qint32(0x80000005), 0 });
    QAssertCapture asserts;
    map()->dataReceived(0, 17, reply.constData(), quint32(reply.size()));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(map.size() == err.size())")));
    ASSERT_EQ(maps[0]->dataCalls, 1);
    EXPECT_EQ(maps[0]->from, t[0]);
    EXPECT_EQ(maps[0]->to, t[1]);
    EXPECT_EQ(maps[0]->segmentFrom, t[2]);
    EXPECT_EQ(maps[0]->segmentTo, t[3]);
    using M = QKolsArchiveConnectionMap;
    EXPECT_EQ(maps[0]->colours, (QVector<quint32> { M::Error, M::Recorded, M::Recorded, M::Recorded, M::Empty }));
    EXPECT_EQ(maps[2]->colours, (QVector<quint32> { M::Recorded, M::Recorded, M::Recorded, M::Empty, M::Empty }));
    EXPECT_EQ(maps[7]->colours, QVector<quint32>(5, M::Empty));

    // Refused forms: no flag bit 31, counts past the payload, a run longer than 65536 slots.
    const QByteArray unflagged = mapReply(t, { 1, 1 }, {}, {}, 0);
    QByteArray overCount = mapReply(t, { 1, 1 }, {}, {});
    qToLittleEndian<qint32>(0x40000000, overCount.data() + 32);
    const QByteArray tooLong = mapReply(t, { qint32(0x80000000u | 65537u), 1 }, {}, {});
    for (const QByteArray* bad : std::initializer_list<const QByteArray*> { &unflagged, &overCount, &tooLong }) {
        map()->dataReceived(0, 17, bad->constData(), quint32(bad->size()));
        map()->dataReceived(0, 17, bad->constData(), 55);
    }
    EXPECT_EQ(maps[0]->dataCalls, 1);

    // The window empties: the socket goes; a new window connects again.
    archive.setRange(0, 0);
    clock.runPending();
    EXPECT_FALSE(map()->hasSocket());
    archive.setRange(1, 2);
    clock.runPending();
    EXPECT_EQ(factory.sockets.size(), 2);
}

TEST_F(MapConnection, BookmarksReachTheirChannelsMapAndListChangesAreGatheredForASecond)
{
    make(0x1, 0);
    archive.setRange(1600000000000, 1600000600000);
    clock.runPending();
    ASSERT_NE(logIn(), nullptr);
    ASSERT_EQ(queries().size(), 1);
    QIfPtr<IfBookmarkQuery> q = queries()[0];
    QBookmark b;
    b.time = 1600000100000;
    b.camera = 3;
    b.description = QStringLiteral("gate");
    q->res().bookmarks << b;
    EXPECT_TRUE(map()->hasPendingQuery());
    q->setResult(true);
    clock.runPending();
    ASSERT_EQ(maps[3]->recorded.size(), 1);
    EXPECT_EQ(maps[3]->recorded[0].time, 1600000100000);
    EXPECT_EQ(maps[3]->recorded[0].text1, QStringLiteral("gate"));
    for (int n : { 0, 2, 4, 31 }) {
        EXPECT_EQ(maps[n]->recordCalls, 1);
        EXPECT_TRUE(maps[n]->recorded.isEmpty()) << n;
    }
    EXPECT_FALSE(map()->hasPendingQuery());

    postListChanged();
    clock.advance(500);
    postListChanged();
    clock.advance(999);
    EXPECT_EQ(queries().size(), 1);
    clock.advance(1);
    EXPECT_EQ(queries().size(), 2) << "one request, 1000 ms after the second change";
    clock.advance(5000);
    EXPECT_EQ(queries().size(), 2);
    // A failed query changes nothing.
    queries()[1]->setError(7);
    clock.runPending();
    EXPECT_EQ(maps[3]->recorded.size(), 1);
}

TEST_F(MapConnection, ASocketErrorOrAServerCloseConnectsAgainAfterThreeSeconds)
{
    make(0x1, 0);
    archive.setRange(1600000000000, 1600000600000);
    clock.runPending();
    FakeMsgSocket* s = logIn();
    ASSERT_NE(s, nullptr);
    for (int state : { int(IfMsgSocket::Error), int(IfMsgSocket::Closed) }) {
        SCOPED_TRACE(state);
        const int before = factory.sockets.size();
        factory.last()->setState(state);
        map()->stateChanged(0, state);
        EXPECT_FALSE(map()->hasSocket());
        EXPECT_FALSE(map()->isLoggedIn());
        clock.advance(2999);
        EXPECT_EQ(factory.sockets.size(), before);
        clock.advance(1);
        EXPECT_EQ(factory.sockets.size(), before + 1);
    }
    // After an empty window nothing reconnects.
    factory.last()->setState(IfMsgSocket::Closed);
    map()->stateChanged(0, IfMsgSocket::Closed);
    archive.setRange(0, 0);
    clock.advance(5000);
    EXPECT_FALSE(map()->hasSocket());
}
