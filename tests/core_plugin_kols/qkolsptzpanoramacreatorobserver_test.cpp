#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakecmdline.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "fakesettings.h"
#include "fakesettingsmanager.h"
#include "fakesocketfactory.h"
#include "libavfixture.h"
#include "nettesting.h"
#include "qkolsptzpanoramacreatorobserver.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "qmediaframeallocator.h"
#include "qnetworksocketfactory.h"
#include "requiretool.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace kols;

namespace {

// Global groups kept in one store, so that a new observer finds what the last one stored.
class PanoramaSettings : public FakeSettingsManager
{
public:
    bool globalGroupForConnection(const QString& name, IfSettings** out) override
    {
        if (!out || name.isEmpty() || refuse)
            return false;
        names << name;
        auto* group = new FakeSettings(name, store);
        group->addRef();
        *out = group;
        return true;
    }
    std::shared_ptr<FakeSettings::Store> store = std::make_shared<FakeSettings::Store>();
    QStringList names;
    bool refuse = false;
};

struct Dome : IfPtzPanoramaDome
{
    void panoramaMove(int channel, double pan, double tilt) override { moves.append({ channel, pan, tilt }); }
    struct Move
    {
        int channel;
        double pan, tilt;
    };
    QVector<Move> moves;
};

quint32 mjpegCode(int cx, int cy)
{
    const int b3 = cx / 16, b2 = cy / 16, b1 = 2;
    return quint32(b3) << 24 | quint32(b2) << 16 | quint32(b1) << 8 | quint32((b3 + b2 + b1) % 256);
}

QByteArray frameRecord(int camera, const QByteArray& jpeg, int cx, int cy)
{
    QByteArray data(8, '\0');
    qToLittleEndian<quint32>(mjpegCode(cx, cy), data.data());
    data += jpeg;
    QKolsFrameHeader h;
    h.camera = quint8(camera);
    h.flags = QKolsFrameHeader::Key;
    h.total = data.size();
    return h.toBytes() + data;
}

class PanoramaFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (libavfixture::ffmpeg().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
        ASSERT_TRUE(dir.isValid());
        jpegFile = dir.filePath(QStringLiteral("red.mjpeg"));
        ASSERT_TRUE(libavfixture::run({ "-f", "lavfi", "-i", "color=red:size=64x48:rate=25", "-frames:v", "1",
            "-pix_fmt", "yuvj420p", "-f", "mjpeg", jpegFile }));
        QFile f(jpegFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        jpeg = f.readAll();
        codecs = std::make_unique<QMediaCodecFactory>(nullptr, nullptr, nullptr, nullptr, &allocator);
        codecs->addBackend(new QMediaBackendLibAV(&options));
        codecs->init();
        app.setCmdLine(&options);
        app.setLog(&log);
        app.setFrameAllocator(&allocator);
        app.setCodecs(codecs.get());
        app.setSettings(&settings);
        server.address = QStringLiteral("10.0.0.9");
        server.port = 9000;
        server.login = QStringLiteral("operator");
        server.password = QStringLiteral("secret");
    }
    void TearDown() override
    {
        observer.reset();
        if (codecs)
            codecs->exit();
    }
    std::unique_ptr<QKolsPtzPanoramaCreatorObserver> make(int channel = 3)
    {
        return std::make_unique<QKolsPtzPanoramaCreatorObserver>(
            &app, &clock, &factory, &server, &dome, channel, QStringLiteral("kols.7"));
    }
    void feed(int camera)
    {
        const QByteArray record = frameRecord(camera, jpeg, 64, 48);
        observer->dataReceived(0, FrameKind, record.constData(), quint32(record.size()));
    }

    QTemporaryDir dir;
    QString jpegFile;
    QByteArray jpeg;
    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    std::unique_ptr<QMediaCodecFactory> codecs;
    PanoramaSettings settings;
    QFakeClockScheduler clock;
    FakeSocketFactory factory;
    QKolsServerAddress server;
    Dome dome;
    std::unique_ptr<QKolsPtzPanoramaCreatorObserver> observer;
};

} // namespace

TEST_F(PanoramaFixture, GridOfTheDefaults)
{
    observer = make();
    EXPECT_TRUE(observer->isFinished());
    EXPECT_EQ(observer->identifier(), QStringLiteral("PtzPanorama_kols_7_3"));
    EXPECT_TRUE(observer->panorama(400, 400).isNull()) << "nothing stored yet";
    observer->start(11, 5, 2048, 512);
    EXPECT_FALSE(observer->isFinished());
    EXPECT_EQ(observer->stepX(), 186);
    EXPECT_EQ(observer->stepY(), 102);
    EXPECT_DOUBLE_EQ(observer->panStep(), 2.0 / 11);
    EXPECT_DOUBLE_EQ(observer->tiltStep(), 0.1);
    EXPECT_EQ(observer->targetWidth(), 296);
    EXPECT_EQ(observer->targetHeight(), 152);
    ASSERT_EQ(dome.moves.size(), 1);
    EXPECT_EQ(dome.moves[0].pan, -1.0);
    EXPECT_EQ(dome.moves[0].tilt, 0.0);
    ASSERT_TRUE(factory.last());
    EXPECT_EQ(factory.last()->host, QByteArray("10.0.0.9"));
    EXPECT_EQ(factory.last()->port, 9000);

    // An odd quotient is made even; values out of range take the defaults.
    auto other = make(1);
    other->start(5, 5, 2048, 512);
    EXPECT_EQ(other->stepX(), 408);
    auto defaults = make(2);
    defaults->start(0, -1, 0, 9000);
    EXPECT_EQ(defaults->stepX(), 186);
    EXPECT_EQ(defaults->stepY(), 102);
}

TEST_F(PanoramaFixture, LoginAndTheLowestFrameRate)
{
    options.set(QStringLiteral("kols.simple_login"), true);
    observer = make(3);
    observer->start(2, 2, 64, 32);
    FakeMsgSocket* socket = factory.last();
    socket->setState(IfMsgSocket::Connected);
    observer->stateChanged(0, IfMsgSocket::Connected);
    ASSERT_EQ(socket->frames.size(), 1);
    EXPECT_EQ(socket->frames[0].kind, 3u);
    EXPECT_EQ(socket->frames[0].data.size(), 61);
    EXPECT_EQ(uchar(socket->frames[0].data[60]), 192);
    QKolsLoginReply refused;
    refused.result = 3;
    observer->dataReceived(0, LoginReplyKind, refused.toBytes().constData(), 80);
    EXPECT_TRUE(log.contains(QStringLiteral("Time expired")));
    EXPECT_EQ(log.lines().last().source, QStringLiteral("Ptz Panorama Creation"));
    EXPECT_EQ(socket->frames.size(), 1) << "the socket stays, the creation does not advance";
    QKolsLoginReply accepted;
    observer->dataReceived(0, LoginReplyKind, accepted.toBytes().constData(), 80);
    ASSERT_EQ(socket->frames.size(), 4);
    EXPECT_EQ(socket->frames[1].kind, 11u);
    EXPECT_EQ(qFromLittleEndian<qint32>(socket->frames[2].data.constData()), 1 << 3);
    EXPECT_EQ(socket->frames[3].kind, 45u);
    EXPECT_EQ(qFromLittleEndian<qint32>(socket->frames[3].data.constData()), 3);
    EXPECT_EQ(qFromLittleEndian<qint32>(socket->frames[3].data.constData() + 4), 1);

    // A socket error stalls the creation.
    socket->error = QStringLiteral("Connection refused");
    observer->stateChanged(0, IfMsgSocket::Error);
    EXPECT_FALSE(observer->hasSocket());
    EXPECT_FALSE(observer->isFinished());
    EXPECT_TRUE(log.contains(QStringLiteral("Connection refused")));
}

TEST_F(PanoramaFixture, CaptureStoresThePictureAndANewObserverServesIt)
{
    observer = make(3);
    observer->start(0, 0, 0, 0); // the defaults: 11 x 5, 2048 x 512
    feed(3);
    EXPECT_EQ(dome.moves.size(), 1) << "a frame before the grab timer is ignored";
    clock.advance(5000);
    ASSERT_TRUE(observer->isGrabbing());
    feed(2);
    EXPECT_EQ(dome.moves.size(), 1) << "a frame of another channel is ignored";
    for (int position = 0; position < 55; ++position) {
        ASSERT_TRUE(observer->isGrabbing()) << position;
        feed(3);
        EXPECT_FALSE(observer->isGrabbing());
        if (position < 54) {
            EXPECT_FALSE(observer->isFinished());
            clock.advance(2499);
            EXPECT_FALSE(observer->isGrabbing());
            clock.advance(1);
        }
    }
    EXPECT_TRUE(observer->isFinished());
    EXPECT_FALSE(observer->hasSocket());
    // The dome visited the grid row by row from pan -1.
    ASSERT_EQ(dome.moves.size(), 55);
    for (int i = 0; i < 55; ++i) {
        EXPECT_NEAR(dome.moves[i].pan, (i % 11) * (2.0 / 11) - 1.0, 1e-12) << i;
        EXPECT_NEAR(dome.moves[i].tilt, -(i / 11) * 0.1, 1e-12) << i;
        EXPECT_EQ(dome.moves[i].channel, 3);
    }
    const QImage picture = observer->panorama(2048, 512);
    ASSERT_EQ(picture.size(), QSize(2048, 512));
    // Red stays red: the stitcher's bytes are blue, green, red, alpha.
    const QColor c = picture.pixelColor(100, 60);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.blue(), 60);
    EXPECT_LT(c.green(), 60);
    // The last column (x = 1860, 296 wide) wrapped round to the left edge.
    EXPECT_GT(picture.pixelColor(50, 60).red(), 200);

    // After a restart a new observer loads the stored picture and serves it at any size.
    observer.reset();
    observer = make(3);
    const QImage reloaded = observer->panorama(400, 400);
    ASSERT_FALSE(reloaded.isNull());
    EXPECT_EQ(reloaded.size(), QSize(400, 100));
    EXPECT_GT(reloaded.pixelColor(20, 12).red(), 200);
    EXPECT_LT(reloaded.pixelColor(20, 12).blue(), 60);
    EXPECT_TRUE(observer->isFinished());
}

TEST_F(PanoramaFixture, StoppingDuringACreationKeepsTheStoredPicture)
{
    observer = make(0);
    observer->start(1, 1, 16, 16);
    clock.advance(5000);
    feed(0);
    ASSERT_TRUE(observer->isFinished());
    const QImage before = observer->panorama(16, 16);
    ASSERT_FALSE(before.isNull());
    observer->start(2, 1, 32, 16);
    clock.advance(5000);
    observer.reset(); // the connection's stop request destroys the observer mid-way
    observer = make(0);
    EXPECT_EQ(observer->panorama(16, 16), before);
}

// The capture against the fake server: its own live socket, login and frames at a steady rate.
TEST_F(PanoramaFixture, CaptureAgainstTheFakeServer)
{
    FakeKolsServer fake;
    ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0);
    QNetTestLoop loop;
    fake.setSpin([&] { loop.io.run_for(std::chrono::milliseconds(2)); });
    QNetworkSocketFactory sockets(&log, nullptr, &loop.scheduler, loop.io);
    server.address = QStringLiteral("127.0.0.1");
    server.port = fake.port();
    QKolsTiming timing;
    timing.panoramaFirstGrabMs = 30;
    timing.panoramaGrabMs = 20;
    auto real = std::make_unique<QKolsPtzPanoramaCreatorObserver>(
        &app, &loop.scheduler, &sockets, &server, &dome, 1, QStringLiteral("kols.8"), timing);
    real->start(2, 2, 64, 32);
    int socket = 0;
    ASSERT_TRUE(fake.waitFor([&] {
        for (const auto& f : fake.frames(FrameRateKind))
            socket = f.socket;
        return socket != 0;
    }));
    EXPECT_EQ(qFromLittleEndian<qint32>(fake.frames(FrameRateKind).first().data.constData() + 4), 1);
    EXPECT_EQ(fake.events(QStringLiteral("login")).first().value("mode").toString(), QStringLiteral("challenge"));
    fake.command({ { "cmd", "frames" }, { "sock", socket }, { "file", jpegFile }, { "format", "mjpeg" },
        { "camera", 1 }, { "code", qint64(mjpegCode(64, 48)) }, { "interval_ms", 5 }, { "count", 2000 } });
    ASSERT_TRUE(fake.waitFor([&] { return real->isFinished(); }, 20000));
    EXPECT_EQ(dome.moves.size(), 4);
    ASSERT_TRUE(fake.waitFor([&] { return fake.closedSockets().contains(socket); }));
    EXPECT_GT(real->panorama(64, 32).pixelColor(8, 8).red(), 200) << "the first tile, 16 x 16 at (0, 0)";
    real.reset();
    loop.spin(10);
}
