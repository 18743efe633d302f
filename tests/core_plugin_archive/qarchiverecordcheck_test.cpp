// The storage controller's recording as it is written: a recorded channel whose settings change
// records on through its new writer (read back from the media files of the storage library), and
// the archive's own check turns the status when a channel asked to record writes nothing.

#include "qarchivestoragecontroller.h"

#include "controllertesting.h"
#include "fakearchivestorage.h"
#include "fakeframeallocator.h"
#include "fakelog.h"
#include "huxarchivefiles.h"
#include "interfaces/ifarchiveplugin.h"
#include "interfaces/ifobjectproxy.h"
#include "qarchivechannelwriter.h"
#include "qarchivelocalstream.h"
#include "qkolsarchivestoragefactory.h"
#include "qmediaframeallocator.h"
#include "requiretool.h"
#include "testtime.h"
#include "objects/qobjectproxy.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <algorithm>
#include <functional>
#include <map>

// Named: the unity build puts the other tests' names of the same spelling beside these.
namespace recordcheck {

const QString kStorage = QLatin1String(ArchiveControllerEngine::StorageObject);
const QString kStatus = QLatin1String(ArchiveControllerEngine::StatusObject);
const QString kLive = QStringLiteral("video..live..0..hux..1");
const QString kArch = QStringLiteral("video..arch..0..hux..1");
constexpr int kGop = 25;

// The settings the "Local recording" page of a camera sends with ArchiveAddChannel.
struct ChannelSettings
{
    int stream = 0;
    int mode = IfArchivePlugin::RecModeDisabled; // the scheduler's task asks for the recording
    bool disconnect = false;
    int queueSize = 5;
    bool keyOnly = false;
};

// A controller on the engine of the test, the archive's clock the scheduler's.
class RecordingFixture : public ::testing::Test, public ArchiveControllerEngine
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(setUp(&log, nullptr));
        // Two streams, as a camera with a second profile: a change of the recorded stream finds one.
        camera = std::make_unique<QVideoChannelObserver1>(&engine.scheduler, &engine.app, 2, QStringLiteral("hux"));
        camera->connectEx(&engine.registry, kLive);
        engine.scheduler.runPending();
    }
    void TearDown() override
    {
        controller.reset();
        camera->disconnect();
        engine.scheduler.runPending();
    }
    void start(IfArchiveStorageFactory* factory)
    {
        if (!controller)
            controller = std::make_unique<QArchiveStorageController>(
                &engine.app, &engine.scheduler, factory, QStringLiteral("hux"), kStorage, kStatus, 1);
        QArchiveClock clock;
        clock.monotonicMs = [this] { return engine.scheduler.now(); };
        controller->setClock(clock);
        controller->start();
        engine.scheduler.runPending();
    }
    int addPath(const QString& path, qint64 sizeMb)
    {
        EXPECT_TRUE(QDir().mkpath(path));
        const auto add = command<IfArchiveAddPath>();
        add->req().path = path;
        const int state = send(kStorage, add.get());
        if (state != IfCmdBase::Success || sizeMb <= 0)
            return state;
        const auto size = command<IfArchiveSetPathSize>();
        size->req().path = path;
        size->req().sizeMb = sizeMb;
        return send(kStorage, size.get());
    }
    int addChannel(const ChannelSettings& s)
    {
        const auto cmd = command<IfArchiveAddChannel>();
        cmd->req().info.id = kLive;
        cmd->req().info.streamNumber = s.stream;
        cmd->req().info.recMode = s.mode;
        cmd->req().info.disconnectDVR = s.disconnect;
        cmd->req().info.bufferSize = s.queueSize;
        cmd->req().info.bufferIFrames = s.keyOnly;
        return send(kStorage, cmd.get());
    }
    // As the scheduler's task asks the channel's player object: a time table's task for ever (0 s),
    // an event's for its seconds, mode RecModeDisabled the withdrawal at the task's end.
    void record(int mode, qint64 seconds)
    {
        const auto cmd = command<IfArchiveRecordStart>();
        cmd->req().record.id = QStringLiteral("{task}");
        cmd->req().record.mode = mode;
        cmd->req().record.time = seconds;
        ASSERT_NE(controller->channelStream(kArch), nullptr);
        controller->channelStream(kArch)->archiveRecordStart(0, cmd.get());
        EXPECT_EQ(cmd->state(), IfCmdBase::Success);
    }
    // As the scheduler's "always" task asks.
    void recordAlways() { record(IfArchivePlugin::RecModeAllFrames, 0); }
    QArchiveGetStatusRes status()
    {
        const auto cmd = command<IfArchiveGetStatus>();
        send(kStatus, cmd.get());
        return cmd->res();
    }
    int warned(const QString& part) const
    {
        int n = 0;
        for (const FakeLog::Line& line : log.warnings())
            n += line.text.contains(part) ? 1 : 0;
        return n;
    }

    FakeLog log;
    std::unique_ptr<QVideoChannelObserver1> camera;
    std::unique_ptr<QArchiveStorageController> controller;
};

// Over the storage library: pictures as a camera's parser makes them, on both streams.
class ChangedChannelTest : public RecordingFixture
{
protected:
    void SetUp() override
    {
        RecordingFixture::SetUp();
        engine.app.setFrameAllocator(&allocator);
        ASSERT_TRUE(factory.load());
    }
    // n pictures at 25 a second from the camera's current picture on, the clock moving with them.
    void feed(int n)
    {
        for (int i = 0; i < n; ++i, ++index) {
            for (int stream : { 0, 1 }) {
                IfFrame* frame = nullptr;
                ASSERT_TRUE(allocator.allocate(300 + stream, &frame));
                const QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(frame);
                std::fill(frame->data(), frame->data() + frame->size(), uchar(index + stream));
                IfFrameMeta* meta = frame->meta();
                meta->setCodec(IfFrame::VideoH264);
                meta->setFrameType(index % kGop == 0 ? IfFrameMeta::KeyFrame : 2);
                meta->setTime(time(index));
                meta->setCx(stream ? 640 : 1920);
                meta->setCy(stream ? 360 : 1080);
                camera->sendFrame(stream, frame);
            }
            engine.scheduler.advance(ArchiveTestEngine::FrameMs);
        }
    }
    qint64 time(int n) const { return origin + n * ArchiveTestEngine::FrameMs; }
    // The status once the library has written a picture, or at the bound.
    QArchiveGetStatusRes statusOnceRecorded()
    {
        const QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
        QArchiveGetStatusRes now = status();
        while (!now.isRecOk && !deadline.hasExpired()) {
            QThread::msleep(5);
            now = status();
        }
        return now;
    }
    // UTC milliseconds as the media files keep them: local time in 100 ns units since 1601.
    static qint64 fileTime(qint64 utcMs)
    {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMs);
        return (utcMs + qint64(at.offsetFromUtc()) * 1000) * 10000 + 116444736000000000LL;
    }

    // Times near now, so that the library's retention leaves them alone; a picture a frame apart.
    const qint64 origin = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000 - 600000;
    int index = 0;
    QMediaFrameAllocator allocator; // outlives the library's frames
    QKolsArchiveStorageFactory factory { &allocator, &log, QStringLiteral(STRONGBOX_DIR) };
};

TEST_F(ChangedChannelTest, EverySettingOfTheLocalRecordingPageChangedAloneOrTogetherRecordsOnWithinASecond)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "python3 is not installed";
    const ChannelSettings before;
    const auto with = [&](auto change) {
        ChannelSettings s = before;
        change(s);
        return s;
    };
    const struct
    {
        const char* what;
        QList<ChannelSettings> changes;
    } cases[] = {
        { "pre-alarm seconds", { with([](ChannelSettings& s) { s.queueSize = 7; }) } },
        { "pre-alarm seconds and back", { with([](ChannelSettings& s) { s.queueSize = 7; }), before } },
        { "I-frames only", { with([](ChannelSettings& s) { s.keyOnly = true; }) } },
        { "mode", { with([](ChannelSettings& s) { s.mode = IfArchivePlugin::RecModeDVR; }) } },
        { "stream", { with([](ChannelSettings& s) { s.stream = 1; }) } },
        { "disconnect", { with([](ChannelSettings& s) { s.disconnect = true; }) } },
        { "all together", { with([](ChannelSettings& s) {
             s.queueSize = 7;
             s.keyOnly = true;
             s.mode = IfArchivePlugin::RecModeDVR;
             s.stream = 1;
             s.disconnect = true;
         }) } },
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An archive of its own for each case.
        settings.root = temp.path() + QStringLiteral("/core%1").arg(++run);
        const QString data = temp.path() + QStringLiteral("/rec%1").arg(run);
        start(&factory);
        ASSERT_EQ(addPath(data, 64), IfCmdBase::Success);
        ASSERT_EQ(addChannel(before), IfCmdBase::Success);
        ASSERT_NO_FATAL_FAILURE(recordAlways());
        index = 0;
        feed(4 * kGop);
        QList<qint64> changedAt;
        for (const ChannelSettings& change : c.changes) {
            // Mid-group: the new writer waits for the next key picture.
            feed(kGop / 2);
            changedAt << time(index);
            ASSERT_EQ(addChannel(change), IfCmdBase::Success);
            feed(4 * kGop);
            const auto get = command<IfArchiveGetChannel>();
            get->req().id = kArch;
            ASSERT_EQ(send(kStorage, get.get()), IfCmdBase::Success);
            EXPECT_EQ(get->res().info.streamNumber, change.stream);
            EXPECT_EQ(get->res().info.recMode, change.mode);
            EXPECT_EQ(get->res().info.bufferSize, change.queueSize);
            EXPECT_EQ(get->res().info.bufferIFrames, change.keyOnly);
            // Recorded as it is written, while it records. The library writes on a thread of its
            // own, in real time: its first picture may reach the disk well after the test's clock
            // has passed it.
            const QArchiveGetStatusRes recording = statusOnceRecorded();
            EXPECT_TRUE(recording.isRecOk) << recording.status.toStdString();
        }
        const qint64 last = time(index - 1);
        // Closed, the library has written its last segment.
        controller.reset();
        engine.scheduler.runPending();

        QList<qint64> pictures;
        QDirIterator files(data, { QStringLiteral("m000.*.vsd") }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            pictures << fileRecordTimes(files.next());
        std::sort(pictures.begin(), pictures.end());
        pictures.erase(std::unique(pictures.begin(), pictures.end()), pictures.end());
        ASSERT_FALSE(pictures.isEmpty());
        // From the first key picture to the last one fed, no second without a picture: each change
        // costs at most the rest of its group.
        qint64 longest = 0;
        qint64 at = 0;
        for (int i = 1; i < pictures.size(); ++i) {
            if (pictures[i] - pictures[i - 1] > longest) {
                longest = pictures[i] - pictures[i - 1];
                at = pictures[i - 1];
            }
        }
        EXPECT_LE(longest, fileTime(time(kGop)) - fileTime(time(0)))
            << "no picture for " << longest / 10000 << " ms after " << at << " (changes at "
            << (changedAt.isEmpty() ? 0 : fileTime(changedAt.first())) << ")";
        EXPECT_GE(pictures.last(), fileTime(last) - 10000 * 2 * ArchiveTestEngine::FrameMs)
            << "the recording ended at " << pictures.last() << ", the camera at " << fileTime(last);
        EXPECT_EQ(warned(QStringLiteral("Not recording")), 0);
    }
}

TEST_F(ChangedChannelTest, AnArchiveThatHasRecordedNothingSinceItOpenedSaysSoWhileItIsNotRecording)
{
    settings.root = temp.path() + QStringLiteral("/core");
    start(&factory);
    ASSERT_EQ(addPath(temp.path() + QStringLiteral("/rec"), 64), IfCmdBase::Success);
    ASSERT_EQ(addChannel(ChannelSettings()), IfCmdBase::Success);
    const QArchiveGetStatusRes idle = status();
    ASSERT_TRUE(idle.isOpen);
    EXPECT_FALSE(idle.isRecOk);
    EXPECT_EQ(idle.status, QStringLiteral("No picture has been recorded since the archive opened."));

    ASSERT_NO_FATAL_FAILURE(recordAlways());
    feed(2 * kGop);
    const QArchiveGetStatusRes recording = statusOnceRecorded();
    EXPECT_TRUE(recording.isRecOk) << recording.status.toStdString();
    EXPECT_EQ(recording.status, QStringLiteral("Archive open"));
}

// A storage in memory whose opens can fail and whose writers can refuse, as the library's do when
// a frame cannot be queued.
class Storage : public FakeArchiveStorage
{
public:
    class RefusingWriter : public IfArchiveStorageWriter
    {
    public:
        RefusingWriter(Storage* owner, IfArchiveStorageWriter* inner)
            : m_owner(owner)
            , m_inner(inner)
        {
        }
        bool queryInterface(const QGuid& iid, void** out) override
        {
            return qLookupInterface<IfArchiveStorageWriter, IfUnknownInterface>(this, iid, out);
        }
        QString channel() const override { return m_inner->channel(); }
        IfArchiveStorage* storage() const override { return m_owner; }
        bool write(IfFrame* frame) override { return !m_owner->refusing && m_inner->write(frame); }

    private:
        Storage* const m_owner;
        IfArchiveStorageWriter* const m_inner;
    };

    bool open(const QString& path, bool readOnly, IfArchiveStorageObserver* observer) override
    {
        return !failing && FakeArchiveStorage::open(path, readOnly, observer);
    }
    bool exists(const QString& path) override { return QFile::exists(path + QStringLiteral("/archive.vini")); }
    void destroy() override { }
    IfArchiveStorageWriter* writer(const QString& name) override
    {
        IfArchiveStorageWriter* inner = FakeArchiveStorage::writer(name);
        if (!inner)
            return nullptr;
        auto& slot = writers[inner];
        if (!slot)
            slot = std::make_unique<RefusingWriter>(this, inner);
        return slot.get();
    }
    bool failing = false;
    bool refusing = false;
    std::map<IfArchiveStorageWriter*, std::unique_ptr<RefusingWriter>> writers;
};

// A controller whose channel table can be made to give a changed channel's writer requests of its
// own, as it did before it kept them: the check must see that writer stop.
class SeamController : public QArchiveStorageController
{
public:
    using QArchiveStorageController::QArchiveStorageController;
    bool forgetRequests = false;

protected:
    std::unique_ptr<QArchiveChannelWriter> makeWriter(const QString& id, int stream, int mode, bool disconnect,
        qint64 queueSize, bool keyOnly, std::shared_ptr<QArchiveRecordRequests> requests) override
    {
        return QArchiveStorageController::makeWriter(id, stream, mode, disconnect, queueSize, keyOnly,
            forgetRequests ? std::make_shared<QArchiveRecordRequests>() : std::move(requests));
    }
};

class RecordCheckTest : public RecordingFixture
{
protected:
    void SetUp() override
    {
        RecordingFixture::SetUp();
        engine.app.setFrameAllocator(&allocator);
        storage.close(); // the fake starts open
        factory.storage = &storage;
        archivePath = settings.root + QStringLiteral("/local/local/archive");
        ASSERT_TRUE(QDir().mkpath(archivePath));
        QFile(archivePath + QStringLiteral("/archive.vini")).open(QIODevice::WriteOnly);
    }
    void make()
    {
        controller.reset();
        auto seam = std::make_unique<SeamController>(
            &engine.app, &engine.scheduler, &factory, QStringLiteral("hux"), kStorage, kStatus, 1);
        seamController = seam.get();
        controller = std::move(seam);
        start(&factory);
    }
    void feed(int n)
    {
        for (int i = 0; i < n; ++i, ++index) {
            camera->sendFrame(0, ArchiveTestFrame::create(1700000000000LL + index * ArchiveTestEngine::FrameMs,
                                     index % kGop == 0, marked)
                                     .get());
            engine.scheduler.advance(ArchiveTestEngine::FrameMs);
        }
    }

    FakeFrameAllocator allocator;
    Storage storage;
    ArchiveTestFactory factory;
    QString archivePath;
    SeamController* seamController = nullptr;
    int index = 0;
    // The camera's pictures carry the event marker, as while its recorder records an event.
    bool marked = false;
};

TEST_F(RecordCheckTest, EveryWayAWriterStopsTurnsTheStatusWithinItsBoundAndARecordingOneKeepsIt)
{
    const QString other = temp.path() + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    QFile(other + QStringLiteral("/archive.vini")).open(QIODevice::WriteOnly);
    const QString full = QStringLiteral("Recording stopped: no media file could be taken to record into.");
    const qint64 bound = QArchiveStorageController::RecordBoundMs + 5000; // and 5 s of pre-alarm
    const QString refused = QStringLiteral("Not recording video..arch..0..hux..1: the archive refuses its pictures");
    ChannelSettings event;
    event.mode = IfArchivePlugin::RecModeDVR;
    ChannelSettings disabled; // the channel's own mode asks for nothing
    const auto always = [&] { recordAlways(); };
    const auto none = [] {};
    const struct
    {
        const char* what;
        std::function<void()> stop;
        QString reason; // a part of the status; empty: nothing due is missed
        std::function<void()> mend;
        // How the channel is asked to record: its own mode and the scheduler's task.
        ChannelSettings channel = ChannelSettings();
        std::function<void()> ask = nullptr;
        bool marked = false;
    } cases[] = {
        { "a changed channel whose writer lost the task's request",
            [&] {
                seamController->forgetRequests = true;
                ChannelSettings changed;
                changed.keyOnly = true;
                ASSERT_EQ(addChannel(changed), IfCmdBase::Success);
            },
            QStringLiteral("Not recording video..arch..0..hux..1: its writer is not asked to record"),
            [&] {
                seamController->forgetRequests = false;
                ASSERT_EQ(addChannel(ChannelSettings()), IfCmdBase::Success);
            } },
        { "a writer that fails", [&] { storage.refusing = true; },
            QStringLiteral("Not recording video..arch..0..hux..1: the archive refuses its pictures"),
            [&] { storage.refusing = false; } },
        { "a full disk",
            [&] {
                storage.problem = full;
                storage.refusing = true;
            },
            full,
            [&] {
                storage.problem.clear();
                storage.refusing = false;
            } },
        { "a closed archive",
            [&] {
                storage.failing = true;
                const auto open = command<IfArchiveOpen>();
                open->req().masterPath = other;
                EXPECT_EQ(send(kStorage, open.get()), IfCmdBase::Failed);
            },
            QStringLiteral("*"), nullptr },
        { "a channel that records on", nullptr, QString(), nullptr },
        // Each way the scheduler or the channel asks: a picture is due only while something asks for it.
        { "an event's request of the scheduler whose writer fails", [&] { storage.refusing = true; }, refused,
            [&] { storage.refusing = false; }, disabled,
            [&] { record(IfArchivePlugin::RecModeAllFrames, 60); } },
        { "an event's request of the scheduler that has ended when the writer fails",
            [&] { storage.refusing = true; }, QString(), nullptr, disabled,
            [&] { record(IfArchivePlugin::RecModeAllFrames, 4); } },
        { "a task that has withdrawn its request when the writer fails",
            [&] {
                record(IfArchivePlugin::RecModeDisabled, 0);
                storage.refusing = true;
            },
            QString(), nullptr, disabled, always },
        { "a disabled channel no task asks for whose writer fails", [&] { storage.refusing = true; }, QString(),
            nullptr, disabled, none },
        { "an event channel recording an event whose writer fails", [&] { storage.refusing = true; }, refused,
            [&] { storage.refusing = false; }, event, none, true },
        { "an event channel recording an event that records on", nullptr, QString(), nullptr, event, none, true },
        { "an event channel with no event whose writer fails", [&] { storage.refusing = true; }, QString(), nullptr,
            event, none, false },
        { "an event channel whose event ends as its writer fails",
            [&] {
                marked = false;
                storage.refusing = true;
            },
            QString(), nullptr, event, none, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        storage.failing = false;
        storage.refusing = false;
        marked = c.marked;
        make();
        ASSERT_TRUE(status().isOpen);
        ASSERT_EQ(addChannel(c.channel), IfCmdBase::Success);
        ASSERT_NO_FATAL_FAILURE(c.ask ? c.ask() : recordAlways());
        feed(3 * kGop);
        ASSERT_TRUE(status().isRecOk) << status().status.toStdString();
        if (c.stop)
            ASSERT_NO_FATAL_FAILURE(c.stop());
        const qint64 stoppedAt = engine.scheduler.now();
        qint64 turnedAt = 0;
        QArchiveGetStatusRes turned;
        // Frame by frame up to the bound, a look of the check and a frame.
        const qint64 until = stoppedAt + bound + QArchiveStorageController::RecordCheckMs + ArchiveTestEngine::FrameMs;
        while (engine.scheduler.now() < until && turnedAt == 0) {
            feed(1);
            const QArchiveGetStatusRes now = status();
            if (!now.isRecOk) {
                turnedAt = engine.scheduler.now();
                turned = now;
            }
        }
        if (c.reason.isEmpty()) {
            EXPECT_EQ(turnedAt, 0) << status().status.toStdString();
            feed(3 * kGop);
            EXPECT_TRUE(status().isRecOk);
            EXPECT_EQ(status().status, QStringLiteral("Archive open"));
            EXPECT_TRUE(log.warnings().isEmpty());
            continue;
        }
        EXPECT_NE(turnedAt, 0) << "still recording " << (engine.scheduler.now() - stoppedAt) << " ms after the stop: "
                               << status().status.toStdString();
        if (turnedAt == 0)
            continue;
        if (c.reason == QStringLiteral("*")) {
            EXPECT_FALSE(turned.isOpen);
            EXPECT_FALSE(turned.status.isEmpty());
            EXPECT_NE(turned.status, QStringLiteral("Archive open"));
            continue;
        }
        EXPECT_TRUE(turned.status.startsWith(c.reason)) << turned.status.toStdString();
        // Said once while it lasts.
        feed(3 * kGop);
        EXPECT_EQ(warned(c.reason), 1);
        EXPECT_FALSE(status().isRecOk);
        if (!c.mend)
            continue;
        ASSERT_NO_FATAL_FAILURE(c.mend());
        feed(kGop + QArchiveStorageController::RecordCheckMs / ArchiveTestEngine::FrameMs + 1);
        EXPECT_TRUE(status().isRecOk) << status().status.toStdString();
        if (c.reason.startsWith(QStringLiteral("Not recording")))
            EXPECT_TRUE(log.contains(QStringLiteral("Channel video..arch..0..hux..1 records again.")));
    }
}

} // namespace recordcheck
