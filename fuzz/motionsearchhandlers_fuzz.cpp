// The motion-search plugin's handlers over hostile requests: the first byte picks the command
// (0 MotionSearchStart, 1 MotionSearchGetState, 2 MotionSearchCancel, 3 the two fast-search channel
// commands), its second bit whether a user with the search rights sends it or an in-process caller;
// the rest is the request's binary form. A started search runs at once over a short recording whose
// key frames carry motion levels.

#include "qcorepluginmotionsearch.h"

#include "app/qcoresettingsmanager.h"
#include "channels/qchannelinfo.h"
#include "devices/qdevicemanager.h"
#include "fakeapp.h"
#include "fakearchivestorage.h"
#include "fakeclockscheduler.h"
#include "fakelog.h"
#include "fakequeue.h"
#include "fakeuser.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "motionsearch/qmotionsearchmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qassert.h"
#include "qbinio.h"
#include "qmediaframeallocator.h"

#include "../tests/core_plugin_motion_search/squarecodecs.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <cstdint>

namespace {

void quiet(const char*, const char*, int) { }

struct Engine
{
    QFakeClockScheduler main;
    QFakeManualQueue pool { true };
    FakeApp app;
    FakeLog log;
    QTemporaryDir dir;
    QCoreSettingsManager settings;
    QCoreObjectManager objects;
    QIoManager io;
    QDeviceManager devices { &main, &objects, nullptr };
    QMediaFrameAllocator frames;
    SquareCodecs codecs;
    FakeArchiveStorage storage;
    QIfPtr<FakeUser> user { new FakeUser(QStringLiteral("searcher")) };
    std::unique_ptr<QCorePluginMotionSearch> plugin;

    Engine()
    {
        settings.setRoot(dir.path());
        settings.connect(QStringLiteral("conn1"));
        io.init(&app);
        objects.registerObject(QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setTaskPool(&pool);
        app.setObjects(&objects);
        app.setSettings(&settings);
        app.setIoManager(&io);
        app.setDevices(&devices);
        app.setLog(&log);
        app.setFrameAllocator(&frames);
        app.setCodecs(&codecs);
        user->grant(QStringLiteral("hux"), QStringLiteral("motionSearch"));
        user->grant(QStringLiteral("hux"), QStringLiteral("video.arch"));
        IfDeviceInfo* device = nullptr;
        if (devices.device(QStringLiteral("hux"), &device) && device) {
            device->setMaskBit(QStringLiteral("video"), 0, true, 2, -1);
            device->release();
        }
        storage.open(QStringLiteral("/archive"), false, nullptr);
        const QString channel = QChannelInfo(QStringLiteral("hux"), QStringLiteral("video"), 0, 0).name();
        storage.addChannel(channel, QStringLiteral("Camera 1"), 0);
        for (int i = 0; i < 40; ++i) {
            IfFrame* frame = nullptr;
            if (!frames.allocate(5, &frame))
                continue;
            frame->setSize(5);
            std::fill_n(frame->data(), 5, uchar(60 + (i % 3) * 50));
            frame->meta()->setCodec(IfFrame::VideoH264);
            frame->meta()->setFrameType(i % 2 == 0 ? IfFrameMeta::KeyFrame : 0);
            frame->meta()->setTime(10000 + i * 200);
            IfMotionSearchMetaMsg* meta = nullptr;
            if (i % 4 != 3 && io.create(&meta) && meta) {
                meta->data().time = 10000 + i * 200;
                meta->data().motionMask.fill(i % 5 * 60);
                frame->meta()->setExData(IfFrameMeta::MOTION, meta);
                meta->release();
            }
            storage.writer(channel)->write(frame);
            frame->release();
        }
        plugin.reset(new QCorePluginMotionSearch(QStringLiteral("hux"), &storage));
        plugin->init(&app, QString());
        plugin->start();
        plugin->load();
    }
    template <class I> void send(const QByteArray& body, bool withUser)
    {
        I* cmd = nullptr;
        if (!io.create(&cmd) || !cmd)
            return;
        const QIfPtr<I> held = QIfPtr<I>::adopt(cmd);
        QBinIoReader reader(body);
        qBinRead(reader, cmd->req());
        if (withUser) {
            cmd->setUser(user.get());
            cmd->setAddress(QStringLiteral("10.0.0.3"));
        }
        IfObjectProxy* raw = nullptr;
        if (!objects.object(QStringLiteral("object.motionSearch..hux"), &raw) || !raw)
            return;
        const QIfPtr<IfObjectProxy> object = QIfPtr<IfObjectProxy>::adopt(raw);
        object->send(cmd);
        main.runPending();
        pool.runAll();
        main.runPending();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication* app = new QCoreApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    static Engine* engine = new Engine;
    if (size < 1)
        return 0;
    const bool withUser = data[0] & 4;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), int(size - 1));
    switch (data[0] & 3) {
    case 0:
        engine->send<IfMotionSearchStart>(body, withUser);
        break;
    case 1:
        engine->send<IfMotionSearchGetState>(body, withUser);
        break;
    case 2:
        engine->send<IfMotionSearchCancel>(body, withUser);
        break;
    default:
        engine->send<IfMotionSearchAddMetaChannel>(body, withUser);
        engine->send<IfMotionSearchDelMetaChannel>(body, withUser);
        engine->send<IfMotionSearchGetMetaChannels>(body, withUser);
        break;
    }
    return 0;
}
