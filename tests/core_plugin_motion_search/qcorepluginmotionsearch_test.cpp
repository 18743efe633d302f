// The motion-search plugin on a real engine core (objects, devices, settings, message registry) with
// "mainThread" and the task pool drained by hand; recordings in the in-memory archive; the frame
// metadata service, when a test has it, is the fake plugin.
#include "qcorepluginmotionsearch.h"
#include "qmotionfastsearchchannel.h"
#include "qmotionsearchstate.h"

#include "app/qcoresettingsmanager.h"
#include "channels/qchannelinfo.h"
#include "devices/qdevicemanager.h"
#include "fakeapp.h"
#include "fakearchivestorage.h"
#include "fakeclockscheduler.h"
#include "fakelog.h"
#include "fakemetadataplugin.h"
#include "fakequeue.h"
#include "fakeuser.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "motionsearch/qmotionsearchmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qmediaframeallocator.h"
#include "smallvolume.h"
#include "squarecodecs.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

class MotionSearchPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings.setRoot(m_dir.path());
        m_settings.connect(QStringLiteral("conn1"));
        m_io.init(&m_app);
        m_objects.registerObject(QStringLiteral("object"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_app.setName(QStringLiteral("hux"));
        m_app.setMainThread(&m_main);
        m_app.setTaskPool(&m_pool);
        m_app.setObjects(&m_objects);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
        m_app.setFrameAllocator(&m_frames);
        m_app.setPlugins(&m_noPlugins);
        m_app.setCodecs(&m_codecs);
        m_admin->setAdmin(QStringLiteral("hux"));
        // A real administrator holds every right; the fake user holds only what is granted.
        m_admin->grant(QStringLiteral("hux"), QStringLiteral("motionSearch"));
        m_admin->grant(QStringLiteral("hux"), QStringLiteral("video.arch"));
        m_searcher->grant(QStringLiteral("hux"), QStringLiteral("motionSearch"));
        m_searcher->grant(QStringLiteral("hux"), QStringLiteral("video.arch"), 3);
        m_blind->grant(QStringLiteral("hux"), QStringLiteral("motionSearch"));
        IfDeviceInfo* device = nullptr;
        ASSERT_TRUE(m_devices.device(QStringLiteral("hux"), &device));
        // Camera 3 is recorded, camera 5 only live.
        device->setMaskBit(QStringLiteral("video"), 3, true, 2, -1);
        device->setMaskBit(QStringLiteral("video"), 5, true, 1, -1);
        device->release();
        m_storage.open(QStringLiteral("/archive"), false, nullptr);
        m_storage.addChannel(channel(3), QStringLiteral("Camera 3"), 3);
    }
    void TearDown() override
    {
        if (m_plugin) {
            m_plugin->save();
            m_plugin->stop();
            m_plugin->exit();
            m_plugin.reset();
        }
        m_pool.runAll();
        m_main.runPending();
        m_main.clear();
        m_io.exit();
    }
    static QString channel(int camera) { return QChannelInfo(QStringLiteral("hux"), QStringLiteral("video"), camera, 0).name(); }

    void start(bool withMetadata = false, bool load = true)
    {
        if (withMetadata)
            m_app.setPlugins(&m_metadata);
        m_plugin.reset(new QCorePluginMotionSearch(QStringLiteral("hux"), &m_storage));
        ASSERT_TRUE(m_plugin->init(&m_app, QString()));
        m_plugin->start();
        if (load)
            m_plugin->load();
    }
    template <class I> QIfPtr<I> make(IfUnknownObject* user = nullptr)
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        if (user) {
            raw->setUser(user);
            raw->setAddress(QStringLiteral("::ffff:10.0.0.7"));
        }
        return QIfPtr<I>::adopt(raw);
    }
    int send(IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_objects.object(QStringLiteral("object.motionSearch..hux"), &raw));
        QIfPtr<IfObjectProxy> object = QIfPtr<IfObjectProxy>::adopt(raw);
        object->send(command);
        m_main.runPending();
        return command->state();
    }
    QIfPtr<IfMotionSearchStart> startCmd(qint64 from, qint64 to, int sensitivity = 200, IfUnknownObject* user = nullptr)
    {
        auto cmd = make<IfMotionSearchStart>(user);
        cmd->req().camera = 3;
        cmd->req().from = from;
        cmd->req().to = to;
        cmd->req().sensitivity = sensitivity;
        cmd->req().fastSearch = true;
        cmd->req().minInterval = 0;
        cmd->req().thumbnailCx = 0;
        return cmd;
    }
    QIfPtr<IfMotionSearchGetState> poll(const QString& id, int start, int count, IfUnknownObject* user = nullptr)
    {
        auto cmd = make<IfMotionSearchGetState>(user);
        cmd->req().id = id;
        cmd->req().start = start;
        cmd->req().count = count;
        cmd->req().images = true;
        EXPECT_EQ(send(cmd.get()), IfCmdBase::Success);
        return cmd;
    }
    // Twelve events of camera 3: key frames 100 ms apart, moving and still by turns.
    void recordTwelveEvents()
    {
        for (int i = 0; i < 24; ++i) {
            IfFrame* frame = nullptr;
            ASSERT_TRUE(m_frames.allocate(4, &frame));
            frame->meta()->setCodec(IfFrame::VideoH264);
            frame->meta()->setFrameType(IfFrameMeta::KeyFrame);
            frame->meta()->setTime(10000 + i * 100);
            IfMotionSearchMetaMsg* meta = nullptr;
            ASSERT_TRUE(m_io.create(&meta));
            meta->data().time = 10000 + i * 100;
            meta->data().motionMask[0] = i % 2 == 0 ? 250 : 0;
            frame->meta()->setExData(IfFrameMeta::MOTION, meta);
            meta->release();
            ASSERT_TRUE(m_storage.writer(channel(3))->write(frame));
            frame->release();
        }
    }

    QFakeClockScheduler m_main;
    QFakeManualQueue m_pool { true };
    FakeApp m_app;
    FakeLog m_log;
    QTemporaryDir m_dir;
    QCoreSettingsManager m_settings;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    QMediaFrameAllocator m_frames;
    SquareCodecs m_codecs;
    NoPlugins m_noPlugins;
    FakeMetadataPlugins m_metadata;
    FakeArchiveStorage m_storage;
    QIfPtr<FakeUser> m_admin { new FakeUser(QStringLiteral("admin"), QStringLiteral("Ada Admin")) };
    QIfPtr<FakeUser> m_searcher { new FakeUser(QStringLiteral("searcher"), QStringLiteral("Sam Searcher")) };
    QIfPtr<FakeUser> m_blind { new FakeUser(QStringLiteral("blind")) };
    QIfPtr<FakeUser> m_nobody { new FakeUser(QStringLiteral("nobody")) };
    std::unique_ptr<QCorePluginMotionSearch> m_plugin;
};

} // namespace

TEST_F(MotionSearchPluginTest, BadStartsAreRefusedAndLeaveTheLastSearchAlone)
{
    start();
    recordTwelveEvents();
    auto good = startCmd(10000, 12400);
    ASSERT_EQ(send(good.get()), IfCmdBase::Success);
    const QString id = good->res().id;
    EXPECT_TRUE(id.startsWith("search"));
    m_pool.runAll();
    struct Case
    {
        const char* name;
        qint64 from, to;
        int sensitivity;
    };
    for (const Case& c : { Case { "from 0", 0, 5000, 200 }, Case { "to 0", 1000, 0, 200 },
             Case { "from equal to to", 5000, 5000, 200 }, Case { "from after to", 6000, 5000, 200 },
             Case { "sensitivity 0", 1000, 5000, 0 }, Case { "sensitivity 256", 1000, 5000, 256 } }) {
        SCOPED_TRACE(c.name);
        auto bad = startCmd(c.from, c.to, c.sensitivity);
        EXPECT_EQ(send(bad.get()), IfCmdBase::InvalidArgument);
        EXPECT_EQ(m_plugin->state()->id(), id);
        EXPECT_TRUE(m_plugin->state()->finished());
    }
    EXPECT_EQ(m_plugin->state()->resultCount(), 12);
}

TEST_F(MotionSearchPluginTest, RightsDecideWhoSearchesAndWhoSeesASearch)
{
    start();
    recordTwelveEvents();
    // Without the right to search, or without the recording's right for the camera.
    EXPECT_EQ(send(startCmd(10000, 12400, 200, m_nobody.get()).get()), IfCmdBase::PermissionDenied);
    EXPECT_EQ(send(startCmd(10000, 12400, 200, m_blind.get()).get()), IfCmdBase::PermissionDenied);
    auto own = startCmd(10000, 12400, 200, m_searcher.get());
    ASSERT_EQ(send(own.get()), IfCmdBase::Success);
    // Another start while it waits or runs: busy.
    EXPECT_EQ(send(startCmd(10000, 12400).get()), IfCmdBase::ServerBusy);
    m_pool.runAll();
    auto mine = poll(own->res().id, 0, -1, m_searcher.get());
    EXPECT_EQ(mine->res().totalCount, 12);
    EXPECT_TRUE(mine->res().finished);
    EXPECT_EQ(mine->res().user, "Sam Searcher(searcher)@10.0.0.7");
    EXPECT_EQ(mine->res().camera, 3);
    EXPECT_TRUE(mine->res().device.isEmpty());

    // A new search: polls with the old id by the searcher get an empty answer; an administrator
    // sees the current search whatever id.
    auto next = startCmd(10000, 12400);
    ASSERT_EQ(send(next.get()), IfCmdBase::Success);
    EXPECT_NE(next->res().id, own->res().id);
    m_pool.runAll();
    auto stale = poll(own->res().id, 0, -1, m_searcher.get());
    EXPECT_EQ(stale->res().totalCount, 0);
    EXPECT_FALSE(stale->res().finished);
    EXPECT_EQ(poll(QStringLiteral("whatever"), 0, -1, m_admin.get())->res().totalCount, 12);
    EXPECT_EQ(poll(QString(), 0, -1)->res().user, "Local System");
    // Cancelling someone else's search is refused.
    auto cancel = make<IfMotionSearchCancel>(m_searcher.get());
    cancel->req().id = own->res().id;
    EXPECT_EQ(send(cancel.get()), IfCmdBase::PermissionDenied);
}

TEST_F(MotionSearchPluginTest, AStatePollPagesThroughTheResults)
{
    start();
    recordTwelveEvents();
    auto cmd = startCmd(10000, 12400);
    ASSERT_EQ(send(cmd.get()), IfCmdBase::Success);
    m_pool.runAll();
    const QString id = cmd->res().id;
    struct Case
    {
        int start, count, first, size;
    };
    for (const Case& c : { Case { 5, 10, 5, 7 }, Case { 0, -1, 0, 12 }, Case { 4, -1, 4, 8 }, Case { -3, -1, 0, 12 }, Case { -3, 5, 0, 2 },
             Case { 12, 5, 0, 0 }, Case { 3, 0, 0, 0 }, Case { 2147483000, 2147483000, 0, 0 } }) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.count));
        auto state = poll(id, c.start, c.count);
        EXPECT_EQ(state->res().totalCount, 12);
        ASSERT_EQ(state->res().results.size(), c.size);
        if (c.size > 0) {
            EXPECT_EQ(state->res().results[0].time1, 10000 + 200 * c.first);
        }
    }
    // The recording ends at 12.3 s, before the end time.
    EXPECT_EQ(poll(id, 0, -1)->res().progress, 100 * 2300 / 2400);
}

TEST_F(MotionSearchPluginTest, ACancelStopsTheSearchAndUnloadedHandlersSayNotSupported)
{
    start(false, false);
    EXPECT_EQ(send(startCmd(10000, 12400).get()), IfCmdBase::NotSupported);
    EXPECT_EQ(send(make<IfMotionSearchCancel>().get()), IfCmdBase::NotSupported);
    EXPECT_EQ(send(make<IfMotionSearchGetMetaChannels>().get()), IfCmdBase::NotSupported);
    EXPECT_EQ(poll(QString(), 0, -1)->res().totalCount, 0);
    m_plugin->load();
    recordTwelveEvents();
    auto cmd = startCmd(10000, 12400);
    ASSERT_EQ(send(cmd.get()), IfCmdBase::Success);
    // The waiting search is dropped by a cancel of any id: it never runs, the state stays unfinished.
    auto cancel = make<IfMotionSearchCancel>();
    cancel->req().id = QStringLiteral("other");
    EXPECT_EQ(send(cancel.get()), IfCmdBase::Success);
    m_pool.runAll();
    EXPECT_FALSE(m_plugin->state()->finished());
    EXPECT_EQ(m_plugin->state()->resultCount(), 0);
    // A new start is taken.
    EXPECT_EQ(send(startCmd(10000, 12400).get()), IfCmdBase::Success);
}

TEST_F(MotionSearchPluginTest, WithoutTheMetadataServiceFastSearchChannelsAreNotSupported)
{
    start();
    auto add = make<IfMotionSearchAddMetaChannel>();
    add->req().camera = 3;
    EXPECT_EQ(send(add.get()), IfCmdBase::NotSupported);
    auto del = make<IfMotionSearchDelMetaChannel>();
    del->req().camera = 3;
    EXPECT_EQ(send(del.get()), IfCmdBase::NotSupported);
    auto list = make<IfMotionSearchGetMetaChannels>();
    EXPECT_EQ(send(list.get()), IfCmdBase::Success);
    EXPECT_TRUE(list->res().cameras.isEmpty());
    m_plugin->save();
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/core/local/conn1/MotionSearch.ini"));
}

TEST_F(MotionSearchPluginTest, FastSearchChannelsAreAddedKeptAndRemoved)
{
    start(true);
    const auto add = [&](int camera, IfUnknownObject* user = nullptr) {
        auto cmd = make<IfMotionSearchAddMetaChannel>(user);
        cmd->req().camera = camera;
        return send(cmd.get());
    };
    const auto del = [&](int camera) {
        auto cmd = make<IfMotionSearchDelMetaChannel>();
        cmd->req().camera = camera;
        return send(cmd.get());
    };
    EXPECT_EQ(add(3, m_searcher.get()), IfCmdBase::PermissionDenied);
    EXPECT_EQ(add(3), IfCmdBase::Success);
    EXPECT_EQ(add(3), IfCmdBase::Success);
    EXPECT_EQ(add(5, m_admin.get()), IfCmdBase::Success);
    EXPECT_EQ(add(7), IfCmdBase::InvalidArgument);
    EXPECT_EQ(add(-1), IfCmdBase::InvalidArgument);
    EXPECT_EQ(m_metadata.providerCount(), 2);
    EXPECT_NE(m_metadata.provider(3, IfFrameMeta::MOTION), nullptr);
    IfDeviceInfo* device = nullptr;
    ASSERT_TRUE(m_devices.device(QStringLiteral("hux"), &device));
    const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
    EXPECT_TRUE(device->hasItemProperty(QStringLiteral("video"), 3, QStringLiteral("motionData")));
    auto list = make<IfMotionSearchGetMetaChannels>(m_admin.get());
    EXPECT_EQ(send(list.get()), IfCmdBase::Success);
    QList<qint32> cameras = list->res().cameras;
    std::sort(cameras.begin(), cameras.end());
    EXPECT_EQ(cameras, QList<qint32>({ 3, 5 }));

    EXPECT_EQ(del(7), IfCmdBase::InvalidArgument);
    EXPECT_EQ(del(5), IfCmdBase::Success);
    EXPECT_EQ(m_metadata.provider(5, IfFrameMeta::MOTION), nullptr);
    // The list outlives the settings connection; the channels come back at the next load.
    m_plugin->save();
    EXPECT_EQ(m_metadata.providerCount(), 0);
    EXPECT_FALSE(device->hasItemProperty(QStringLiteral("video"), 3, QStringLiteral("motionData")));
    QSettings stored(m_dir.path() + "/core/local/conn1/MotionSearch.ini", QSettings::IniFormat);
    EXPECT_EQ(stored.value("MotionSearch/motionDataChannels").toList(), QVariantList({ 3 }));
    m_plugin->load();
    EXPECT_NE(m_metadata.provider(3, IfFrameMeta::MOTION), nullptr);
    EXPECT_EQ(m_metadata.providerCount(), 1);
}

TEST_F(MotionSearchPluginTest, AFastSearchChannelChangeTheFileCannotTakeIsRefusedWithTheReason)
{
    SmallVolume volume(m_dir.path() + "/volume", "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    m_settings.disconnect();
    m_settings.setRoot(volume.path());
    m_settings.connect(QStringLiteral("conn1"));
    start(true);
    auto first = make<IfMotionSearchAddMetaChannel>();
    first->req().camera = 3;
    ASSERT_EQ(send(first.get()), IfCmdBase::Success);
    ASSERT_TRUE(volume.makeReadOnly());
    const QString file = volume.path() + "/core/local/conn1/MotionSearch.ini";
    struct Case
    {
        const char* what;
        std::function<QIfPtr<IfCmdBase>()> run;
    };
    const Case cases[] = {
        { "an add", [&] {
             auto cmd = make<IfMotionSearchAddMetaChannel>();
             cmd->req().camera = 5;
             send(cmd.get());
             return QIfPtr<IfCmdBase>(cmd);
         } },
        { "a removal", [&] {
             auto cmd = make<IfMotionSearchDelMetaChannel>();
             cmd->req().camera = 3;
             send(cmd.get());
             return QIfPtr<IfCmdBase>(cmd);
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QIfPtr<IfCmdBase> cmd = c.run();
        EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
        EXPECT_EQ(cmd->errorText(),
            "The fast search channels cannot be saved: \"" + file + "\": it is read-only ("
                + QString::fromLocal8Bit(strerror(EROFS)) + ").");
        EXPECT_EQ(m_metadata.providerCount(), 1);
        EXPECT_NE(m_metadata.provider(3, IfFrameMeta::MOTION), nullptr);
        QSettings stored(file, QSettings::IniFormat);
        EXPECT_EQ(stored.value("MotionSearch/motionDataChannels").toList(), QVariantList({ 3 }));
    }
    ASSERT_TRUE(volume.makeWritable());
    m_plugin->save();
    m_plugin->load();
    EXPECT_EQ(m_metadata.providerCount(), 1);
    EXPECT_NE(m_metadata.provider(3, IfFrameMeta::MOTION), nullptr);
    m_plugin->save();
}

TEST_F(MotionSearchPluginTest, AFastSearchChannelHandsItsLevelsToTheNextKeyFrame)
{
    registerMotionSearchMessages(&m_io);
    // No such live channel here: the frames come from the test.
    QMotionFastSearchChannel channel(&m_app, QStringLiteral("video..live..0..hux..3"));
    const auto picture = [&](qint64 time, uchar luma) {
        IfFrame* frame = nullptr;
        EXPECT_TRUE(m_frames.allocateVideo(&frame, 64, 64, 0));
        frame->meta()->setTime(time);
        IfFrameRaw* raw = frame->raw();
        for (int plane = 0; plane < 3; ++plane)
            for (int r = 0; r < (plane == 0 ? 64 : 32); ++r)
                std::fill_n(frame->data() + raw->offset(plane) + r * raw->stride(plane), plane == 0 ? 64 : 32,
                    uchar(plane == 0 ? luma : 128));
        return QIfPtr<IfFrame>::adopt(frame);
    };
    const auto keyFrame = [&](bool key) {
        IfFrame* frame = nullptr;
        EXPECT_TRUE(m_frames.allocate(4, &frame));
        frame->meta()->setCodec(IfFrame::VideoH264);
        frame->meta()->setFrameType(key ? IfFrameMeta::KeyFrame : 0);
        return QIfPtr<IfFrame>::adopt(frame);
    };
    const auto handed = [&](const QIfPtr<IfFrame>& frame, QMotionSearchMetaData* data) {
        IfMotionSearchMetaMsg* found = nullptr;
        if (!frame->meta()->queryExData(IfFrameMeta::MOTION, IfMotionSearchMetaMsg::IID, reinterpret_cast<void**>(&found))
            || !found)
            return false;
        *data = found->data();
        found->release();
        return true;
    };
    QMotionSearchMetaData data;
    // Before any picture: time 0 and no motion, twice in a row.
    for (int i = 0; i < 2; ++i) {
        const QIfPtr<IfFrame> key = keyFrame(true);
        channel.frameMetadata(IfFrameMeta::MOTION, key->meta());
        ASSERT_TRUE(handed(key, &data));
        EXPECT_EQ(data.time, 0);
        EXPECT_EQ(*std::max_element(data.motionMask.begin(), data.motionMask.end()), 0);
    }
    channel.onFrame(picture(1000, 50).get(), 1);
    channel.onFrame(picture(1300, 150).get(), 1);
    channel.onFrame(picture(1400, 250).get(), 1); // too soon: not analysed
    channel.onFrame(picture(1600, 100).get(), 1);
    // Not a key frame, or another kind: nothing is handed over.
    const QIfPtr<IfFrame> plain = keyFrame(false);
    channel.frameMetadata(IfFrameMeta::MOTION, plain->meta());
    EXPECT_FALSE(handed(plain, &data));
    const QIfPtr<IfFrame> other = keyFrame(true);
    channel.frameMetadata(IfFrameMeta::VCA, other->meta());
    EXPECT_FALSE(handed(other, &data));
    const QIfPtr<IfFrame> key = keyFrame(true);
    channel.frameMetadata(IfFrameMeta::MOTION, key->meta());
    ASSERT_TRUE(handed(key, &data));
    // The highest level since the last hand-over (50 → 150) and the first analysed picture's time.
    EXPECT_EQ(data.time, 1000);
    EXPECT_EQ(data.motionMask[0], 100);
    EXPECT_EQ(data.motionMask[1023], 100);
    // After the hand-over the next analysed picture starts a new window with its own time.
    channel.onFrame(picture(1900, 100).get(), 1);
    const QIfPtr<IfFrame> next = keyFrame(true);
    channel.frameMetadata(IfFrameMeta::MOTION, next->meta());
    ASSERT_TRUE(handed(next, &data));
    EXPECT_EQ(data.time, 1900);
    EXPECT_EQ(data.motionMask[0], 0);
}
