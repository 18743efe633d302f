#include "config/qfisheyeconfigurationview.h"

#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakedevicesettings.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "kols/qkolsmessages.h"
#include "devices/qconfigiteminfo.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "qmediaframeallocator.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "channels/qvideochannelobserver.h"

#include <gtest/gtest.h>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include <cstring>
#include <memory>

namespace {

const QString kCamera = QStringLiteral("video..live..0..cam..5");

class FisheyeHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

bool isRed(QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; }

QImage blackPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// The host of a page: what the configuration view and the view host dialog offer it.
class Host : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

struct Values
{
    int centerX, centerY, marginX, marginY;
};

class FisheyeConfigurationViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerKolsMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setCodecs(&codecs);
        app.setObjects(&registry);
        ASSERT_TRUE(registry.registerObject(
            "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
        settings = FakeDeviceSettings::create(&messages);
        ASSERT_TRUE(registry.registerObject(QConfigItemInfo("settings", "cam").name(), settings->proxy()));
        ASSERT_TRUE(camera.connectEx(&registry, kCamera));
        hux.coreApp = &app;
    }
    void TearDown() override
    {
        camera.disconnect();
        messages.exit();
    }
    void store(const QVector<Values>& streams)
    {
        IfKolsFisheyeSettings* msg = nullptr;
        ASSERT_TRUE(messages.create(&msg));
        for (int i = 0; i < streams.size(); ++i) {
            QKolsFisheyeStreamSettings& s = msg->data().streamSettings[i];
            s.centerX = streams[i].centerX;
            s.centerY = streams[i].centerY;
            s.marginX = streams[i].marginX;
            s.marginY = streams[i].marginY;
        }
        settings->setChannelData(QStringLiteral("video"), 5, msg);
        msg->release();
    }
    Values stored(int stream) const
    {
        QIfPtr<IfMsg> entry = settings->entry(QStringLiteral("video"), 5);
        auto* msg = dynamic_cast<IfKolsFisheyeSettings*>(entry.get());
        if (!msg)
            return { -1, -1, -1, -1 };
        const QKolsFisheyeStreamSettings& s = msg->data().streamSettings[stream];
        return { s.centerX, s.centerY, s.marginX, s.marginY };
    }
    static Values sliders(const QFisheyeConfigurationView& page)
    {
        return { page.xCenterSlider()->value(), page.yCenterSlider()->value(), page.xMarginSlider()->value(),
            page.yMarginSlider()->value() };
    }
    // A grey picture of cx x cy on a stream, as its decoder hands it over.
    void sendPicture(int stream, int cx, int cy)
    {
        IfFrame* frame = nullptr;
        ASSERT_TRUE(allocator.allocateVideo(&frame, cx, cy, 0));
        for (int plane = 0; plane < 3; ++plane) {
            const int h = plane ? cy / 2 : cy;
            std::memset(frame->data() + frame->raw()->offset(plane), 128, size_t(frame->raw()->stride(plane)) * h);
        }
        frame->meta()->setCodec(IfFrame::RawVideo);
        QIfPtr<IfVideoChannel> channel;
        ASSERT_TRUE(registry.object(kCamera, channel.out()));
        // The provider's face of the same object, as the decoder reaches it.
        static_cast<QVideoChannel*>(channel.get())->sendRawFrame(stream, frame);
        frame->release();
    }
    std::unique_ptr<QFisheyeConfigurationView> open(const QString& name = QStringLiteral("FisheyeConfigView.") + kCamera)
    {
        return std::make_unique<QFisheyeConfigurationView>(&hux, name, nullptr, nullptr, QContextData(), &host);
    }

    // The channel keeps its last picture until the registry goes: the allocator goes after it.
    QMediaFrameAllocator allocator;
    FakeApp app;
    FakeCodecFactory codecs;
    QIoManager messages;
    QCoreObjectManager registry;
    QIfPtr<FakeDeviceSettings> settings;
    QFakeManualQueue cameraQueue;
    QVideoChannelObserver1 camera { &cameraQueue, &app, 2, QStringLiteral("cam"), 0 };
    FisheyeHux hux;
    Host host;
};

} // namespace

TEST(FisheyeOverlay, RectangleEllipseAndCrossFollowTheValues)
{
    struct Point
    {
        int x, y;
        bool red;
    };
    struct Case
    {
        const char* label;
        Values values;
        QVector<Point> points;
    };
    const Case cases[] = {
        { "centred, no margin: rectangle (0, 0, 599, 399), radii 300 and 200",
            { 500, 500, 0, 0 },
            { { 0, 0, true }, { 599, 0, true }, { 0, 399, true }, { 599, 399, true }, { 300, 0, true }, { 0, 200, true },
                { 300, 200, true }, { 303, 203, true }, { 150, 100, false }, { 88, 58, true }, { 80, 80, false } } },
        { "half margins: radii 150 and 100", { 500, 500, 500, 500 },
            { { 150, 200, true }, { 450, 200, true }, { 300, 100, true }, { 300, 300, true }, { 100, 200, false } } },
        { "centre x 200: the circle stays inside the left edge", { 200, 500, 0, 0 },
            { { 0, 200, true }, { 239, 200, true }, { 120, 200, true }, { 120, 0, true }, { 300, 200, false },
                { 599, 399, false } } },
        { "margin 999: the ellipse is almost a point", { 500, 500, 999, 999 },
            { { 0, 0, true }, { 150, 200, false }, { 300, 100, false }, { 300, 200, true } } },
    };
    const QImage picture = blackPicture(600, 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QImage drawn = QFisheyeConfigurationView::drawOverlay(
            picture, c.values.centerX, c.values.centerY, c.values.marginX, c.values.marginY);
        ASSERT_EQ(drawn.size(), QSize(600, 400));
        for (const Point& p : c.points)
            EXPECT_EQ(isRed(drawn.pixel(p.x, p.y)), p.red) << p.x << "," << p.y;
    }
    EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 0, 0)) << "the kept picture stays unmarked";
}

TEST_F(FisheyeConfigurationViewTest, EveryStreamRunsAtFullSizeWhileThePageExists)
{
    QIfPtr<IfVideoChannel> channel;
    ASSERT_TRUE(registry.object(kCamera, channel.out()));
    {
        auto page = open();
        EXPECT_TRUE(host.property("applyButton").toBool());
        ASSERT_EQ(page->streamComboBox()->count(), 2);
        EXPECT_EQ(page->streamComboBox()->itemText(1), "Stream 2");
        for (int i = 0; i < 2; ++i) {
            int cx = 0, cy = 0;
            channel->stream(i)->prefSize(&cx, &cy);
            EXPECT_TRUE(channel->stream(i)->hasRawConsumers()) << i;
            EXPECT_EQ(cx, 65535);
            EXPECT_EQ(cy, 65535);
        }
        EXPECT_EQ(page->imageLabel()->text(), "Click refresh to load picture ...");
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(channel->stream(i)->hasRawConsumers()) << "released with the page";
}

TEST_F(FisheyeConfigurationViewTest, ThePictureIsScaledToTheLabelAndMarked)
{
    auto page = open();
    page->imageLabel()->setFixedSize(600, 400);
    sendPicture(0, 1200, 800);
    page->refreshButton()->click();
    ASSERT_FALSE(page->picture().isNull());
    EXPECT_EQ(page->picture().size(), QSize(600, 400));
    const QImage shot = page->imageLabel()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(600, 400));
    EXPECT_TRUE(isRed(shot.pixel(0, 0)));
    EXPECT_TRUE(isRed(shot.pixel(599, 399)));
    EXPECT_TRUE(isRed(shot.pixel(300, 200)));
    EXPECT_FALSE(isRed(shot.pixel(150, 100)));

    // A slider move redraws at once; the kept picture stays clean.
    page->xMarginSlider()->setValue(500);
    EXPECT_TRUE(isRed(page->imageLabel()->grab().toImage().pixel(150, 200)));
    EXPECT_FALSE(isRed(page->picture().pixel(0, 0)));

    // Stream 2 has no picture yet.
    page->streamComboBox()->setCurrentIndex(1);
    EXPECT_TRUE(page->picture().isNull());
    EXPECT_EQ(page->imageLabel()->text(), "Click refresh to load picture ...");
}

TEST_F(FisheyeConfigurationViewTest, EditsOfTwoStreamsReachTheChannelWithOneApply)
{
    store({ { 100, 200, 10, 20 }, { 1500, -3, 999, 0 } });
    auto page = open();
    const auto same = [](const Values& a, const Values& b) {
        return a.centerX == b.centerX && a.centerY == b.centerY && a.marginX == b.marginX && a.marginY == b.marginY;
    };
    EXPECT_TRUE(same(sliders(*page), { 100, 200, 10, 20 }));

    page->xCenterSlider()->setValue(480);
    page->yMarginSlider()->setValue(33);
    page->streamComboBox()->setCurrentIndex(1);
    EXPECT_TRUE(same(sliders(*page), { 999, 0, 999, 0 })) << "values beyond the sliders are held to 0-999";
    // "Default values" changes the sliders, not the record, until the stream is left.
    page->resetSlidersButton()->click();
    EXPECT_TRUE(same(sliders(*page), { 500, 500, 0, 0 }));
    page->xMarginSlider()->setValue(7);
    EXPECT_TRUE(same(stored(0), { 100, 200, 10, 20 })) << "nothing reaches the channel before Apply";
    EXPECT_EQ(settings->setCount(), 1);

    emit host.apply();
    EXPECT_TRUE(same(stored(0), { 480, 200, 10, 33 }));
    EXPECT_TRUE(same(stored(1), { 500, 500, 7, 0 }));
    EXPECT_TRUE(same(stored(2), { 500, 500, 0, 0 }));
    EXPECT_EQ(settings->setCount(), 2);

    // Back on stream 1: what was stored for it.
    page->streamComboBox()->setCurrentIndex(0);
    EXPECT_TRUE(same(sliders(*page), { 480, 200, 10, 33 }));
}

TEST_F(FisheyeConfigurationViewTest, WithoutTheChannelNothingIsShownOrSent)
{
    for (const QString& name : { QStringLiteral("FisheyeConfigView"), QStringLiteral("FisheyeConfigView.audio..live..0..cam..1") }) {
        SCOPED_TRACE(name.toStdString());
        auto page = open(name);
        EXPECT_EQ(page->streamComboBox()->count(), 0);
        EXPECT_EQ(page->imageLabel()->text(), "Click refresh to load picture ...");
        page->xCenterSlider()->setValue(10);
        emit host.apply();
        page->refreshButton()->click();
    }
    EXPECT_EQ(settings->setCount(), 0);
}

#include "qfisheyeconfigurationview_test.moc"
