// The local playback stream and map over the storage library built beside the programs: a short
// recording made by the channel writer from a camera channel, then played and mapped.

#include "archive/qcorearchive.h"
#include "archive/qcorearchivemap.h"
#include "archivetesting.h"
#include "fakelog.h"
#include "interfaces/ifarchive.h"
#include "interfaces/ifarchivemap.h"
#include "interfaces/ifarchiveplugin.h"
#include "interfaces/ifarchivestorage.h"
#include "qarchivechannelwriter.h"
#include "qarchivelocalstream.h"
#include "callbacks/qcorecallbackdirect.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qkolsarchivestoragefactory.h"
#include "qmediaframeallocator.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVector>

#include <mutex>

namespace {

const QString kArch = QStringLiteral("video..arch..0..hux..1");
const QString kPlayer = QStringLiteral("video..arch..1..hux..1");
constexpr int kPlayerNumber = 1;
constexpr int kPictures = 300; // 12 s at 25 a second
constexpr int kGop = 25;
constexpr int kTextAt = 150; // a text of the camera at 6 s

class Quiet : public IfArchiveStorageObserver
{
public:
    bool progress(const QString&) override { return true; }
    void error(const QString&) override { }
};

// What the archive player shows: picture times, and the texts of stream 0 (UTF-16 in the frame).
class PlayerView
{
public:
    explicit PlayerView(IfVideoStream* stream, bool texts = true)
        : m_stream(stream)
    {
        m_stream->encActivate(this, 0, 0);
        if (texts)
            m_stream->rawActivate(&m_raw, 0, 0);
        m_callback.connectFrame(m_stream->encodedNotifier(), this, &PlayerView::onFrame, 0, 0);
        m_callback.connectFrame(m_stream->rawNotifier(), this, &PlayerView::onRaw, 0, 0);
    }
    ~PlayerView()
    {
        m_callback.disconnectAll();
        m_stream->encRelease(this);
        m_stream->rawRelease(&m_raw);
    }
    void onFrame(IfFrame* frame, int)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The channel's own texts carry no time; recorded ones do.
        if (frame->meta()->codec() == IfFrame::VideoText) {
            if (frame->meta()->time() > 0)
                recordedTexts << frame->meta()->time();
        } else
            times << frame->meta()->time();
    }
    void onRaw(IfFrame* frame, int)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (frame->meta()->codec() == IfFrame::VideoText)
            texts << QString::fromUtf16(reinterpret_cast<const char16_t*>(frame->data()));
    }

    QList<qint64> times;
    QList<qint64> recordedTexts;
    QStringList texts;

private:
    IfVideoStream* m_stream;
    int m_raw = 0;
    QCoreCallback m_callback;
    std::mutex m_mutex;
};

class LibraryStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(factory.load());
        engine.app.setFrameAllocator(&allocator);
        engine.app.setMainThread(&engine.scheduler);
        engine.registry.registerObject(
            "map", QIfPtr<IfObjectFactory>(new QObjectFactory<QCoreArchiveMap>(&engine.app)).get());
        archive = std::make_unique<QCoreArchive>(&engine.app, QCoreArchive::ReaderCount);
        engine.app.setArchive(archive.get());

        location = dir.filePath(QStringLiteral("archive"));
        const QString data = dir.filePath(QStringLiteral("rec"));
        ASSERT_TRUE(QDir().mkpath(location));
        ASSERT_TRUE(QDir().mkpath(data));
        IfArchiveStorageBuilder* builder = factory.createBuilder();
        ASSERT_NE(builder, nullptr);
        EXPECT_TRUE(builder->begin(location, true, &quiet));
        EXPECT_TRUE(builder->addPath(data));
        EXPECT_TRUE(builder->setPathSize(data, 64));
        EXPECT_TRUE(builder->end());
        builder->destroy();
        storage = factory.createStorage();
        ASSERT_NE(storage, nullptr);
        ASSERT_TRUE(storage->open(location, false, &quiet));
        ASSERT_TRUE(storage->addChannel(kArch, QStringLiteral("Gate"), -1));
        record();
        // Closed, the library has written its last segment and its map; opened again for playback.
        storage->close();
        ASSERT_TRUE(storage->open(location, false, &quiet));
    }
    void TearDown() override
    {
        stream.reset();
        engine.scheduler.runPending();
        if (storage)
            storage->destroy();
    }

    // Times near now, so that the library's retention leaves them alone.
    static qint64 time(int n) { return start + n * ArchiveTestEngine::FrameMs; }
    // The writer records everything a camera channel sends, a text among the pictures.
    void record()
    {
        QVideoChannelObserver1* camera = engine.camera();
        QArchiveClock clock;
        clock.monotonicMs = [this] { return engine.scheduler.now(); };
        QArchiveChannelWriter writer(&engine.app, storage, kArch, &engine.scheduler, 0,
            IfArchivePlugin::RecModeAllFrames, false, 5, false, clock);
        for (int n = 0; n < kPictures; ++n) {
            camera->sendFrame(0, picture(n).get());
            if (n == kTextAt) {
                IfFrame* text = nullptr;
                ASSERT_TRUE(allocator.allocateText(&text, QStringLiteral("Door open")));
                const QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(text);
                text->meta()->setTime(time(n) + 10);
                camera->sendFrame(0, text);
            }
            engine.scheduler.advance(ArchiveTestEngine::FrameMs);
        }
    }
    // An engine picture as a camera's parser makes it: key (1) or predicted (2), a plane table.
    QIfPtr<IfFrame> picture(int n)
    {
        IfFrame* frame = nullptr;
        EXPECT_TRUE(allocator.allocate(400 + n, &frame));
        for (int i = 0; i < frame->size(); ++i)
            frame->data()[i] = uchar(n + i);
        IfFrameMeta* meta = frame->meta();
        meta->setCodec(IfFrame::VideoH264);
        meta->setFrameType(n % kGop == 0 ? IfFrameMeta::KeyFrame : 2);
        meta->setTime(time(n));
        meta->setCx(1920);
        meta->setCy(1080);
        return QIfPtr<IfFrame>::adopt(frame);
    }
    IfVideoStream* playerStream()
    {
        IfVideoChannel* channel = nullptr;
        if (!engine.registry.object(kPlayer, &channel) || !channel)
            return nullptr;
        const QIfPtr<IfVideoChannel> held = QIfPtr<IfVideoChannel>::adopt(channel);
        return channel->stream(0);
    }
    void make()
    {
        stream = std::make_unique<QArchiveLocalStream>(
            &engine.app, storage, kArch, &engine.scheduler, kPlayerNumber, nullptr);
        engine.scheduler.runPending();
    }
    static QList<qint64> times(int from, int to)
    {
        QList<qint64> out;
        for (int n = from; n < to; ++n)
            out << time(n);
        return out;
    }

    static const qint64 start;
    QMediaFrameAllocator allocator; // outlives the engine's channels and the library's frames
    ArchiveTestEngine engine;
    FakeLog log;
    QKolsArchiveStorageFactory factory { &allocator, &log, QStringLiteral(STRONGBOX_DIR) };
    std::unique_ptr<QCoreArchive> archive;
    QTemporaryDir dir;
    Quiet quiet;
    QString location;
    IfArchiveStorage* storage = nullptr;
    std::unique_ptr<QArchiveLocalStream> stream;
};

const qint64 LibraryStreamTest::start = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000 - 600000;

TEST_F(LibraryStreamTest, SeekPlaysFromTheKeyPictureAndStopsAfterTheSoughtTime)
{
    ASSERT_NE(playerStream(), nullptr);
    PlayerView view(playerStream());
    make();
    ASSERT_FALSE(view.texts.isEmpty());
    EXPECT_EQ(view.texts.last(), QStringLiteral("Cursor not set"));
    EXPECT_EQ(stream->firstTime() / 1000, start / 1000);
    EXPECT_GE(stream->lastTime(), stream->firstTime());
    EXPECT_EQ(stream->nextPosition(), 0); // no frame yet, and none lost

    // The decoder needs the group from its key picture: those up to the sought time go out.
    EXPECT_TRUE(stream->seek(time(30)));
    EXPECT_EQ(view.times, times(25, 31));
    EXPECT_EQ(stream->position(), time(30));
    EXPECT_EQ(stream->nextPosition(), time(31));
    for (int n = 0; n < 5; ++n)
        EXPECT_TRUE(stream->next());
    EXPECT_EQ(view.times.last(), time(35));
    EXPECT_EQ(stream->nextPosition(), time(36));

    // A play state other than forward (0) and backward (1): nothing to play, whatever is current.
    stream->setPlayMode(2, 4);
    EXPECT_EQ(stream->nextPosition(), IfMediaStream::NothingToPlay);
    stream->setPlayMode(0, 1);
    EXPECT_EQ(stream->nextPosition(), time(36));

    // Between two pictures: the later one is next.
    EXPECT_TRUE(stream->seek(time(60) + 15));
    EXPECT_EQ(stream->nextPosition(), time(61));

    // The camera's text comes back in its place among the pictures. The library's key-frame gate
    // closes after a text, so the rest of that group was not recorded: the next key picture follows.
    EXPECT_TRUE(stream->seek(time(kTextAt)));
    EXPECT_TRUE(stream->next());
    EXPECT_EQ(view.recordedTexts, QList<qint64>({ time(kTextAt) + 10 }));
    EXPECT_EQ(stream->nextPosition(), time(kTextAt + kGop));

    // To the end: from the last group's key picture, every picture once, then nothing.
    view.times.clear();
    EXPECT_TRUE(stream->seek(time(kPictures - kGop) - 1));
    EXPECT_EQ(stream->nextPosition(), time(kPictures - kGop));
    int steps = 0;
    while (stream->next() && steps < 2 * kGop)
        ++steps;
    // The library's own text where the recording ended comes last.
    EXPECT_EQ(steps, kGop + 1);
    EXPECT_EQ(view.times, times(kPictures - 2 * kGop, kPictures));
    ASSERT_EQ(view.recordedTexts.size(), 2);
    EXPECT_GE(view.recordedTexts.last(), time(kPictures - 1));
    EXPECT_EQ(stream->nextPosition(), IfMediaStream::NothingToPlay);
    EXPECT_FALSE(stream->next());

    // Past the recording: nothing found, yet the seek is answered.
    EXPECT_TRUE(stream->seek(time(kPictures) + 60000));
    EXPECT_EQ(stream->nextPosition(), IfMediaStream::NothingToPlay);
}

// Backwards a step shows the picture before the one shown: the decoder gets its group from the key
// picture on, the wanted picture last; fast, the key pictures alone. Forward again goes on after the
// picture shown without handing anything on twice.
TEST_F(LibraryStreamTest, BackwardsEachStepShowsThePictureBefore)
{
    PlayerView view(playerStream());
    make();
    // Before any seek there is nothing to turn round at.
    stream->setPlayMode(1, 16);
    EXPECT_EQ(stream->nextPosition(), 0);
    EXPECT_FALSE(stream->next());

    stream->setPlayMode(0, 16);
    EXPECT_TRUE(stream->seek(time(30)));
    EXPECT_EQ(view.times.last(), time(30));
    stream->setPlayMode(1, 16);
    EXPECT_EQ(stream->nextPosition(), time(29));

    struct Step
    {
        int shows; // the picture shown last
        int from; // the first picture handed on
        int next; // the picture the step after shows; -1 for none
    };
    auto play = [&](const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            view.times.clear();
            ASSERT_TRUE(stream->next()) << step.shows;
            EXPECT_EQ(view.times, times(step.from, step.shows + 1)) << step.shows;
            EXPECT_EQ(stream->position(), time(step.shows));
            EXPECT_EQ(stream->nextPosition(), step.next < 0 ? qint64(IfMediaStream::NothingToPlay) : time(step.next))
                << step.shows;
        }
    };
    // Over the key picture into the group before it.
    play({ { 29, 25, 28 }, { 28, 25, 27 }, { 27, 25, 26 }, { 26, 25, 25 }, { 25, 25, 24 }, { 24, 0, 23 } });

    // A seek while playing backwards shows the sought picture; the step after shows the one before.
    EXPECT_TRUE(stream->seek(time(80)));
    EXPECT_EQ(view.times.last(), time(80));
    EXPECT_EQ(stream->nextPosition(), time(79));

    // Fast: key pictures alone, down to the recording's first picture, then nothing.
    stream->setPlayMode(1, 256);
    EXPECT_EQ(stream->nextPosition(), time(75));
    play({ { 75, 75, 50 }, { 50, 50, 25 }, { 25, 25, 0 }, { 0, 0, -1 } });
    EXPECT_FALSE(stream->next());

    // Forward again from the first picture: the second comes next, once.
    stream->setPlayMode(0, 16);
    EXPECT_EQ(stream->nextPosition(), time(1));
    view.times.clear();
    EXPECT_TRUE(stream->next());
    EXPECT_EQ(view.times, times(1, 2));
    EXPECT_EQ(stream->nextPosition(), time(2));

    // From the end of the recording, where forward play ran out on the last picture (the library's
    // closing text carries its time), backwards goes on with the picture before it.
    EXPECT_TRUE(stream->seek(time(kPictures - 2)));
    while (stream->next()) { }
    EXPECT_EQ(view.times.last(), time(kPictures - 1));
    EXPECT_EQ(stream->nextPosition(), IfMediaStream::NothingToPlay);
    stream->setPlayMode(1, 16);
    EXPECT_EQ(stream->nextPosition(), time(kPictures - 2));
}

// The GUI's player drives the archive reader's combined stream: step back and Play Back reach the
// local stream through it, and forward play goes on from where they stopped.
TEST_F(LibraryStreamTest, ThePlayersCombinedStreamStepsBackAndPlaysBackwards)
{
    PlayerView view(playerStream());
    make();
    IfMediaStream* player = archive->reader(kPlayerNumber)->videoStream();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->seek(time(60)));
    engine.scheduler.runPending();
    EXPECT_EQ(view.times.last(), time(60));

    // Step back: one step, the picture before.
    player->setPlayMode(1, 16);
    engine.scheduler.runPending();
    EXPECT_EQ(player->nextPosition(), time(59));
    ASSERT_TRUE(player->next());
    EXPECT_EQ(view.times.last(), time(59));
    EXPECT_EQ(player->position(), time(59));

    // Play Back: each step the one before, across the key picture.
    for (int n = 58; n >= 45; --n) {
        ASSERT_TRUE(player->next()) << n;
        EXPECT_EQ(view.times.last(), time(n));
    }
    // Forward again: the picture after the one shown.
    player->setPlayMode(0, 16);
    engine.scheduler.runPending();
    EXPECT_EQ(player->nextPosition(), time(46));
    ASSERT_TRUE(player->next());
    EXPECT_EQ(view.times.last(), time(46));
}

TEST_F(LibraryStreamTest, WithoutAViewerThereIsNothingToPlay)
{
    make();
    EXPECT_FALSE(stream->seek(time(30)));
    EXPECT_EQ(stream->position(), time(30));
    EXPECT_EQ(stream->nextPosition(), IfMediaStream::NothingToPlay);
    EXPECT_FALSE(stream->next());
    // A viewer arriving seeks to where the player stands.
    archive->reader(kPlayerNumber)->videoStream()->seek(time(50));
    PlayerView view(playerStream(), false);
    engine.scheduler.runPending();
    EXPECT_EQ(stream->nextPosition(), time(51));
    EXPECT_EQ(view.times, times(50, 51));
}

TEST_F(LibraryStreamTest, TheMapColoursTheRecordingItsTextAndTheRest)
{
    IfArchiveMapEx* found = nullptr;
    ASSERT_TRUE(engine.registry.object(archivePlayerObject(kArch, kPlayerNumber, QStringLiteral("map")),
        IfArchiveMapEx::IID, reinterpret_cast<void**>(&found)));
    const QIfPtr<IfArchiveMapEx> map = QIfPtr<IfArchiveMapEx>::adopt(found);
    QArchiveLocalMap local(&engine.app, storage, kArch, &engine.scheduler, kPlayerNumber);
    ASSERT_TRUE(local.hasMapObject());
    // One hour: 1500 buckets of 2.4 s.
    archive->reader(kPlayerNumber)->setRange(start, start + 3600 * 1000);
    engine.scheduler.runPending();
    EXPECT_EQ(map->begin(), start);
    EXPECT_EQ(map->end(), start + 3600 * 1000);
    QVector<quint32> colours(QArchiveLocalMap::Buckets, 0);
    map->getData(colours.data(), colours.size());
    // 12 s of pictures are buckets 0 to 4: the camera's text at 6 s marks bucket 2 as an alarm, and
    // the library's own text where the recording ends marks bucket 4; nothing is recorded after.
    QVector<quint32> expected(QArchiveLocalMap::Buckets, 0xFF0000FFu);
    for (int k = 0; k < 5; ++k)
        expected[k] = 0xFF00FF00u;
    expected[2] = 0xFFFF0000u;
    expected[4] = 0xFFFFFF00u;
    EXPECT_EQ(colours.mid(0, 8), expected.mid(0, 8));
    EXPECT_EQ(colours, expected);

    // A range before the recording is all blue.
    archive->reader(kPlayerNumber)->setRange(start - 7200 * 1000, start - 3600 * 1000);
    engine.scheduler.runPending();
    map->getData(colours.data(), colours.size());
    EXPECT_EQ(colours, QVector<quint32>(QArchiveLocalMap::Buckets, 0xFF0000FFu));
}

} // namespace
