#include "assertcapture.h"
#include "fakeapp.h"
#include "fakelog.h"
#include "qioallocator.h"
#include "testmessages.h"

#include <gtest/gtest.h>

namespace {
// A notification class that counts its live objects.
class QLiveNotify : public QMsg<QTestNotifyData, IfTestNotify>
{
public:
    static constexpr const char* RegistryName = "LiveNotify";
    explicit QLiveNotify(IfApp* context)
        : QMsg(context)
    {
        ++live;
    }
    ~QLiveNotify() override { --live; }
    const char* name() const override { return RegistryName; }
    static int live;
};
int QLiveNotify::live = 0;
} // namespace

TEST(IoAllocator, CreateHandsOutOneReference)
{
    QIoAllocator<QLiveNotify> allocator;
    IfMsgBase* msg = nullptr;
    ASSERT_TRUE(allocator.create(&msg, nullptr));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->refCount(), 1);
    EXPECT_EQ(QLiveNotify::live, 1);
    EXPECT_STREQ(msg->name(), "LiveNotify");
    IfTestNotify* typed = nullptr;
    EXPECT_TRUE(msg->query(&typed));
    typed->release();
    EXPECT_EQ(msg->release(), 0);
    EXPECT_EQ(QLiveNotify::live, 0);
}

TEST(IoAllocator, CreateWithoutOutputLeavesNothing)
{
    QIoAllocator<QLiveNotify> allocator;
    EXPECT_FALSE(allocator.create(nullptr, nullptr));
    EXPECT_EQ(QLiveNotify::live, 0);
}

TEST(IoAllocator, CreateOverwritesTheOutputWithoutReleasingIt)
{
    QIoAllocator<QTestPing> allocator;
    IfMsgBase* first = nullptr;
    ASSERT_TRUE(allocator.create(&first, nullptr));
    IfMsgBase* out = first;
    ASSERT_TRUE(allocator.create(&out, nullptr));
    EXPECT_NE(out, first);
    EXPECT_EQ(first->refCount(), 1);
    first->release();
    out->release();
}

TEST(IoAllocator, CommandsKeepTheLogOfTheContext)
{
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    QIoAllocator<QTestPing> allocator;
    IfMsgBase* msg = nullptr;
    ASSERT_TRUE(allocator.create(&msg, &app));
    EXPECT_TRUE(msg->isCommand());
    msg->setResult(true);
    ASSERT_EQ(log.commandCount(), 1);
    EXPECT_EQ(log.commands().first().name, QByteArray("TestPing"));
    msg->release();

    // A notification ignores the context.
    QIoAllocator<QTestNotify> notifications;
    ASSERT_TRUE(notifications.create(&msg, &app));
    msg->setResult(true);
    EXPECT_EQ(log.commandCount(), 1);
    msg->release();
}

TEST(IoAllocator, InterfaceLookupAddsNoReferenceAndChecksOutput)
{
    QIoAllocator<QTestPing> allocator;
    QAssertCapture capture;
    IfUnknownInterface* root = nullptr;
    EXPECT_TRUE(allocator.query(&root));
    EXPECT_EQ(root, static_cast<IfUnknownInterface*>(&allocator));
    IfIoAllocator* typed = nullptr;
    EXPECT_TRUE(allocator.query(&typed));
    EXPECT_EQ(typed, &allocator);
    IfUnknownObject* object = nullptr;
    EXPECT_FALSE(allocator.query(&object));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(capture.count(), 0);

    EXPECT_FALSE(allocator.queryInterface(IfIoAllocator::IID, nullptr));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(result)"));
    EXPECT_EQ(capture.count(), 1);
    capture.clear();
    EXPECT_TRUE(allocator.query(&typed)); // typed still holds the allocator
    EXPECT_TRUE(capture.contains("Q_ASSERTL(*result == NULL)"));
    EXPECT_EQ(typed, &allocator);
}

TEST(IoAllocator, RegisterWithoutRegistryDoesNothing)
{
    qRegisterMessage<QLiveNotify>(nullptr);
    registerSupportTestMessages(nullptr);
    EXPECT_EQ(QLiveNotify::live, 0);
}
