// The GUI archive player over the engine's remote reader, whose combined stream plays a camera of
// the fake Kols server: the player's seek, play forward, play back and stop on its own archive
// thread show the recording's pictures in order, paced by their time stamps.

#include "archive/qcorearchive.h"
#include "archive/qcorearchivemediastream.h"
#include "archive/qhuxarchive.h"
#include "archiveplayertesting.h"
#include "fakeclockscheduler.h"
#include "kolsenginekit.h"
#include "libavfixture.h"
#include "qkolsarchive.h"
#include "qkolsarchiveconnection1.h"
#include "qkolsarchivestreamvideo.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "requiretool.h"
#include "texts/qtimestamp.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qint64 recordingStart = 132000000000000000;
constexpr qint64 frameStep = 400000; // 40 ms
constexpr int recordedFrames = 75;

qint64 frameTime(int n) { return QTimestamp::fromWindowsTime(recordingStart + n * frameStep); }

class KolsPlayerRoad : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        if (libavfixture::ffmpeg().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
        ASSERT_TRUE(dir.isValid());
        codecs.addBackend(new QMediaBackendLibAV(&options));
        codecs.init();
        app.setCodecs(&codecs);
        // The engine's "mainThread" is the network loop the test runs.
        app.setMainThread(&loop.scheduler);
        ASSERT_NO_FATAL_FAILURE(startEngine());
        configure(0, QJsonObject());
        channel = FakeVideoChannel::create();
        objects.channels.insert(device->channelObject(QStringLiteral("video"), 0, 0), channel);
        env.random = [] { return 0u; };

        const QString file = dir.filePath(QStringLiteral("rec.m4v"));
        ASSERT_TRUE(libavfixture::run({ "-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-frames:v",
            QString::number(recordedFrames), "-c:v", "mpeg4", "-g", "25", "-bf", "0", "-f", "m4v", file }));
        expected = libavfixture::frameMd5(file);
        ASSERT_EQ(expected.size(), recordedFrames);
        fake.command({ { "cmd", "recording" }, { "camera", 0 }, { "file", file }, { "format", "m4v" },
            { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144)) }, { "time", recordingStart },
            { "step", frameStep } });

        coreArchive = std::make_unique<QCoreArchive>(&app, QCoreArchive::ReaderCount);
        app.setArchive(coreArchive.get());
        set = std::make_unique<QKolsArchive>(
            &app, &loop.scheduler, &factory, server, device.get(), 0x1, 0, 0, env);
        archiveConnection = set->connection(0, 0);
        ASSERT_NE(archiveConnection, nullptr);
        combined = dynamic_cast<QCoreArchiveMediaStream*>(
            coreArchive->reader(QCoreArchive::RemoteReader)->videoStream());
        ASSERT_NE(combined, nullptr);
        hux.coreApp = &app;
        hux.gui = &gui;
        service = std::make_unique<QHuxArchive>(nullptr, &hux);
        service->start();
        player = service->player(QCoreArchive::RemoteReader);
        ASSERT_NE(player, nullptr);
        // A display watches the camera: the stream opens its reader and logs in.
        channel->setRawActive(0, true);
        ASSERT_TRUE(fake.waitFor([&] { return archiveConnection->isLoggedIn(); }))
            << archiveConnection->statusText().toStdString();
    }
    void TearDown() override
    {
        if (service)
            service->stop();
        service.reset();
        set.reset();
        app.setArchive(nullptr);
        coreArchive.reset();
        KolsEngineKit::TearDown();
        codecs.exit();
    }
    // The checksums of the pictures shown since mark.
    QList<QByteArray> shown(int mark = 0)
    {
        QList<QByteArray> sums;
        const auto raw = channel->rawFrames();
        for (int i = mark; i < raw.size(); ++i)
            if (raw[i].frame->meta()->codec() != IfFrame::VideoText)
                sums << libavfixture::md5(libavfixture::packedPlanes(raw[i].frame.get()));
        return sums;
    }
    int pictures() { return shown().size(); }

    QTemporaryDir dir;
    QList<QByteArray> expected;
    QMediaCodecFactory codecs { nullptr, nullptr, nullptr, nullptr, &allocator };
    QIfPtr<FakeVideoChannel> channel;
    QKolsArchiveEnv env;
    std::unique_ptr<QCoreArchive> coreArchive;
    std::unique_ptr<QKolsArchive> set;
    QKolsArchiveConnection1* archiveConnection = nullptr;
    QCoreArchiveMediaStream* combined = nullptr;
    QFakeClockScheduler gui;
    ArchiveHux hux;
    std::unique_ptr<QHuxArchive> service;
    ArchivePlayerInterface* player = nullptr;
};

} // namespace

TEST_F(KolsPlayerRoad, SeekPlayForwardAndBackShowTheRecordingInOrder)
{
    player->seek(frameTime(30));
    ASSERT_TRUE(fake.waitFor([&] { return !player->isSyncing() && player->currentTime() == frameTime(30); }))
        << player->currentTime();
    // The pictures on the way from the key frame to the target.
    EXPECT_EQ(shown(), expected.mid(25, 6));
    EXPECT_EQ(player->minTime(), frameTime(0));
    EXPECT_EQ(player->maxTime(), frameTime(recordedFrames - 1));

    // Forward at real speed: the next pictures, each once, in order.
    int mark = channel->rawFrames().size();
    player->playForw();
    EXPECT_EQ(player->state(), ArchivePlayerInterface::PlayForw);
    ASSERT_TRUE(fake.waitFor([&] { return shown(mark).size() >= 10; }, 20000)) << shown(mark).size();
    player->stop();
    EXPECT_EQ(player->state(), ArchivePlayerInterface::Stopped);
    QList<QByteArray> forward = shown(mark);
    ASSERT_GE(forward.size(), 10);
    EXPECT_EQ(forward, expected.mid(31, forward.size()));
    const qint64 stoppedAt = player->currentTime();
    EXPECT_EQ(stoppedAt, frameTime(30 + forward.size()));
    // Stopped: nothing more comes.
    const int still = channel->rawFrames().size();
    loop.spin(200);
    EXPECT_EQ(channel->rawFrames().size(), still);

    // Back from there: the same pictures in reverse.
    mark = channel->rawFrames().size();
    player->playBack();
    ASSERT_TRUE(fake.waitFor([&] { return shown(mark).size() >= 8; }, 20000)) << shown(mark).size();
    player->stop();
    const QList<QByteArray> backward = shown(mark);
    const int last = 30 + forward.size();
    QList<QByteArray> reversed;
    for (int n = last - 1; n >= 0 && reversed.size() < backward.size(); --n)
        reversed << expected[n];
    EXPECT_EQ(backward, reversed);
    EXPECT_EQ(player->currentTime(), frameTime(last - backward.size()));

    // A seek two seconds on shows that moment's picture last.
    mark = channel->rawFrames().size();
    player->seek(frameTime(10) + 2000);
    ASSERT_TRUE(fake.waitFor([&] { return !player->isSyncing() && player->currentTime() == frameTime(60); }))
        << player->currentTime();
    ASSERT_FALSE(shown(mark).isEmpty());
    EXPECT_EQ(shown(mark).last(), expected[60]);

    // Fast forward from the start: later pictures of the recording, never an earlier one again.
    player->seek(frameTime(0));
    ASSERT_TRUE(fake.waitFor([&] { return !player->isSyncing() && player->currentTime() == frameTime(0); }));
    mark = channel->rawFrames().size();
    player->fastPlayForw();
    EXPECT_EQ(player->state(), ArchivePlayerInterface::FastPlayForw);
    ASSERT_TRUE(fake.waitFor([&] { return player->currentTime() >= frameTime(25); }, 20000))
        << player->currentTime();
    player->stop();
    int previous = -1;
    for (const QByteArray& sum : shown(mark)) {
        const int index = int(expected.indexOf(sum));
        ASSERT_GE(index, 0) << "a picture of the recording";
        EXPECT_GT(index, previous) << "in order";
        previous = index;
    }
    EXPECT_GE(previous, 25);
}
