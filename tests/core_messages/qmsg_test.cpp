#include "assertcapture.h"
#include "fakeapp.h"
#include "fakelog.h"
#include "qbinio.h"
#include "qmsgorigin.h"
#include "qxmlio.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonObject>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace {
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

// Lets through only the allowed user and records what it was asked.
class UserFilter : public QRefCounted<IfMsgFilter>
{
public:
    explicit UserFilter(IfUnknownObject* allowed, bool* destroyed = nullptr)
        : m_allowed(allowed)
        , m_destroyed(destroyed)
    {
    }
    ~UserFilter() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfMsgFilter, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool filter(IfUnknownObject* user, void* context, IfMsg* message, IfMsg** out) override
    {
        ++calls;
        lastUser = user;
        lastContext = context;
        lastMessage = message;
        if (user != m_allowed)
            return false;
        if (out) {
            message->addRef();
            *out = message;
        }
        return true;
    }
    int calls = 0;
    IfUnknownObject* lastUser = nullptr;
    void* lastContext = nullptr;
    IfMsg* lastMessage = nullptr;

private:
    IfUnknownObject* m_allowed;
    bool* m_destroyed;
};
} // namespace

TEST(Msg, NewNotificationHasNoStateAndIgnoresCompletion)
{
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    auto msg = createTestMessage<QTestNotify>(&app);
    EXPECT_EQ(msg->refCount(), 1);
    EXPECT_FALSE(msg->isCommand());
    EXPECT_TRUE(msg->isReady());
    EXPECT_STREQ(msg->name(), "TestNotify");
    EXPECT_EQ(*msg->interfaceId(), IfTestNotify::IID);
    EXPECT_EQ(msg->auditFlags(), 0);
    EXPECT_EQ(msg->auditValue(), 0);
    EXPECT_EQ(msg->data().code, 0);
    EXPECT_TRUE(qIsLocalMessage(msg.get()));
    EXPECT_EQ(msg->cancel(), 0);
    EXPECT_EQ(msg->setError(IfCmdBase::Timeout), 0);
    EXPECT_EQ(msg->setResult(true), 0);
    EXPECT_TRUE(msg->isReady());
    // Notifications keep no log.
    EXPECT_EQ(log.commandCount(), 0);
}

TEST(Msg, InterfaceLookup)
{
    auto msg = createTestMessage<QTestNotify>();
    IfMsgBase* base = msg.get();
    for (const QGuid& iid : { IfTestNotify::IID, IfMsg::IID, IfMsgBase::IID, IfUnknownObject::IID }) {
        void* out = nullptr;
        ASSERT_TRUE(base->queryInterface(iid, &out));
        EXPECT_EQ(msg->refCount(), 2);
        static_cast<IfUnknownObject*>(out)->release();
    }
    for (const QGuid& iid : { IfUnknownInterface::IID, IfCmd::IID, IfCmdBase::IID, IfTestPing::IID }) {
        void* out = nullptr;
        EXPECT_FALSE(base->queryInterface(iid, &out));
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(msg->refCount(), 1);

    QAssertCapture capture;
    EXPECT_FALSE(base->queryInterface(IfMsg::IID, nullptr));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(result && *result == NULL)"));
    capture.clear();
    int dummy = 0;
    void* filled = &dummy;
    ASSERT_TRUE(base->queryInterface(IfMsg::IID, &filled));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(result && *result == NULL)"));
    EXPECT_EQ(filled, static_cast<void*>(static_cast<IfMsg*>(msg.get())));
    static_cast<IfMsg*>(filled)->release();
}

TEST(Msg, SetOnceIdentity)
{
    QIfPtr<Counted> a(new Counted), b(new Counted);
    auto msg = createTestMessage<QTestNotify>();
    EXPECT_TRUE(msg->setUser(a.get()));
    EXPECT_FALSE(msg->setUser(b.get()));
    EXPECT_TRUE(msg->setObject(b.get()));
    EXPECT_FALSE(msg->setObject(a.get()));
    EXPECT_EQ(msg->user(), a.get());
    EXPECT_EQ(msg->object(), b.get());
    EXPECT_EQ(a->refCount(), 2);
    EXPECT_EQ(b->refCount(), 2);
    EXPECT_TRUE(msg->setAddress(""));
    EXPECT_TRUE(msg->setAddress("10.0.0.1"));
    EXPECT_FALSE(msg->setAddress("10.0.0.2"));
    EXPECT_EQ(msg->address(), "10.0.0.1");
    msg.reset();
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 1);
}

TEST(Msg, ApplyFilterWithoutFilterOrReceiverPasses)
{
    auto msg = createTestMessage<QTestNotify>();
    int context = 0;
    // No filter: the message itself, with one more reference.
    IfMsg* out = nullptr;
    EXPECT_TRUE(msg->applyFilter(nullptr, &context, msg.get(), &out));
    EXPECT_EQ(out, static_cast<IfMsg*>(msg.get()));
    EXPECT_EQ(msg->refCount(), 2);
    out->release();
    EXPECT_FALSE(msg->applyFilter(nullptr, nullptr, msg.get(), nullptr));
    EXPECT_FALSE(msg->applyFilter(nullptr, nullptr, nullptr, &out));

    // With a filter, an in-process (null) receiver skips it.
    QIfPtr<Counted> allowed(new Counted);
    QIfPtr<UserFilter> filter(new UserFilter(allowed.get()));
    msg->setFilter(filter.get());
    out = nullptr;
    EXPECT_TRUE(msg->applyFilter(nullptr, nullptr, msg.get(), &out));
    EXPECT_EQ(filter->calls, 0);
    out->release();
    EXPECT_EQ(msg->refCount(), 1);
}

TEST(Msg, ApplyFilterAsksTheFilterForAReceiver)
{
    auto msg = createTestMessage<QTestNotify>();
    QIfPtr<Counted> allowed(new Counted), denied(new Counted);
    QIfPtr<UserFilter> filter(new UserFilter(allowed.get()));
    msg->setFilter(filter.get());
    int context = 0;
    IfMsg* out = nullptr;
    EXPECT_FALSE(msg->applyFilter(denied.get(), &context, msg.get(), &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(filter->calls, 1);
    EXPECT_EQ(filter->lastUser, denied.get());
    EXPECT_EQ(filter->lastContext, &context);
    EXPECT_EQ(filter->lastMessage, static_cast<IfMsg*>(msg.get()));
    EXPECT_TRUE(msg->applyFilter(allowed.get(), nullptr, msg.get(), &out));
    EXPECT_EQ(out, static_cast<IfMsg*>(msg.get()));
    out->release();
}

TEST(Msg, FilteringForAPeerAlwaysRunsTheFilter)
{
    auto msg = createTestMessage<QTestNotify>();
    QIfPtr<Counted> allowed(new Counted), denied(new Counted);
    QIfPtr<UserFilter> filter(new UserFilter(allowed.get()));
    IfMsg* out = nullptr;

    // A peer without a user is never served.
    EXPECT_FALSE(qApplyFilterForPeer(msg.get(), QPeerUser(), &out));

    QPeerUser peerDenied, peerAllowed;
    ASSERT_TRUE(QPeerUser::make(denied.get(), &peerDenied));
    ASSERT_TRUE(QPeerUser::make(allowed.get(), &peerAllowed));
    // No filter: every peer gets it.
    EXPECT_TRUE(qApplyFilterForPeer(msg.get(), peerDenied, &out));
    out->release();
    out = nullptr;

    msg->setFilter(filter.get());
    EXPECT_FALSE(qApplyFilterForPeer(msg.get(), peerDenied, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(qApplyFilterForPeer(msg.get(), peerAllowed, &out));
    EXPECT_EQ(filter->calls, 2);
    out->release();

    // A notification stamped by a peer is not local any more.
    EXPECT_TRUE(qStampFromPeer(msg.get(), peerAllowed, "10.0.0.7"));
    EXPECT_FALSE(qIsLocalMessage(msg.get()));
    EXPECT_EQ(msg->user(), allowed.get());
}

TEST(Msg, SetFilterReportsASecondSetAndReplaces)
{
    bool firstGone = false, secondGone = false;
    auto* first = new UserFilter(nullptr, &firstGone);
    auto* second = new UserFilter(nullptr, &secondGone);
    first->addRef();
    second->addRef();
    auto msg = createTestMessage<QTestNotify>();
    QAssertCapture capture;
    msg->setFilter(first);
    EXPECT_EQ(capture.count(), 0);
    EXPECT_EQ(first->refCount(), 2);
    msg->setFilter(second);
    EXPECT_EQ(capture.count(), 1);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(!m_filter)"));
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 2);
    first->release();
    EXPECT_TRUE(firstGone);

    IfMsgFilter* out = nullptr;
    EXPECT_FALSE(msg->filter(nullptr));
    ASSERT_TRUE(msg->filter(&out));
    EXPECT_EQ(out, static_cast<IfMsgFilter*>(second));
    EXPECT_EQ(second->refCount(), 3);
    out->release();

    // The same filter again changes nothing; null removes it.
    msg->setFilter(second);
    EXPECT_EQ(second->refCount(), 2);
    msg->setFilter(nullptr);
    EXPECT_EQ(second->refCount(), 1);
    out = nullptr;
    EXPECT_FALSE(msg->filter(&out));
    EXPECT_EQ(out, nullptr);

    // The notification releases the filter it holds when it goes.
    msg->setFilter(second);
    second->release();
    EXPECT_FALSE(secondGone);
    msg.reset();
    EXPECT_TRUE(secondGone);
}

TEST(Msg, DataGoesThroughTheRecordCodec)
{
    auto msg = createTestMessage<QTestNotify>();
    msg->data().code = 5;
    msg->data().text = "door";
    EXPECT_EQ(msg->dataSize(), 4 + 4 + 8);
    const QJsonValue json = msg->dataToJson();
    auto copy = createTestMessage<QTestNotify>();
    EXPECT_TRUE(copy->dataFromJson(json));
    EXPECT_EQ(copy->data().code, 5);
    EXPECT_EQ(copy->data().text, "door");
    EXPECT_FALSE(copy->dataFromJson(QJsonValue("not an object")));

    QBinIoWriter writer(msg->dataSize());
    ASSERT_TRUE(msg->writeData(writer));
    const QByteArray bytes = writer.bytes();
    auto fromBinary = createTestMessage<QTestNotify>();
    QBinIoReader reader(bytes);
    ASSERT_TRUE(fromBinary->readData(reader));
    EXPECT_EQ(fromBinary->data().code, 5);
    EXPECT_EQ(fromBinary->data().text, "door");
    const QByteArray cut = bytes.left(6);
    QBinIoReader cutReader(cut);
    EXPECT_FALSE(createTestMessage<QTestNotify>()->readData(cutReader));

    QByteArray xml;
    {
        QXmlStreamWriter stream(&xml);
        QXmlIoWriter xmlWriter(&stream);
        msg->writeDataXml(xmlWriter);
    }
    auto fromXml = createTestMessage<QTestNotify>();
    QXmlStreamReader stream(xml);
    QXmlIoReader xmlReader(&stream);
    ASSERT_TRUE(fromXml->readDataXml(xmlReader)) << xml.constData();
    EXPECT_EQ(fromXml->data().text, "door");
}
