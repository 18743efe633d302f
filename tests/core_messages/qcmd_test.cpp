#include "assertcapture.h"
#include "fakeapp.h"
#include "fakelog.h"
#include "qbinio.h"
#include "qcmdutils.h"
#include "qmsgorigin.h"
#include "qxmlio.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonObject>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// A user or destination object that tells when it is gone.
class Counted : public QRefCounted<IfUnknownObject>
{
public:
    explicit Counted(bool* destroyed = nullptr)
        : m_destroyed(destroyed)
    {
    }
    ~Counted() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }

private:
    bool* m_destroyed;
};

// Counts its calls; thread-safe.
class CountingObserver : public QRefCounted<IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject* sender, int argument) override
    {
        ++calls;
        lastSender = sender;
        lastArgument = argument;
        return false;
    }
    std::atomic<int> calls { 0 };
    IfUnknownObject* lastSender = reinterpret_cast<IfUnknownObject*>(1);
    int lastArgument = -1;
};

// Releases every thread at once so that they really race.
class StartGate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

class CmdTest : public ::testing::Test
{
protected:
    CmdTest() { app.setLog(&log); }
    FakeLog log;
    FakeApp app;
};
} // namespace

TEST_F(CmdTest, NewCommand)
{
    auto cmd = createTestMessage<QTestPing>(&app);
    EXPECT_EQ(cmd->refCount(), 1);
    EXPECT_EQ(cmd->state(), IfCmdBase::Ready);
    EXPECT_TRUE(cmd->isReady());
    EXPECT_FALSE(cmd->isFinished());
    EXPECT_FALSE(cmd->isSuccess());
    EXPECT_TRUE(cmd->isCommand());
    EXPECT_EQ(*cmd->interfaceId(), IfTestPing::IID);
    EXPECT_STREQ(cmd->name(), "TestPing");
    EXPECT_EQ(cmd->auditFlags(), 0);
    EXPECT_EQ(cmd->auditValue(), 0);
    EXPECT_EQ(cmd->user(), nullptr);
    EXPECT_EQ(cmd->object(), nullptr);
    EXPECT_TRUE(cmd->address().isEmpty());
    EXPECT_EQ(cmd->req().value, 0);
    EXPECT_TRUE(cmd->req().text.isEmpty());
    EXPECT_EQ(cmd->res().echoed, 0);
    EXPECT_TRUE(qIsLocalMessage(cmd.get()));
}

TEST_F(CmdTest, CompletionSetsStateOnceAndTellsLogThenObservers)
{
    struct Case
    {
        const char* what;
        std::function<int(IfCmd*)> complete;
        int state;
        const char* text = "";
    };
    const std::vector<Case> cases = {
        { "setError(5, line)", [](IfCmd* c) { return c->setError(5, QStringLiteral("Address refused")); }, 5,
            "Address refused" },
        { "setResult(true)", [](IfCmd* c) { return c->setResult(true); }, 1 },
        { "setResult(false)", [](IfCmd* c) { return c->setResult(false); }, 2 },
        { "cancel", [](IfCmd* c) { return c->cancel(); }, 3 },
        { "setError(4)", [](IfCmd* c) { return c->setError(4); }, 4 },
        { "setError(6)", [](IfCmd* c) { return c->setError(6); }, 6 },
        { "setError(10)", [](IfCmd* c) { return c->setError(10); }, 10 },
        { "setError(11)", [](IfCmd* c) { return c->setError(11); }, 11 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        auto cmd = createTestMessage<QTestPing>(&app);
        QIfPtr<CountingObserver> observer(new CountingObserver);
        ASSERT_TRUE(cmd->notifier()->connect(observer.get(), nullptr));
        EXPECT_EQ(c.complete(cmd.get()), 0); // the observers' combined result
        EXPECT_EQ(cmd->state(), c.state);
        EXPECT_FALSE(cmd->isReady());
        EXPECT_TRUE(cmd->isFinished());
        EXPECT_EQ(cmd->isSuccess(), c.state == 1);
        EXPECT_EQ(observer->calls.load(), 1);
        EXPECT_EQ(observer->lastSender, nullptr);
        EXPECT_EQ(observer->lastArgument, 0);
        ASSERT_EQ(log.commandCount(), 1);
        EXPECT_EQ(log.commands().first().cmd, static_cast<IfCmdBase*>(cmd.get()));
        EXPECT_EQ(log.commands().first().name, QByteArray("TestPing"));
        EXPECT_EQ(log.commands().first().state, c.state);
        EXPECT_EQ(cmd->errorText(), QLatin1String(c.text));

        // Later completions of any kind answer the state found and change nothing.
        EXPECT_EQ(cmd->cancel(), c.state);
        EXPECT_EQ(cmd->setResult(true), c.state);
        EXPECT_EQ(cmd->setError(6), c.state);
        EXPECT_EQ(cmd->setError(2, QStringLiteral("Too late")), c.state);
        EXPECT_EQ(cmd->state(), c.state);
        EXPECT_EQ(cmd->errorText(), QLatin1String(c.text));
        EXPECT_EQ(observer->calls.load(), 1);
        EXPECT_EQ(log.commandCount(), 1);

        // An observer connected after the completion is never called by it.
        QIfPtr<CountingObserver> late(new CountingObserver);
        cmd->notifier()->connect(late.get(), nullptr);
        cmd->setResult(false);
        EXPECT_EQ(late->calls.load(), 0);
    }
}

TEST_F(CmdTest, SetErrorWithReadyIsReportedAndCompletesAsFailure)
{
    QAssertCapture capture;
    auto cmd = createTestMessage<QTestPing>(&app);
    QIfPtr<CountingObserver> observer(new CountingObserver);
    cmd->notifier()->connect(observer.get(), nullptr);
    cmd->setError(IfCmdBase::Ready);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(error != IfCmdBase::Ready)"));
    EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
    EXPECT_EQ(observer->calls.load(), 1);
    EXPECT_EQ(log.commandCount(), 1);
    // Still exactly once.
    EXPECT_EQ(cmd->setError(IfCmdBase::Ready), IfCmdBase::Failed);
    EXPECT_EQ(observer->calls.load(), 1);
    EXPECT_EQ(log.commandCount(), 1);
}

TEST_F(CmdTest, CompletionWithoutLogOrContext)
{
    FakeApp bare; // log() answers null
    for (IfApp* context : { static_cast<IfApp*>(nullptr), static_cast<IfApp*>(&bare) }) {
        auto cmd = createTestMessage<QTestPing>(context);
        QIfPtr<CountingObserver> observer(new CountingObserver);
        cmd->notifier()->connect(observer.get(), nullptr);
        EXPECT_EQ(cmd->setResult(true), 0);
        EXPECT_TRUE(cmd->isSuccess());
        EXPECT_EQ(observer->calls.load(), 1);
    }
    EXPECT_EQ(log.commandCount(), 0);
}

TEST_F(CmdTest, RacingCompletionsCompleteExactlyOnce)
{
    constexpr int Threads = 8;
    for (int round = 0; round < 50; ++round) {
        log.clear();
        auto cmd = createTestMessage<QTestPing>(&app);
        QIfPtr<CountingObserver> first(new CountingObserver), second(new CountingObserver);
        cmd->notifier()->connect(first.get(), nullptr);
        cmd->notifier()->connect(second.get(), nullptr);

        StartGate gate;
        std::vector<int> results(Threads, -1);
        std::vector<std::thread> threads;
        for (int i = 0; i < Threads; ++i) {
            threads.emplace_back([&, i] {
                gate.wait();
                // Distinct final states 4..11, so the winner is known; observers answer false, so
                // only the winner returns 0. Half of them give a line, which only a winner's keeps.
                results[i] = i % 2 ? cmd->setError(4 + i, QString::number(4 + i)) : cmd->setError(4 + i);
            });
        }
        gate.open();
        for (std::thread& t : threads)
            t.join();

        const int state = cmd->state();
        ASSERT_GE(state, 4);
        ASSERT_LE(state, 11);
        int winners = 0;
        for (int i = 0; i < Threads; ++i) {
            if (results[i] == 0) {
                ++winners;
                EXPECT_EQ(4 + i, state);
            } else {
                EXPECT_EQ(results[i], state);
            }
        }
        EXPECT_EQ(winners, 1);
        EXPECT_EQ(cmd->errorText(), (state - 4) % 2 ? QString::number(state) : QString());
        EXPECT_EQ(first->calls.load(), 1);
        EXPECT_EQ(second->calls.load(), 1);
        ASSERT_EQ(log.commandCount(), 1);
        EXPECT_EQ(log.commands().first().state, state);
    }
}

TEST_F(CmdTest, UserAndObjectAreSetOnce)
{
    struct Case
    {
        const char* what;
        bool (*set)(IfMsgBase*, IfUnknownObject*);
        IfUnknownObject* (*get)(IfMsgBase*);
    };
    const Case cases[] = {
        { "user", [](IfMsgBase* m, IfUnknownObject* o) { return m->setUser(o); },
            [](IfMsgBase* m) { return m->user(); } },
        { "object", [](IfMsgBase* m, IfUnknownObject* o) { return m->setObject(o); },
            [](IfMsgBase* m) { return m->object(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool aGone = false, bGone = false;
        QIfPtr<Counted> a(new Counted(&aGone)), b(new Counted(&bGone));
        {
            auto cmd = createTestMessage<QTestPing>(&app);
            // Null on an empty field succeeds and leaves it empty, so a real set still works.
            EXPECT_TRUE(c.set(cmd.get(), nullptr));
            EXPECT_EQ(c.get(cmd.get()), nullptr);
            EXPECT_TRUE(c.set(cmd.get(), a.get()));
            EXPECT_EQ(a->refCount(), 2);
            EXPECT_FALSE(c.set(cmd.get(), b.get()));
            EXPECT_FALSE(c.set(cmd.get(), nullptr));
            EXPECT_EQ(c.get(cmd.get()), a.get());
            EXPECT_EQ(b->refCount(), 1);
            EXPECT_EQ(a->refCount(), 2);
        }
        // The command's reference went with it.
        EXPECT_EQ(a->refCount(), 1);
        a.reset();
        b.reset();
        EXPECT_TRUE(aGone);
        EXPECT_TRUE(bGone);
    }
}

TEST_F(CmdTest, RacingSetUserKeepsOneWinner)
{
    constexpr int Threads = 8;
    auto cmd = createTestMessage<QTestPing>(&app);
    std::vector<QIfPtr<Counted>> users;
    for (int i = 0; i < Threads; ++i)
        users.emplace_back(new Counted);
    StartGate gate;
    std::atomic<int> winners { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i) {
        threads.emplace_back([&, i] {
            gate.wait();
            if (cmd->setUser(users[i].get()))
                ++winners;
        });
    }
    gate.open();
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(winners.load(), 1);
    for (const auto& user : users)
        EXPECT_EQ(user->refCount(), user.get() == cmd->user() ? 2 : 1);
}

TEST_F(CmdTest, AddressIsSetOnceWhileEmpty)
{
    auto cmd = createTestMessage<QTestPing>(&app);
    EXPECT_TRUE(cmd->setAddress(QString()));
    EXPECT_TRUE(cmd->address().isEmpty());
    EXPECT_TRUE(cmd->setAddress("10.1.2.3"));
    EXPECT_FALSE(cmd->setAddress("10.9.9.9"));
    EXPECT_FALSE(cmd->setAddress(QString()));
    EXPECT_EQ(cmd->address(), "10.1.2.3");
}

TEST_F(CmdTest, InterfaceLookup)
{
    auto cmd = createTestMessage<QTestPing>(&app);
    IfCmdBase* asBase = cmd.get();
    const QGuid answered[]
        = { IfTestPing::IID, IfCmd::IID, IfCmdBase::IID, IfMsgBase::IID, IfUnknownObject::IID };
    for (const QGuid& iid : answered) {
        SCOPED_TRACE(iid.toString().toStdString());
        void* out = nullptr;
        ASSERT_TRUE(asBase->queryInterface(iid, &out));
        EXPECT_EQ(cmd->refCount(), 2);
        static_cast<IfUnknownObject*>(out)->release();
    }
    // The typed pointer is the same object seen through each interface.
    IfCmd* asCmd = nullptr;
    ASSERT_TRUE(asBase->query(&asCmd));
    EXPECT_EQ(asCmd, static_cast<IfCmd*>(cmd.get()));
    asCmd->release();

    QAssertCapture capture;
    const QGuid refused[]
        = { IfUnknownInterface::IID, IfMsg::IID, IfTestEmpty::IID, IfTestNotify::IID, IfNotify::IID };
    for (const QGuid& iid : refused) {
        void* out = nullptr;
        EXPECT_FALSE(asBase->queryInterface(iid, &out));
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(capture.count(), 0);
    EXPECT_EQ(cmd->refCount(), 1);

    // Null output: false, reported. A filled output: reported, and still looked up (overwritten).
    EXPECT_FALSE(asBase->queryInterface(IfCmd::IID, nullptr));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(result && *result == NULL)"));
    capture.clear();
    int dummy = 0;
    void* filled = &dummy;
    ASSERT_TRUE(asBase->queryInterface(IfCmd::IID, &filled));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(result && *result == NULL)"));
    EXPECT_EQ(filled, static_cast<void*>(static_cast<IfCmd*>(cmd.get())));
    static_cast<IfCmd*>(filled)->release();
    capture.clear();
    filled = &dummy;
    EXPECT_FALSE(asBase->queryInterface(IfMsg::IID, &filled));
    EXPECT_EQ(filled, nullptr);
}

TEST_F(CmdTest, AuditValueFollowsTheRequest)
{
    auto cmd = createTestMessage<QTestAudit>(&app);
    EXPECT_STREQ(cmd->name(), "TestAudit");
    EXPECT_EQ(cmd->auditFlags(), 2);
    EXPECT_EQ(cmd->auditValue(), 0);
    cmd->req().value = 7;
    EXPECT_EQ(cmd->auditValue(), 7);
    cmd->setResult(true);
    ASSERT_EQ(log.commandCount(), 1);
    EXPECT_EQ(log.commands().first().name, QByteArray("TestAudit"));
}

TEST_F(CmdTest, RecordsGoThroughTheRecordCodec)
{
    auto cmd = createTestMessage<QTestPing>(&app);
    cmd->req().value = 42;
    cmd->req().text = "abc";
    EXPECT_EQ(cmd->requestSize(), 4 + 4 + 6);
    EXPECT_EQ(cmd->responseSize(), 8);
    const QJsonValue request = cmd->requestToJson();
    EXPECT_EQ(request.toObject().value("value").toInt(), 42);
    EXPECT_EQ(request.toObject().value("text").toString(), "abc");

    auto other = createTestMessage<QTestPing>(&app);
    EXPECT_TRUE(other->requestFromJson(request));
    EXPECT_EQ(other->req().value, 42);
    EXPECT_EQ(other->req().text, "abc");
    EXPECT_FALSE(other->responseFromJson(QJsonValue(3)));
    EXPECT_TRUE(other->responseFromJson(QJsonObject { { "echoed", 9 } }));
    EXPECT_EQ(other->res().echoed, 9);

    auto empty = createTestMessage<QTestEmpty>(&app);
    EXPECT_EQ(empty->requestSize(), 0);
    EXPECT_EQ(empty->responseSize(), 0);
    EXPECT_TRUE(empty->responseToJson().isObject());
    EXPECT_TRUE(empty->responseToJson().toObject().isEmpty());
    EXPECT_TRUE(empty->responseFromJson(QJsonValue(QJsonValue::Null)));
}

TEST_F(CmdTest, DestructionReleasesUserAndObject)
{
    bool userGone = false, objectGone = false;
    auto* user = new Counted(&userGone);
    auto* object = new Counted(&objectGone);
    auto cmd = createTestMessage<QTestPing>(&app);
    // The command holds the only references.
    EXPECT_TRUE(cmd->setUser(user));
    EXPECT_TRUE(cmd->setObject(object));
    QIfPtr<CountingObserver> observer(new CountingObserver);
    cmd->notifier()->connect(observer.get(), nullptr);
    EXPECT_EQ(observer->refCount(), 2);
    cmd.reset();
    EXPECT_TRUE(userGone);
    EXPECT_TRUE(objectGone);
    // The notifier released the observer still connected.
    EXPECT_EQ(observer->refCount(), 1);
}

TEST_F(CmdTest, PeerStampedCommandIsNeverLocal)
{
    QIfPtr<Counted> peer(new Counted), other(new Counted);
    QPeerUser user;
    EXPECT_FALSE(QPeerUser::make(nullptr, &user));
    EXPECT_FALSE(user.isValid());

    auto cmd = createTestMessage<QTestPing>(&app);
    // A connection without a user has nothing to stamp: the command must not be delivered.
    EXPECT_FALSE(qStampFromPeer(cmd.get(), user, "10.0.0.5"));
    EXPECT_EQ(cmd->user(), nullptr);

    ASSERT_TRUE(QPeerUser::make(peer.get(), &user));
    EXPECT_TRUE(qStampFromPeer(cmd.get(), user, "10.0.0.5"));
    EXPECT_FALSE(qIsLocalMessage(cmd.get()));
    EXPECT_EQ(cmd->user(), peer.get());
    EXPECT_EQ(cmd->address(), "10.0.0.5");

    // A command that already belongs to another user is refused, and keeps its user.
    auto owned = createTestMessage<QTestPing>(&app);
    ASSERT_TRUE(owned->setUser(other.get()));
    EXPECT_FALSE(qStampFromPeer(owned.get(), user, "10.0.0.5"));
    EXPECT_EQ(owned->user(), other.get());
    EXPECT_FALSE(qIsLocalMessage(owned.get()));

    // A peer address alone already makes a command non-local.
    auto addressed = createTestMessage<QTestPing>(&app);
    addressed->setAddress("10.0.0.6");
    EXPECT_FALSE(qIsLocalMessage(addressed.get()));
    EXPECT_FALSE(qIsLocalMessage(nullptr));
}

TEST_F(CmdTest, BinaryRecordsRoundTripAndAcceptInputEndingAtAFieldBoundary)
{
    auto cmd = createTestMessage<QTestPing>(&app);
    cmd->req().value = -5;
    cmd->req().text = "ping";
    cmd->res().echoed = Q_INT64_C(0x123456789);
    QBinIoWriter request(cmd->requestSize());
    ASSERT_TRUE(cmd->writeRequest(request));
    const QByteArray bytes = request.bytes();
    EXPECT_EQ(bytes.size(), cmd->requestSize());
    QBinIoWriter response(cmd->responseSize());
    ASSERT_TRUE(cmd->writeResponse(response));

    auto copy = createTestMessage<QTestPing>(&app);
    QBinIoReader requestReader(bytes);
    ASSERT_TRUE(copy->readRequest(requestReader));
    EXPECT_EQ(copy->req().value, -5);
    EXPECT_EQ(copy->req().text, "ping");
    const QByteArray responseBytes = response.bytes();
    QBinIoReader responseReader(responseBytes);
    ASSERT_TRUE(copy->readResponse(responseReader));
    EXPECT_EQ(copy->res().echoed, Q_INT64_C(0x123456789));

    // Too small a buffer fails.
    char small[6];
    QBinIoWriter tooSmall(small, small + sizeof small);
    EXPECT_FALSE(cmd->writeRequest(tooSmall));

    struct Case
    {
        const char* what;
        int length;
        bool ok;
        qint32 value;
    };
    const Case cases[] = {
        { "nothing: all defaults", 0, true, 0 },
        { "inside the int32", 2, false, 0 },
        { "after the int32", 4, true, -5 },
        { "after the string's count", 8, false, -5 },
        { "inside the string", 11, false, -5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fresh = createTestMessage<QTestPing>(&app);
        const QByteArray part = bytes.left(c.length);
        QBinIoReader reader(part);
        EXPECT_EQ(fresh->readRequest(reader), c.ok);
        if (c.ok) {
            EXPECT_EQ(fresh->req().value, c.value);
            EXPECT_TRUE(fresh->req().text.isEmpty());
        }
    }

    // Records without fields take no bytes either way.
    auto empty = createTestMessage<QTestEmpty>(&app);
    QBinIoWriter nothing(qint64(0));
    EXPECT_TRUE(empty->writeRequest(nothing));
    EXPECT_TRUE(empty->writeResponse(nothing));
    QBinIoReader none(QByteArray {});
    EXPECT_TRUE(empty->readResponse(none));
}

TEST_F(CmdTest, XmlRecordsAreElementsNamedAfterTheRecord)
{
    auto cmd = createTestMessage<QTestPing>(&app);
    cmd->req().value = 12;
    cmd->req().text = "a<b";
    QByteArray xml;
    {
        QXmlStreamWriter stream(&xml);
        QXmlIoWriter writer(&stream);
        cmd->writeRequestXml(writer);
    }
    EXPECT_TRUE(xml.startsWith("<TestPingReq>")) << xml.constData();
    auto copy = createTestMessage<QTestPing>(&app);
    {
        QXmlStreamReader stream(xml);
        QXmlIoReader reader(&stream);
        ASSERT_TRUE(copy->readRequestXml(reader));
    }
    EXPECT_EQ(copy->req().value, 12);
    EXPECT_EQ(copy->req().text, "a<b");

    // A record without fields: one empty element, and a read that wants exactly that name.
    auto empty = createTestMessage<QTestEmpty>(&app);
    QByteArray emptyXml;
    {
        QXmlStreamWriter stream(&emptyXml);
        QXmlIoWriter writer(&stream);
        empty->writeResponseXml(writer);
    }
    EXPECT_EQ(emptyXml, QByteArray("<TestEmptyRes/>"));
    for (const auto& [text, ok] :
        { std::pair<const char*, bool> { "<TestEmptyRes/>", true }, { "<TestEmptyRes></TestEmptyRes>", true },
            { "<TestEmptyReq/>", false }, { "<Other/>", false }, { "", false } }) {
        SCOPED_TRACE(text);
        QXmlStreamReader stream { QByteArray(text) };
        QXmlIoReader reader(&stream);
        EXPECT_EQ(empty->readResponseXml(reader), ok);
    }
}

TEST(CmdUtils, StatusTexts)
{
    const std::pair<int, const char*> texts[] = {
        { 1, "The operation completed successfully." },
        { 3, "Command execution was cancelled!" },
        { 4, "Permission denied!" },
        { 5, "Invalid argument provided!" },
        { 6, "Command execution timeout!" },
        { 7, "Unrecognized command!" },
        { 8, "Communication error!" },
        { 9, "Command not supported!" },
        { 10, "Destination object does not exist!" },
        { 11, "Server is busy! Try later." },
        { 0, "Unknown error!" },
        { 2, "Unknown error!" },
        { 12, "Unknown error!" },
        { -1, "Unknown error!" },
    };
    for (const auto& [status, text] : texts)
        EXPECT_EQ(QCmdUtils::statusText(status), QString::fromLatin1(text)) << status;
}
