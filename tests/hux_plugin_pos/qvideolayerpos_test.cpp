// The receipt layer driven by hand as a display drives it (start, areasChanged, resized, frame,
// render, stop) on the test thread, with real frames whose receipt slots the test fills and a
// recording renderer that keeps each texture's picture and position.

#include "stubviewmanager.h"
#include "qvideolayerpos.h"

#include "poskit.h"
#include "qposoverlaysettingsdialog.h"
#include "functiontask.h"
#include "tasks/qcoretaskscheduler.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QThread>
#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>

#include <atomic>
#include <thread>

using namespace PosKit;

namespace {

// Whether some pixel of the picture is nearly opaque and close to the colour (small antialiased
// text over the half-transparent background never reaches full alpha).
bool hasColour(const QImage& picture, const QColor& colour, const QRect& within = QRect())
{
    const QImage p = picture.convertToFormat(QImage::Format_RGBA8888);
    const QRect r = within.isNull() ? p.rect() : within & p.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = p.pixelColor(x, y);
            if (c.alpha() > 200 && qAbs(c.red() - colour.red()) < 70 && qAbs(c.green() - colour.green()) < 70
                && qAbs(c.blue() - colour.blue()) < 70 && (c.red() + c.green() + c.blue()) > 180)
                return true;
        }
    return false;
}

bool fullyTransparent(const QImage& picture)
{
    const QImage p = picture.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if (p.pixelColor(x, y).alpha() != 0)
                return false;
    return true;
}

class LayerTest : public Fixture
{
protected:
    std::unique_ptr<QVideoLayerPos> layerOn(Display& d, int slot = 0)
    {
        std::unique_ptr<QVideoLayerPos> layer(new QVideoLayerPos(&hux, &d.widget, &d.display, slot));
        layer->start(nullptr);
        layer->areasChanged();
        layer->resized();
        return layer;
    }
    QStringList lines(int n) const
    {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << QStringLiteral("line %1").arg(i);
        return l;
    }
};

// The display's queue when the test thread is its video thread: every task runs at once.
class SameThread : public IfTaskScheduler
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfTaskScheduler, IfTaskQueue, IfUnknownInterface>(this, iid, out);
    }
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override { return run(task); }
    bool queue(IfTask* task) override { return run(task); }
    bool schedule(qint64, IfTask* task) override { return run(task); }

private:
    static bool run(IfTask* task)
    {
        task->addRef();
        task->run();
        task->release();
        return true;
    }
};

// A view manager that makes only the overlay dialog.
class Views : public StubViewManager
{
public:
    explicit Views(HuxInterface* app)
        : m_app(app)
    {
    }
    QWidget* createView(QWidget* parent, const QString& name, LocalSettingsInterface*, GlobalSettingsInterface*,
        const QContextData& context) override
    {
        names << name;
        contexts << context;
        if (name != QLatin1String("PosOverlaySettingsDialog"))
            return nullptr;
        return new QPosOverlaySettingsDialog(m_app, name, nullptr, nullptr, context, parent);
    }
    QStringList names;
    QList<QContextData> contexts;

private:
    HuxInterface* m_app;
};

} // namespace

TEST_F(LayerTest, TheTileHeightChoosesTheTextSize)
{
    const struct
    {
        int height;
        int index;
    } cases[] = { { 1, 0 }, { 300, 0 }, { 301, 1 }, { 600, 1 }, { 601, 2 }, { 900, 2 }, { 901, 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(QVideoLayerPos::sizeIndex(c.height), c.index);
    }
    Display d({}, {});
    QVideoLayerPos layer(&hux, &d.widget, &d.display, 0);
    const int heights[] = { 12, 16, 22, 28 };
    const int pixels[] = { 8, 12, 16, 22 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(QVideoLayerPos::lineHeight(i), heights[i]);
        EXPECT_EQ(layer.font(i).pixelSize(), pixels[i]);
        EXPECT_EQ(layer.font(i).family(), QStringLiteral("Consolas"));
    }

    // The texture of a 301-pixel tile is painted with the 16-pixel lines: 240 / 16 = 15 lines fit.
    auto c = channel("video.0..kols");
    Display tall({ QRect(0, 0, 500, 301) }, { c.get() });
    auto drawn = layerOn(tall);
    drawn->frame(0, frame(0, receipt(0, lines(40)).get()).get());
    drawn->render();
    ASSERT_NE(tall.renderer.last(), nullptr);
    EXPECT_EQ(tall.renderer.last()->size(), QSize(200, 240));
    EXPECT_EQ(QVideoLayerPos::fittingLines(lines(40), 240, 1, 1000).size(), 15);
}

TEST_F(LayerTest, TheSmallestLayoutSkipsTilesNotAboveItsMinimum)
{
    // maxLayout 1 on a display of 1000 x 800: the minimum is 380 x 304.
    QPosOverlayData data;
    data.maxLayout = 1;
    auto a = channel("video.0..kols");
    auto b = channel("video.1..kols");
    a->kept = settings(data);
    b->kept = settings(data);
    Display d({ QRect(0, 0, 380, 400), QRect(400, 0, 381, 305), QRect(999, 799, 1, 1) }, { a.get(), b.get() });
    auto layer = layerOn(d);
    EXPECT_EQ(layer->minimumSize(0), QSize(700, 560));
    EXPECT_EQ(layer->minimumSize(1), QSize(380, 304));
    EXPECT_EQ(layer->minimumSize(2), QSize(320, 256));
    layer->frame(0, frame(0, receipt(0, lines(3)).get()).get());
    layer->frame(1, frame(0, receipt(0, lines(3)).get()).get());
    layer->render();
    EXPECT_EQ(layer->textureSize(0), QSize()) << "380 is not above 380";
    EXPECT_EQ(layer->textureSize(1), QSize(152, 244));
}

TEST_F(LayerTest, AReceiptShowsItsNewestLinesAndNoLinesLeaveTheBlockTransparent)
{
    EXPECT_EQ(QVideoLayerPos::fittingLines(lines(10), 36, 0, 100), (QStringList { "line 7", "line 8", "line 9" }));
    EXPECT_EQ(QVideoLayerPos::fittingLines(lines(2), 36, 0, 100), lines(2));
    EXPECT_EQ(QVideoLayerPos::fittingLines(lines(2), 11, 0, 100), QStringList());
    EXPECT_EQ(QVideoLayerPos::fittingLines({ QString(1 << 20, QLatin1Char('x')) }, 36, 0, 80).first().size(), 80)
        << "a line is cut to what the block could show";

    auto c = channel("video.0..kols");
    Display d({ QRect(0, 0, 400, 300) }, { c.get() });
    auto layer = layerOn(d);
    layer->frame(0, frame(0, receipt(0, lines(100)).get()).get());
    layer->render();
    ASSERT_NE(d.renderer.last(), nullptr);
    const QImage block = d.renderer.last()->picture;
    ASSERT_EQ(block.size(), QSize(160, 240));
    // The stored colour is green (the default): 20 lines of 12 pixels, the last one at the bottom.
    EXPECT_TRUE(hasColour(block, Qt::green, QRect(0, 228, 160, 12)));
    EXPECT_EQ(QColor(block.pixelColor(159, 0)).alpha(), 128) << "the background's alpha is the transparency";

    layer->frame(0, frame(0, receipt(0, {}).get()).get());
    layer->render();
    EXPECT_TRUE(fullyTransparent(d.renderer.last()->picture));
}

TEST_F(LayerTest, RectanglesComeFromTheSettingsOrTheSlotsDefault)
{
    const struct
    {
        const char* what;
        int slot;
        QPosOverlayRect rect;
        QSize texture;
        QPoint at;
    } cases[] = {
        { "all zero: slot 0's default", 0, {}, QSize(400, 400), QPoint(610, 60) },
        { "all zero: slot 1's default", 1, {}, QSize(400, 400), QPoint(10, 60) },
        { "all zero: slot 2's default", 2, {}, QSize(400, 200), QPoint(310, 10) },
        { "all zero: slot 3's default", 3, {}, QSize(400, 200), QPoint(310, 310) },
        { "placed", 0, { 50, 0, 50, 25, {} }, QSize(500, 125), QPoint(510, 10) },
        { "width 0 at x 10: skipped", 0, { 10, 0, 0, 50, {} }, QSize(), QPoint() },
        { "larger than the tile: bounded by it", 0, { 0, 0, 100000, 100000, {} }, QSize(1000, 500), QPoint(10, 10) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPosOverlayData data;
        data.rects[c.slot] = c.rect;
        auto ch = channel("video.0..kols");
        ch->kept = settings(data);
        Display d({ QRect(10, 10, 1000, 500) }, { ch.get() });
        auto layer = layerOn(d, c.slot);
        layer->frame(0, frame(c.slot, receipt(0, lines(2)).get()).get());
        layer->render();
        EXPECT_EQ(layer->textureSize(0), c.texture);
        if (c.texture.isValid()) {
            ASSERT_NE(d.renderer.last(), nullptr);
            EXPECT_EQ(d.renderer.last()->at, c.at);
        }
    }
}

TEST_F(LayerTest, EachLayerDrawsOnlyItsOwnSlotAndCachesItsBlock)
{
    auto c = channel("video.0..kols");
    Display d({ QRect(0, 0, 400, 300) }, { c.get() });
    auto slot1 = layerOn(d, 1);
    auto msg = receipt(3, lines(2));
    slot1->frame(0, frame(0, msg.get()).get());
    slot1->render();
    EXPECT_EQ(slot1->textureSize(0), QSize()) << "slot 0's receipt is not this layer's";
    slot1->frame(0, frame(1, msg.get()).get());
    EXPECT_TRUE(slot1->wantsRedraw());
    slot1->render();
    EXPECT_EQ(slot1->paints(), 1);
    // The same receipt object again paints nothing new; the texture is drawn again.
    slot1->frame(0, frame(1, msg.get()).get());
    EXPECT_FALSE(slot1->wantsRedraw());
    slot1->render();
    EXPECT_EQ(slot1->paints(), 1);
    EXPECT_EQ(d.renderer.count("rgb draw"), 2);
    // A frame without it clears the area.
    slot1->frame(0, frame(1, nullptr).get());
    slot1->render();
    EXPECT_EQ(d.renderer.count("rgb draw"), 2);
    slot1->stop();
    EXPECT_EQ(slot1->textureSize(0), QSize());
}

TEST_F(LayerTest, DisablingOverlaysHidesEveryReceiptAndKeepsTheTextures)
{
    auto c = channel("video.0..kols");
    QPosOverlayData shownOn3x3;
    shownOn3x3.maxLayout = 2;
    c->kept = settings(shownOn3x3);
    Display d({ QRect(0, 0, 400, 300), QRect(400, 0, 400, 300) }, { c.get(), c.get() });
    auto layer = layerOn(d);
    layer->frame(0, frame(0, receipt(0, lines(2)).get()).get());
    layer->frame(1, frame(0, receipt(0, lines(2)).get()).get());
    layer->render();
    EXPECT_EQ(d.renderer.count("rgb draw"), 2);
    hux.factoryImpl.disabled = true;
    EXPECT_TRUE(layer->wantsRedraw());
    layer->render();
    EXPECT_EQ(d.renderer.count("rgb draw"), 2);
    EXPECT_EQ(layer->textureSize(0), QSize(160, 240)) << "the textures stay";
    EXPECT_EQ(layer->textureSize(1), QSize(160, 240));
    hux.factoryImpl.disabled = false;
    layer->render();
    EXPECT_EQ(d.renderer.count("rgb draw"), 4);
    EXPECT_EQ(layer->paints(), 2) << "nothing painted again";
}

TEST_F(LayerTest, WithoutSettingsOrChannelNothingIsDrawn)
{
    auto bare = channel("video.1..kols", false);
    Display d({ QRect(0, 0, 400, 300), QRect(400, 0, 400, 300) }, { bare.get(), nullptr });
    auto layer = layerOn(d);
    EXPECT_FALSE(layer->loadSettings(0));
    EXPECT_FALSE(layer->loadSettings(1));
    EXPECT_FALSE(layer->loadSettings(2));
    layer->frame(0, frame(0, receipt(0, lines(2)).get()).get());
    layer->frame(1, frame(0, receipt(0, lines(2)).get()).get());
    layer->frame(7, frame(0, receipt(0, lines(2)).get()).get());
    layer->render();
    EXPECT_TRUE(d.renderer.rgbMade.empty());
}

TEST_F(LayerTest, TheMenuEntryIsOfferedOnPos1ToAnAdministratorOverATileWithAChannel)
{
    auto c = channel("video.0..kols");
    Display d({ QRect(0, 0, 400, 300), QRect(400, 0, 400, 300) }, { c.get(), nullptr });
    const struct
    {
        const char* what;
        bool admin;
        int slot;
        int area;
        bool offered;
    } cases[] = {
        { "administrator, POS1, camera", true, 0, 0, true },
        { "not logged in", false, 0, 0, false },
        { "POS2", true, 1, 0, false },
        { "POS4", true, 3, 0, false },
        { "tile without a channel", true, 0, 1, false },
        { "out of range", true, 0, 5, false },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        hux.adminImpl.loggedIn = k.admin;
        QVideoLayerPos layer(&hux, &d.widget, &d.display, k.slot);
        const QList<QAction*> actions = layer.actions(QPoint(), k.area);
        ASSERT_EQ(actions.size(), k.offered ? 1 : 0);
        if (k.offered) {
            EXPECT_EQ(actions[0]->text(), QStringLiteral("POS video text overlay"));
            EXPECT_EQ(actions[0]->parent(), nullptr);
            EXPECT_EQ(layer.menuArea(), k.area);
        }
        qDeleteAll(actions);
    }
}

// The dialog opened from the menu hands its settings to the channel; the video thread gets them as
// a queued task and shows them at its next paint, on the test thread and on a thread of its own.
TEST_F(LayerTest, ASettingsChangeReachesTheVideoThreadAsATaskAndShowsAtTheNextPaint)
{
    for (bool ownThread : { false, true }) {
        SCOPED_TRACE(ownThread ? "video thread of its own" : "same thread");
        Views views(&hux);
        hux.viewManager = &views;
        hux.adminImpl.loggedIn = true;
        auto c = channel("video.0..kols");
        Display d({ QRect(0, 0, 400, 300) }, { c.get() });
        std::unique_ptr<QCoreTaskScheduler> scheduler;
        if (ownThread) {
            scheduler.reset(new QCoreTaskScheduler);
            scheduler->start();
        }
        SameThread sameThread;
        IfTaskScheduler* queue = ownThread ? static_cast<IfTaskScheduler*>(scheduler.get()) : &sameThread;

        std::unique_ptr<QVideoLayerPos> layer(new QVideoLayerPos(&hux, &d.widget, &d.display, 0));
        // The drawing side as the display's video thread runs it.
        auto onVideo = [&](const std::function<void()>& work) {
            if (!ownThread) {
                work();
                return;
            }
            std::atomic<bool> done { false };
            QIfPtr<IfTask> task(new FunctionTask([&] {
                QMutexLocker lock(d.display.mutex());
                work();
                done = true;
            }));
            ASSERT_TRUE(scheduler->queue(task.get()));
            while (!done)
                std::this_thread::yield();
        };
        onVideo([&] {
            layer->start(queue);
            layer->areasChanged();
            layer->resized();
            layer->frame(0, frame(0, receipt(0, lines(2)).get()).get());
            layer->render();
        });
        ASSERT_TRUE(hasColour(d.renderer.last()->picture, Qt::green));

        QList<QAction*> actions = layer->actions(QPoint(), 0);
        ASSERT_EQ(actions.size(), 1);
        QVideoLayerPos::setDialogRunner([](QDialog* dialog) {
            auto* colours = dialog->findChild<QComboBox*>(QStringLiteral("colorBox"));
            colours->setCurrentIndex(8); // yellow
            dialog->accept();
            return dialog->result();
        });
        actions[0]->trigger();
        QVideoLayerPos::setDialogRunner(nullptr);
        qDeleteAll(actions);
        EXPECT_EQ(views.contexts.value(0).value(QStringLiteral("videoChannel")).toString(), QStringLiteral("video.0..kols"));
        EXPECT_EQ(c->setDataCalls, 1);
        EXPECT_EQ(layer->menuArea(), -1);

        // The queued task runs before the next tick on the video thread.
        onVideo([&] {
            EXPECT_TRUE(layer->wantsRedraw());
            layer->render();
        });
        EXPECT_TRUE(hasColour(d.renderer.last()->picture, Qt::yellow));
        onVideo([&] { layer->stop(); });
        if (scheduler)
            scheduler->stop();
        hux.viewManager = nullptr;
    }
}

// The texture keeps its picture between receipts: each receipt that shows other lines, or the same
// lines in another colour, must reach it as the block painted whole; a receipt showing the same
// lines again leaves the texture as it is.
TEST_F(LayerTest, EachNewShownLineReachesTheTextureAndTheSameLinesKeepIt)
{
    auto c = channel("video.0..kols");
    Display d({ QRect(0, 0, 400, 300) }, { c.get() });
    auto layer = layerOn(d);
    auto changed = [](QStringList l, int i, const char* text) {
        l[i] = QString::fromLatin1(text);
        return l;
    };
    QPosReceiptBlock::Style look;
    look.size = QSize(160, 240);
    look.font = layer->font(0);
    look.lineHeight = QVideoLayerPos::lineHeight(0);
    look.colour = Qt::green;
    look.transparency = QPosOverlayData().transparency;
    const struct
    {
        const char* what;
        QStringList lines;
        bool uploaded;
    } steps[] = {
        { "first receipt", lines(30), true },
        { "a line more", lines(31), true },
        { "the same lines in a new receipt", lines(31), false },
        { "a line more again", lines(32), true },
        { "an older line changed, out of sight", changed(lines(32), 0, "x"), false },
        { "the newest line changed", changed(lines(32), 31, "changed"), true },
        { "back to a line less", lines(31), true },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const int updates = d.renderer.count("rgb update");
        layer->frame(0, frame(0, receipt(0, step.lines).get()).get());
        layer->render();
        EXPECT_EQ(d.renderer.count("rgb update") - updates, step.uploaded ? 1 : 0);
        ASSERT_NE(d.renderer.last(), nullptr);
        const QStringList shown = QVideoLayerPos::fittingLines(step.lines, 240, 0, 160);
        EXPECT_TRUE(d.renderer.last()->picture == QPosReceiptBlock::paintWhole(look, shown));
    }
    EXPECT_EQ(d.renderer.rgbMade.size(), 1u) << "one texture, updated in place";

    // A colour applied to the same lines paints them again.
    QPosOverlayData yellow;
    yellow.rects[0].color.r = 255;
    yellow.rects[0].color.g = 255;
    yellow.rects[0].color.b = 0;
    ASSERT_TRUE(layer->applySettings(QStringLiteral("video.0..kols"), settings(yellow)));
    layer->render();
    look.colour = Qt::yellow;
    const QStringList shown = QVideoLayerPos::fittingLines(lines(31), 240, 0, 160);
    EXPECT_TRUE(d.renderer.last()->picture == QPosReceiptBlock::paintWhole(look, shown));
    EXPECT_TRUE(hasColour(d.renderer.last()->picture, Qt::yellow));
}
