// The archive folder controller on a real object registry and device register, over folders the
// storage fake knows: the storage object on one scheduler (the archive thread), the status object on
// another ("mainThread"), both drained by the test.
#include "qarchivestoragecontrollerfile.h"

#include "archive/qcorearchive.h"
#include "archivetesting.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "devices/qdeviceinfo.h"
#include "devices/qdevicemanager.h"
#include "fakearchivestorage.h"
#include "fakeframeallocator.h"
#include "fakelog.h"
#include "fakeuser.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qobjectproxy.h"

#include <QtCore/QBitArray>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kStorage = QStringLiteral("object.archive.file.storage..hux");
const QString kStatus = QStringLiteral("object.archive.file.status..hux");

struct StoredChannel
{
    QString id;
    QString name;
};

struct Folder
{
    QMap<QString, QString> deviceNames;
    QList<StoredChannel> channels;
};

// Opens the folders it was given, reporting progress twice on the way (a stop asked for through
// the observer ends the open as cancelled), and refuses others as the library does.
class FolderStorage : public FakeArchiveStorage
{
public:
    bool open(const QString& path, bool readOnly, IfArchiveStorageObserver* observer) override
    {
        opened << path;
        if (!folders.contains(path)) {
            observer->error(QStringLiteral("Archive not exists."));
            return false;
        }
        for (const char* step : { "Progress: 10%", "Progress: 60%" }) {
            if (!observer->progress(QLatin1String(step))) {
                observer->error(QStringLiteral("Operation canceled."));
                return false;
            }
            if (during)
                during();
        }
        if (!FakeArchiveStorage::open(path, readOnly, observer))
            return false;
        const Folder& folder = folders[path];
        for (const StoredChannel& c : folder.channels)
            addChannel(c.id, c.name, -1);
        for (auto it = folder.deviceNames.cbegin(); it != folder.deviceNames.cend(); ++it)
            setDeviceName(it.key(), it.value());
        return true;
    }
    bool exists(const QString& path) override { return QFile::exists(path + QStringLiteral("/archive.vini")); }
    QString channelName(const QString& name) override
    {
        if (perChannel)
            perChannel();
        return FakeArchiveStorage::channelName(name);
    }
    void destroy() override { }

    QMap<QString, Folder> folders;
    QStringList opened;
    std::function<void()> during;
    // Run as each channel's name is read while the folder opens.
    std::function<void()> perChannel;
};

class Factory : public IfArchiveStorageFactory
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfArchiveStorageFactory, IfUnknownInterface>(this, iid, out);
    }
    IfArchiveStorage* createStorage() override { return storage; }
    IfArchiveStorageBuilder* createBuilder() override { return nullptr; }
    IfArchiveStorage* storage = nullptr;
};

QString arch(const QString& device, int number)
{
    return QStringLiteral("video..arch..0..%1..%2").arg(device).arg(number);
}

class FolderControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.app.setLog(&log);
        engine.app.setMainThread(&main);
        engine.app.setFrameAllocator(&allocator);
        engine.app.setDevices(&devices);
        archive = std::make_unique<QCoreArchive>(&engine.app, QCoreArchive::ReaderCount);
        engine.app.setArchive(archive.get());
        engine.registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&engine.app)).get());
        storage.close();
        factory.storage = &storage;
        storage.folders[QStringLiteral("/rec/a")]
            = Folder { { { QStringLiteral("kols.1"), QStringLiteral("Gate") } },
                  { { arch(QStringLiteral("kols.1"), 0), QStringLiteral("Door") }, { arch(QStringLiteral("kols.1"), 1), QString() } } };
        storage.folders[QStringLiteral("/rec/b")]
            = Folder { {}, { { arch(QStringLiteral("kols.2"), 4), QStringLiteral("Yard") } } };
        controller = std::make_unique<QArchiveStorageControllerFile>(
            &engine.app, &engine.scheduler, &factory, QStringLiteral("hux"), kStorage, kStatus, 1);
        engine.scheduler.runPending();
        main.runPending();
        reader->grant(QStringLiteral("hux"), QStringLiteral("video.arch"));
    }
    void TearDown() override
    {
        controller.reset();
        engine.scheduler.runPending();
        main.runPending();
    }
    template <class I> QIfPtr<I> command(IfUnknownObject* user = nullptr)
    {
        I* cmd = nullptr;
        EXPECT_TRUE(engine.messages.create(&cmd));
        if (user)
            cmd->setUser(user);
        return QIfPtr<I>::adopt(cmd);
    }
    int send(const QString& object, IfCmd* cmd)
    {
        IfObjectProxy* proxy = nullptr;
        EXPECT_TRUE(engine.registry.object(object, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)));
        const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
        proxy->send(cmd);
        engine.scheduler.runPending();
        main.runPending();
        return cmd->state();
    }
    int open(const QString& folder, IfUnknownObject* user = nullptr)
    {
        const auto cmd = command<IfArchiveOpen>(user);
        cmd->req().masterPath = folder;
        return send(kStorage, cmd.get());
    }
    QArchiveGetStatusRes status(IfUnknownObject* user = nullptr, int* state = nullptr)
    {
        const auto cmd = command<IfArchiveGetStatus>(user);
        const int result = send(kStatus, cmd.get());
        if (state)
            *state = result;
        return cmd->res();
    }
    QIfPtr<IfDeviceInfo> device(const QString& id)
    {
        IfDeviceInfo* info = nullptr;
        EXPECT_TRUE(devices.device(id, &info));
        return QIfPtr<IfDeviceInfo>::adopt(info);
    }
    bool published(const QString& id, int number)
    {
        const QIfPtr<IfDeviceInfo> d = device(id);
        return d->inMask(QStringLiteral("video"), number, 2, 1) && d->inMask(QStringLiteral("video"), number, 1, -1);
    }

    ArchiveTestEngine engine;
    QFakeClockScheduler main;
    FakeLog log;
    FakeFrameAllocator allocator;
    QDeviceManager devices { &main, &engine.registry, nullptr };
    std::unique_ptr<QCoreArchive> archive;
    FolderStorage storage;
    Factory factory;
    std::unique_ptr<QArchiveStorageControllerFile> controller;
    QIfPtr<FakeUser> reader { new FakeUser(QStringLiteral("reader")) };
    QIfPtr<FakeUser> stranger { new FakeUser(QStringLiteral("stranger")) };
};

} // namespace

TEST_F(FolderControllerTest, AnOpenFolderPublishesItsDevicesAndChannelsAndTheNextOneReplacesIt)
{
    ASSERT_EQ(open(QStringLiteral("/rec/a")), IfCmdBase::Success);
    EXPECT_TRUE(storage.isReadOnly());
    EXPECT_TRUE(device(QStringLiteral("kols.1"))->isOnline());
    EXPECT_EQ(devices.deviceText(QStringLiteral("kols.1")), "Gate");
    EXPECT_TRUE(published(QStringLiteral("kols.1"), 0));
    EXPECT_TRUE(published(QStringLiteral("kols.1"), 1));
    EXPECT_EQ(devices.channelName(QStringLiteral("kols.1"), QStringLiteral("video"), 0), "Door");
    // A channel stored without a name is titled by its number from 1.
    EXPECT_EQ(devices.channelName(QStringLiteral("kols.1"), QStringLiteral("video"), 1), "C2");
    EXPECT_EQ(controller->channelIds().size(), 2);
    const QArchiveGetStatusRes opened = status();
    EXPECT_TRUE(opened.isOpen);
    EXPECT_FALSE(opened.isBusy);
    EXPECT_EQ(opened.status, "Archive open");
    EXPECT_EQ(opened.path, "/rec/a");

    // The second folder: the first one's channels are withdrawn and its device goes offline; a
    // device stored without a name is "DVR".
    ASSERT_EQ(open(QStringLiteral("/rec/b")), IfCmdBase::Success);
    EXPECT_FALSE(device(QStringLiteral("kols.1"))->isOnline());
    EXPECT_FALSE(published(QStringLiteral("kols.1"), 0));
    EXPECT_FALSE(published(QStringLiteral("kols.1"), 1));
    EXPECT_TRUE(published(QStringLiteral("kols.2"), 4));
    EXPECT_EQ(devices.deviceText(QStringLiteral("kols.2")), "DVR");
    EXPECT_EQ(controller->channelIds(), QStringList({ arch(QStringLiteral("kols.2"), 4) }));
    // The same folder again is published again.
    ASSERT_EQ(open(QStringLiteral("/rec/b")), IfCmdBase::Success);
    EXPECT_TRUE(published(QStringLiteral("kols.2"), 4));
    EXPECT_EQ(controller->channelIds().size(), 1);
}

// A device tells its changes a second after the last one: an open whose channels come slowly (a
// loaded machine) must still tell all of a device's channels, with their names, in the first item
// list the GUI hears, which is the one it makes the device's layouts from.
TEST_F(FolderControllerTest, ADevicesChannelsAreToldAtOnceHoweverSlowlyTheyAreAttached)
{
    struct Listener
    {
        std::function<void(IfDeviceInfo*, int)> heard;
        void changed(IfDeviceInfo* device, int flags) { heard(device, flags); }
    };
    QList<QPair<int, QString>> heard; // the channels in the masks, the second's name
    Listener listener { [&](IfDeviceInfo* device, int flags) {
        if ((flags & 0x10) && device && device->id() == QStringLiteral("kols.1"))
            heard.append({ int(published(QStringLiteral("kols.1"), 0)) + int(published(QStringLiteral("kols.1"), 1)),
                devices.channelName(QStringLiteral("kols.1"), QStringLiteral("video"), 1) });
    } };
    QCoreCallback callback;
    ASSERT_TRUE(callback.connect(devices.notifier(), &listener, &Listener::changed));
    // Each channel takes longer than the device's wait before it tells a change.
    storage.perChannel = [this] { main.advance(2 * QDeviceInfo::NotifyDelayMsec); };
    ASSERT_EQ(open(QStringLiteral("/rec/a")), IfCmdBase::Success);
    main.advance(2 * QDeviceInfo::NotifyDelayMsec);
    callback.disconnectAll();
    // The device going online comes before its channels, and tells none: no layouts are made of it.
    int told = 0;
    for (const auto& [channels, name] : heard) {
        if (channels == 0)
            continue;
        ++told;
        EXPECT_EQ(channels, 2) << "a part of the channels was told";
        EXPECT_EQ(name, "C2");
    }
    EXPECT_EQ(told, 1);
}

TEST_F(FolderControllerTest, ChannelNumbersOutsideTheRangeAreSkippedWithAWarning)
{
    storage.folders[QStringLiteral("/rec/c")] = Folder { {},
        { { arch(QStringLiteral("kols.3"), 4095), QStringLiteral("Last") },
            { arch(QStringLiteral("kols.3"), 4096), QStringLiteral("Beyond") },
            { arch(QStringLiteral("kols.3"), 2147483647), QStringLiteral("Huge") } } };
    ASSERT_EQ(open(QStringLiteral("/rec/c")), IfCmdBase::Success);
    EXPECT_EQ(controller->channelIds(), QStringList({ arch(QStringLiteral("kols.3"), 4095) }));
    EXPECT_TRUE(published(QStringLiteral("kols.3"), 4095));
    EXPECT_EQ(device(QStringLiteral("kols.3"))->mask(QStringLiteral("video"), 2, 1).size(), 4096);
    int skipped = 0;
    for (const FakeLog::Line& line : log.warnings())
        skipped += line.text.startsWith(QStringLiteral("A channel of the archive was skipped")) ? 1 : 0;
    EXPECT_EQ(skipped, 2);
}

TEST_F(FolderControllerTest, AFailedOpenLeavesNothingOpenAndSaysWhy)
{
    ASSERT_EQ(open(QStringLiteral("/rec/a")), IfCmdBase::Success);
    EXPECT_EQ(open(QString()), IfCmdBase::Failed);
    EXPECT_FALSE(status().isOpen);
    EXPECT_FALSE(published(QStringLiteral("kols.1"), 0));
    EXPECT_EQ(open(QStringLiteral("/nowhere")), IfCmdBase::Failed);
    const QArchiveGetStatusRes failed = status();
    EXPECT_FALSE(failed.isBusy);
    EXPECT_FALSE(failed.isOpen);
    EXPECT_EQ(failed.status, "Archive not exists.");
    EXPECT_TRUE(controller->channelIds().isEmpty());
}

TEST_F(FolderControllerTest, TheStatusFollowsARunningOpenAndACancelStopsIt)
{
    // While the archive thread opens, the status object answers on the main thread.
    QList<QArchiveGetStatusRes> seen;
    storage.during = [&] {
        const auto cmd = command<IfArchiveGetStatus>();
        IfObjectProxy* proxy = nullptr;
        ASSERT_TRUE(engine.registry.object(kStatus, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)));
        proxy->send(cmd.get());
        proxy->release();
        main.runPending();
        seen << cmd->res();
    };
    ASSERT_EQ(open(QStringLiteral("/rec/a")), IfCmdBase::Success);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].isBusy);
    EXPECT_EQ(seen[0].status, "Progress: 10%");
    EXPECT_EQ(seen[1].status, "Progress: 60%");
    EXPECT_FALSE(status().isBusy);

    // A cancel during the open: the next progress report stops it.
    storage.during = [&] {
        const auto cancel = command<IfArchiveCancelOperation>();
        IfObjectProxy* proxy = nullptr;
        ASSERT_TRUE(engine.registry.object(kStatus, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)));
        proxy->send(cancel.get());
        proxy->release();
        main.runPending();
        EXPECT_EQ(cancel->state(), IfCmdBase::Success);
    };
    EXPECT_EQ(open(QStringLiteral("/rec/b")), IfCmdBase::Failed);
    EXPECT_EQ(status().status, "Operation canceled.");
    EXPECT_TRUE(controller->channelIds().isEmpty());
    EXPECT_FALSE(published(QStringLiteral("kols.2"), 4));
}

TEST_F(FolderControllerTest, ACancelWhileNothingRunsWaitsForTheNextReport)
{
    ASSERT_EQ(send(kStatus, command<IfArchiveCancelOperation>().get()), IfCmdBase::Success);
    // Nothing was open: the first progress report of the next open takes the request.
    EXPECT_EQ(open(QStringLiteral("/rec/a")), IfCmdBase::Failed);
    EXPECT_EQ(status().status, "Operation canceled.");
    ASSERT_EQ(open(QStringLiteral("/rec/a")), IfCmdBase::Success);
    // With a folder open, the close's report takes it and the open goes on.
    ASSERT_EQ(send(kStatus, command<IfArchiveCancelOperation>().get()), IfCmdBase::Success);
    EXPECT_EQ(open(QStringLiteral("/rec/b")), IfCmdBase::Success);
}

TEST_F(FolderControllerTest, CheckLooksForTheMasterFileAndRightsGuardAllFourCommands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto check = command<IfArchiveCheck>(reader.get());
    check->req().path = dir.path();
    EXPECT_EQ(send(kStorage, check.get()), IfCmdBase::Success);
    EXPECT_FALSE(check->res().exists);
    QFile(dir.filePath("archive.vini")).open(QIODevice::WriteOnly);
    const auto again = command<IfArchiveCheck>();
    again->req().path = dir.path();
    EXPECT_EQ(send(kStorage, again.get()), IfCmdBase::Success);
    EXPECT_TRUE(again->res().exists);

    EXPECT_EQ(open(QStringLiteral("/rec/a"), stranger.get()), IfCmdBase::PermissionDenied);
    EXPECT_TRUE(storage.opened.isEmpty());
    const auto refused = command<IfArchiveCheck>(stranger.get());
    refused->req().path = dir.path();
    EXPECT_EQ(send(kStorage, refused.get()), IfCmdBase::PermissionDenied);
    int state = 0;
    status(stranger.get(), &state);
    EXPECT_EQ(state, IfCmdBase::PermissionDenied);
    EXPECT_EQ(send(kStatus, command<IfArchiveCancelOperation>(stranger.get()).get()), IfCmdBase::PermissionDenied);
    EXPECT_EQ(open(QStringLiteral("/rec/a"), reader.get()), IfCmdBase::Success);
}
