// What the archive plugins share, through a plugin of its own: the faces it answers, the library
// binding, and the archive thread with its controller from load to save, exit and destruction.
#include "qarchivepluginbase.h"

#include "archivetesting.h"
#include "fakelog.h"
#include "interfaces/ifarchivestorage.h"
#include "qmediaframeallocator.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct Counts
{
    std::atomic<int> made { 0 };
    std::atomic<int> deleted { 0 };
    QString thread;
};

class CountedController : public IfArchiveStorageObserver
{
public:
    explicit CountedController(Counts* counts) : m_counts(counts) { ++m_counts->made; }
    ~CountedController() override { ++m_counts->deleted; }
    bool progress(const QString&) override { return true; }
    void error(const QString&) override { }

private:
    Counts* m_counts;
};

// Makes its controller on the archive thread, as both plugins do.
class TestPlugin final : public QArchivePluginBase
{
public:
    TestPlugin(const QString& folder, Counts* counts)
        : QArchivePluginBase(QStringLiteral("hux"), folder, QStringLiteral("testArchiveThread"))
        , m_counts(counts)
    {
    }
    QString name() const override { return QStringLiteral("TestArchive"); }
    bool init(IfApp* app, const QString&) override
    {
        m_app = app;
        return loadFactory();
    }
    void started() override
    {
        m_counts->thread = QThread::currentThread()->objectName();
        setController(new CountedController(m_counts));
    }
    IfArchiveStorage* storage() override { return nullptr; }
    bool hasFactory() const { return m_factory != nullptr; }
    bool hasController() const { return controllerObject() != nullptr; }

private:
    Counts* m_counts;
};

class ArchivePluginBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.app.setLog(&log);
        engine.app.setFrameAllocator(&allocator);
    }
    bool waitForController(const TestPlugin& plugin)
    {
        QDeadlineTimer deadline(10000);
        while (!plugin.hasController() && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        return plugin.hasController();
    }

    QMediaFrameAllocator allocator;
    ArchiveTestEngine engine;
    FakeLog log;
    Counts counts;
};

} // namespace

TEST_F(ArchivePluginBaseTest, ItAnswersThePluginAndArchiveFacesOnly)
{
    TestPlugin plugin(QStringLiteral(STRONGBOX_DIR), &counts);
    struct Case
    {
        QGuid iid;
        void* expected;
    } const cases[] = {
        { IfUnknownInterface::IID, static_cast<IfPlugin*>(&plugin) },
        { IfUnknownDeleteable::IID, static_cast<IfPlugin*>(&plugin) },
        { IfPlugin::IID, static_cast<IfPlugin*>(&plugin) },
        { IfArchivePlugin::IID, static_cast<IfArchivePlugin*>(&plugin) },
        { QGuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000001}")), nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iid.toString().toStdString());
        void* out = &plugin;
        EXPECT_EQ(plugin.queryInterface(c.iid, &out), c.expected != nullptr);
        EXPECT_EQ(out, c.expected);
    }
    EXPECT_FALSE(plugin.queryInterface(IfPlugin::IID, nullptr));
}

TEST_F(ArchivePluginBaseTest, WithoutTheLibraryLoadStartsNoThread)
{
    QTemporaryDir empty;
    TestPlugin plugin(empty.path(), &counts);
    EXPECT_FALSE(plugin.init(&engine.app, QString()));
    EXPECT_FALSE(plugin.hasFactory());
    plugin.load();
    EXPECT_FALSE(plugin.isRunning());
    plugin.save();
    plugin.exit();
    EXPECT_EQ(counts.made, 0);
}

TEST_F(ArchivePluginBaseTest, EachLoadRunsTheNamedThreadWithAControllerThatSaveDeletes)
{
    TestPlugin plugin(QStringLiteral(STRONGBOX_DIR), &counts);
    ASSERT_TRUE(plugin.init(&engine.app, QString()));
    EXPECT_TRUE(plugin.hasFactory());
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        plugin.load();
        EXPECT_TRUE(plugin.isRunning());
        ASSERT_TRUE(waitForController(plugin));
        // A second load while running makes nothing more.
        plugin.load();
        plugin.save();
        EXPECT_FALSE(plugin.isRunning());
        EXPECT_FALSE(plugin.hasController());
        EXPECT_EQ(counts.made, cycle);
        EXPECT_EQ(counts.deleted, cycle);
        EXPECT_EQ(counts.thread, QStringLiteral("testArchiveThread"));
    }
    plugin.exit();
    EXPECT_FALSE(plugin.hasFactory());
    // Load after exit has no library to run on.
    plugin.load();
    EXPECT_FALSE(plugin.isRunning());
}

TEST_F(ArchivePluginBaseTest, ExitOrDestructionWhileRunningStopsTheThreadAndDeletesTheController)
{
    for (const bool viaExit : { true, false }) {
        SCOPED_TRACE(viaExit ? "exit" : "destruction");
        Counts local;
        {
            TestPlugin plugin(QStringLiteral(STRONGBOX_DIR), &local);
            ASSERT_TRUE(plugin.init(&engine.app, QString()));
            plugin.load();
            ASSERT_TRUE(waitForController(plugin));
            if (viaExit) {
                plugin.exit();
                EXPECT_FALSE(plugin.isRunning());
                EXPECT_FALSE(plugin.hasController());
                EXPECT_FALSE(plugin.hasFactory());
            }
        }
        EXPECT_EQ(local.made, 1);
        EXPECT_EQ(local.deleted, 1);
    }
}
