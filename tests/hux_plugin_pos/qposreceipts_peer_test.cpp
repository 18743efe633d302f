// Receipt metadata behind a recorder's live frames, through the real Kols live stream and frame
// conversion against the fake recorder, with the receipt allocators the plugin registers: a good
// receipt reaches the frames and is drawn; hostile slots (a negative or huge line count, a 1 MB
// line, an unknown terminal) are refused or drawn within their block, and the stream goes on.

#include "qhuxpluginpos.h"
#include "qvideolayerpos.h"

#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakekolspos.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "fakevideochannel.h"
#include "nettesting.h"
#include "objects/qiomanager.h"
#include "poskit.h"
#include "qkolsvideodirectstream.h"
#include "qnetworksocketfactory.h"
#include "channels/qvideochannelobserver.h"
#include "requiretool.h"

#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

using namespace kols;

namespace {

QByteArray rawMessage(qint32 terminal, qint32 count, const QStringList& lines = {})
{
    QByteArray b(8, '\0');
    qToLittleEndian<qint32>(terminal, b.data());
    qToLittleEndian<qint32>(count, b.data() + 4);
    for (const QString& l : lines) {
        QByteArray n(4, '\0');
        qToLittleEndian<qint32>(l.size(), n.data());
        b += n + QByteArray(reinterpret_cast<const char*>(l.utf16()), l.size() * 2);
    }
    return b;
}

class ReceiptsPeer : public PosKit::Fixture
{
protected:
    void SetUp() override
    {
        PosKit::Fixture::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
        fake.setSpin([this] { loop.io.run_for(std::chrono::milliseconds(2)); });
        fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0);
        netApp.setCmdLine(&options);
        netApp.setLog(&log);
        netApp.setFrameAllocator(&frames);
        for (int slot = 0; slot < 4; ++slot)
            registerPosMetaAllocator(&frames, slot);
        server = fake.address();
        ASSERT_TRUE(observer.connect(channel->service()));
        options.set(QStringLiteral("kols.simple_login"), true);
        video = dir.filePath(QStringLiteral("live.m4v"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), { "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            "testsrc2=size=176x144:rate=25", "-frames:v", "10", "-c:v", "mpeg4", "-g", "5", "-f", "m4v", video });
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    }
    void TearDown() override
    {
        stream.reset();
        observer.disconnect();
        loop.spin(20);
        PosKit::Fixture::TearDown();
    }
    int videoSocket(int after)
    {
        int socket = 0;
        fake.waitFor([&] {
            for (const auto& f : fake.frames(SendVideoKind))
                if (f.socket > after && qFromLittleEndian<qint32>(f.data.constData()) == 1)
                    socket = f.socket;
            return socket != 0;
        });
        return socket;
    }
    // Streams ten frames with the given "frames" key and waits for them.
    void stream10(const char* key, const QJsonValue& value)
    {
        stream = std::make_unique<QKolsVideoDirectStream>(&netApp, &loop.scheduler, &factory, &server, 0, &observer, 1, timing);
        stream->activate();
        const int socket = videoSocket(last);
        ASSERT_NE(socket, 0);
        last = socket;
        const int before = channel->sentFrames().size();
        fake.command({ { "cmd", "frames" }, { "sock", socket }, { "file", video }, { "format", "m4v" }, { "camera", 0 },
            { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144)) }, { QLatin1String(key), value } });
        ASSERT_TRUE(fake.waitFor([&] { return channel->sentFrames().size() >= before + 10; }));
        stream.reset();
        loop.spin(20);
    }
    // The receipt of slot 0 of the last frame that reached the channel.
    QIfPtr<IfPosMetaMsg> lastReceipt(int slot = 0)
    {
        const auto sent = channel->sentFrames();
        if (sent.isEmpty())
            return {};
        IfPosMetaMsg* m = nullptr;
        if (!sent.last().frame->meta()->queryExData(slot, IfPosMetaMsg::IID, reinterpret_cast<void**>(&m)))
            return {};
        return QIfPtr<IfPosMetaMsg>::adopt(m);
    }
    // Draws the last frame through a slot-0 layer on a 400 x 300 tile; the texture's size, and its
    // picture in *picture.
    QSize drawn(QImage* picture = nullptr)
    {
        auto c = PosKit::Fixture::channel("video.0..kols");
        PosKit::Display d({ QRect(0, 0, 400, 300) }, { c.get() });
        QVideoLayerPos layer(&hux, &d.widget, &d.display, 0);
        layer.start(nullptr);
        layer.areasChanged();
        layer.resized();
        layer.frame(0, channel_->sentFrames().last().frame.get());
        layer.render();
        const QSize size = layer.textureSize(0);
        if (picture && d.renderer.last())
            *picture = d.renderer.last()->picture;
        layer.stop();
        return size;
    }

    QTemporaryDir dir;
    FakeKolsServer fake;
    QNetTestLoop loop;
    FakeApp netApp;
    FakeCmdLine options;
    FakeLog log;
    QNetworkSocketFactory factory { &log, nullptr, &loop.scheduler, loop.io };
    QKolsServerAddress server;
    QIfPtr<FakeVideoChannel> channel_ = FakeVideoChannel::create();
    FakeVideoChannel* channel = channel_.get();
    QVideoChannelObserver1 observer { &loop.scheduler, &netApp, 3 };
    QKolsTiming timing;
    std::unique_ptr<QKolsVideoDirectStream> stream;
    QString video;
    int last = 0;
};

} // namespace

TEST_F(ReceiptsPeer, AGoodReceiptReachesTheFramesAndIsDrawn)
{
    stream10("pos", QJsonArray { FakeKolsPos::slot(0, { "MILK 1.29", "BREAD 2.10", "TOTAL 3.39" }) });
    const QIfPtr<IfPosMetaMsg> receipt = lastReceipt();
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->data().posId, 0);
    EXPECT_EQ(receipt->data().lines, (QStringList { "MILK 1.29", "BREAD 2.10", "TOTAL 3.39" }));
    EXPECT_FALSE(lastReceipt(1)) << "the other slots stay empty";
    EXPECT_EQ(drawn(), QSize(160, 240));
}

TEST_F(ReceiptsPeer, HostileSlotsAreRefusedOrBoundedAndTheStreamGoesOn)
{
    const struct
    {
        const char* what;
        QJsonObject slot;
        int lines; // of the receipt that reaches the frames; 0: none, or one without lines
    } cases[] = {
        { "negative line count", FakeKolsPos::rawSlot(rawMessage(0, -5)), 0 },
        { "huge line count", FakeKolsPos::rawSlot(rawMessage(0, 0x7fffffff)), 0 },
        { "a line of 1 MB", FakeKolsPos::slot(0, { QString(1 << 19, QLatin1Char('x')), "TOTAL" }), 2 },
        { "an unknown terminal", FakeKolsPos::slot(99999, { "MILK" }), 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stream10("pos", QJsonArray { c.slot });
        const QIfPtr<IfPosMetaMsg> r = lastReceipt();
        EXPECT_EQ(r ? r->data().lines.size() : 0, c.lines);
        QImage picture;
        const QSize size = drawn(&picture);
        if (!size.isValid())
            continue;
        EXPECT_EQ(size, QSize(160, 240)) << "never larger than its block";
        // Without lines the block shows nothing at all.
        bool anything = false;
        for (int y = 0; y < picture.height() && !anything; ++y)
            for (int x = 0; x < picture.width() && !anything; ++x)
                anything = picture.pixelColor(x, y).alpha() != 0;
        EXPECT_EQ(anything, c.lines > 0);
    }
    // A block that is no block at all: the frames still come, without receipts.
    stream10("meta_hex", QStringLiteral("3930000004000000ffffff7f"));
    EXPECT_FALSE(lastReceipt());
}
