// The archive connections and readers against the fake Kols server's archive sessions over real
// sockets: recordings ffmpeg makes (MPEG-4 and H.264, 25 pictures a GOP) are read from a seek to
// the end, decoded and compared with ffmpeg's own decoding of the same pictures; the fake records
// the login, start, keep-alive, seek flags, request ids and counts.

#include "fakearchivewindow.h"
#include "ifmediaobject.h"
#include "interfaces/ifarchive.h"
#include "interfaces/ifarchivemap.h"
#include "kolsenginekit.h"
#include "libavfixture.h"
#include "qkolsarchive.h"
#include "qkolsarchiveconnection1.h"
#include "qkolsarchiveconnectionmap.h"
#include "qkolsarchiverecords.h"
#include "qkolsarchivestreambase.h"
#include "qmediabackendlibav.h"
#include "qmediacodecinfo.h"
#include "qnotify.h"
#include "requiretool.h"
#include "texts/qtimestamp.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace kols;

namespace {

struct MediaObjectDeleter
{
    void operator()(IfMediaObject* object) const
    {
        if (object)
            object->destroy();
    }
};

constexpr qint64 recordingStart = 132000000000000000; // a recorder time in 2019
constexpr qint64 frameStep = 400000; // 40 ms

// The map object of channel 1: the colours it was handed.
class ColourMap : public QRefCounted<IfArchiveMapEx>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfArchiveMapEx, IfArchiveMap, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void getData(quint32*, int) override { }
    QList<QArchiveMapRecord> records() const override { return {}; }
    bool containsRange(qint64, qint64) const override { return false; }
    qint64 begin() const override { return from; }
    qint64 end() const override { return to; }
    qint64 recordedBegin() const override { return 0; }
    qint64 recordedEnd() const override { return 0; }
    IfNotify* dataNotifier() override { return nullptr; }
    void activate() override { }
    void deactivate() override { }
    IfNotify* recordsNotifier() override { return nullptr; }
    void setFlags(qint64, qint64, qint64, qint64, const quint8*, int) override { }
    void setData(qint64 f, qint64 t, qint64, qint64, const quint32* c, int n) override
    {
        from = f;
        to = t;
        colours = QVector<quint32>(c, c + n);
    }
    void setRecordedInfo(qint64, qint64, const QList<QArchiveMapRecord>&) override { }
    bool isComplete(qint64, qint64) const override { return false; }
    bool isComplete() const override { return false; }
    bool isActive() const override { return true; }
    IfNotify* activationNotifier() override { return nullptr; }
    qint64 from = 0;
    qint64 to = 0;
    QVector<quint32> colours;
};

class Waker : public QKolsArchiveReaderObserver
{
public:
    void dataAvailable(QKolsArchiveReaderSource*) override { ++calls; }
    int calls = 0;
};

class ArchivePeer : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        if (libavfixture::ffmpeg().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(startEngine());
        configure(0, QJsonObject());
        for (int n = 0; n < 4; ++n)
            objects.channels.insert(
                device->channelObject(QStringLiteral("video"), n, 0), FakeVideoChannel::create());
        env.random = [] { return 0u; };
        // The test reads the readers itself: no playback streams.
        env.makeStream = [](QKolsArchiveConnection1*) { return std::unique_ptr<QKolsArchiveStreamBase>(); };
    }
    void TearDown() override
    {
        set.reset();
        KolsEngineKit::TearDown();
    }
    // Reads until the end of the data; the frames in order.
    QList<QIfPtr<IfFrame>> readAll(QKolsArchiveReader* reader, int limit = 1000)
    {
        QList<QIfPtr<IfFrame>> frames;
        bool end = false;
        fake.waitFor([&] {
            for (;;) {
                IfFrame* out = nullptr;
                const int r = reader->read(&out);
                if (r == QKolsArchiveReader::ReadFrame) {
                    frames << QIfPtr<IfFrame>::adopt(out);
                    if (frames.size() >= limit)
                        return true;
                    continue;
                }
                end = r == QKolsArchiveReader::ReadEnd || r == QKolsArchiveReader::ReadNoData;
                return end;
            }
        });
        return frames;
    }
    QList<QByteArray> decode(const QList<QIfPtr<IfFrame>>& frames, int codec, int cx, int cy)
    {
        QMediaBackendLibAV backend(&options);
        std::unique_ptr<IfMediaObject, MediaObjectDeleter> decoder(
            backend.createDecoder(QMediaCodecInfo { codec, cx, cy, 0 }, &allocator));
        QList<QByteArray> sums;
        if (!decoder)
            return sums;
        for (const QIfPtr<IfFrame>& f : frames) {
            IfFrame* picture = nullptr;
            if (decoder->process(f.get(), &picture) && picture) {
                sums << libavfixture::md5(libavfixture::packedPlanes(picture));
                picture->release();
            }
        }
        IfFrame* picture = nullptr;
        while (decoder->flush(&picture) && picture) {
            sums << libavfixture::md5(libavfixture::packedPlanes(picture));
            picture->release();
            picture = nullptr;
        }
        return sums;
    }

    QTemporaryDir dir;
    QKolsArchiveEnv env;
    QIfPtr<ColourMap> colourMap;
    Waker waker;
    std::unique_ptr<QKolsArchive> set;
};

} // namespace

TEST_F(ArchivePeer, ReadsARecordingFromTheKeyFrameBeforeTheSeekToItsEnd)
{
    struct Case
    {
        const char* what;
        const char* file;
        QStringList encoder;
        const char* format;
        int codec;
        int camera;
        int stream;
    };
    const Case cases[] = {
        { "MPEG-4", "rec.m4v", { "-c:v", "mpeg4", "-g", "25", "-bf", "0", "-f", "m4v" }, "m4v", IfFrame::VideoMPEG4, 0, 0 },
        { "H.264", "rec.h264",
            { "-c:v", "libx264", "-x264-params", "keyint=25:min-keyint=25:scenecut=0:bframes=0", "-pix_fmt", "yuv420p",
                "-f", "h264" },
            "h264", IfFrame::VideoH264, 2, 1 },
    };
    set = std::make_unique<QKolsArchive>(&app, &loop.scheduler, &factory, server, device.get(), 0x5, 0, 0, env);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(libavfixture::run(QStringList { "-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-frames:v",
                                          "60" }
            + c.encoder + QStringList { file }));
        const QList<QByteArray> expected = libavfixture::frameMd5(file);
        ASSERT_EQ(expected.size(), 60);
        fake.command({ { "cmd", "recording" }, { "camera", c.camera }, { "file", file }, { "format", c.format },
            { "code", qint64(FakeKolsServer::formatCode(c.codec, 176, 144)) }, { "time", recordingStart }, { "step", frameStep } });

        QKolsArchiveConnection1* connection = set->connection(c.stream, c.camera);
        ASSERT_NE(connection, nullptr);
        QKolsArchiveReader* reader = connection->reader();
        reader->setObserver(&waker);
        reader->open();
        ASSERT_TRUE(fake.waitFor([&] { return connection->isLoggedIn(); })) << connection->statusText().toStdString();
        // Frame 30 lies in the second GOP, which begins at frame 25.
        reader->seek(QTimestamp::fromWindowsTime(recordingStart + 30 * frameStep), 0);
        const QList<QIfPtr<IfFrame>> frames = readAll(reader);
        ASSERT_EQ(frames.size(), 35);
        for (int i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i]->meta()->time(), QTimestamp::fromWindowsTime(recordingStart + (25 + i) * frameStep));
            EXPECT_EQ(frames[i]->meta()->deviceChannel(), c.camera);
        }
        EXPECT_EQ(frames[0]->meta()->frameType(), 1) << "a key frame first";
        EXPECT_EQ(decode(frames, c.codec, 176, 144), expected.mid(25));

        // What the fake saw on this session: the archive login, start, keep-alive, the seek with the
        // video flag and the camera's bit, requests of 99 with the seek's id.
        const QJsonObject seek = fake.events(QStringLiteral("seek")).last();
        const int sock = seek.value("sock").toInt();
        EXPECT_TRUE(fake.sockets(QStringLiteral("event")).contains(sock)) << "the archive port P + 1";
        EXPECT_EQ(seek.value("mask").toInt(), 1 << c.camera);
        EXPECT_EQ(seek.value("flags").toInt(), 64);
        EXPECT_EQ(seek.value("id").toInt(), reader->requestId());
        ASSERT_EQ(fake.frames(ArchiveStartKind, sock).size(), 1);
        EXPECT_EQ(fake.frames(KeepAliveKind, sock).size(), 2) << "after the login and ahead of the first seek";
        const auto requests = fake.frames(ReadRequestKind, sock);
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(qFromLittleEndian<qint32>(requests.first().data.constData()), 99);
        for (const auto& r : requests)
            EXPECT_EQ(qFromLittleEndian<qint32>(r.data.constData() + 8), reader->requestId());
        EXPECT_EQ(fake.events(QStringLiteral("login")).last().value("request").toInt(), 44) << "archive form";

        reader->close();
        ASSERT_TRUE(fake.waitFor([&] { return fake.closedSockets().contains(sock); }));
        EXPECT_FALSE(connection->hasSocket());
    }
}

TEST_F(ArchivePeer, ALongRecordingIsPausedAndRequestedAgainWhileTheReaderDrains)
{
    const QString file = dir.filePath(QStringLiteral("long.m4v"));
    ASSERT_TRUE(libavfixture::generate(file, 176, 144, 300, { "-c:v", "mpeg4", "-g", "25", "-f", "m4v" }));
    fake.command({ { "cmd", "recording" }, { "camera", 1 }, { "file", file }, { "format", "m4v" },
        { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144)) }, { "time", recordingStart }, { "step", frameStep } });
    set = std::make_unique<QKolsArchive>(&app, &loop.scheduler, &factory, server, device.get(), 0x2, 0, 0, env);
    QKolsArchiveConnection1* connection = set->connection(0, 1);
    QKolsArchiveReader* reader = connection->reader();
    reader->setObserver(&waker);
    reader->open();
    ASSERT_TRUE(fake.waitFor([&] { return connection->isLoggedIn(); }));
    reader->seek(QTimestamp::fromWindowsTime(recordingStart), 0);
    ASSERT_TRUE(fake.waitFor([&] { return reader->bufferedFrames() > 60; }));
    loop.spin(50);
    EXPECT_LE(reader->bufferedFrames(), 100) << "paused (99 and the one frame of the pause), not asked again while full";
    const QList<QIfPtr<IfFrame>> frames = readAll(reader);
    ASSERT_EQ(frames.size(), 300);
    for (int i = 1; i < frames.size(); ++i)
        ASSERT_GT(frames[i]->meta()->time(), frames[i - 1]->meta()->time());
    const int sock = fake.events(QStringLiteral("seek")).last().value("sock").toInt();
    QList<int> counts;
    for (const auto& r : fake.frames(ReadRequestKind, sock))
        counts << qFromLittleEndian<qint32>(r.data.constData());
    EXPECT_TRUE(counts.contains(1)) << "paused";
    EXPECT_GE(counts.count(99), 4) << "asked again as it drained";
    reader->close();
}

TEST_F(ArchivePeer, TheMapSessionAsksForThePlayersWindowAndColoursTheReplysSlots)
{
    FakeArchiveWindow archive;
    app.setArchive(&archive);
    // Channel 1's map is the engine's own, in its registry.
    colourMap = QIfPtr<ColourMap>(new ColourMap);
    ASSERT_TRUE(
        objects.core.registerObject(device->channelObject(QStringLiteral("map"), 1, 0), colourMap.get()));
    // Slots: channel 1 recorded in 0 and 1, a warning in 2, an error in 3 (run-length coded).
    const qint64 begin = QTimestamp::fromWindowsTime(recordingStart);
    const qint64 end = begin + 600000;
    QByteArray reply(56, '\0');
    const qint64 times[4] = { begin, end, begin, end };
    for (int k = 0; k < 4; ++k)
        qToLittleEndian<qint64>(QTimestamp::toWindowsTime(times[k]), reply.data() + 8 * k);
    const QVector<qint32> map { qint32(0x80000002u), 0x2, 2, 0x0, 0x0 };
    const QVector<qint32> err { 3, 0, 0, 0, 1, 0x2 };
    const QVector<qint32> wrn { 0, 4, 0, 0, 0x2, 0 };
    qToLittleEndian<qint32>(map.size(), reply.data() + 32);
    qToLittleEndian<qint32>(err.size(), reply.data() + 36);
    qToLittleEndian<qint32>(wrn.size(), reply.data() + 40);
    qToLittleEndian<qint32>(4 * (map.size() + err.size() + wrn.size()), reply.data() + 44);
    qToLittleEndian<quint32>(0x80000000u, reply.data() + 48);
    for (const QVector<qint32>* a : { &map, &err, &wrn })
        for (qint32 v : *a) {
            QByteArray w(4, '\0');
            qToLittleEndian<qint32>(v, w.data());
            reply += w;
        }
    fake.command({ { "cmd", "map" }, { "hex", QString::fromLatin1(reply.toHex()) } });
    set = std::make_unique<QKolsArchive>(&app, &loop.scheduler, &factory, server, device.get(), 0x2, 0, 0, env);
    QKolsArchiveConnectionMap* connection = set->mapConnection();
    ASSERT_NE(connection, nullptr);
    EXPECT_FALSE(connection->hasSocket());
    archive.setRange(begin, end);
    ASSERT_TRUE(fake.waitFor([&] { return colourMap->colours.size() == 4; }))
        << connection->statusText().toStdString();
    using M = QKolsArchiveConnectionMap;
    EXPECT_EQ(colourMap->colours, (QVector<quint32> { M::Recorded, M::Recorded, M::Warning, M::Error }));
    EXPECT_EQ(colourMap->from, begin);
    EXPECT_EQ(colourMap->to, end);
    const QJsonObject request = fake.events(QStringLiteral("map_request")).last();
    EXPECT_TRUE(fake.sockets(QStringLiteral("main")).contains(request.value("sock").toInt())) << "the live port";
    EXPECT_EQ(qint64(request.value("begin").toDouble()), recordingStart);
    EXPECT_EQ(quint32(request.value("flags").toDouble()), 0x800005DCu);
    const int sock = request.value("sock").toInt();
    EXPECT_EQ(fake.frames(15, sock).size(), 1);
    EXPECT_EQ(fake.frames(1000, sock).size(), 1);
    EXPECT_EQ(fake.events(QStringLiteral("login")).last().value("request").toInt(), 31) << "the live login form";

    archive.setRange(0, 0);
    ASSERT_TRUE(fake.waitFor([&] { return fake.closedSockets().contains(sock); }));
    EXPECT_FALSE(connection->hasSocket());
    set.reset();
    app.setArchive(nullptr);
}
