// The file-archive plugin over the storage library built beside the programs: its stages, its faces,
// and a folder the library made opened through the storage object from the archive thread.
#include "qarchivestoragecontrollerfile.h"
#include "qpluginarchivefile.h"

#include "archive/qcorearchive.h"
#include "archivetesting.h"
#include "devices/qdevicemanager.h"
#include "fakelog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qobjectproxy.h"
#include "qkolsarchivestoragefactory.h"
#include "qmediaframeallocator.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace {

class Quiet : public IfArchiveStorageObserver
{
public:
    bool progress(const QString&) override { return true; }
    void error(const QString&) override { }
};

class ArchiveFilePluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.app.setLog(&log);
        engine.app.setMainThread(&engine.scheduler);
        engine.app.setFrameAllocator(&allocator);
        engine.app.setDevices(&devices);
        archive = std::make_unique<QCoreArchive>(&engine.app, QCoreArchive::ReaderCount);
        engine.app.setArchive(archive.get());
        engine.registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&engine.app)).get());
    }
    // Until the archive thread has made its controller (or the time is up).
    bool waitForController(QPluginArchiveFile& plugin, bool present)
    {
        QDeadlineTimer deadline(10000);
        while ((plugin.controller() != nullptr) != present && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        return (plugin.controller() != nullptr) == present;
    }
    // Sends to a named object and waits for the answer, running "mainThread" meanwhile.
    int send(const QString& object, IfCmd* cmd)
    {
        IfObjectProxy* proxy = nullptr;
        if (!engine.registry.object(object, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)) || !proxy)
            return -1;
        const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
        proxy->send(cmd);
        QDeadlineTimer deadline(30000);
        while (!cmd->isFinished() && !deadline.hasExpired())
            engine.scheduler.runPending();
        return cmd->state();
    }
    template <class I> QIfPtr<I> command()
    {
        I* cmd = nullptr;
        EXPECT_TRUE(engine.messages.create(&cmd));
        return QIfPtr<I>::adopt(cmd);
    }

    // The allocator outlives the registry, whose objects may still hold a frame.
    QMediaFrameAllocator allocator;
    ArchiveTestEngine engine;
    FakeLog log;
    QDeviceManager devices { &engine.scheduler, &engine.registry, nullptr };
    std::unique_ptr<QCoreArchive> archive;
};

} // namespace

TEST_F(ArchiveFilePluginTest, TwoLoadAndSaveCyclesMakeAndDropTheThreadAndItsController)
{
    QPluginArchiveFile plugin(QStringLiteral("hux"), QStringLiteral(STRONGBOX_DIR));
    EXPECT_EQ(plugin.name(), "ArchiveFile");
    // Save and exit before any load do nothing.
    plugin.save();
    ASSERT_TRUE(plugin.init(&engine.app, QString()));
    IfDeviceInfo* device = nullptr;
    ASSERT_TRUE(devices.device(QStringLiteral("hux"), &device));
    const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
    EXPECT_TRUE(device->hasConfigObject(QStringLiteral("object.archive.file.status")));
    IfArchiveOpen* probe = nullptr;
    EXPECT_TRUE(engine.messages.create(&probe));
    if (probe)
        probe->release();

    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        plugin.load();
        EXPECT_TRUE(plugin.isRunning());
        ASSERT_TRUE(waitForController(plugin, true));
        EXPECT_NE(plugin.storage(), nullptr);
        // The status object answers on the main thread.
        const auto status = command<IfArchiveGetStatus>();
        EXPECT_EQ(send(QStringLiteral("object.archive.file.status..hux"), status.get()), IfCmdBase::Success);
        EXPECT_FALSE(status->res().isOpen);
        plugin.save();
        EXPECT_FALSE(plugin.isRunning());
        EXPECT_EQ(plugin.controller(), nullptr);
    }
    // Without a controller the storage is null (with a warning).
    EXPECT_EQ(plugin.storage(), nullptr);
    plugin.exit();
}

TEST_F(ArchiveFilePluginTest, ItsLookupAnswersTheArchiveFaceAndNotTheThreadObserver)
{
    QPluginArchiveFile plugin(QStringLiteral("hux"), QStringLiteral(STRONGBOX_DIR));
    void* out = nullptr;
    ASSERT_TRUE(plugin.queryInterface(IfArchivePlugin::IID, &out));
    EXPECT_EQ(out, static_cast<IfArchivePlugin*>(&plugin));
    ASSERT_TRUE(plugin.queryInterface(IfPlugin::IID, &out));
    EXPECT_EQ(out, static_cast<IfPlugin*>(&plugin));
    EXPECT_FALSE(plugin.queryInterface(QGuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000001}")), &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(ArchiveFilePluginTest, WithoutTheLibraryOrADeviceNothingStarts)
{
    QTemporaryDir empty;
    QPluginArchiveFile plugin(QStringLiteral("hux"), empty.path());
    EXPECT_FALSE(plugin.init(&engine.app, QString()));
    plugin.load();
    EXPECT_FALSE(plugin.isRunning());
    EXPECT_EQ(plugin.storage(), nullptr);
    plugin.exit();
    QPluginArchiveFile nameless { QString() };
    EXPECT_FALSE(nameless.init(&engine.app, QString()));
}

TEST_F(ArchiveFilePluginTest, AFolderTheLibraryMadeOpensReadOnlyAndAMissingOneDoesNot)
{
    // A folder with one named channel, made by the library itself.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString location = dir.filePath(QStringLiteral("archive"));
    const QString data = dir.filePath(QStringLiteral("rec"));
    ASSERT_TRUE(QDir().mkpath(location));
    ASSERT_TRUE(QDir().mkpath(data));
    {
        QKolsArchiveStorageFactory factory(&allocator, &log, QStringLiteral(STRONGBOX_DIR));
        ASSERT_TRUE(factory.load());
        Quiet quiet;
        IfArchiveStorageBuilder* builder = factory.createBuilder();
        ASSERT_NE(builder, nullptr);
        EXPECT_TRUE(builder->begin(location, true, &quiet));
        EXPECT_TRUE(builder->addPath(data));
        EXPECT_TRUE(builder->setPathSize(data, 64));
        EXPECT_TRUE(builder->end());
        builder->destroy();
        IfArchiveStorage* storage = factory.createStorage();
        ASSERT_NE(storage, nullptr);
        ASSERT_TRUE(storage->open(location, false, &quiet));
        storage->setDeviceName(QStringLiteral("kols.7"), QStringLiteral("Harbour"));
        ASSERT_TRUE(storage->addChannel(QStringLiteral("video..arch..0..kols.7..2"), QStringLiteral("Quay"), -1));
        storage->close();
        storage->destroy();
    }
    QPluginArchiveFile plugin(QStringLiteral("hux"), QStringLiteral(STRONGBOX_DIR));
    ASSERT_TRUE(plugin.init(&engine.app, QString()));
    plugin.load();
    ASSERT_TRUE(waitForController(plugin, true));
    const QString storageObject = QStringLiteral("object.archive.file.storage..hux");
    const auto check = command<IfArchiveCheck>();
    check->req().path = location;
    EXPECT_EQ(send(storageObject, check.get()), IfCmdBase::Success);
    EXPECT_TRUE(check->res().exists);

    const auto open = command<IfArchiveOpen>();
    open->req().masterPath = location;
    ASSERT_EQ(send(storageObject, open.get()), IfCmdBase::Success);
    const auto status = command<IfArchiveGetStatus>();
    EXPECT_EQ(send(QStringLiteral("object.archive.file.status..hux"), status.get()), IfCmdBase::Success);
    EXPECT_TRUE(status->res().isOpen);
    EXPECT_TRUE(status->res().isReadOnly);
    EXPECT_EQ(devices.deviceText(QStringLiteral("kols.7")), "Harbour");
    EXPECT_EQ(devices.channelName(QStringLiteral("kols.7"), QStringLiteral("video"), 2), "Quay");
    EXPECT_EQ(plugin.controller()->channelIds(), QStringList({ QStringLiteral("video..arch..0..kols.7..2") }));

    const auto missing = command<IfArchiveOpen>();
    missing->req().masterPath = dir.filePath(QStringLiteral("gone"));
    EXPECT_EQ(send(storageObject, missing.get()), IfCmdBase::Failed);
    const auto after = command<IfArchiveGetStatus>();
    EXPECT_EQ(send(QStringLiteral("object.archive.file.status..hux"), after.get()), IfCmdBase::Success);
    EXPECT_FALSE(after->res().isOpen);
    EXPECT_FALSE(after->res().status.isEmpty());
    EXPECT_TRUE(plugin.controller()->channelIds().isEmpty());
    plugin.save();
    plugin.exit();
}
