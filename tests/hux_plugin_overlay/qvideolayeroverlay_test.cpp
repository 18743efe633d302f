// The overlay layer driven by hand as a display drives it (areasChanged, render, resized, stop) on
// the test thread, with the recording renderer: the scaling of pictures to their cells, two
// displays of one camera, the menu entries, the overlay switch, and a refused texture.

#include "qvideolayeroverlay.h"

#include "ifapp.h"
#include "overlaykit.h"
#include "qoverlayimagestore.h"
#include "app/qhuxfiledialog.h"

#include <QtWidgets/QAction>

using namespace OverlayKit;

namespace {

class LayerTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        store.reset(new QOverlayImageStore(app->settings()));
        decodeInline(*store);
    }
    std::unique_ptr<QVideoLayerOverlay> layerOn(Display& d)
    {
        std::unique_ptr<QVideoLayerOverlay> layer(new QVideoLayerOverlay(&hux, &d.widget, &d.display, store));
        layer->areasChanged();
        return layer;
    }
    QSharedPointer<QOverlayImageStore> store;
};

} // namespace

TEST_F(LayerTest, PicturesAreScaledOnceToTheirCellAndNeverAboveIt)
{
    const struct
    {
        const char* what;
        QSize picture;
        QSize texture;
    } cases[] = {
        { "larger: scaled to the cell", QSize(1920, 1080), QSize(640, 360) },
        { "smaller: uploaded as it is", QSize(100, 50), QSize(100, 50) },
        { "wider only", QSize(1000, 100), QSize(640, 100) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Display d({ QRect(0, 0, 640, 360) }, { "video.0..dvr1" });
        store->setImagePath("video.0..dvr1", picture("p.png", c.picture));
        auto layer = layerOn(d);
        EXPECT_TRUE(layer->wantsRedraw());
        layer->render();
        ASSERT_EQ(d.renderer.rgbMade.size(), 1u);
        EXPECT_EQ(d.renderer.rgbMade[0]->size(), c.texture);
        EXPECT_EQ(d.renderer.rgbMade[0]->picture.size(), c.texture);
        EXPECT_EQ(d.renderer.count("rgb update"), 1);
        EXPECT_EQ(d.renderer.count("rgb draw"), 1);
        // Later ticks draw the same texture again and make nothing new.
        EXPECT_FALSE(layer->wantsRedraw());
        layer->render();
        EXPECT_EQ(d.renderer.rgbMade.size(), 1u);
        EXPECT_EQ(d.renderer.count("rgb update"), 1);
        EXPECT_EQ(d.renderer.count("rgb draw"), 2);
        // A geometry change rebuilds it at the new size.
        d.display.areas[0].rect = QRect(0, 0, 320, 180);
        layer->resized();
        layer->render();
        EXPECT_EQ(layer->textureSize(0), c.texture.boundedTo(QSize(320, 180)));
        layer->stop();
        EXPECT_EQ(layer->textureSize(0), QSize());
    }
}

TEST_F(LayerTest, TwoDisplaysOfOneCameraShareThePictureAndTheOtherRefreshesOnItsOwnChange)
{
    const QString red = picture("red.png", QSize(10, 10), Qt::red);
    const QString blue = picture("blue.png", QSize(10, 10), Qt::blue);
    store->setImagePath("video.0..dvr1", red);
    Display one({ QRect(0, 0, 100, 100), QRect(100, 0, 100, 100) }, { "video.0..dvr1", "" });
    Display two({ QRect(0, 0, 50, 50) }, { "video.0..dvr1" });
    auto a = layerOn(one);
    auto b = layerOn(two);
    a->render();
    b->render();
    ASSERT_EQ(one.renderer.rgbMade.size(), 1u) << "no texture for the empty cell";
    ASSERT_EQ(two.renderer.rgbMade.size(), 1u);
    EXPECT_EQ(QColor(two.renderer.rgbMade[0]->picture.pixel(0, 0)), QColor(Qt::red));

    // A new picture through the first display: its cell at once, the other at its next change.
    QHuxFileDialog::Prompts prompts;
    prompts.openFileName = [&](QWidget*, const QString& caption, const QString&, const QString& filter, QString*,
                               QFileDialog::Options) {
        EXPECT_EQ(caption, QStringLiteral("Choose overlay image"));
        EXPECT_EQ(filter, QStringLiteral("Images (*.png *.gif *.jpg *.bmp)"));
        return blue;
    };
    QHuxFileDialog::setPrompts(prompts);
    a->changeOverlayImage(0);
    QHuxFileDialog::resetPrompts();
    a->render();
    b->render();
    EXPECT_EQ(QColor(one.renderer.rgbMade.back()->picture.pixel(0, 0)), QColor(Qt::blue));
    EXPECT_EQ(two.renderer.rgbMade.size(), 1u) << "kept until its own areas change";
    b->areasChanged();
    b->render();
    EXPECT_EQ(QColor(two.renderer.rgbMade.back()->picture.pixel(0, 0)), QColor(Qt::blue));
    EXPECT_EQ(store->imagePath("video.0..dvr1"), blue);

    // Cancelling the file dialog changes nothing.
    prompts.openFileName = [](QWidget*, const QString&, const QString&, const QString&, QString*,
                               QFileDialog::Options) { return QString(); };
    QHuxFileDialog::setPrompts(prompts);
    a->changeOverlayImage(0);
    QHuxFileDialog::resetPrompts();
    EXPECT_EQ(store->imagePath("video.0..dvr1"), blue);

    a->deleteOverlayImage(0);
    a->render();
    EXPECT_EQ(a->textureSize(0), QSize());
    EXPECT_TRUE(store->paths().isEmpty());
}

TEST_F(LayerTest, TheMenuIsTheLoggedInAdministratorsOnACameraCell)
{
    Display d({ QRect(0, 0, 100, 100), QRect(100, 0, 100, 100) }, { "video.0..dvr1", "" });
    auto layer = layerOn(d);
    EXPECT_TRUE(layer->actions(QPoint(), 0).isEmpty()) << "logged out";
    hux.adminImpl.loggedIn = true;
    EXPECT_TRUE(layer->actions(QPoint(), 1).isEmpty()) << "empty cell";
    EXPECT_TRUE(layer->actions(QPoint(), 5).isEmpty()) << "no such cell";
    const QList<QAction*> actions = layer->actions(QPoint(), 0);
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Set overlay image"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Delete overlay image"));
    EXPECT_EQ(actions[0]->parent(), nullptr);
    store->setImagePath("video.0..dvr1", picture("p.png", QSize(8, 8)));
    actions[1]->trigger();
    EXPECT_TRUE(store->paths().isEmpty());
    qDeleteAll(actions);
}

TEST_F(LayerTest, TheSwitchHidesEverythingAndARefusedTextureWaitsForTheNextChange)
{
    store->setImagePath("video.0..dvr1", picture("p.png", QSize(8, 8)));
    Display d({ QRect(0, 0, 100, 100) }, { "video.0..dvr1" });
    auto layer = layerOn(d);
    hux.factoryImpl.disabled = true;
    layer->render();
    EXPECT_TRUE(d.renderer.log.empty()) << "nothing drawn, nothing changed";
    hux.factoryImpl.disabled = false;
    EXPECT_TRUE(layer->wantsRedraw());
    layer->render();
    EXPECT_EQ(d.renderer.count("rgb draw"), 1);
    hux.factoryImpl.disabled = true;
    EXPECT_TRUE(layer->wantsRedraw());
    layer->render();
    hux.factoryImpl.disabled = false;
    layer->render();
    EXPECT_EQ(d.renderer.count("rgb draw"), 2);
    EXPECT_EQ(d.renderer.rgbMade.size(), 1u) << "shown again without reading the file";

    d.renderer.refuse = true;
    layer->resized();
    layer->render();
    layer->render();
    EXPECT_EQ(d.renderer.asked.size(), 2u) << "asked once, then nothing until dirty";
    EXPECT_EQ(d.renderer.count("rgb draw"), 2);
    d.renderer.refuse = false;
    layer->resized();
    layer->render();
    EXPECT_EQ(d.renderer.count("rgb draw"), 3);
}

// The drawing path never decodes: a cell asks, the decode runs elsewhere (here: when the test runs
// the queued job), and the cell draws at the first render after it arrived. Two displays of one
// camera share one decode.
TEST_F(LayerTest, PicturesAreDecodedOnceOffTheDrawingPath)
{
    std::vector<std::function<void()>> queued;
    store->setRunner([&](std::function<void()> job) { queued.push_back(std::move(job)); });
    store->setImagePath("video.0..dvr1", picture("p.png", QSize(20, 10)));
    Display one({ QRect(0, 0, 100, 100) }, { "video.0..dvr1" });
    Display two({ QRect(0, 0, 50, 50) }, { "video.0..dvr1" });
    auto a = layerOn(one);
    auto b = layerOn(two);
    a->render();
    b->render();
    EXPECT_EQ(queued.size(), 1u) << "one decode for both";
    EXPECT_TRUE(one.renderer.rgbMade.empty());
    EXPECT_FALSE(a->wantsRedraw()) << "nothing to draw while it decodes";
    for (auto& job : queued)
        job();
    queued.clear();
    EXPECT_TRUE(a->wantsRedraw());
    EXPECT_TRUE(b->wantsRedraw());
    a->render();
    b->render();
    ASSERT_EQ(one.renderer.rgbMade.size(), 1u);
    ASSERT_EQ(two.renderer.rgbMade.size(), 1u);
    EXPECT_FALSE(a->wantsRedraw());
    // A layout change keeps the picture it still shows: no second decode.
    a->areasChanged();
    a->render();
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(one.renderer.rgbMade.size(), 2u);
}

// The decoded pictures stay within their bound: one that does not fit beside those shown is refused
// by its header, before decoding; a picture no display shows any more is dropped.
TEST_F(LayerTest, PicturesStayWithinTheirTotalAndGoWhenNoDisplayShowsThem)
{
    const qint64 one = 64 * 64 * 4;
    store->setMaxTotalBytes(one + one / 2);
    store->setImagePath("video.0..dvr1", picture("a.png", QSize(64, 64)));
    store->setImagePath("video.1..dvr1", picture("b.png", QSize(64, 64), Qt::blue));
    Display first({ QRect(0, 0, 100, 100) }, { "video.0..dvr1" });
    Display second({ QRect(0, 0, 100, 100) }, { "video.1..dvr1" });
    auto a = layerOn(first);
    auto b = layerOn(second);
    a->render();
    EXPECT_EQ(store->heldBytes(), one);
    b->render();
    EXPECT_TRUE(second.renderer.rgbMade.empty()) << "no room beside the first";
    EXPECT_EQ(store->heldBytes(), one);
    // The first display goes: its picture with it, and the second fits at its next change.
    a->stop();
    a.reset();
    EXPECT_EQ(store->heldBytes(), 0);
    b->areasChanged();
    b->render();
    ASSERT_EQ(second.renderer.rgbMade.size(), 1u);
    EXPECT_EQ(QColor(second.renderer.rgbMade[0]->picture.pixel(0, 0)), QColor(Qt::blue));
    b.reset();
    EXPECT_EQ(store->heldBytes(), 0);
    EXPECT_EQ(store->paths().size(), 2) << "the paths stay";
}
