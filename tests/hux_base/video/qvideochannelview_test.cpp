// The plain camera picture views on a real engine channel: pictures converted on the delivering
// thread reach the widget through its event, the mask and overlay follow the mouse, the stream
// choice registers the right consumer, and the stream view keeps one tab per stream.

#include "video/qvideochannelview.h"

#include "interfaces/apploginterface.h"
#include "fakeapp.h"
#include "fakecommandrecorder.h"
#include "fakedecoder.h"
#include "fakeframeallocator.h"
#include "fakehux.h"
#include "glchildprocess.h"
#include "guitestkit.h"
#include "messagecapture.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "objects/qcoreobjectmanager.h"
#include "services/qcurrentitem.h"
#include "app/qhux.h"
#include "objects/qiomanager.h"
#include "qmediaframe.h"
#include "qmediaframeallocator.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "video/qvideochannelviewprocess.h"
#include "services/qviewmanager.h"
#include "interfaces/settingsinterface.h"
#include "videotestengine.h"
#include "videolateburst.h"
#include "videotestpicture.h"
#include "interfaces/viewmanagerinterface.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>

#include <atomic>
#include <memory>
#include <thread>

namespace {

const QString Camera = QStringLiteral("video..live..0..hux..0");
const QString OtherCamera = QStringLiteral("video..live..0..hux..1");

// A uniform raw 4:2:0 picture of one Y, U, V triple.
QIfPtr<QMediaFrame> picture(int cx, int cy, uchar y, uchar u, uchar v)
{
    const int chroma = (cx / 2) * (cy / 2);
    const int bytes = cx * cy + 2 * chroma;
    QIfPtr<QMediaFrame> frame(new QMediaFrame(nullptr, bytes + IfFrame::Padding));
    frame->setSize(bytes);
    frame->meta()->setCodec(IfFrame::RawVideo);
    frame->meta()->setCx(cx);
    frame->meta()->setCy(cy);
    frame->raw()->setStride(0, cx);
    frame->raw()->setStride(1, cx / 2);
    frame->raw()->setStride(2, cx / 2);
    frame->raw()->setOffset(0, 0);
    frame->raw()->setOffset(1, cx * cy);
    frame->raw()->setOffset(2, cx * cy + chroma);
    memset(frame->data(), y, size_t(cx * cy));
    memset(frame->data() + cx * cy, u, size_t(chroma));
    memset(frame->data() + cx * cy + chroma, v, size_t(chroma));
    return frame;
}

// A text frame whose UTF-16 text fills the data to its end, without a terminating zero.
QIfPtr<QMediaFrame> unterminatedText(const QString& text)
{
    const int bytes = text.size() * 2;
    QIfPtr<QMediaFrame> frame(new QMediaFrame(nullptr, bytes + IfFrame::Padding));
    frame->setSize(bytes);
    // The padding behind the data is not zero either.
    memset(frame->data() + bytes, 'x', IfFrame::Padding);
    memcpy(frame->data(), text.utf16(), size_t(bytes));
    frame->meta()->setCodec(IfFrame::VideoText);
    return frame;
}

class Log : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

// A settings group that keeps its values and calls its object back as the real ones do.
class MemoryGroup : public GlobalSettingsInterface
{
public:
    void setParent(QObject*) override { }
    void removeGroup(const QString&) override { }
    void setValue(const QString& key, const QVariant& value) override { values_[key] = value; }
    QVariant value(const QString& key, const QVariant& def) override { return values_.value(key, def); }
    void setValues(const QHash<QString, QVariant>& v) override { values_ = v; }
    QHash<QString, QVariant> values() override { return values_; }
    void setObject(PersistentObjectInterface* o) override { object = o; }
    GlobalSettingsInterface* subgroup(const QString&) override { return nullptr; }
    bool save() override
    {
        pending = false;
        ++saves;
        return object && object->save(this);
    }
    void load() override
    {
        if (object)
            object->load(this);
    }
    bool setModified() override { return pending = true; }
    void setValid() override { ++valid; }
    bool hasPendingChanges() override { return pending; }
    bool isDeleted() override { return false; }
    // As the real group: no lock before the group was read (setValid).
    bool lockForWrite() override { return valid > 0; }
    bool commit() override { return true; }
    bool canLockForWrite() override { return valid > 0; }
    bool isLockedForWrite() override { return false; }
    QStringList allKeys() override { return values_.keys(); }

    QHash<QString, QVariant> values_;
    PersistentObjectInterface* object = nullptr;
    bool pending = false;
    int saves = 0;
    int valid = 0;
};

class ChannelHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CurrentItemInterface* current() override { return &currentItem; }
    IfApp* coreApp = nullptr;
    QCurrentItem currentItem { nullptr, nullptr };
};

// A real engine registry with two cameras; the provider of the first connects on demand.
class ChannelViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startVideoEngine(app, messages, codecs, allocator, registry));
        channel = lookUp(Camera);
        other = lookUp(OtherCamera);
        ASSERT_TRUE(channel && other);
        hux.coreApp = &app;
        hux.appLog = &log;
        hux.viewManager = &viewManager;
        ASSERT_TRUE(viewManager.addFactory("video", "", "", "", QVideoChannelView::factory(&hux, 51)));
    }
    void TearDown() override
    {
        provider.reset();
        otherProvider.reset();
        channel.reset();
        other.reset();
        messages.exit();
    }
    QIfPtr<QVideoChannel> lookUp(const QString& name)
    {
        IfVideoChannel* found = nullptr;
        if (!registry.object(name, &found))
            return {};
        return QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
    }
    // Streams are set while no provider is bound.
    void connect(QVideoChannel* target, int streams, std::unique_ptr<FakeCommandRecorder>& recorder)
    {
        recorder.reset();
        ASSERT_TRUE(target->setStreamCount(streams));
        recorder = std::make_unique<FakeCommandRecorder>();
        ASSERT_TRUE(recorder->connect(
            static_cast<IfObjectProxyService*>(static_cast<IfVideoChannelService*>(target))));
        QCoreApplication::sendPostedEvents();
    }
    std::unique_ptr<QVideoChannelView> makeView(
        const QString& name, GlobalSettingsInterface* group = nullptr, const QContextData& context = {})
    {
        auto view = std::make_unique<QVideoChannelView>(&hux, name, nullptr, group, context, nullptr);
        view->resize(160, 120);
        QCoreApplication::sendPostedEvents();
        return view;
    }
    static QColor centre(const QVideoChannelView& view)
    {
        const QImage image = view.picture().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
    static void mouse(QWidget* target, QEvent::Type type, const QPoint& pos,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(target, &event);
    }
    // Shows a grey picture so the drawing has something to go on.
    void showPicture(QVideoChannelView& view, int stream)
    {
        channel->sendRawFrame(stream, picture(32, 24, 126, 128, 128).get());
        QCoreApplication::sendPostedEvents();
    }
    static int setCells(const QByteArray& mask)
    {
        int n = 0;
        for (char c : mask)
            n += c != 0;
        return n;
    }

    FakeApp app;
    QIoManager messages;
    FakeCodecFactory codecs;
    FakeFrameAllocator allocator;
    QCoreObjectManager registry;
    QIfPtr<QVideoChannel> channel;
    QIfPtr<QVideoChannel> other;
    std::unique_ptr<FakeCommandRecorder> provider;
    std::unique_ptr<FakeCommandRecorder> otherProvider;
    Log log;
    QViewManager viewManager;
    ChannelHux hux;
};

} // namespace

TEST(ChannelViewTextTest, StatisticsLineAndCodecNames)
{
    const struct
    {
        int stream;
        int codec;
        qint64 bytes;
        const char* text;
    } cases[] = {
        { 0, 5, 1000000,
            "STREAM 1: H264 | 704x576 | 7.63 Mbps | 25 fps | 80.47GB per day | 2413.99GB per month" },
        { 2, 1, 125000,
            "STREAM 3: MPEG4 | 704x576 | 0.95 Mbps | 25 fps | 10.06GB per day | 301.75GB per month" },
        { 1, 2, 0, "STREAM 2: MJPEG | 704x576 | 0.00 Mbps | 25 fps | 0.00GB per day | 0.00GB per month" },
        { 1, 8, 1023, "STREAM 2: H265 | 704x576 | 0.01 Mbps | 25 fps | 0.08GB per day | 2.47GB per month" },
        { 0, 3, 1000000,
            "STREAM 1: Unknown | 704x576 | 7.63 Mbps | 25 fps | 80.47GB per day | 2413.99GB per month" },
        { 0, -1, 1000000,
            "STREAM 1: Unknown | 704x576 | 7.63 Mbps | 25 fps | 80.47GB per day | 2413.99GB per month" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVideoChannelView::statisticsText(c.stream, 704, 576, c.codec, 25, c.bytes), c.text)
            << c.text;
    // A stored stream number of any size is shown, not overflowed.
    EXPECT_TRUE(
        QVideoChannelView::statisticsText(INT_MAX, 1, 1, 5, 1, 0).startsWith("STREAM 2147483648: H264"));
    // A peer's absurd rate saturates instead of overflowing.
    const QString huge = QVideoChannelView::statisticsText(0, 1, 1, 5, 1, std::numeric_limits<qint64>::max());
    EXPECT_TRUE(huge.contains("GB per month")) << huge.toStdString();
    EXPECT_FALSE(huge.contains("-")) << huge.toStdString();
}

TEST_F(ChannelViewTest, PicturesArriveConvertedAndScaledToTheWidget)
{
    connect(channel.get(), 3, provider);
    auto view = makeView(Camera);
    EXPECT_EQ(view->videoChannel(), Camera);
    ASSERT_NE(view->process(), nullptr);
    // The default stream 2 is consumed at the widget's size.
    EXPECT_TRUE(channel->stream(2)->hasRawConsumers());
    EXPECT_FALSE(channel->stream(0)->hasRawConsumers());
    EXPECT_TRUE(view->streamAction(2)->isChecked());
    channel->sendRawFrame(2, picture(32, 24, 81, 90, 240).get());
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(view->picture().isNull());
    EXPECT_EQ(view->picture().size(), QSize(160, 120));
    const QColor red = centre(*view);
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 40);
    EXPECT_LT(red.blue(), 40);
    int w = 0, h = 0;
    view->process()->statistics(&w, &h, nullptr, nullptr, nullptr);
    EXPECT_EQ(QSize(w, h), QSize(32, 24));

    // Two buffers: a third picture while the view holds none back is dropped.
    channel->sendRawFrame(2, picture(32, 24, 41, 240, 110).get());
    channel->sendRawFrame(2, picture(32, 24, 81, 90, 240).get());
    channel->sendRawFrame(2, picture(32, 24, 145, 54, 34).get());
    QCoreApplication::sendPostedEvents();
    EXPECT_LT(centre(*view).green(), 40) << "the green third picture never came";
    EXPECT_GT(centre(*view).red(), 200) << "the second one is the last shown";

    // A text frame without its zero is read within its data: green on black at the buffer's size.
    channel->sendRawFrame(2, unterminatedText(QStringLiteral("NO SIGNAL NO SIGNAL")).get());
    QCoreApplication::sendPostedEvents();
    const QImage text = view->picture().toImage();
    EXPECT_EQ(text.pixelColor(2, 2), QColor(0, 0, 0));
    int green = 0;
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x)
            green += text.pixelColor(x, y).green() > 60 && text.pixelColor(x, y).red() < 30;
    EXPECT_GT(green, 10);

    // Another name tears the binding down: no consumer is left, the picture is gone.
    view->setVideoChannel(QString());
    EXPECT_FALSE(channel->stream(2)->hasRawConsumers());
    EXPECT_TRUE(view->picture().isNull());
    EXPECT_EQ(view->process(), nullptr);
}

// The view paints each picture as its event comes: a late burst that a decoder catching up hands
// over 5 ms apart is dropped to catch up at its stream's pace, not shown faster than the stream
// (before, 30 in a second of a 25 a second stream, a new picture at each scene of the burst).
TEST_F(ChannelViewTest, ALateBurstIsDroppedToCatchUp)
{
    using namespace videolateburst;
    connect(channel.get(), 3, provider);
    auto view = makeView(Camera);
    ASSERT_NE(view->process(), nullptr);
    qint64 now = 0;
    view->process()->setPictureClock([&now] { return now; });
    QMediaFrameAllocator pictures;
    QColor last;
    const BurstShown run = playColours(
        now, Tick, &pictures,
        [&](IfFrame* picture) {
            channel->sendRawFrame(2, picture);
            QCoreApplication::sendPostedEvents();
        },
        [&](qint64* time) {
            const QColor shown = view->picture().isNull() ? QColor() : centre(*view);
            if (shown == last)
                return false;
            last = shown;
            *time = timeOf(shown);
            return true;
        });
    // The stream keeps its last picture: one of no allocator's, before this allocator goes.
    channel->sendRawFrame(2, picture(32, 24, 126, 128, 128).get());
    QCoreApplication::sendPostedEvents();
    expectCaughtUp(run);
}

// A page shows its camera view before its layout gave the view a size (a tab of the camera's
// configuration page): the stream's last picture, a status text, waits for a size instead of being
// painted on an empty buffer (Qt's "Paint device returned engine == 0"), and once the view has a
// size the next text fills it.
TEST_F(ChannelViewTest, AStatusTextWaitsForAViewWithASize)
{
    connect(channel.get(), 3, provider);
    channel->sendRawFrame(2, unterminatedText(QStringLiteral("CONNECTING")).get());
    QtMessageCapture messages;
    auto view = std::make_unique<QVideoChannelView>(&hux, Camera, nullptr, nullptr, QContextData(), nullptr);
    view->resize(0, 0);
    view->show();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(view->picture().isNull());
    EXPECT_TRUE(channel->stream(2)->hasRawConsumers());
    for (const QString& line : messages.texts())
        EXPECT_FALSE(line.startsWith(QLatin1String("QPainter"))) << line.toStdString();

    view->resize(120, 90);
    QCoreApplication::sendPostedEvents();
    channel->sendRawFrame(2, unterminatedText(QStringLiteral("CONNECTING")).get());
    QCoreApplication::sendPostedEvents();
    const QImage text = view->picture().toImage();
    ASSERT_EQ(text.size(), QSize(120, 90));
    int green = 0;
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x)
            green += text.pixelColor(x, y).green() > 60 && text.pixelColor(x, y).red() < 30;
    EXPECT_GT(green, 10);
    // A picture of the camera after the text still comes at the stream's own size.
    channel->sendRawFrame(2, picture(32, 24, 81, 90, 240).get());
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(centre(*view).red(), 200);
}

TEST_F(ChannelViewTest, TheStreamFollowsTheChannelAndTheMenu)
{
    // Stream 2 on a channel with two streams shows stream 1, also after hide and show.
    connect(channel.get(), 2, provider);
    MemoryGroup group;
    auto view = makeView(Camera, &group);
    EXPECT_EQ(group.valid, 1) << "loaded at construction";
    EXPECT_EQ(view->stream(), 2);
    EXPECT_TRUE(channel->stream(1)->hasRawConsumers());
    EXPECT_FALSE(channel->stream(2)->hasRawConsumers());
    view->show();
    view->hide();
    EXPECT_FALSE(channel->stream(1)->hasRawConsumers()) << "hidden: no consumer";
    view->show();
    EXPECT_TRUE(channel->stream(1)->hasRawConsumers());
    // The menu offers the channel's streams; the choice moves the consumer and is saved.
    const QList<QAction*> entries = view->menuActions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0)->text(), "Stream1");
    view->streamChosen(entries.at(0));
    EXPECT_EQ(view->stream(), 0);
    EXPECT_TRUE(entries.at(0)->isChecked());
    EXPECT_TRUE(channel->stream(0)->hasRawConsumers());
    EXPECT_FALSE(channel->stream(1)->hasRawConsumers());
    view->streamChosen(nullptr);
    EXPECT_EQ(view->stream(), 0);
    EXPECT_TRUE(group.pending);
    view.reset();
    EXPECT_EQ(group.values_.value("stream").toInt(), 0) << "a pending change saved on the way out";
    EXPECT_FALSE(channel->stream(0)->hasRawConsumers());

    // A new view loads it.
    group.pending = false;
    auto again = makeView(Camera, &group);
    EXPECT_EQ(again->stream(), 0);
    EXPECT_TRUE(again->streamAction(0)->isChecked());
    EXPECT_FALSE(again->streamAction(2)->isChecked());
}

TEST_F(ChannelViewTest, AnUnknownOrUnconnectedChannel)
{
    // Not in the registry: no channel, no process, black.
    auto unknown = makeView(QStringLiteral("audio..live..0..hux..0"));
    EXPECT_EQ(unknown->process(), nullptr);
    EXPECT_TRUE(unknown->picture().isNull());
    const QImage shown = unknown->grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_TRUE(unknown->menuActions().isEmpty());
    // A known channel whose provider comes later: the connection re-registers on the chosen stream.
    auto view = makeView(Camera);
    ASSERT_NE(view->process(), nullptr);
    EXPECT_TRUE(channel->stream(0)->hasRawConsumers()) << "no streams yet: the first one";
    connect(channel.get(), 3, provider);
    EXPECT_TRUE(channel->stream(2)->hasRawConsumers());
    EXPECT_FALSE(channel->stream(0)->hasRawConsumers());
}

TEST_F(ChannelViewTest, ArchiveContextNamesTheArchiveChannel)
{
    const struct
    {
        QContextData context;
        const char* name;
    } cases[] = {
        { {}, "video..live..0..hux..0" },
        { { { "archmode", 1 }, { "archnum", 3 } }, "video..arch..3..hux..0" },
        { { { "archmode", 0 } }, "video..live..0..hux..0" },
        { { { "archmode", 7 } }, "video..live..0..hux..0" },
    };
    for (const auto& c : cases) {
        auto view = makeView(Camera, nullptr, c.context);
        EXPECT_EQ(view->videoChannel(), c.name);
    }
    auto plain = makeView(QStringLiteral("not a channel"), nullptr, { { "archmode", 1 } });
    EXPECT_EQ(plain->videoChannel(), "not a channel");
}

TEST_F(ChannelViewTest, MaskDragsSetAndClearCells)
{
    connect(channel.get(), 3, provider);
    auto view = makeView(Camera);
    view->resize(160, 160); // 10 pixels a cell
    showPicture(*view, 2);
    view->setMaskEnabled(true);
    struct Drag
    {
        QPoint from;
        QPoint to;
        int cells;
        QRect covered; // in cells
    };
    const Drag drags[] = {
        { { 5, 5 }, { 35, 25 }, 12, QRect(QPoint(0, 0), QPoint(3, 2)) },
        { { 35, 25 }, { 5, 5 }, 12, QRect(QPoint(0, 0), QPoint(3, 2)) }, // the other way round
        { { 155, 155 }, { 400, -50 }, 16, QRect(QPoint(15, 0), QPoint(15, 15)) }, // out of the widget
        { { 75, 75 }, { 75, 75 }, 1, QRect(QPoint(7, 7), QPoint(7, 7)) },
    };
    for (const Drag& d : drags) {
        view->setMask(QByteArray());
        mouse(view.get(), QEvent::MouseButtonPress, d.from);
        mouse(view.get(), QEvent::MouseMove, (d.from + d.to) / 2);
        mouse(view.get(), QEvent::MouseMove, d.to);
        mouse(view.get(), QEvent::MouseButtonRelease, d.to);
        const QByteArray mask = view->mask();
        ASSERT_EQ(mask.size(), 256);
        EXPECT_EQ(setCells(mask), d.cells);
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column)
                EXPECT_EQ(mask.at(row * 16 + column) != 0, d.covered.contains(column, row))
                    << column << "," << row;
    }
    // Each drag starts again from the mask at its press: moving back shrinks the selection.
    view->setMask(QByteArray());
    mouse(view.get(), QEvent::MouseButtonPress, { 5, 5 });
    mouse(view.get(), QEvent::MouseMove, { 155, 155 });
    mouse(view.get(), QEvent::MouseMove, { 15, 5 });
    mouse(view.get(), QEvent::MouseButtonRelease, { 15, 5 });
    EXPECT_EQ(setCells(view->mask()), 2);
    // A set cell is drawn over the picture, a clear one not.
    const QImage drawn = view->picture().toImage();
    EXPECT_NE(drawn.pixelColor(5, 5), drawn.pixelColor(55, 55));
    EXPECT_GT(drawn.pixelColor(5, 5).red(), drawn.pixelColor(5, 5).blue());

    // Ctrl+drag over every set cell empties the mask (not 256 zero bytes).
    mouse(view.get(), QEvent::MouseButtonPress, { 0, 0 }, Qt::ControlModifier);
    mouse(view.get(), QEvent::MouseButtonRelease, { 159, 159 }, Qt::ControlModifier);
    EXPECT_TRUE(view->mask().isEmpty());
    EXPECT_TRUE(view->property("mask").toByteArray().isEmpty());
    view->setMask(QByteArray(256, 0));
    EXPECT_TRUE(view->mask().isEmpty());
    EXPECT_EQ(view->picture().toImage().pixelColor(5, 5), drawn.pixelColor(55, 55)) << "no mask drawn";
    // Without mask editing a drag leaves the mask alone.
    view->setMaskEnabled(false);
    mouse(view.get(), QEvent::MouseButtonPress, { 5, 5 });
    mouse(view.get(), QEvent::MouseButtonRelease, { 50, 50 });
    EXPECT_TRUE(view->mask().isEmpty());
}

TEST_F(ChannelViewTest, TheOverlayMovesWithinThePicture)
{
    connect(channel.get(), 3, provider);
    auto view = makeView(Camera);
    view->resize(200, 100);
    showPicture(*view, 2);
    view->setOverlayRect(QRect(1000, 2000, 2000, 3000)); // pixels 20..60 x 20..50
    const QColor overlay = view->picture().toImage().pixelColor(40, 35);
    EXPECT_GT(overlay.red(), 200);
    EXPECT_LT(overlay.green(), 90);
    EXPECT_NE(view->picture().toImage().pixelColor(100, 80), overlay);
    // A drag moves it by the pointer's way in picture units.
    mouse(view.get(), QEvent::MouseButtonPress, { 40, 35 });
    mouse(view.get(), QEvent::MouseMove, { 60, 45 });
    EXPECT_EQ(view->overlayRect(), QRect(2000, 3000, 2000, 3000));
    // Beyond the right edge it stops at 10000 and keeps its size.
    mouse(view.get(), QEvent::MouseMove, { 400, 45 });
    mouse(view.get(), QEvent::MouseButtonRelease, { 400, 45 });
    EXPECT_EQ(view->overlayRect().right(), 10000);
    EXPECT_EQ(view->overlayRect().size(), QSize(2000, 3000));
    // Above the top it stops at 0.
    const QRect placed = view->overlayRect();
    const QPoint inside(placed.center().x() * 200 / 10000, placed.center().y() * 100 / 10000);
    mouse(view.get(), QEvent::MouseButtonPress, inside);
    mouse(view.get(), QEvent::MouseButtonRelease, inside - QPoint(0, 500));
    EXPECT_EQ(view->overlayRect().top(), 0);
    EXPECT_EQ(view->overlayRect().size(), QSize(2000, 3000));
    // An empty overlay is neither drawn nor dragged.
    const QImage before = view->picture().toImage();
    view->setOverlayRect(QRect());
    mouse(view.get(), QEvent::MouseButtonPress, { 40, 35 });
    mouse(view.get(), QEvent::MouseButtonRelease, { 90, 35 });
    EXPECT_TRUE(view->overlayRect().isNull());
    EXPECT_NE(view->picture().toImage(), before);
    EXPECT_NE(view->picture().toImage().pixelColor(40, 35), overlay);
}

TEST_F(ChannelViewTest, APressSelectsTheViewsChannel)
{
    connect(channel.get(), 3, provider);
    connect(other.get(), 3, otherProvider);
    auto first = makeView(Camera);
    auto second = makeView(OtherCamera);
    showPicture(*first, 2);
    other->sendRawFrame(2, picture(32, 24, 126, 128, 128).get());
    QCoreApplication::sendPostedEvents();
    auto frameColour
        = [](const QVideoChannelView& view) { return view.picture().toImage().pixelColor(0, 0); };
    const QColor grey = frameColour(*first);
    EXPECT_FALSE(first->isSelected());
    // Any button.
    QMouseEvent right(
        QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(first.get(), &right);
    EXPECT_EQ(hux.currentItem.videoChannel(), Camera);
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(frameColour(*first), QColor(255, 0, 0));
    mouse(second.get(), QEvent::MouseButtonPress, { 50, 50 });
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(frameColour(*first), grey);
    EXPECT_EQ(frameColour(*second), QColor(255, 0, 0));
    // Without showSelected no frame is drawn (from the next change on).
    second->setShowSelected(false);
    other->sendRawFrame(2, picture(32, 24, 126, 128, 128).get());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(second->isSelected());
    EXPECT_EQ(frameColour(*second), grey);
}

TEST_F(ChannelViewTest, TheStreamViewHasATabPerStreamWhileConnected)
{
    connect(channel.get(), 3, provider);
    QVideoChannelStreamView tabs(&hux, "VideoStream." + Camera, nullptr, nullptr, {}, nullptr);
    EXPECT_EQ(tabs.channelName(), Camera);
    ASSERT_EQ(tabs.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs.tabText(i), QString("Stream %1").arg(i + 1));
        auto* view = qobject_cast<QVideoChannelView*>(tabs.widget(i));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->stream(), i);
        EXPECT_TRUE(view->showInfo());
        EXPECT_FALSE(view->showSelected());
        EXPECT_TRUE(channel->stream(i)->hasRawConsumers());
    }
    // The statistics line is drawn on each tab's picture.
    auto* first = qobject_cast<QVideoChannelView*>(tabs.widget(0));
    first->resize(300, 100);
    channel->sendRawFrame(0, picture(32, 24, 16, 128, 128).get());
    QCoreApplication::sendPostedEvents();
    const QImage line = first->picture().toImage();
    int white = 0;
    for (int x = 0; x < line.width(); ++x)
        for (int y = line.height() - 20; y < line.height(); ++y)
            white += line.pixelColor(x, y).lightness() > 150;
    EXPECT_GT(white, 20);
    EXPECT_EQ(line.pixelColor(150, 20).lightness() < 40, true) << "black above the line";

    provider.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(tabs.count(), 0) << "disconnected";
    EXPECT_FALSE(channel->stream(0)->hasRawConsumers());
    connect(channel.get(), 2, provider);
    EXPECT_EQ(tabs.count(), 2) << "back with the new stream count";

    QVideoChannelStreamView none(
        &hux, QStringLiteral("VideoStream.video..live..0..nobody..0"), nullptr, nullptr, {}, nullptr);
    EXPECT_EQ(none.count(), 0);
}

// The root registers both views; a stream view made by name through its view manager shows real
// pictures of a real engine channel in each tab.
TEST(ChannelViewsInRootTest, TheRootMakesThemByName)
{
    GuiTestHome home;
    GuiTestRoot root;
    QIoManager messages;
    messages.init(&root.app);
    root.app.setIoManager(&messages);
    FakeCodecFactory codecs;
    FakeFrameAllocator allocator;
    QCoreObjectManager registry;
    root.app.setCodecs(&codecs);
    root.app.setFrameAllocator(&allocator);
    root.app.setObjects(&registry);
    ASSERT_TRUE(registry.registerObject(
        "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&root.app)).get()));
    IfVideoChannel* found = nullptr;
    ASSERT_TRUE(registry.object(Camera, &found));
    QIfPtr<QVideoChannel> channel = QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
    ASSERT_TRUE(channel->setStreamCount(2));
    FakeCommandRecorder provider;
    ASSERT_TRUE(provider.connect(
        static_cast<IfObjectProxyService*>(static_cast<IfVideoChannelService*>(channel.get()))));
    {
        QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        ViewManagerInterface* views = hux.views();
        EXPECT_TRUE(views->hasFlags("video", 51));
        EXPECT_FALSE(views->hasFlags("video", 4));
        EXPECT_TRUE(views->hasFactory("VideoStream"));
        std::unique_ptr<QWidget> made(
            views->createView(nullptr, "VideoStream." + Camera, nullptr, nullptr, {}));
        auto* tabs = qobject_cast<QTabWidget*>(made.get());
        ASSERT_TRUE(tabs);
        ASSERT_EQ(tabs->count(), 2);
        auto* second = qobject_cast<QVideoChannelView*>(tabs->widget(1));
        ASSERT_TRUE(second);
        second->resize(64, 48);
        channel->sendRawFrame(1, picture(32, 24, 41, 240, 110).get());
        QCoreApplication::processEvents();
        const QImage image = second->picture().toImage();
        ASSERT_FALSE(image.isNull());
        const QColor blue = image.pixelColor(32, 10);
        EXPECT_GT(blue.blue(), 200);
        EXPECT_LT(blue.red(), 40);
        // A press makes it the GUI's current camera.
        QMouseEvent press(
            QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(second, &press);
        EXPECT_EQ(hux.current()->videoChannel(), Camera);
    }
    provider.disconnect();
    channel.reset();
    messages.exit();
}

namespace {

// Run by ChannelViewScreen.UnderXvfb in a child on a real X server.
class ChannelViewChild : public ChannelViewTest
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qgetenv("HUX_GL_CHILD").isEmpty()) << "run by ChannelViewScreen.UnderXvfb";
        ChannelViewTest::SetUp();
    }
};

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// The picture reaches the real screen (a widget painted on the screen directly would show nothing
// there while a grab of the widget shows the picture).
TEST_F(ChannelViewChild, DISABLED_ThePictureIsOnTheScreen)
{
    connect(channel.get(), 3, provider);
    auto view = makeView(Camera);
    view->setGeometry(40, 40, 200, 150);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const struct
    {
        uchar y, u, v;
        QColor colour;
    } pictures[] = { { 81, 90, 240, QColor(255, 0, 0) }, { 41, 240, 110, QColor(0, 0, 255) } };
    for (const auto& p : pictures) {
        channel->sendRawFrame(2, picture(32, 24, p.y, p.u, p.v).get());
        QCoreApplication::sendPostedEvents();
        const QPoint centre = view->mapToGlobal(view->rect().center());
        QImage shot;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shot = screen->grabWindow(0).toImage();
                return near(shot.pixelColor(centre), p.colour, 40);
            },
            20000))
            << "on the screen " << shot.pixelColor(centre).name().toStdString() << ", wanted "
            << p.colour.name().toStdString();
    }
}

TEST(ChannelViewScreen, UnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    const QProcessEnvironment env = desktopGlChildEnvironment(xvfb.environment());
    const GlChildResult child = runGlChild(env, QStringLiteral("ChannelViewChild.*"), 120000);
    EXPECT_TRUE(child.passed(1)) << child.report().constData();
}

// Stored overlays come from other views' settings: extreme ones are moved back inside without
// overflow, and their pixels stay around the picture.
TEST(ChannelViewRulesTest, ExtremeOverlaysStayInsideWithoutOverflow)
{
    const QSize picture(200, 100);
    const struct
    {
        QRect start;
        QPoint distance;
        QRect moved;
    } cases[] = {
        { QRect(1000, 2000, 2000, 3000), { 20, 10 }, QRect(2000, 3000, 2000, 3000) },
        { QRect(QPoint(INT_MAX - 10, 0), QPoint(INT_MAX - 1, 99)), { 5, 0 },
            QRect(QPoint(9991, 0), QPoint(10000, 99)) },
        { QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MIN + 9, INT_MIN + 9)), { -5, -5 },
            QRect(QPoint(0, 0), QPoint(9, 9)) },
        { QRect(0, 0, 100, 100), { INT_MAX, INT_MIN }, QRect(QPoint(9901, 0), QPoint(10000, 99)) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QVideoChannelView::movedOverlay(c.start, c.distance, picture), c.moved);
        const QRect pixels = QVideoChannelView::overlayPixelRect(c.start, picture);
        EXPECT_GE(pixels.left(), -1);
        EXPECT_LE(pixels.right(), picture.width() + 1);
    }
    // Without a picture the pointer moves nothing.
    EXPECT_EQ(
        QVideoChannelView::movedOverlay(QRect(10, 10, 10, 10), { 50, 50 }, QSize()), QRect(10, 10, 10, 10));
    // Cells of far positions lie outside the grid and are clipped when applied.
    const QPoint far = QVideoChannelView::maskCellAt({ INT_MAX, INT_MIN }, { 160, 160 });
    const QByteArray mask = QVideoChannelView::maskWithCells(QByteArray(), QRect(QPoint(0, 0), far), 1);
    EXPECT_EQ(mask.size(), 256);
    EXPECT_EQ(mask.count('\1'), 16) << "row 0, every column";
}

// Pictures arrive on the decoding thread while the GUI hides, shows, rebinds and finally drops the
// view: every picture is converted or dropped, none reaches a view that is gone.
TEST_F(ChannelViewTest, PicturesFromAnotherThreadWhileTheViewComesAndGoes)
{
    connect(channel.get(), 3, provider);
    std::atomic<bool> running { true };
    std::atomic<int> sent { 0 };
    const QIfPtr<QMediaFrame> red = picture(32, 24, 81, 90, 240);
    std::thread decoder([&] {
        while (running.load()) {
            channel->sendRawFrame(2, red.get());
            ++sent;
        }
    });
    for (int round = 0; round < 30; ++round) {
        auto view = makeView(Camera);
        view->show();
        QCoreApplication::processEvents();
        view->hide();
        view->show();
        view->resize(100 + round, 80);
        QCoreApplication::processEvents();
        if (round % 3 == 0)
            view->setVideoChannel(OtherCamera);
        QCoreApplication::processEvents();
    }
    // One more that stays, to show that pictures still come through.
    auto view = makeView(Camera);
    view->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->picture().isNull(); }, 10000));
    running = false;
    decoder.join();
    EXPECT_GT(sent.load(), 0);
    EXPECT_GT(centre(*view).red(), 200);
    view.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(channel->stream(2)->hasRawConsumers());
}
