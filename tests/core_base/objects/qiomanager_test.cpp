#include "assertcapture.h"
#include "fakeapp.h"
#include "fakelog.h"
#include "qioallocator.h"
#include "objects/qiomanager.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <QtCore/QMutex>
#include <QtCore/QStringList>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Captures Qt warnings while it lives.
class WarningCapture
{
public:
    WarningCapture() { m_previous = qInstallMessageHandler(&WarningCapture::handler); }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    static QStringList texts()
    {
        QMutexLocker lock(&mutex());
        return store();
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtWarningMsg)
            return;
        QMutexLocker lock(&mutex());
        store() << text;
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& store()
    {
        static QStringList s;
        return s;
    }
    QtMessageHandler m_previous = nullptr;

public:
    static void clear()
    {
        QMutexLocker lock(&mutex());
        store().clear();
    }
};

// An allocator that tells when it is deleted and counts its creations.
class TrackedAllocator : public QIoAllocator<QTestPing>
{
public:
    explicit TrackedAllocator(int* deleted)
        : m_deleted(deleted)
    {
    }
    ~TrackedAllocator() override { ++*m_deleted; }
    bool create(IfMsgBase** out, IfApp* context) override
    {
        lastContext = context;
        ++creations;
        return QIoAllocator<QTestPing>::create(out, context);
    }
    IfApp* lastContext = nullptr;
    int creations = 0;

private:
    int* m_deleted;
};

const QGuid OtherId("{0D373677-58F3-4CFB-AF4B-BEF7D09C90B9}");

class IoManagerTest : public ::testing::Test
{
protected:
    IoManagerTest()
    {
        WarningCapture::clear();
        app.setLog(&log);
    }
    FakeLog log;
    FakeApp app;
    WarningCapture warnings;
};
} // namespace

TEST_F(IoManagerTest, CreateByIdentifierAndNameHandsTheContext)
{
    int deleted = 0;
    {
        QIoManager manager;
        auto* allocator = new TrackedAllocator(&deleted);
        manager.add(IfTestPing::IID, "TestPing", allocator);
        manager.init(&app);
        EXPECT_TRUE(manager.isInit());

        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(manager.create(IfTestPing::IID, &byId));
        EXPECT_EQ(allocator->lastContext, &app);
        EXPECT_EQ(byId->refCount(), 1);
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(manager.create("TestPing", &byName));
        EXPECT_EQ(*byName->interfaceId(), IfTestPing::IID);
        EXPECT_EQ(allocator->creations, 2);

        // The command keeps the engine log of the context.
        byName->setResult(true);
        EXPECT_EQ(log.commandCount(), 1);
        byId->release();
        byName->release();

        // Typed creation takes the identifier from the pointer.
        IfTestPing* typed = nullptr;
        ASSERT_TRUE(manager.create(&typed));
        EXPECT_EQ(typed->refCount(), 1);
        typed->release();
        IfTestPing* typedByName = nullptr;
        ASSERT_TRUE(manager.create("TestPing", &typedByName));
        typedByName->release();
        // By name, a type that is not the pointer's is refused and nothing leaks.
        IfTestNotify* wrong = nullptr;
        EXPECT_FALSE(manager.create("TestPing", &wrong));
        EXPECT_EQ(wrong, nullptr);

        // With a null output the allocator still runs and the object goes at once.
        EXPECT_FALSE(manager.create(IfTestPing::IID, nullptr));
        EXPECT_EQ(deleted, 0);
        EXPECT_TRUE(WarningCapture::texts().isEmpty());
    }
    // The registry owned the allocator.
    EXPECT_EQ(deleted, 1);
}

TEST_F(IoManagerTest, FirstRegistrationWinsAndRefusedAllocatorsAreDeleted)
{
    int deleted = 0;
    QIoManager manager;
    manager.init(&app);
    auto* first = new TrackedAllocator(&deleted);
    manager.add(IfTestPing::IID, "TestPing", first);

    struct Case
    {
        const char* what;
        QGuid iid;
        const char* name;
    };
    const Case refused[] = {
        { "same identifier, second name", IfTestPing::IID, "TestPingAgain" },
        { "second identifier, same name", OtherId, "TestPing" },
        { "both again", IfTestPing::IID, "TestPing" },
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const int before = deleted;
        manager.add(c.iid, c.name, new TrackedAllocator(&deleted));
        EXPECT_EQ(deleted, before + 1);
    }
    EXPECT_EQ(manager.names(), QByteArrayList({ "TestPing" }));

    // The first registration stays in force; the refused keys do not exist.
    IfMsgBase* msg = nullptr;
    ASSERT_TRUE(manager.create("TestPing", &msg));
    msg->release();
    msg = nullptr;
    EXPECT_EQ(first->creations, 1);
    EXPECT_FALSE(manager.create("TestPingAgain", &msg));
    EXPECT_FALSE(manager.create(OtherId, &msg));
    EXPECT_EQ(msg, nullptr);

    // Adding the registered allocator again must not delete what the registry still uses.
    manager.add(IfTestPing::IID, "TestPing", first);
    manager.add(OtherId, "Other", first);
    EXPECT_EQ(deleted, 3);
    ASSERT_TRUE(manager.create("TestPing", &msg));
    msg->release();
    manager.add(OtherId, "Other", nullptr);
}

TEST_F(IoManagerTest, RegisteringAFamilyTwiceKeepsOneEntryEach)
{
    QIoManager manager;
    manager.init(&app);
    registerSupportTestMessages(&manager);
    registerSupportTestMessages(&manager);
    QByteArrayList names = manager.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, QByteArrayList({ "TestAudit", "TestEmpty", "TestNotify", "TestPing" }));
    IfMsgBase* byName = nullptr;
    IfMsgBase* byId = nullptr;
    ASSERT_TRUE(manager.create("TestNotify", &byName));
    ASSERT_TRUE(manager.create(IfTestNotify::IID, &byId));
    EXPECT_STREQ(byName->name(), byId->name());
    EXPECT_EQ(*byName->interfaceId(), IfTestNotify::IID);
    byName->release();
    byId->release();
}

TEST_F(IoManagerTest, UnknownTypesAreReportedInTheirExactForm)
{
    QIoManager manager;
    manager.init(&app);
    registerSupportTestMessages(&manager);
    int dummy = 0;
    IfMsgBase* const untouched = reinterpret_cast<IfMsgBase*>(&dummy);

    IfMsgBase* out = untouched;
    EXPECT_FALSE(manager.create(OtherId, &out));
    EXPECT_EQ(out, untouched);
    EXPECT_FALSE(manager.create("NoSuchMessage", &out));
    EXPECT_EQ(out, untouched);
    // A null name is the empty name.
    EXPECT_FALSE(manager.create(static_cast<const char*>(nullptr), &out));
    // Names are compared exactly.
    EXPECT_FALSE(manager.create("testping", &out));
    EXPECT_EQ(out, untouched);

    EXPECT_EQ(WarningCapture::texts(),
        QStringList({ "Can't create message:  \"{0d373677-58f3-4cfb-af4b-bef7d09c90b9}\"",
            "Can't create message:  NoSuchMessage",
            "Can't create message:  ", "Can't create message:  testping" }));

    // An empty name can be registered like any other.
    manager.add(OtherId, "", new QIoAllocator<QTestEmpty>);
    out = nullptr;
    ASSERT_TRUE(manager.create(static_cast<const char*>(nullptr), &out));
    EXPECT_STREQ(out->name(), "TestEmpty");
    out->release();
}

TEST_F(IoManagerTest, HostileNamesCannotForgeLogLines)
{
    QIoManager manager;
    manager.init(&app);
    IfMsgBase* out = nullptr;
    EXPECT_FALSE(manager.create("Bad\r\n12:00:00 | forged", &out));
    EXPECT_FALSE(manager.create(QByteArray(5000, 'x').constData(), &out));
    const QStringList texts = WarningCapture::texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], "Can't create message:  Bad\\x0d\\x0a12:00:00 | forged");
    EXPECT_EQ(texts[1], "Can't create message:  " + QString(256, 'x') + "...");
}

TEST_F(IoManagerTest, CreationBeforeInitIsReportedAndStillWorks)
{
    QAssertCapture capture;
    QIoManager manager;
    registerSupportTestMessages(&manager);
    EXPECT_FALSE(manager.isInit());
    IfMsgBase* msg = nullptr;
    ASSERT_TRUE(manager.create(IfTestPing::IID, &msg));
    msg->release();
    EXPECT_TRUE(capture.contains("Q_ASSERTL(m_init)"));
    EXPECT_EQ(capture.count(), 1);
    ASSERT_TRUE(manager.create("TestPing", &msg));
    msg->release();
    EXPECT_EQ(capture.count(), 2);

    // Without a context the command has no log to tell.
    msg = nullptr;
    ASSERT_TRUE(manager.create("TestPing", &msg));
    msg->setResult(true);
    msg->release();
    EXPECT_EQ(log.commandCount(), 0);

    manager.init(&app);
    capture.clear();
    ASSERT_TRUE(manager.create("TestPing", &msg));
    msg->release();
    EXPECT_EQ(capture.count(), 0);

    // After exit the mark is gone but the context stays.
    manager.exit();
    EXPECT_FALSE(manager.isInit());
    ASSERT_TRUE(manager.create("TestPing", &msg));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(m_init)"));
    msg->setResult(true);
    msg->release();
    EXPECT_EQ(log.commandCount(), 1);
}

TEST_F(IoManagerTest, InterfaceLookup)
{
    QIoManager manager;
    IfUnknownInterface* root = nullptr;
    EXPECT_TRUE(manager.query(&root));
    IfIoManager* typed = nullptr;
    EXPECT_TRUE(manager.query(&typed));
    EXPECT_EQ(typed, &manager);
    IfUnknownObject* object = nullptr;
    EXPECT_FALSE(manager.query(&object));
    EXPECT_FALSE(manager.queryInterface(IfIoManager::IID, nullptr));
}

TEST_F(IoManagerTest, ConcurrentAddAndCreate)
{
    QIoManager manager;
    manager.init(&app);
    constexpr int Threads = 8;
    std::atomic<int> created { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 50; ++k) {
                registerSupportTestMessages(&manager);
                IfMsgBase* msg = nullptr;
                if (manager.create("TestPing", &msg)) {
                    ++created;
                    msg->release();
                }
                manager.names();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(created.load(), Threads * 50);
    EXPECT_EQ(manager.names().size(), 4);
}
