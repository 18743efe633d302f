// The detection mask dialog over a real single-camera view: the 32 x 32 mask in and out as whole
// 2 x 2 blocks, the all-set and the cleared mask, the view's properties, a channel the registry does
// not know, and the fast-search action's text, state and commands against the fake engine (the
// engine's refusal of a non-administrator shown in the command's box).

#include "motionsearchkit.h"
#include "messageboxcloser.h"
#include "qdetectionmaskdialog.h"
#include "qgenericviewfactory.h"
#include "qhuxpluginmotionsearch.h"
#include "qmotionfastsearchconfigurationaction.h"
#include "video/qvideochannelview.h"

#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include <gtest/gtest.h>

namespace {

QBitArray bits(std::initializer_list<int> set)
{
    QBitArray mask(1024, false);
    for (int i : set)
        mask.setBit(i);
    return mask;
}

// Every set bit's 2 x 2 block is wholly set.
bool wholeBlocks(const QBitArray& mask)
{
    for (int r = 0; r < 32; r += 2)
        for (int c = 0; c < 32; c += 2) {
            const bool a = mask.testBit(r * 32 + c);
            if (mask.testBit(r * 32 + c + 1) != a || mask.testBit((r + 1) * 32 + c) != a
                || mask.testBit((r + 1) * 32 + c + 1) != a)
                return false;
        }
    return true;
}

class MaskDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The camera's single-camera view, made by the channel's name as the view service does.
        kit.hux.viewManager.addFactory(QStringLiteral("video"), QString(), QString(), QString(),
            new QGenericViewFactory<QVideoChannelView>(&kit.hux, 0), QString());
    }
    QString channel = MotionKit::channel(1, -1);
    MotionKit kit;
};

} // namespace

TEST_F(MaskDialogTest, TheAllSetMaskShowsEveryCellAndComesBackAllSet)
{
    QDetectionMaskDialog dialog(&kit.hux, channel, 220, QBitArray(1024, true));
    EXPECT_EQ(dialog.objectName(), "QDetectionMaskDialog");
    EXPECT_EQ(dialog.windowTitle(), "Set motion detection mask");
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    ASSERT_NE(dialog.cameraView(), nullptr);
    QWidget* view = dialog.cameraView();
    EXPECT_EQ(view->property("mask").toByteArray(), QByteArray(256, '\x01'));
    EXPECT_TRUE(view->property("maskEnabled").toBool());
    EXPECT_FALSE(view->property("showInfo").toBool());
    EXPECT_FALSE(view->property("showSelected").toBool());
    EXPECT_EQ(view->property("stream").toInt(), 0);
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(dialog.sensitivitySlider()->minimum(), 1);
    EXPECT_EQ(dialog.sensitivitySlider()->maximum(), 255);
    EXPECT_EQ(dialog.sensitivity(), 220);
    EXPECT_EQ(dialog.maskFromProperty(), QBitArray(1024, true));
    dialog.clearButton()->click();
    EXPECT_TRUE(view->property("mask").toByteArray().isEmpty()) << "the view keeps a cleared mask empty";
    EXPECT_EQ(dialog.maskFromProperty(), QBitArray(1024, false));
}

TEST_F(MaskDialogTest, MasksGoThroughAsWholeBlocks)
{
    // Which cell of a block the nearest-pixel scaling samples is Qt's: a whole block survives, a
    // lone cell comes back as its whole block or not at all.
    const struct
    {
        const char* label;
        QBitArray in;
        QList<int> blocks; // top-left cells of the blocks set afterwards
    } rows[] = {
        { "one whole block", bits({ 0, 1, 32, 33 }), { 0 } },
        { "two whole blocks", bits({ 2, 3, 34, 35, 990, 991, 1022, 1023 }), { 2, 990 } },
        { "every cell", QBitArray(1024, true), {} },
        { "nothing", QBitArray(1024, false), {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const QByteArray bytes = QDetectionMaskDialog::maskToProperty(row.in);
        ASSERT_EQ(bytes.size(), 256);
        const QBitArray out = QDetectionMaskDialog::maskFromBytes(bytes);
        EXPECT_TRUE(wholeBlocks(out));
        if (row.in.count(true) == 1024) {
            EXPECT_EQ(out, row.in);
            continue;
        }
        QBitArray expected(1024, false);
        for (int cell : row.blocks)
            for (int d : { 0, 1, 32, 33 })
                expected.setBit(cell + d);
        EXPECT_EQ(out, expected);
    }
    for (int cell : { 0, 1, 32, 33, 500 }) {
        SCOPED_TRACE(cell);
        const QBitArray out = QDetectionMaskDialog::maskFromBytes(QDetectionMaskDialog::maskToProperty(bits({ cell })));
        EXPECT_TRUE(wholeBlocks(out));
        EXPECT_TRUE(out.count(true) == 0 || (out.count(true) == 4 && out.testBit(cell)));
    }
    // A view mask that is not 256 bytes reads as all clear.
    EXPECT_EQ(QDetectionMaskDialog::maskFromBytes(QByteArray(255, '\x01')), QBitArray(1024, false));
    EXPECT_EQ(QDetectionMaskDialog::maskFromBytes(QByteArray()), QBitArray(1024, false));

    // Painted on the view: a block set in the view's mask comes back as four cells of the grid.
    QDetectionMaskDialog dialog(&kit.hux, channel, 100, QBitArray(1024, false));
    ASSERT_NE(dialog.cameraView(), nullptr);
    QByteArray painted(256, '\0');
    painted[5 * 16 + 7] = 1;
    dialog.cameraView()->setProperty("mask", painted);
    EXPECT_EQ(dialog.maskFromProperty(), bits({ 10 * 32 + 14, 10 * 32 + 15, 11 * 32 + 14, 11 * 32 + 15 }));
    EXPECT_EQ(dialog.sensitivity(), 100);
}

TEST_F(MaskDialogTest, AChannelTheRegistryDoesNotKnowIsLoggedAndNoViewMeansAClearMask)
{
    kit.hux.logLines.lines.clear();
    QDetectionMaskDialog dialog(&kit.hux, "audio..live..0..nowhere..4", 220, QBitArray(1024, true));
    ASSERT_FALSE(kit.hux.logLines.lines.isEmpty());
    EXPECT_TRUE(kit.hux.logLines.lines.first().startsWith(
        "Q_VERIFYL(m_app->core()->objects()->object(videoChannel, &m_videoChannel)) failed at"));
    EXPECT_EQ(dialog.cameraView(), nullptr);
    dialog.clearMask();
    EXPECT_EQ(dialog.maskFromProperty(), QBitArray(1024, false));
}

namespace {

class ActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kit.bind());
        QCmdDialog::setDelays(20, 5);
    }
    MotionKit kit;
};

} // namespace

TEST_F(ActionTest, AnInvalidChannelNameDisablesTheAction)
{
    for (const QString& name : { QStringLiteral("FastSearchConfigAction.nothing"),
             QStringLiteral("FastSearchConfigAction"), QStringLiteral("FastSearchConfigAction.video..live..0....1") }) {
        SCOPED_TRACE(name.toStdString());
        QMotionFastSearchConfigurationAction action(&kit.hux, name, QContextData(), nullptr);
        EXPECT_FALSE(action.isEnabled());
        action.trigger();
    }
    EXPECT_TRUE(kit.server->metaCommands().isEmpty());
}

TEST_F(ActionTest, AddOrDelByTheMotionDataProperty)
{
    BoxCloser closer;
    const QString name = "FastSearchConfigAction." + MotionKit::channel(2, -1);
    {
        QMotionFastSearchConfigurationAction action(&kit.hux, name, QContextData(), nullptr);
        EXPECT_TRUE(action.isEnabled());
        EXPECT_EQ(action.camera(), 2);
        EXPECT_EQ(action.text(), "Enable fast motion search");
        action.trigger();
        EXPECT_EQ(action.text(), "Enable fast motion search") << "the text stays until the next action";
    }
    ASSERT_EQ(kit.server->metaCommands().size(), 1);
    EXPECT_EQ(kit.server->metaCommands().last(), qMakePair(QStringLiteral("add"), 2));
    EXPECT_TRUE(kit.hasMotionData(2));
    {
        QMotionFastSearchConfigurationAction action(&kit.hux, name, QContextData(), nullptr);
        EXPECT_EQ(action.text(), "Disable fast motion search");
        action.trigger();
    }
    EXPECT_EQ(kit.server->metaCommands().last(), qMakePair(QStringLiteral("del"), 2));
    EXPECT_FALSE(kit.hasMotionData(2));
    EXPECT_TRUE(kit.server->metaChannels().isEmpty());
    EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join("; ").toStdString();
}

TEST_F(ActionTest, TheEnginesRefusalOfANonAdministratorIsShown)
{
    FakeMotionSearchEngine::Rights operatorRights;
    operatorRights.admin = false;
    kit.server->setConnectionRights(operatorRights);
    BoxCloser closer;
    QMotionFastSearchConfigurationAction action(
        &kit.hux, "FastSearchConfigAction." + MotionKit::channel(0, -1), QContextData(), nullptr);
    action.trigger();
    ASSERT_TRUE(waitUntil([&] { return !closer.boxes.isEmpty(); }));
    EXPECT_TRUE(closer.boxes.first().startsWith("MotionSearchAddMetaChannel: ")) << closer.boxes.first().toStdString();
    EXPECT_FALSE(kit.hasMotionData(0));
}
