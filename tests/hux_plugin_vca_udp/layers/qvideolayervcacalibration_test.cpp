// The calibration layer: the projection's ground point, the figure's first place and its moves, the
// wheel's height and field-of-view steps with their limits, reloading on calibrationChanged, and what
// a logged-out operator gets.

#include "layerkit.h"
#include "layers/qvideolayervcacalibration.h"

#include <cmath>

namespace {

class CalibrationLayerTest : public LayerTest
{
public:
    void serveCalibration(int camera, int height, int tilt, int fov)
    {
        QVcaUdpChannelInfo info;
        info.calibration.height = height;
        info.calibration.tilt = tilt;
        info.calibration.fov = fov;
        serve(camera, {}, {}, info);
    }
    std::unique_ptr<QVideoLayerVcaCalibration> makeLayer(QVcaUdpChannelController* c)
    {
        std::unique_ptr<QVideoLayerVcaCalibration> layer(
            new QVideoLayerVcaCalibration(c, &hux, &widget, &display));
        layer->areasChanged();
        runQueued();
        return layer;
    }
    QWidget widget;
};

} // namespace

TEST_F(CalibrationLayerTest, TheCentreRayMeetsTheGroundAheadOfTheCamera)
{
    QVcaUdpCalibration c;
    c.height = 1000;
    c.tilt = 30;
    c.fov = 40;
    QPointF ground;
    ASSERT_TRUE(QVideoLayerVcaCalibration::groundPoint(
        QVideoLayerVcaCalibration::calibrationMatrix(c), QSize(640, 480), QPointF(320, 240), &ground));
    // 10 m up, looking 30 degrees down: 10 / tan 30 = 17.32 m ahead.
    EXPECT_NEAR(ground.x(), 0.0, 0.01);
    EXPECT_NEAR(ground.y(), 17.32, 0.05);

    // The lower edge of the picture is nearer: 10 / tan 50.
    ASSERT_TRUE(QVideoLayerVcaCalibration::groundPoint(
        QVideoLayerVcaCalibration::calibrationMatrix(c), QSize(640, 480), QPointF(320, 480), &ground));
    EXPECT_NEAR(ground.y(), 10.0 / std::tan(50.0 * M_PI / 180.0), 0.05);
}

TEST_F(CalibrationLayerTest, NoGroundPointWithoutAPictureOrWhenTheFourthComponentIsZero)
{
    // Swaps x and w: the unprojection of the picture's middle column has w = 0.
    QMatrix4x4 swap(0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0);
    QPointF ground(-1, -1);
    EXPECT_FALSE(QVideoLayerVcaCalibration::groundPoint(swap, QSize(100, 100), QPointF(50, 20), &ground));
    EXPECT_EQ(ground, QPointF(-1, -1));
    EXPECT_TRUE(QVideoLayerVcaCalibration::groundPoint(swap, QSize(100, 100), QPointF(30, 20), &ground));
    QVcaUdpCalibration c;
    EXPECT_FALSE(QVideoLayerVcaCalibration::groundPoint(
        QVideoLayerVcaCalibration::calibrationMatrix(c), QSize(0, 480), QPointF(0, 0), &ground));

    // An area without a picture draws no figure.
    showChannels({ 0 });
    display.areas[0].rect = QRect();
    serveCalibration(0, 1000, 30, 40);
    auto layer = makeLayer(controller.get());
    ASSERT_TRUE(layer->hasCalibration(vcaChannel(0)));
    layer->render();
    EXPECT_TRUE(renderer.grounds.empty());
    EXPECT_FALSE(layer->hasGroundPoint(vcaChannel(0)));
}

TEST_F(CalibrationLayerTest, TheFigureStartsUnderThePictureCentreAndFollowsALeftPress)
{
    showChannels({ 0, 1 });
    serveCalibration(0, 1000, 30, 40);
    serveCalibration(1, 300, 10, 60);
    auto layer = makeLayer(controller.get());
    layer->render();
    ASSERT_EQ(renderer.grounds.size(), 2u);
    const QMatrix4x4 m = QVideoLayerVcaCalibration::calibrationMatrix(controller->calibration(vcaChannel(0)));
    EXPECT_EQ(renderer.matrices[0], m);
    QPointF centre;
    ASSERT_TRUE(QVideoLayerVcaCalibration::groundPoint(m, QSize(640, 480), QPointF(319, 239), &centre));
    EXPECT_EQ(renderer.grounds[0], centre);
    EXPECT_NEAR(renderer.grounds[0].y(), 17.32, 0.1);

    // The second area's pixels count from its own picture's corner.
    EXPECT_TRUE(press(*layer, QPointF(640 + 320, 479)));
    const QMatrix4x4 m1
        = QVideoLayerVcaCalibration::calibrationMatrix(controller->calibration(vcaChannel(1)));
    QPointF lower;
    ASSERT_TRUE(QVideoLayerVcaCalibration::groundPoint(m1, QSize(640, 480), QPointF(320, 479), &lower));
    EXPECT_EQ(layer->heldGroundPoint(vcaChannel(1)), lower);
    EXPECT_EQ(layer->heldGroundPoint(vcaChannel(0)), centre) << "the other channel's figure stays";
    EXPECT_FALSE(press(*layer, QPointF(100, 100), Qt::RightButton));
}

TEST_F(CalibrationLayerTest, TheWheelStepsHeightAndFieldOfViewWithinTheirLimits)
{
    struct Case
    {
        const char* what;
        int height;
        int fov;
        QPoint delta;
        int widgetWidth;
        int newHeight;
        int newFov;
        bool sent;
    };
    const QList<Case> cases {
        { "a notch forward", 1000, 40, { 0, 120 }, 640, 975, 40, true },
        { "two notches back", 1000, 40, { 0, -240 }, 640, 1050, 40, true },
        { "the lower limit", 10, 40, { 0, 120 }, 640, 1, 40, true },
        { "the upper limit", 100000, 40, { 0, -120 }, 640, 100000, 40, true },
        { "a fine wheel's step", 1000, 40, { 0, 60 }, 640, 1000, 40, false },
        { "sideways: 120 * 360 / 640 = 67", 1000, 40, { 120, 0 }, 640, 1000, 107, true },
        { "sideways above 150", 1000, 100, { 240, 0 }, 640, 1000, 150, true },
        { "sideways below 5", 1000, 40, { -240, 0 }, 640, 1000, 5, true },
        { "no width, no field-of-view step", 1000, 40, { 120, 0 }, 0, 1000, 40, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showChannels({ 0 });
        serveCalibration(0, c.height, 30, c.fov);
        controller->clearSettings();
        widget.resize(c.widgetWidth, 100);
        auto layer = makeLayer(controller.get());
        ControllerSignals emitted(controller.get());
        EXPECT_TRUE(wheel(*layer, { 100, 100 }, c.delta));
        const QVcaUdpCalibration now = controller->calibration(vcaChannel(0));
        EXPECT_EQ(now.height, c.newHeight);
        EXPECT_EQ(now.fov, c.newFov);
        EXPECT_EQ(now.tilt, 30) << "the wheel never tilts";
        EXPECT_EQ(emitted.lines.contains("calibration " + vcaChannel(0)), c.sent);
        EXPECT_EQ(layer->heldCalibration(vcaChannel(0)).height, c.newHeight)
            << "back through calibrationChanged";
    }
    EXPECT_FALSE(wheel(*makeLayer(controller.get()), { 2000, 100 }, { 0, 120 })) << "outside every area";
}

TEST_F(CalibrationLayerTest, TheLayerFollowsCalibrationChangesMadeElsewhere)
{
    showChannels({ 0 });
    serveCalibration(0, 1000, 30, 40);
    auto layer = makeLayer(controller.get());
    EXPECT_EQ(layer->heldCalibration(vcaChannel(0)).tilt, 30);
    layer->render();
    const QPointF figure = layer->heldGroundPoint(vcaChannel(0));
    QVcaUdpCalibration c = controller->calibration(vcaChannel(0));
    c.tilt = 45;
    controller->setCalibration(vcaChannel(0), c);
    EXPECT_EQ(layer->heldCalibration(vcaChannel(0)).tilt, 45);
    EXPECT_EQ(layer->heldGroundPoint(vcaChannel(0)), figure) << "the figure stays where it stood";
}

TEST_F(CalibrationLayerTest, LoggedOutInputPassesThroughButTheGridIsDrawn)
{
    showChannels({ 0 });
    serveCalibration(0, 1000, 30, 40);
    auto layer = makeLayer(controller.get());
    hux.adminManager.logOut();
    ControllerSignals emitted(controller.get());
    EXPECT_FALSE(press(*layer, { 100, 100 }));
    EXPECT_FALSE(wheel(*layer, { 100, 100 }, { 0, 120 }));
    EXPECT_TRUE(emitted.lines.isEmpty());
    layer->render();
    EXPECT_EQ(renderer.grounds.size(), 1u);
}

TEST_F(CalibrationLayerTest, APressOnAChannelWithoutACalibrationIsNotConsumed)
{
    showChannels({ 0 });
    serveCalibration(0, 1000, 30, 40);
    // Without a controller nothing is read, so the layer holds no calibration.
    auto layer = makeLayer(nullptr);
    EXPECT_FALSE(layer->hasCalibration(vcaChannel(0)));
    EXPECT_FALSE(press(*layer, { 100, 100 }));
    EXPECT_FALSE(layer->hasGroundPoint(vcaChannel(0)));
    layer->render();
    EXPECT_TRUE(renderer.grounds.empty());
    EXPECT_TRUE(manager().channelReads().isEmpty());
}
