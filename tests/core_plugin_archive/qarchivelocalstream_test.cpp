#include "qarchivelocalstream.h"

#include "archive/qcorearchive.h"
#include "archive/qcorearchivemap.h"
#include "archivetesting.h"
#include "assertcapture.h"
#include "fakearchivestorage.h"
#include "fakeframeallocator.h"
#include "interfaces/ifarchive.h"
#include "interfaces/ifarchivemap.h"
#include "interfaces/ifarchiveplugin.h"
#include "interfaces/ifarchivestorage.h"
#include "qarchivechannelwriter.h"
#include "callbacks/qcorecallbackdirect.h"
#include "callbacks/qcorecallbackqueued.h"

#include <gtest/gtest.h>

#include <QtCore/QVector>

#include <functional>
#include <mutex>

namespace {

const QString kArch = QStringLiteral("video..arch..0..hux..1");
const QString kPlayer = QStringLiteral("video..arch..1..hux..1");
constexpr int kPlayerNumber = 1;

class TextAllocator : public FakeFrameAllocator
{
public:
    bool allocateText(IfFrame** out, const QString& text) override
    {
        if (!out)
            return false;
        *out = FakeMediaFrame::createText(text).detach();
        return true;
    }
};

// What an archive player shows: the encoded frames and the texts of a channel's stream 0.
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
        if (frame->meta()->codec() != IfFrame::VideoText)
            times << frame->meta()->time();
    }
    void onRaw(IfFrame* frame, int)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (frame->meta()->codec() == IfFrame::VideoText)
            texts << static_cast<FakeMediaFrame*>(frame)->text();
    }

    QList<qint64> times;
    QStringList texts;

private:
    IfVideoStream* m_stream;
    int m_raw = 0;
    QCoreCallback m_callback;
    std::mutex m_mutex;
};

class Observer : public IfMediaStreamObserver
{
public:
    void stateChanged(IfMediaStream*, qint64 position) override { told << position; }
    QList<qint64> told;
};

class LocalStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.app.setFrameAllocator(&allocator);
        engine.app.setMainThread(&engine.scheduler);
        engine.registry.registerObject(
            "map", QIfPtr<IfObjectFactory>(new QObjectFactory<QCoreArchiveMap>(&engine.app)).get());
        archive = std::make_unique<QCoreArchive>(&engine.app, QCoreArchive::ReaderCount);
        engine.app.setArchive(archive.get());
        if (!storage.isOpen()) {
            ASSERT_TRUE(storage.open(QStringLiteral("/archive"), false, nullptr));
        }
        ASSERT_TRUE(storage.addChannel(kArch, QStringLiteral("Gate"), 1));
    }
    void TearDown() override
    {
        stream.reset();
        engine.scheduler.runPending();
    }

    // 100 recorded pictures, a key picture each second.
    void record()
    {
        IfArchiveStorageWriter* writer = storage.writer(kArch);
        for (int n = 0; n < 100; ++n)
            writer->write(ArchiveTestFrame::create(time(n), n % 25 == 0).get());
    }
    static qint64 time(int n) { return 1700000000000LL + n * 40; }
    // The player's map over [from, to), filled by the fake's map reader in every bucket: an emptied
    // strip shows whether it was read again.
    struct WatchedStrip
    {
        QIfPtr<IfArchiveMapEx> map;
        qint64 from = 0;
        qint64 to = 0;
        QVector<quint32> colours() const
        {
            QVector<quint32> colours(QArchiveLocalMap::Buckets, 0);
            map->getData(colours.data(), colours.size());
            return colours;
        }
        void clear() const
        {
            const QVector<quint32> empty(QArchiveLocalMap::Buckets, 0);
            map->setData(from, to, from, to, empty.constData(), empty.size());
        }
    };
    WatchedStrip watchedStrip(qint64 from, qint64 to)
    {
        IfArchiveMapEx* found = nullptr;
        engine.registry.object(archivePlayerObject(kArch, kPlayerNumber, QStringLiteral("map")), IfArchiveMapEx::IID,
            reinterpret_cast<void**>(&found));
        return { QIfPtr<IfArchiveMapEx>::adopt(found), from, to };
    }
    IfVideoStream* playerStream()
    {
        IfVideoChannel* channel = nullptr;
        if (!engine.registry.object(kPlayer, &channel) || !channel)
            return nullptr;
        const QIfPtr<IfVideoChannel> held = QIfPtr<IfVideoChannel>::adopt(channel);
        return channel->stream(0);
    }
    void make(QArchiveChannelWriter* writer = nullptr)
    {
        stream = std::make_unique<QArchiveLocalStream>(
            &engine.app, &storage, kArch, &engine.scheduler, kPlayerNumber, writer);
        engine.scheduler.runPending();
    }

    ArchiveTestEngine engine;
    TextAllocator allocator;
    std::unique_ptr<QCoreArchive> archive;
    FakeArchiveStorage storage;
    std::unique_ptr<QArchiveLocalStream> stream;
};

TEST_F(LocalStreamTest, SeekShowsTheFirstFrameAfterTheSoughtTime)
{
    record();
    ASSERT_TRUE(playerStream());
    PlayerView view(playerStream());
    make();
    EXPECT_EQ(stream->name(), QStringLiteral("LOCAL STREAM ") + kArch);
    EXPECT_EQ(stream->playerObject(), kPlayer);
    EXPECT_TRUE(stream->hasObserver()); // the player's archive reader
    Observer second;
    EXPECT_FALSE(stream->registerObserver(&second));
    EXPECT_FALSE(stream->unregisterObserver(&second));

    EXPECT_TRUE(stream->seek(time(30)));
    EXPECT_EQ(stream->position(), time(30));
    EXPECT_EQ(stream->nextPosition(), time(31));
    EXPECT_EQ(view.times, QList<qint64>({ time(30) }));
    for (int n = 0; n < 5; ++n)
        EXPECT_TRUE(stream->next());
    EXPECT_EQ(stream->nextPosition(), time(36));
    EXPECT_EQ(view.times.last(), time(35));

    // A play state other than forward (0) and backward (1): nothing to play, whatever is current.
    stream->setPlayMode(2, 4);
    EXPECT_EQ(stream->mode(), 2);
    EXPECT_EQ(stream->speed(), 4);
    EXPECT_EQ(stream->nextPosition(), IfMediaStream::NothingToPlay);
    stream->setPlayMode(0, 1);
    EXPECT_EQ(stream->nextPosition(), time(36));

    // The end of the recording: the last frame goes out, then there is nothing.
    EXPECT_TRUE(stream->seek(time(98)));
    EXPECT_TRUE(stream->next());
    EXPECT_EQ(stream->nextPosition(), IfMediaStream::NothingToPlay);
    EXPECT_FALSE(stream->next());
    ASSERT_FALSE(view.texts.isEmpty());
    EXPECT_EQ(view.texts.last(), QStringLiteral("Cursor not set"));
}

// The channel goes on recording after the stream is made: the range the player reads (the stream's,
// and the reader's combined stream's) ends at the newest picture written, and starts at the oldest.
TEST_F(LocalStreamTest, TheRangeFollowsTheRecordingWhileItGoesOn)
{
    IfArchiveStorageWriter* writer = storage.writer(kArch);
    for (int n = 10; n < 50; ++n)
        writer->write(ArchiveTestFrame::create(time(n), n % 25 == 0).get());
    PlayerView view(playerStream());
    make();
    IfMediaStream* combined = archive->reader(kPlayerNumber)->videoStream();
    ASSERT_TRUE(combined->seek(time(30)));
    EXPECT_EQ(stream->firstTime(), time(10));
    EXPECT_EQ(stream->lastTime(), time(49));
    EXPECT_EQ(combined->lastTime(), time(49));

    for (int n = 50; n < 100; ++n)
        writer->write(ArchiveTestFrame::create(time(n), n % 25 == 0).get());
    EXPECT_EQ(stream->lastTime(), time(99));
    EXPECT_EQ(combined->lastTime(), time(99));
    // Older pictures than the first written (another channel's) move the start.
    ASSERT_TRUE(storage.addChannel(QStringLiteral("video..arch..0..hux..2"), QStringLiteral("Yard"), 2));
    storage.writer(QStringLiteral("video..arch..0..hux..2"))
        ->write(ArchiveTestFrame::create(time(0), true).get());
    EXPECT_EQ(stream->firstTime(), time(0));
    EXPECT_EQ(combined->firstTime(), time(0));
}

TEST_F(LocalStreamTest, TheObserverHearsOnlyOfGettingOrLosingAFrame)
{
    record();
    engine.app.setArchive(nullptr);
    QAssertCapture capture;
    make();
    EXPECT_TRUE(capture.contains(
        QStringLiteral("Q_VERIFY(m_app->archive()->reader(player)->registerVideoStream(this))")));
    Observer observer;
    ASSERT_TRUE(stream->registerObserver(&observer));
    EXPECT_FALSE(stream->registerObserver(&observer));

    // Nobody watches: false, and the position is lost.
    EXPECT_FALSE(stream->seek(time(10)));
    EXPECT_EQ(stream->position(), time(10));
    EXPECT_EQ(stream->nextPosition(), IfMediaStream::NothingToPlay);
    EXPECT_EQ(observer.told, QList<qint64>({ IfMediaStream::NothingToPlay }));
    EXPECT_FALSE(stream->seek(time(20)));
    EXPECT_EQ(observer.told.size(), 1);

    PlayerView view(playerStream());
    EXPECT_TRUE(stream->seek(time(40)));
    EXPECT_EQ(observer.told.last(), time(41));
    EXPECT_TRUE(stream->seek(time(50)));
    EXPECT_TRUE(stream->next());
    EXPECT_EQ(observer.told.size(), 2);
    EXPECT_TRUE(stream->unregisterObserver(&observer));
    stream.reset();
    EXPECT_TRUE(capture.contains(
        QStringLiteral("Q_VERIFY(m_app->archive()->reader(m_player)->unregisterVideoStream(this))")));
}

TEST_F(LocalStreamTest, WithoutAReaderThePlayerShowsArchiveNotOpen)
{
    storage.removeChannel(kArch);
    PlayerView view(playerStream());
    make();
    ASSERT_FALSE(view.texts.isEmpty());
    EXPECT_EQ(view.texts.last(), QStringLiteral("Archive not open"));
    EXPECT_FALSE(stream->seek(time(1)));
    EXPECT_EQ(stream->nextPosition(), IfMediaStream::NothingToPlay);
    EXPECT_FALSE(stream->next());
}

TEST_F(LocalStreamTest, ActivationSeeksToThePlayersPosition)
{
    record();
    make();
    // The player moves while nobody watches: the stream has nothing yet.
    archive->reader(kPlayerNumber)->videoStream()->seek(time(30));
    EXPECT_EQ(stream->nextPosition(), IfMediaStream::NothingToPlay);
    PlayerView view(playerStream(), false);
    engine.scheduler.runPending();
    EXPECT_EQ(stream->nextPosition(), time(31));
    EXPECT_EQ(view.times, QList<qint64>({ time(30) }));
}

// The stream sought while nobody watched, where the player found nothing to play (its position is
// none): the view that comes gets what lies at the time sought, not the first status.
TEST_F(LocalStreamTest, ActivationReadsTheTimeSoughtWhenThePlayerHasNoPosition)
{
    record();
    make();
    EXPECT_FALSE(stream->seek(time(40)));
    EXPECT_LE(archive->reader(kPlayerNumber)->videoStream()->position(), 0);
    PlayerView view(playerStream(), false);
    engine.scheduler.runPending();
    EXPECT_EQ(view.times, QList<qint64>({ time(40) }));
    EXPECT_EQ(stream->nextPosition(), time(41));
}

// A view's activation reaches the stream on the task queue, after whatever the player did meanwhile:
// the view that was there for a seek and its steps is given nothing again (it would show the
// pictures from the key picture on a second time), one that came after them is given the position.
TEST_F(LocalStreamTest, AnActivationGivesThePositionOnlyToAViewThatCameAfterItsPictures)
{
    struct Case
    {
        const char* name;
        // The player's moves and the views' comings and goings before the queue runs; the view
        // that watches at the end.
        std::function<std::unique_ptr<PlayerView>()> before;
        QList<qint64> shown;
    };
    const auto view = [this](bool texts = false) { return std::make_unique<PlayerView>(playerStream(), texts); };
    const QList<Case> cases {
        { "a view there for the seek and two steps",
            [&] {
                auto watching = view();
                EXPECT_TRUE(stream->seek(time(30)));
                EXPECT_TRUE(stream->next());
                EXPECT_TRUE(stream->next());
                return watching;
            },
            { time(30), time(31), time(32) } },
        { "a view that came after a seek nobody watched",
            [&] {
                EXPECT_FALSE(stream->seek(time(30)));
                return view();
            },
            { time(30) } },
        { "a view that came after the one that watched the seek went",
            [&] {
                auto first = view();
                EXPECT_TRUE(stream->seek(time(30)));
                first.reset();
                return view();
            },
            { time(30) } },
        { "a view that came beside the one that watched the seek",
            [&] {
                auto first = view();
                EXPECT_TRUE(stream->seek(time(30)));
                // Another kind of consumer (texts as well as frames): the stream's first of its kind.
                auto second = view(true);
                first.reset();
                return second;
            },
            { time(30) } },
    };
    record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        std::unique_ptr<PlayerView> watching = c.before();
        engine.scheduler.runPending();
        EXPECT_EQ(watching->times.mid(watching->times.size() - c.shown.size()), c.shown);
        // Nothing is handed twice, and play goes on from where it stood.
        const qint64 last = c.shown.last();
        EXPECT_EQ(watching->times.count(last), 1);
        EXPECT_EQ(stream->nextPosition(), last + ArchiveTestEngine::FrameMs);
        watching.reset();
        stream.reset();
        engine.scheduler.runPending();
    }
}

TEST_F(LocalStreamTest, RecordCommandsReachTheCurrentWriter)
{
    QArchiveClock clock;
    clock.monotonicMs = [this] { return engine.scheduler.now(); };
    QArchiveChannelWriter first(
        &engine.app, &storage, kArch, &engine.scheduler, 0, 2, false, 0, false, clock);
    QArchiveChannelWriter second(
        &engine.app, &storage, kArch, &engine.scheduler, 0, 2, false, 0, false, clock);
    make(&first);
    auto send = [&] {
        IfArchiveRecordStart* cmd = nullptr;
        EXPECT_TRUE(engine.messages.create(&cmd));
        const QIfPtr<IfArchiveRecordStart> held = QIfPtr<IfArchiveRecordStart>::adopt(cmd);
        cmd->req().record.id = QStringLiteral("A");
        cmd->req().record.mode = 0;
        stream->archiveRecordStart(0, cmd);
        return cmd->state();
    };
    EXPECT_EQ(send(), IfCmdBase::Success);
    EXPECT_EQ(first.effectiveMode(), 0);
    stream->setWriter(&second);
    EXPECT_EQ(send(), IfCmdBase::Success);
    EXPECT_EQ(second.effectiveMode(), 0);
    stream->setWriter(nullptr);
    EXPECT_EQ(send(), IfCmdBase::Cancelled);
}

TEST_F(LocalStreamTest, MapOfAnHourIsFifteenHundredBuckets)
{
    IfArchiveMapEx* found = nullptr;
    ASSERT_TRUE(engine.registry.object(archivePlayerObject(kArch, kPlayerNumber, QStringLiteral("map")),
        IfArchiveMapEx::IID, reinterpret_cast<void**>(&found)));
    const QIfPtr<IfArchiveMapEx> map = QIfPtr<IfArchiveMapEx>::adopt(found);
    QArchiveLocalMap local(&engine.app, &storage, kArch, &engine.scheduler, kPlayerNumber);
    ASSERT_TRUE(local.hasMapObject());
    const qint64 from = time(0);
    const qint64 to = from + 3600 * 1000;
    archive->reader(kPlayerNumber)->setRange(from, to);
    engine.scheduler.runPending();
    EXPECT_EQ(map->begin(), from);
    EXPECT_EQ(map->end(), to);
    QVector<quint32> colours(QArchiveLocalMap::Buckets, 0);
    map->getData(colours.data(), colours.size());
    EXPECT_EQ(colours, QVector<quint32>(QArchiveLocalMap::Buckets, 0xFF0000FFu));

    // Without a map reader nothing is handed over.
    storage.removeChannel(kArch);
    QAssertCapture capture;
    QArchiveLocalMap none(
        &engine.app, &storage, QStringLiteral("video..live..0..hux..1"), &engine.scheduler, kPlayerNumber);
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(checkChannelId(channelId))")));
}

// The channel's map made while the player shows a span already (the login after a logout: the
// engine's reader kept its span, and the bar asks for that span again, which changes nothing): the
// strip is filled at once. Without a span nothing is read.
TEST_F(LocalStreamTest, AMapMadeUnderASpanShownFillsItsStripAtOnce)
{
    IfArchiveMapEx* found = nullptr;
    ASSERT_TRUE(engine.registry.object(archivePlayerObject(kArch, kPlayerNumber, QStringLiteral("map")),
        IfArchiveMapEx::IID, reinterpret_cast<void**>(&found)));
    const QIfPtr<IfArchiveMapEx> map = QIfPtr<IfArchiveMapEx>::adopt(found);
    auto strip = [&] {
        QVector<quint32> colours(QArchiveLocalMap::Buckets, 0);
        map->getData(colours.data(), colours.size());
        return colours;
    };
    {
        QArchiveLocalMap before(&engine.app, &storage, kArch, &engine.scheduler, kPlayerNumber);
        EXPECT_EQ(map->begin(), map->end()) << "filled without a span";
    }
    const qint64 from = time(0);
    const qint64 to = from + 3600 * 1000;
    archive->reader(kPlayerNumber)->setRange(from, to);
    QArchiveLocalMap local(&engine.app, &storage, kArch, &engine.scheduler, kPlayerNumber);
    EXPECT_EQ(map->begin(), from);
    EXPECT_EQ(map->end(), to);
    EXPECT_EQ(strip(), QVector<quint32>(QArchiveLocalMap::Buckets, 0xFF0000FFu));
    // The same span asked for again changes nothing, and the strip stays.
    archive->reader(kPlayerNumber)->setRange(from, to);
    engine.scheduler.runPending();
    EXPECT_EQ(strip(), QVector<quint32>(QArchiveLocalMap::Buckets, 0xFF0000FFu));
}

// A channel still recording: the strip is filled again when new pictures land inside the span shown,
// looked at every WatchMs, and left alone while nothing new comes or what comes lies well after the
// span.
TEST_F(LocalStreamTest, TheStripIsFilledAgainWhileTheChannelRecordsIntoTheSpan)
{
    const qint64 from = time(0);
    const qint64 to = from + 60000;
    const WatchedStrip watched = watchedStrip(from, to);
    ASSERT_TRUE(watched.map);
    IfArchiveStorageWriter* writer = storage.writer(kArch);
    writer->write(ArchiveTestFrame::create(time(0), true).get());
    QArchiveLocalMap local(&engine.app, &storage, kArch, &engine.scheduler, kPlayerNumber);
    archive->reader(kPlayerNumber)->setRange(from, to);
    engine.scheduler.runPending();
    const QVector<quint32> filled(QArchiveLocalMap::Buckets, 0xFF0000FFu);
    const QVector<quint32> empty(QArchiveLocalMap::Buckets, 0);
    auto strip = [&] { return watched.colours(); };
    auto clear = [&] { watched.clear(); };
    ASSERT_EQ(strip(), filled);

    clear();
    engine.scheduler.advance(QArchiveLocalMap::WatchMs);
    EXPECT_EQ(strip(), empty) << "read again without a new picture";
    writer->write(ArchiveTestFrame::create(time(1), false).get());
    engine.scheduler.advance(QArchiveLocalMap::WatchMs - 1);
    EXPECT_EQ(strip(), empty);
    engine.scheduler.advance(1);
    EXPECT_EQ(strip(), filled) << "a new picture inside the span";
    // The recording stopped: its last marks reach the day map a moment after its last picture, so
    // the strip is read SettleWatches times more, then left alone.
    for (int i = 0; i < QArchiveLocalMap::SettleWatches; ++i) {
        clear();
        engine.scheduler.advance(QArchiveLocalMap::WatchMs);
        EXPECT_EQ(strip(), filled) << "settling watch " << i;
    }
    clear();
    engine.scheduler.advance(QArchiveLocalMap::WatchMs);
    EXPECT_EQ(strip(), empty) << "settled";

    // Past the span's end: the storage's day map may still lack the span's last pictures, so the
    // strip is filled again until the newest time was MapLagMs past the end, and no more after.
    clear();
    writer->write(ArchiveTestFrame::create(to + 1000, true).get());
    engine.scheduler.advance(QArchiveLocalMap::WatchMs);
    EXPECT_EQ(strip(), filled);
    clear();
    writer->write(ArchiveTestFrame::create(to + QArchiveLocalMap::MapLagMs + 1000, true).get());
    engine.scheduler.advance(QArchiveLocalMap::WatchMs);
    EXPECT_EQ(strip(), filled) << "the span's last pictures may reach the map reader later";
    clear();
    writer->write(ArchiveTestFrame::create(to + QArchiveLocalMap::MapLagMs + 2000, true).get());
    engine.scheduler.advance(QArchiveLocalMap::WatchMs);
    EXPECT_EQ(strip(), empty);
}

// A read that passed over a file changed a moment ago (a copy just made, a recorder stopped just
// then) may still colour its cut-off end as recorded: the strip is read again every WatchMs, though
// nothing is recorded, until a read passes over none.
TEST_F(LocalStreamTest, TheStripIsReadAgainWhileAFileItPassedOverSettles)
{
    const WatchedStrip watched = watchedStrip(time(0), time(0) + 60000);
    ASSERT_TRUE(watched.map);
    storage.settlingReads = 2;
    QArchiveLocalMap local(&engine.app, &storage, kArch, &engine.scheduler, kPlayerNumber);
    archive->reader(kPlayerNumber)->setRange(watched.from, watched.to);
    engine.scheduler.runPending();
    const QVector<quint32> filled(QArchiveLocalMap::Buckets, 0xFF0000FFu);
    const QVector<quint32> empty(QArchiveLocalMap::Buckets, 0);
    auto strip = [&] { return watched.colours(); };
    ASSERT_EQ(strip(), filled);
    ASSERT_EQ(storage.settlingReads.load(), 1);
    watched.clear();
    engine.scheduler.advance(QArchiveLocalMap::WatchMs - 1);
    EXPECT_EQ(strip(), empty);
    engine.scheduler.advance(1);
    EXPECT_EQ(strip(), filled) << "the first read passed over a file";
    watched.clear();
    engine.scheduler.advance(QArchiveLocalMap::WatchMs);
    EXPECT_EQ(strip(), filled) << "the second read passed over one too";
    watched.clear();
    engine.scheduler.advance(QArchiveLocalMap::WatchMs);
    EXPECT_EQ(strip(), empty) << "settled";
    engine.scheduler.advance(QArchiveLocalMap::WatchMs);
    EXPECT_EQ(strip(), empty);
}

} // namespace
