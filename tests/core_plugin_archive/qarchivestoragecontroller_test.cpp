#include "requiretool.h"
#include "qarchivestoragecontroller.h"

#include "archive/qcorearchive.h"
#include "assertcapture.h"
#include "controllertesting.h"
#include "fakearchivestorage.h"
#include "fakeconnectionmanager.h"
#include "fakeframeallocator.h"
#include "fakelog.h"
#include "fakesettingsmanager.h"
#include "fakeuser.h"
#include "interfaces/ifobjectproxy.h"
#include "qarchivechannelwriter.h"
#include "qarchivelocalstream.h"
#include "smallvolume.h"
#include "devices/qdeviceinfo.h"
#include "devices/qdevicemanager.h"
#include "objects/qobjectproxy.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStorageInfo>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <sys/mount.h>
#include <unistd.h>
#include <thread>

namespace {

const QString kStorage = QLatin1String(ArchiveControllerEngine::StorageObject);
const QString kStatus = QLatin1String(ArchiveControllerEngine::StatusObject);

class EventLog : public FakeLog
{
public:
    void systemError(const QString& source, const QString& message) override
    {
        std::lock_guard<std::mutex> lock(m_events);
        systemErrors << source + QStringLiteral(": ") + message;
    }
    QStringList systemErrors;

private:
    std::mutex m_events;
};

// A storage whose opens can be made to fail.
class Storage : public FakeArchiveStorage
{
public:
    bool open(const QString& path, bool readOnly, IfArchiveStorageObserver* observer) override
    {
        ++opens;
        if (failing)
            return false;
        return FakeArchiveStorage::open(path, readOnly, observer);
    }
    bool exists(const QString& path) override
    {
        return QFile::exists(path + QStringLiteral("/archive.vini"));
    }
    void destroy() override { }
    QMap<QString, qint64> locationPaths() override { return isOpen() ? paths : QMap<QString, qint64>(); }
    // As the library does, the figures of the last open archive stay after a close.
    bool isRecOk() override { return true; }
    qint64 time1() override { return 1700000000000LL; }
    qint64 time2() override { return 1700000060000LL; }
    qint64 archiveSize() override { return 268435456; }
    qint64 freeBytes() override { return 1 << 30; }
    int freePercent() override { return 40; }
    std::atomic<bool> failing { false };
    std::atomic<int> opens { 0 };
    QMap<QString, qint64> paths;
};

// A builder that reports progress once per change; a change stopped by its observer fails. While
// hold is set, a change waits for release (the status is read in between from another thread).
class Builder : public IfArchiveStorageBuilder
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfArchiveStorageBuilder, IfUnknownDeleteable, IfUnknownInterface>(
            this, iid, out);
    }
    void destroy() override { }
    bool begin(const QString& path, bool create, IfArchiveStorageObserver* observer) override
    {
        calls << QStringLiteral("begin %1 %2").arg(path).arg(create);
        m_observer = observer;
        if (create)
            QFile(path + QStringLiteral("/archive.vini")).open(QIODevice::WriteOnly);
        return true;
    }
    bool end() override
    {
        calls << QStringLiteral("end");
        return true;
    }
    // An accepted change is what the location lists at the next open, as the library's.
    bool addPath(const QString& path) override
    {
        const bool done = change(QStringLiteral("add ") + path);
        if (done && paths)
            paths->insert(path.trimmed(), 0);
        return done;
    }
    bool deletePath(const QString& path) override
    {
        const bool done = change(QStringLiteral("delete ") + path);
        if (done && paths)
            paths->remove(path.trimmed());
        return done;
    }
    bool setPathSize(const QString& path, qint64 sizeMb) override
    {
        const bool done = change(QStringLiteral("size %1 %2").arg(path).arg(sizeMb));
        if (done && paths)
            paths->insert(path.trimmed(), sizeMb);
        return done;
    }

    QStringList calls;
    std::function<void()> during;
    bool refuse = false;
    QMap<QString, qint64>* paths = nullptr;

private:
    bool change(const QString& what)
    {
        calls << what;
        if (during)
            during();
        return m_observer->progress(QStringLiteral("Progress: 50")) && !refuse;
    }
    IfArchiveStorageObserver* m_observer = nullptr;
};

class ControllerTest : public ::testing::Test, public ArchiveControllerEngine
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(setUp(&log, &allocator));
        storage.close(); // the fake starts open
        factory.storage = &storage;
        factory.builder = &builder;
        builder.paths = &storage.paths;
        archivePath = settings.root + QStringLiteral("/local/local/archive");
    }
    void TearDown() override
    {
        controller.reset();
        engine.scheduler.runPending();
    }
    void make()
    {
        controller = std::make_unique<QArchiveStorageController>(
            &engine.app, &engine.scheduler, &factory, QStringLiteral("hux"), kStorage, kStatus, 1);
        controller->start();
        engine.scheduler.runPending();
    }
    // The storage library's settings file, as in the program's folder: its media files of mb MB.
    bool writeLibrarySettings(int mb)
    {
        const QString folder = temp.path() + QStringLiteral("/library");
        QFile ini(folder + QStringLiteral("/kols.ini"));
        if (!QDir().mkpath(folder) || !ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray text = "[KOLS]\r\narchive.file_size_mb=" + QByteArray::number(mb) + "\r\n";
        controller->setLibraryFolder(folder);
        return ini.write(text) == text.size();
    }
    // An ArchiveAddPath of the path, or an ArchiveSetPathSize of it to sizeMb.
    QIfPtr<IfCmd> pathCommand(bool add, const QString& path, qint64 sizeMb)
    {
        if (add) {
            const auto cmd = command<IfArchiveAddPath>();
            cmd->req().path = path;
            return cmd;
        }
        const auto cmd = command<IfArchiveSetPathSize>();
        cmd->req().path = path;
        cmd->req().sizeMb = sizeMb;
        return cmd;
    }
    QArchiveGetStatusRes status(IfUnknownObject* user = nullptr, int* state = nullptr)
    {
        const auto cmd = command<IfArchiveGetStatus>();
        const int result = send(kStatus, cmd.get(), user);
        if (state)
            *state = result;
        return cmd->res();
    }
    // The folder is made first: the builder takes only a folder that exists.
    int addPath(const QString& path)
    {
        EXPECT_TRUE(QDir().mkpath(path));
        const auto cmd = command<IfArchiveAddPath>();
        cmd->req().path = path;
        return send(kStorage, cmd.get());
    }
    int addChannel(const QString& id, int queueSize = 5, bool keyOnly = false)
    {
        const auto cmd = command<IfArchiveAddChannel>();
        cmd->req().info.id = id;
        cmd->req().info.recMode = 2;
        cmd->req().info.bufferSize = queueSize;
        cmd->req().info.bufferIFrames = keyOnly;
        return send(kStorage, cmd.get());
    }
    QIfPtr<IfSettings> group()
    {
        QIfPtr<IfSettings> out;
        settings.group(QStringLiteral("ArchiveStorage"), out.out());
        return out;
    }

    EventLog log;
    FakeFrameAllocator allocator;
    Storage storage;
    Builder builder;
    ArchiveTestFactory factory;
    QString archivePath;
    std::unique_ptr<QDeviceManager> devices; // a real register, for the tests that need one
    std::unique_ptr<QArchiveStorageController> controller;
};

TEST_F(ControllerTest, WithoutAnArchiveNothingOpensUntilTheFirstPath)
{
    make();
    EXPECT_EQ(controller->path(), archivePath);
    EXPECT_EQ(storage.opens, 0);
    EXPECT_FALSE(controller->hasRetry());
    const QArchiveGetStatusRes before = status();
    EXPECT_EQ(before.status, QStringLiteral("Archive not created. Add a new path to create local archive."));
    EXPECT_FALSE(before.isOpen);

    const QString data = temp.path() + QStringLiteral("/rec");
    EXPECT_EQ(addPath(data), IfCmdBase::Success);
    EXPECT_EQ(builder.calls,
        QStringList({ QStringLiteral("begin %1 1").arg(archivePath), QStringLiteral("add ") + data,
            QStringLiteral("end") }));
    EXPECT_TRUE(status().isOpen);
    EXPECT_TRUE(QFileInfo::exists(archivePath));
    EXPECT_TRUE(log.contains(QStringLiteral("Opening local archive: ") + archivePath));

    // Check answers for any folder, open or not.
    const auto check = command<IfArchiveCheck>();
    check->req().path = temp.path();
    EXPECT_EQ(send(kStorage, check.get()), IfCmdBase::Success);
    EXPECT_FALSE(check->res().exists) << check->req().path.toStdString();
}

TEST_F(ControllerTest, AFailedOpenIsRetriedUntilAnOpenCommandCancelsIt)
{
    ASSERT_TRUE(QDir().mkpath(archivePath));
    QFile(archivePath + QStringLiteral("/archive.vini")).open(QIODevice::WriteOnly);
    storage.failing = true;
    make();
    EXPECT_EQ(storage.opens, 1);
    EXPECT_EQ(log.systemErrors, QStringList({ QStringLiteral("Video database: Can't open ") + archivePath }));
    EXPECT_EQ(status().status, QStringLiteral("Unknown error !"));
    EXPECT_TRUE(controller->hasRetry());
    engine.scheduler.advance(QArchiveStorageController::RetryMs - 1);
    EXPECT_EQ(storage.opens, 1);
    engine.scheduler.advance(1);
    EXPECT_EQ(storage.opens, 2);

    // An empty open in between is refused before the close: the retry and the stored path stay.
    group()->setValue(QStringLiteral("path"), archivePath);
    const auto empty = command<IfArchiveOpen>();
    EXPECT_EQ(send(kStorage, empty.get()), IfCmdBase::Failed);
    EXPECT_EQ(empty->errorText(), QStringLiteral("The path is empty."));
    EXPECT_TRUE(controller->hasRetry());
    EXPECT_EQ(group()->value(QStringLiteral("path")).toString(), archivePath);
    EXPECT_EQ(storage.opens, 2);

    // An open that is taken cancels the pending retry.
    storage.failing = false;
    const auto open = command<IfArchiveOpen>();
    open->req().masterPath = archivePath;
    EXPECT_EQ(send(kStorage, open.get()), IfCmdBase::Success);
    EXPECT_FALSE(controller->hasRetry());
    EXPECT_EQ(storage.opens, 3);
    engine.scheduler.advance(3 * QArchiveStorageController::RetryMs);
    EXPECT_EQ(storage.opens, 3);
}

TEST_F(ControllerTest, ACancelStopsTheRunningPathChange)
{
    make();
    const QString data = temp.path() + QStringLiteral("/rec");
    ASSERT_EQ(addPath(data), IfCmdBase::Success);
    builder.during = [this] {
        const auto cancel = command<IfArchiveCancelOperation>();
        EXPECT_EQ(send(kStatus, cancel.get()), IfCmdBase::Success);
    };
    EXPECT_EQ(addPath(temp.path() + QStringLiteral("/second")), IfCmdBase::Failed);
    EXPECT_TRUE(log.contains(QStringLiteral("Operation cancelled !")));
    EXPECT_EQ(status().status, QStringLiteral("Add path error !"));
    // The archive is reopened with its earlier configuration.
    EXPECT_TRUE(status().isOpen);

    builder.during = nullptr;
    builder.refuse = true;
    const auto del = command<IfArchiveDelPath>();
    del->req().path = data;
    EXPECT_EQ(send(kStorage, del.get()), IfCmdBase::Failed);
    EXPECT_EQ(status().status, QStringLiteral("Delete path error !"));
    const auto size = command<IfArchiveSetPathSize>();
    size->req().path = data;
    size->req().sizeMb = 64;
    EXPECT_EQ(send(kStorage, size.get()), IfCmdBase::Failed);
    EXPECT_EQ(status().status, QStringLiteral("Allocate disk space error !"));
    EXPECT_TRUE(builder.calls.contains(QStringLiteral("size %1 64").arg(data)));
}

TEST_F(ControllerTest, DeletingTheOnlyPathAnswersTheDeletesOwnResult)
{
    make();
    const QString data = temp.path() + QStringLiteral("/rec");
    const QString second = temp.path() + QStringLiteral("/second");
    ASSERT_EQ(addPath(data), IfCmdBase::Success);
    ASSERT_EQ(addPath(second), IfCmdBase::Success);
    auto del = [this](const QString& path) {
        const auto cmd = command<IfArchiveDelPath>();
        cmd->req().path = path;
        return send(kStorage, cmd.get());
    };
    // A path left: the answer is the reopen's, which fails here.
    storage.paths = { { data, 10 }, { second, 10 } };
    storage.failing = true;
    EXPECT_EQ(del(second), IfCmdBase::Failed);
    storage.failing = false;
    engine.scheduler.advance(QArchiveStorageController::RetryMs);
    ASSERT_TRUE(status().isOpen);

    // The last path: an archive without one does not open, and the delete did what it was asked.
    storage.paths = { { data, 10 } };
    storage.failing = true;
    EXPECT_EQ(del(data), IfCmdBase::Success);
    EXPECT_TRUE(builder.calls.contains(QStringLiteral("delete ") + data));
    const QArchiveGetStatusRes gone = status();
    EXPECT_FALSE(gone.isOpen);
    EXPECT_EQ(gone.status, QStringLiteral("Archive not created. Add a new path to create local archive."));
    // Every field says that there is no archive, not what the deleted one held.
    EXPECT_FALSE(gone.isRecOk);
    EXPECT_FALSE(gone.isReadOnly);
    EXPECT_EQ(gone.time1, 0);
    EXPECT_EQ(gone.time2, 0);
    EXPECT_EQ(gone.archiveSize, 0);
    EXPECT_EQ(gone.freeBytes, 0);
    EXPECT_EQ(gone.freePercent, 0);
    EXPECT_FALSE(controller->hasRetry()) << "nothing to open until a path is added";
}

TEST_F(ControllerTest, StatusAnswersWhileAPathChangeRuns)
{
    make();
    std::atomic<bool> inside { false };
    std::atomic<bool> release { false };
    builder.during = [&] {
        inside = true;
        while (!release)
            std::this_thread::yield();
    };
    QArchiveGetStatusRes seen;
    // The status handler runs on the main thread of a real engine, beside the archive thread.
    std::thread reader([&] {
        while (!inside)
            std::this_thread::yield();
        const auto cmd = command<IfArchiveGetStatus>();
        controller->getStatus(0, cmd.get());
        seen = cmd->res();
        release = true;
    });
    EXPECT_EQ(addPath(temp.path() + QStringLiteral("/rec")), IfCmdBase::Success);
    reader.join();
    EXPECT_TRUE(seen.isBusy);
    EXPECT_FALSE(seen.isOpen);
    EXPECT_FALSE(status().isBusy);
}

TEST_F(ControllerTest, TheStatusObjectAsksForTheArchiveRight)
{
    make();
    struct Case
    {
        const char* name;
        const char* device;
        const char* right;
        int state;
    };
    const Case cases[] = {
        { "no rights", "hux", "video.live", IfCmdBase::PermissionDenied },
        { "video.arch elsewhere", "dvr1", "video.arch", IfCmdBase::PermissionDenied },
        { "video.arch", "hux", "video.arch", IfCmdBase::Success },
    };
    for (const Case& c : cases) {
        const QIfPtr<FakeUser> user(new FakeUser());
        user->allowDevice(QStringLiteral("hux"));
        user->grant(QString::fromLatin1(c.device), QString::fromLatin1(c.right));
        int state = 0;
        status(user.get(), &state);
        EXPECT_EQ(state, c.state) << c.name;
    }
    // Administration needs an administrator.
    const QIfPtr<FakeUser> user(new FakeUser());
    user->grant(QStringLiteral("hux"), QStringLiteral("video.arch"));
    const auto check = command<IfArchiveCheck>();
    EXPECT_EQ(send(kStorage, check.get(), user.get()), IfCmdBase::PermissionDenied);
}

TEST_F(ControllerTest, ChannelsAreAddedUpdatedListedAndRemoved)
{
    make();
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/rec")), IfCmdBase::Success);
    // A live name is kept in its archive form; the same settings again change nothing.
    EXPECT_EQ(addChannel(QStringLiteral("video..live..0..hux..3")), IfCmdBase::Success);
    const QString id = QStringLiteral("video..arch..0..hux..3");
    EXPECT_EQ(controller->channelIds(), QStringList({ id }));
    QArchiveChannelWriter* first = controller->channelWriter(id);
    EXPECT_EQ(addChannel(id), IfCmdBase::Success);
    EXPECT_EQ(controller->channelWriter(id), first);
    EXPECT_EQ(storage.deviceName(QStringLiteral("hux")), QStringLiteral("DVR"));

    // Another queue size replaces the writer only; record commands reach the new one.
    QArchiveLocalStream* stream = controller->channelStream(id);
    EXPECT_EQ(addChannel(id, 9, true), IfCmdBase::Success);
    EXPECT_EQ(controller->channelStream(id), stream);
    QArchiveChannelWriter* second = controller->channelWriter(id);
    EXPECT_EQ(second->queueLength(), 9);
    const auto record = command<IfArchiveRecordStart>();
    record->req().record.id = QStringLiteral("A");
    stream->archiveRecordStart(0, record.get());
    EXPECT_EQ(record->state(), IfCmdBase::Success);
    EXPECT_EQ(second->effectiveMode(), 0);

    const auto get = command<IfArchiveGetChannel>();
    get->req().id = QStringLiteral("video..live..0..hux..3");
    EXPECT_EQ(send(kStorage, get.get()), IfCmdBase::Success);
    EXPECT_EQ(get->res().info.id, id);
    EXPECT_EQ(get->res().info.bufferSize, 9);
    EXPECT_TRUE(get->res().info.bufferIFrames);
    const auto missing = command<IfArchiveGetChannel>();
    missing->req().id = QStringLiteral("video..arch..0..hux..4");
    EXPECT_EQ(send(kStorage, missing.get()), IfCmdBase::Success);
    EXPECT_TRUE(missing->res().info.id.isEmpty());

    EXPECT_EQ(addChannel(QStringLiteral("video..live..0..hux..10")), IfCmdBase::Success);
    EXPECT_EQ(addChannel(QStringLiteral("video..live..0..hux..2")), IfCmdBase::Success);
    const QIfPtr<IfSettings> saved = group();
    for (const char* key : { "channels", "streams", "records", "disconnect", "queueSize", "keyOnly" })
        EXPECT_EQ(saved->value(QString::fromLatin1(key)).toList().size(), 3) << key;

    const auto del = command<IfArchiveDelChannel>();
    del->req().id = id;
    EXPECT_EQ(send(kStorage, del.get()), IfCmdBase::Success);
    for (const char* key : { "channels", "streams", "records", "disconnect", "queueSize", "keyOnly" })
        EXPECT_EQ(group()->value(QString::fromLatin1(key)).toList().size(), 2) << key;
    EXPECT_FALSE(storage.hasChannel(id));
}

TEST_F(ControllerTest, TheChannelListIsInTextOrder)
{
    make();
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/rec")), IfCmdBase::Success);
    ASSERT_EQ(addChannel(QStringLiteral("video..arch..0..hux..2")), IfCmdBase::Success);
    ASSERT_EQ(addChannel(QStringLiteral("video..arch..0..hux..10")), IfCmdBase::Success);
    const auto list = command<IfArchiveGetChannelList>();
    ASSERT_EQ(send(kStorage, list.get()), IfCmdBase::Success);
    const QString xml = list->res().channels;
    const int ten = xml.indexOf(QStringLiteral("object=\"video..arch..1..hux..10\""));
    const int two = xml.indexOf(QStringLiteral("object=\"video..arch..1..hux..2\""));
    ASSERT_GE(ten, 0);
    ASSERT_GE(two, 0);
    EXPECT_LT(ten, two);

    // xmllint reads the answer as XML and finds the two channels under the device.
    const QString file = temp.path() + QStringLiteral("/list.xml");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(xml.toUtf8());
    out.close();
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint missing";
    QProcess lint;
    lint.start(QStringLiteral("xmllint"),
        { QStringLiteral("--xpath"),
            QStringLiteral("string(/item[@text='Video']/item[@icon='hux']/item[1]/@object)"), file });
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0);
    EXPECT_EQ(
        QString::fromUtf8(lint.readAllStandardOutput()).trimmed(), QStringLiteral("video..arch..1..hux..10"));
}

TEST_F(ControllerTest, UnequalStoredListsRecreateNoChannel)
{
    const QIfPtr<IfSettings> saved = group();
    saved->setValue(QStringLiteral("channels"), QStringList({ QStringLiteral("video..arch..0..hux..1") }));
    saved->setValue(QStringLiteral("streams"), QVariantList({ 0 }));
    saved->setValue(QStringLiteral("records"), QVariantList({ 2 }));
    saved->setValue(QStringLiteral("disconnect"), QVariantList({ false }));
    saved->setValue(QStringLiteral("queueSize"), QVariantList({ 5 }));
    ASSERT_TRUE(QDir().mkpath(archivePath));
    QFile(archivePath + QStringLiteral("/archive.vini")).open(QIODevice::WriteOnly);
    QAssertCapture capture;
    make();
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(keyOnly.size() == count)")));
    EXPECT_TRUE(status().isOpen);
    EXPECT_TRUE(controller->channelIds().isEmpty());
    // With the list complete the channel comes back at the next open (an accepted path change
    // closes and opens; an open of the archive open already changes nothing).
    saved->setValue(QStringLiteral("keyOnly"), QVariantList({ true }));
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/rec")), IfCmdBase::Success);
    ASSERT_EQ(controller->channelIds(), QStringList({ QStringLiteral("video..arch..0..hux..1") }));
    EXPECT_TRUE(controller->channelWriter(QStringLiteral("video..arch..0..hux..1"))->keyOnly());

    // A settings file keeps a one-element list of texts as a plain text.
    saved->setValue(QStringLiteral("channels"), QStringLiteral("video..arch..0..hux..1"));
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/second")), IfCmdBase::Success);
    EXPECT_EQ(controller->channelIds(), QStringList({ QStringLiteral("video..arch..0..hux..1") }));
}

// Hears what a device announces: the change flags of each burst.
class DeviceChanges : public QRefCounted<IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject*, int argument) override
    {
        flags << argument;
        return true;
    }
    QList<int> flags;
};

TEST_F(ControllerTest, TheArchiveBitsOfTheDeviceFollowTheTable)
{
    devices = std::make_unique<QDeviceManager>(&engine.scheduler, &engine.registry, nullptr);
    engine.app.setDevices(devices.get());
    QIfPtr<IfDeviceInfo> hux;
    ASSERT_TRUE(devices->device(QStringLiteral("hux"), hux.out()));
    hux->setOnline(true);
    hux->setName(QStringLiteral("Workstation"));
    hux->setItemName(QStringLiteral("video"), 3, QStringLiteral("Gate"));
    const QString video = QStringLiteral("video");
    const QBitArray live(4, true);
    hux->setMask(video, live, 1, -1);
    QBitArray first(4);
    first.setBit(0);
    hux->setMask(video, first, 2, 0);
    engine.scheduler.advance(QDeviceInfo::NotifyDelayMsec);
    const QIfPtr<DeviceChanges> changes(new DeviceChanges);
    hux->notifier()->connect(changes.get(), nullptr);
    const auto bits = [&](std::initializer_list<int> set, int size) {
        QBitArray out(size);
        for (int n : set)
            out.setBit(n);
        return out;
    };

    make();
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/rec")), IfCmdBase::Success);
    ASSERT_EQ(addChannel(QStringLiteral("video..live..0..hux..3")), IfCmdBase::Success);
    const QString id = QStringLiteral("video..arch..0..hux..3");
    // The second archive set is the local player's; the live and first archive sets stay.
    EXPECT_EQ(hux->mask(video, 2, 1), bits({ 3 }, 4));
    EXPECT_EQ(hux->mask(video, 1, -1), live);
    EXPECT_EQ(hux->mask(video, 2, 0), first);
    EXPECT_EQ(storage.deviceName(QStringLiteral("hux")), QStringLiteral("Workstation"));
    EXPECT_EQ(storage.channelName(id), QStringLiteral("Gate"));
    // Views hear of it as of any change of the device.
    EXPECT_TRUE(changes->flags.isEmpty());
    engine.scheduler.advance(QDeviceInfo::NotifyDelayMsec);
    EXPECT_EQ(changes->flags, QList<int>({ QDeviceInfo::ChangedData }));

    // The set grows to the highest number; a removed channel loses its bit only.
    ASSERT_EQ(addChannel(QStringLiteral("video..arch..0..hux..10")), IfCmdBase::Success);
    EXPECT_EQ(hux->mask(video, 2, 1), bits({ 3, 10 }, 11));
    const auto del = command<IfArchiveDelChannel>();
    del->req().id = id;
    ASSERT_EQ(send(kStorage, del.get()), IfCmdBase::Success);
    EXPECT_EQ(hux->mask(video, 2, 1), bits({ 10 }, 11));
    EXPECT_EQ(hux->mask(video, 2, 0), first);

    // Reopening (an accepted path change) clears the table but not the bits, and recreating it
    // sets them again.
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/second")), IfCmdBase::Success);
    EXPECT_EQ(controller->channelIds(), QStringList({ QStringLiteral("video..arch..0..hux..10") }));
    EXPECT_EQ(hux->mask(video, 2, 1), bits({ 10 }, 11));

    // A device the register does not know is named "DVR", and its channel has no title.
    ASSERT_EQ(addChannel(QStringLiteral("video..live..0..dvr9..2")), IfCmdBase::Success);
    EXPECT_EQ(storage.deviceName(QStringLiteral("dvr9")), QStringLiteral("DVR"));
    EXPECT_EQ(storage.channelName(QStringLiteral("video..arch..0..dvr9..2")), QString());
    hux->notifier()->disconnectAll();
}

} // namespace

TEST_F(ControllerTest, EveryRefusedPathChangeSaysWhy)
{
    make();
    // Media files of 4 MB, which the disk has room for.
    ASSERT_TRUE(writeLibrarySettings(4));
    // A disk of its own: the test and the controller each read its free space, which the other
    // tests' files on a shared disk change in between.
    SmallVolume volume(temp.path() + QStringLiteral("/rec"), "size=16m");
    if (!volume.mounted())
        FAIL() << "no small volume could be mounted (the tests run as root)";
    const QString data = volume.path();
    ASSERT_EQ(addPath(data), IfCmdBase::Success);
    storage.paths = { { data, 64 } };
    const QStorageInfo disk(data);
    ASSERT_TRUE(disk.isValid());
    const qint64 roomMb = disk.bytesAvailable() / 1048576 + 64;
    struct Case
    {
        const char* what;
        bool add; // else a resize to sizeMb
        QString path;
        qint64 sizeMb;
        bool builderRuns;
        QString reason;
    };
    const Case cases[] = {
        { "a path of 15,000 characters", true, QString(15000, QLatin1Char('p')), 0, false,
            QStringLiteral("The path is longer than 4095 bytes.") },
        { "an empty path", true, QStringLiteral("  "), 0, false, QStringLiteral("The path is empty.") },
        { "a negative size", false, data, -5, false, QStringLiteral("The size must not be negative.") },
        // The room is the free space and what the path holds already.
        { "a size over the disk", false, data, roomMb + 1, false,
            QStringLiteral("The disk of %1 has room for %2 MB, not %3 MB.").arg(data).arg(roomMb).arg(roomMb + 1) },
        { "a size the builder refuses", false, data, 64, true,
            QStringLiteral("Allocate disk space error ! System error: No space left on device") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        builder.calls.clear();
        builder.refuse = c.builderRuns;
        builder.during = [this] { controller->error(QStringLiteral("System error: No space left on device")); };
        const int opensBefore = storage.opens;
        const QIfPtr<IfCmd> cmd = pathCommand(c.add, c.path, c.sizeMb);
        EXPECT_EQ(send(kStorage, cmd.get()), IfCmdBase::Failed);
        EXPECT_EQ(cmd->errorText(), c.reason);
        EXPECT_TRUE(log.contains(QLatin1String(cmd->name()) + QStringLiteral(" refused: ") + c.reason));
        // A refused input leaves the archive open and recording: no close, no build, no reopen.
        EXPECT_EQ(!builder.calls.isEmpty(), c.builderRuns) << builder.calls.join(", ").toStdString();
        EXPECT_EQ(storage.opens > opensBefore, c.builderRuns);
        EXPECT_TRUE(status().isOpen);
    }
    EXPECT_EQ(status().status, QStringLiteral("Allocate disk space error !"));
}

TEST_F(ControllerTest, ARefusedChannelSaysWhy)
{
    make();
    // No archive yet.
    const auto closed = command<IfArchiveAddChannel>();
    closed->req().info.id = QStringLiteral("video..live..0..hux..3");
    EXPECT_EQ(send(kStorage, closed.get()), IfCmdBase::Failed);
    EXPECT_EQ(closed->errorText(), QStringLiteral("The local archive is not open."));
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/rec")), IfCmdBase::Success);
    const auto bad = command<IfArchiveAddChannel>();
    bad->req().info.id = QString(5000, QLatin1Char('x'));
    EXPECT_EQ(send(kStorage, bad.get()), IfCmdBase::Failed);
    EXPECT_EQ(bad->errorText(), QStringLiteral("Not a channel: ") + QString(100, QLatin1Char('x')));
    EXPECT_TRUE(controller->channelIds().isEmpty());
}

// A change of the channel table or the path that the settings file cannot take (a full disk) is
// refused with the reason and undone: the table and the stored values stay as they were.
TEST_F(ControllerTest, AChangeTheSettingsFileCannotTakeIsRefusedWithTheReasonAndUndone)
{
    make();
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/rec")), IfCmdBase::Success);
    const QString kept = QStringLiteral("video..arch..0..hux..3");
    ASSERT_EQ(addChannel(kept, 5), IfCmdBase::Success);
    // Another archive that would open.
    ASSERT_TRUE(QDir().mkpath(temp.path() + QStringLiteral("/other")));
    QFile other(temp.path() + QStringLiteral("/other/archive.vini"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    struct Case
    {
        const char* what;
        const char* refusal;
        std::function<QIfPtr<IfCmd>()> command;
    };
    const Case cases[] = {
        { "a new channel", "The channel video..arch..0..hux..4 cannot be saved: ",
            [this] {
                const auto cmd = command<IfArchiveAddChannel>();
                cmd->req().info.id = QStringLiteral("video..live..0..hux..4");
                cmd->req().info.recMode = 2;
                cmd->req().info.bufferSize = 5;
                return QIfPtr<IfCmd>(cmd);
            } },
        { "a channel's change", "The channel video..arch..0..hux..3 cannot be saved: ",
            [this, &kept] {
                const auto cmd = command<IfArchiveAddChannel>();
                cmd->req().info.id = kept;
                cmd->req().info.recMode = 2;
                cmd->req().info.bufferSize = 9;
                return QIfPtr<IfCmd>(cmd);
            } },
        { "a channel's removal", "The channel video..arch..0..hux..3 cannot be saved: ",
            [this, &kept] {
                const auto cmd = command<IfArchiveDelChannel>();
                cmd->req().id = kept;
                return QIfPtr<IfCmd>(cmd);
            } },
        { "another archive", "The archive path cannot be saved: ",
            [this] {
                const auto cmd = command<IfArchiveOpen>();
                cmd->req().masterPath = temp.path() + QStringLiteral("/other");
                return QIfPtr<IfCmd>(cmd);
            } },
    };
    const QIfPtr<IfSettings> saved = group();
    auto* fake = dynamic_cast<FakeSettings*>(saved.get());
    ASSERT_TRUE(fake);
    const QVariantHash before = saved->values();
    const QString path = controller->path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake->store()->unwritable = true;
        const QIfPtr<IfCmd> cmd = c.command();
        EXPECT_EQ(send(kStorage, cmd.get()), IfCmdBase::Failed);
        EXPECT_TRUE(cmd->errorText().startsWith(QString::fromLatin1(c.refusal))) << cmd->errorText().toStdString();
        EXPECT_EQ(controller->channelIds(), QStringList { kept });
        ASSERT_TRUE(controller->channelWriter(kept));
        EXPECT_EQ(controller->channelWriter(kept)->queueSize(), 5);
        EXPECT_EQ(controller->path(), path);
        EXPECT_EQ(saved->values(), before);
        EXPECT_TRUE(storage.isOpen());
        fake->store()->unwritable = false;
    }
}

TEST_F(ControllerTest, AStopOfTheRecordingIsWarnedWithItsReasonAndShownAsTheStatus)
{
    make();
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/rec")), IfCmdBase::Success);
    const QString reason = QStringLiteral("Recording stopped: a media file could not be written.");
    auto warned = [this](const QString& text) {
        int n = 0;
        for (const FakeLog::Line& line : log.warnings())
            n += line.text == text ? 1 : 0;
        return n;
    };
    storage.problem = reason;
    engine.scheduler.advance(QArchiveStorageController::WatchMs);
    EXPECT_EQ(warned(reason), 1);
    EXPECT_EQ(status().status, reason);
    // Said once while it lasts.
    engine.scheduler.advance(3 * QArchiveStorageController::WatchMs);
    EXPECT_EQ(warned(reason), 1);

    storage.problem.clear();
    engine.scheduler.advance(QArchiveStorageController::WatchMs);
    EXPECT_TRUE(log.contains(QStringLiteral("Recording resumed.")));
    EXPECT_EQ(status().status, QStringLiteral("Archive open"));
}

namespace {

// A file of the given size (sparse) under the folder.
void makeSizedFile(const QString& file, qint64 bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(out.resize(bytes));
}

} // namespace

TEST_F(ControllerTest, APathOrOpenCommandThatWouldFailOrChangesNothingLeavesTheArchiveOpen)
{
    make();
    const QString data = temp.path() + QStringLiteral("/rec");
    ASSERT_EQ(addPath(data), IfCmdBase::Success);
    // A second listed path whose disk is gone.
    const QString gone = temp.path() + QStringLiteral("/gone");
    // Two files of 1 MB: the path holds its 2 MB.
    makeSizedFile(data + QStringLiteral("/data/00001/m-01.1.vsd"), 1048576);
    makeSizedFile(data + QStringLiteral("/data/00001/m000.133000000000000000.vsd"), 1048576);
    storage.paths = { { data, 2 }, { gone, 8 } };
    const QString file = temp.path() + QStringLiteral("/file");
    makeSizedFile(file, 10);
    const QString other = temp.path() + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    const QString longName(300, QLatin1Char('n'));
    enum Kind { Add, Delete, Resize, Open };
    struct Case
    {
        const char* what;
        Kind kind;
        QString path;
        qint64 sizeMb;
        bool done;
        bool builderRuns; // and the archive closes and opens again
        QString reason;
    };
    const Case cases[] = {
        { "a missing folder", Add, temp.path() + QStringLiteral("/missing"), 0, false, false,
            QStringLiteral("The folder %1/missing does not exist.").arg(temp.path()) },
        { "a regular file", Add, file, 0, false, false, QStringLiteral("%1 is not a folder.").arg(file) },
        { "the path listed", Add, data, 0, false, false,
            QStringLiteral("The path %1 is already in the archive.").arg(data) },
        { "the path listed, spelled with a slash", Add, data + QStringLiteral("/"), 0, false, false,
            QStringLiteral("The folder %1/ is already in the archive as %1.").arg(data) },
        { "a name of 300 characters", Add, data + QStringLiteral("/") + longName, 0, false, false,
            QStringLiteral("The name %1... in the path is longer than the 255 bytes its file system takes.")
                .arg(QString(40, QLatin1Char('n'))) },
        { "one name of 4094 characters", Add, QStringLiteral("/") + QString(4094, QLatin1Char('n')), 0, false,
            false,
            QStringLiteral("The name %1... in the path is longer than the 255 bytes its file system takes.")
                .arg(QString(40, QLatin1Char('n'))) },
        { "the size it has", Resize, data, 2, true, false, QString() },
        { "a size of a path not listed", Resize, other, 2, false, false,
            QStringLiteral("The path %1 is not in the archive.").arg(other) },
        { "a delete of a path not listed", Delete, other, 0, false, false,
            QStringLiteral("The path %1 is not in the archive.").arg(other) },
        { "a size of a listed path whose folder is gone", Resize, gone, 8, false, false,
            QStringLiteral("The folder %1 does not exist.").arg(gone) },
        { "a delete of a listed path whose folder is gone", Delete, gone, 0, true, true, QString() },
        { "a new size", Resize, data, 4, true, true, QString() },
        // The files no longer add up to the size (an allocation that was cancelled): it is made whole.
        { "the size it has, its files short", Resize, data, 4, true, true, QString() },
        { "an open of a folder without an archive", Open, other, 0, false, false,
            QStringLiteral("There is no archive in %1.").arg(other) },
        // Open already: nothing to change, no close, no reopen.
        { "an open of the archive again", Open, archivePath, 0, true, false, QString() },
        { "an open of the archive again, spelled with a slash", Open, archivePath + QStringLiteral("/"), 0, true,
            false, QString() },
        { "an open of an empty path", Open, QString(), 0, false, false, QStringLiteral("The path is empty.") },
        { "an open of spaces", Open, QStringLiteral("   "), 0, false, false, QStringLiteral("The path is empty.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        builder.calls.clear();
        const int opensBefore = storage.opens;
        const QVariant storedBefore = group()->value(QStringLiteral("path"));
        QIfPtr<IfCmd> cmd;
        switch (c.kind) {
        case Add: {
            const auto add = command<IfArchiveAddPath>();
            add->req().path = c.path;
            cmd = add;
            break;
        }
        case Delete: {
            const auto del = command<IfArchiveDelPath>();
            del->req().path = c.path;
            cmd = del;
            break;
        }
        case Resize: {
            const auto size = command<IfArchiveSetPathSize>();
            size->req().path = c.path;
            size->req().sizeMb = c.sizeMb;
            cmd = size;
            break;
        }
        case Open: {
            const auto open = command<IfArchiveOpen>();
            open->req().masterPath = c.path;
            cmd = open;
            break;
        }
        }
        EXPECT_EQ(send(kStorage, cmd.get()), c.done ? IfCmdBase::Success : IfCmdBase::Failed);
        EXPECT_EQ(cmd->errorText(), c.reason);
        if (!c.done)
            EXPECT_TRUE(log.contains(QLatin1String(cmd->name()) + QStringLiteral(" refused: ") + c.reason));
        EXPECT_EQ(!builder.calls.isEmpty(), c.builderRuns) << builder.calls.join(", ").toStdString();
        EXPECT_EQ(storage.opens > opensBefore, c.builderRuns);
        EXPECT_TRUE(status().isOpen);
        if (c.kind == Open)
            EXPECT_EQ(group()->value(QStringLiteral("path")), storedBefore) << "the open stored nothing";
    }
    EXPECT_EQ(storage.paths, (QMap<QString, qint64> { { data, 4 } }));
}

TEST_F(ControllerTest, ADeleteOfAChannelNotInTheArchiveIsRefusedAndChangesNothing)
{
    make();
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/rec")), IfCmdBase::Success);
    ASSERT_EQ(addChannel(QStringLiteral("video..live..0..hux..3")), IfCmdBase::Success);
    const struct
    {
        const char* what;
        QString id;
        int state;
        QString reason;
    } cases[] = {
        { "no channel name", QStringLiteral("nothing"), IfCmdBase::Failed, QStringLiteral("Not a channel: nothing") },
        { "a channel not recorded", QStringLiteral("video..live..0..hux..9"), IfCmdBase::Failed,
            QStringLiteral("The channel video..arch..0..hux..9 is not in the local archive.") },
        { "the recorded channel", QStringLiteral("video..arch..1..hux..3"), IfCmdBase::Success, QString() },
        { "the same again", QStringLiteral("video..arch..0..hux..3"), IfCmdBase::Failed,
            QStringLiteral("The channel video..arch..0..hux..3 is not in the local archive.") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariant before = group()->value(QStringLiteral("channels"));
        const auto del = command<IfArchiveDelChannel>();
        del->req().id = c.id;
        EXPECT_EQ(send(kStorage, del.get()), c.state);
        EXPECT_EQ(del->errorText(), c.reason);
        if (c.state != IfCmdBase::Success)
            EXPECT_EQ(group()->value(QStringLiteral("channels")), before) << "the stored list is left alone";
    }
    EXPECT_TRUE(controller->channelIds().isEmpty());
}

TEST_F(ControllerTest, ADeletedChannelsRecordingsKeepItsNumberAndArchiveBitUntilTheyAreGone)
{
    devices = std::make_unique<QDeviceManager>(&engine.scheduler, &engine.registry, nullptr);
    engine.app.setDevices(devices.get());
    QIfPtr<IfDeviceInfo> hux;
    ASSERT_TRUE(devices->device(QStringLiteral("hux"), hux.out()));
    const QString video = QStringLiteral("video");
    make();
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/rec")), IfCmdBase::Success);
    const QString recorded = QStringLiteral("video..arch..0..hux..0");
    const QString empty = QStringLiteral("video..arch..0..hux..2");
    ASSERT_EQ(addChannel(recorded), IfCmdBase::Success);
    ASSERT_EQ(addChannel(empty), IfCmdBase::Success);
    IfArchiveStorageWriter* writer = storage.writer(recorded);
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->write(ArchiveTestFrame::create(1700000000000LL, true).get()));
    const int number = storage.number(recorded);
    const auto del = [this](const QString& id) {
        const auto cmd = command<IfArchiveDelChannel>();
        cmd->req().id = id;
        return send(kStorage, cmd.get());
    };
    const auto bit = [&](int n) { return hux->inMask(video, n, 2, 1); };
    // The word the hardware manager holds a number by: only while the files hold recordings under it.
    const auto word = [&](int n) { return hux->hasItemProperty(video, n, QStringLiteral("recorded")); };
    engine.scheduler.advance(QArchiveStorageController::WatchMs);
    EXPECT_TRUE(word(0)) << "a channel in the table that recorded";
    EXPECT_FALSE(word(2)) << "one that recorded nothing, though its bit is set";
    EXPECT_TRUE(bit(2));

    // Deleted: neither records any more; the one with recordings keeps its number and its bit.
    ASSERT_EQ(del(recorded), IfCmdBase::Success);
    ASSERT_EQ(del(empty), IfCmdBase::Success);
    EXPECT_TRUE(controller->channelIds().isEmpty());
    EXPECT_TRUE(storage.hasChannel(recorded));
    EXPECT_FALSE(storage.hasChannel(empty));
    EXPECT_TRUE(bit(0));
    EXPECT_FALSE(bit(2));
    EXPECT_TRUE(word(0));
    EXPECT_FALSE(word(2));
    // A channel added now takes another number: the recordings stay the deleted channel's.
    ASSERT_EQ(addChannel(QStringLiteral("video..arch..0..hux..1")), IfCmdBase::Success);
    EXPECT_NE(storage.number(QStringLiteral("video..arch..0..hux..1")), number);
    EXPECT_FALSE(word(1)) << "added, nothing recorded yet";

    // Looked at again while the recordings last, the bit stays.
    engine.scheduler.advance(3 * QArchiveStorageController::WatchMs);
    EXPECT_TRUE(bit(0));
    EXPECT_TRUE(word(0));
    EXPECT_EQ(storage.number(recorded), number);

    // Its last recording reused by the ring: at the next look the number is free again.
    storage.forget(recorded);
    engine.scheduler.advance(QArchiveStorageController::WatchMs);
    EXPECT_FALSE(bit(0));
    EXPECT_FALSE(word(0));
    EXPECT_FALSE(storage.hasChannel(recorded));
    EXPECT_TRUE(bit(1)) << "the recorded channel keeps its bit";
}

// A path the archive cannot hold is refused before the close with its reason: a kernel file
// system (its folders exist, and root passes the access check), a read-only disk, a disk a write
// fails on, a disk without room for one media file.
TEST_F(ControllerTest, APathTheArchiveCannotHoldIsRefusedBeforeTheClose)
{
    if (::geteuid() != 0)
        FAIL() << "the small volumes are mounted as root, as the tests run";
    make();
    // The builder makes media files of 16 MB: a disk holds one or nothing.
    ASSERT_TRUE(writeLibrarySettings(16));
    const QString data = temp.path() + QStringLiteral("/rec");
    ASSERT_EQ(addPath(data), IfCmdBase::Success);
    SmallVolume readOnly(temp.path() + QStringLiteral("/ro"), "size=4m");
    SmallVolume full(temp.path() + QStringLiteral("/full"), "size=256k");
    SmallVolume small(temp.path() + QStringLiteral("/small"), "size=512k");
    SmallVolume under(temp.path() + QStringLiteral("/under"), "size=14m");
    ASSERT_TRUE(readOnly.mounted() && full.mounted() && small.mounted() && under.mounted());
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(readOnly.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    ASSERT_GT(full.fill(), 0);
    const qint64 smallFree = QStorageInfo(small.path()).bytesAvailable();
    const qint64 underFree = QStorageInfo(under.path()).bytesAvailable();
    struct Case
    {
        const char* what;
        bool add; // else a resize of a listed path
        QString path;
        QString reason;
    };
    const Case cases[] = {
        { "/proc", true, QStringLiteral("/proc"),
            QStringLiteral("/proc is on the kernel's file system proc, which holds no recordings.") },
        { "/sys/kernel", true, QStringLiteral("/sys/kernel"),
            QStringLiteral("/sys/kernel is on the kernel's file system sysfs, which holds no recordings.") },
        { "a read-only disk", true, readOnly.path(),
            QStringLiteral("The folder %1 cannot be written: Read-only file system").arg(readOnly.path()) },
        { "a full disk", true, full.path(),
            QStringLiteral("The folder %1 cannot be written: No space left on device").arg(full.path()) },
        { "a disk without room for one media file", true, small.path(),
            QStringLiteral("The disk of %1 has no room for one media file of 16 MB (%2 bytes free).")
                .arg(small.path())
                .arg(smallFree) },
        { "a disk of megabytes, less than one media file", true, under.path(),
            QStringLiteral("The disk of %1 has no room for one media file of 16 MB (%2 bytes free).")
                .arg(under.path())
                .arg(underFree) },
        // The size asked fits, but the builder would make no file in it.
        { "a listed path whose disk and files hold less than one media file", false, under.path(),
            QStringLiteral("The disk of %1 has room for %2 MB, not one media file of 16 MB.")
                .arg(under.path())
                .arg(underFree / 1048576 + 1) },
        { "a listed path whose disk is full", false, full.path(),
            QStringLiteral("The folder %1 cannot be written: No space left on device").arg(full.path()) },
        { "a listed path on a read-only disk", false, readOnly.path(),
            QStringLiteral("The folder %1 cannot be written: Read-only file system").arg(readOnly.path()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A resize is of a listed path.
        storage.paths = { { data, 0 } };
        if (!c.add)
            storage.paths.insert(c.path, 1);
        builder.calls.clear();
        const int opensBefore = storage.opens;
        const QIfPtr<IfCmd> cmd = pathCommand(c.add, c.path, 2);
        EXPECT_EQ(send(kStorage, cmd.get()), IfCmdBase::Failed);
        EXPECT_EQ(cmd->errorText(), c.reason);
        EXPECT_TRUE(builder.calls.isEmpty()) << builder.calls.join(", ").toStdString();
        EXPECT_EQ(storage.opens, opensBefore) << "the archive was closed and opened again";
        EXPECT_TRUE(status().isOpen);
    }
    // The test write leaves nothing behind.
    EXPECT_EQ(QDir(small.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// The storage object serves one operation at a time: a cancel sent there says where it goes.
TEST_F(ControllerTest, ACancelSentToTheStorageObjectSaysWhereItGoes)
{
    make();
    const auto cancel = command<IfArchiveCancelOperation>();
    EXPECT_EQ(send(kStorage, cancel.get()), IfCmdBase::NotSupported);
    EXPECT_EQ(cancel->errorText(),
        QStringLiteral("ArchiveCancelOperation goes to the archive's status object %1: the storage object serves "
                       "one operation at a time.")
            .arg(kStatus));
    EXPECT_FALSE(controller->state().isCancelRequested());
    const auto right = command<IfArchiveCancelOperation>();
    EXPECT_EQ(send(kStatus, right.get()), IfCmdBase::Success);
}

// While recording goes on but the index owes file changes (its disk full, a repair waiting for
// room), that is warned once and is the status; a stop of the recording says its own reason first.
TEST_F(ControllerTest, WhatTheIndexOwesIsWarnedOnceAndShownAsTheStatusBehindAStop)
{
    make();
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/rec")), IfCmdBase::Success);
    const QString owed = QStringLiteral("Recording goes on, but the archive index cannot be written (is its disk "
                                        "full?): file changes are held until it can.");
    const QString stop = QStringLiteral("Recording stopped: a media file could not be written.");
    auto warned = [this](const QString& text) {
        int n = 0;
        for (const FakeLog::Line& line : log.warnings())
            n += line.text == text ? 1 : 0;
        return n;
    };
    storage.indexOwes = owed;
    engine.scheduler.advance(3 * QArchiveStorageController::WatchMs);
    EXPECT_EQ(warned(owed), 1);
    EXPECT_EQ(status().status, owed);
    EXPECT_TRUE(status().isRecOk);
    storage.problem = stop;
    engine.scheduler.advance(QArchiveStorageController::WatchMs);
    EXPECT_EQ(status().status, stop);
    storage.problem.clear();
    storage.indexOwes.clear();
    engine.scheduler.advance(QArchiveStorageController::WatchMs);
    EXPECT_TRUE(log.contains(QStringLiteral("The archive index owes nothing any more.")));
    EXPECT_EQ(warned(owed), 1);
    EXPECT_EQ(status().status, QStringLiteral("Archive open"));
}
