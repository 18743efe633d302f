// The overlay settings dialog over a camera channel that keeps its settings: what the form shows,
// switching overlays, the colour box, the rectangle arithmetic, OK and Cancel, and channels that
// cannot be edited.

#include "qposoverlaysettingsdialog.h"

#include "poskit.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QSlider>

#include <climits>

using namespace PosKit;

namespace {

class DialogTest : public Fixture
{
protected:
    std::unique_ptr<QPosOverlaySettingsDialog> open(const QString& channelName)
    {
        QContextData params;
        params.insert(QStringLiteral("videoChannel"), channelName);
        return std::unique_ptr<QPosOverlaySettingsDialog>(
            new QPosOverlaySettingsDialog(&hux, QStringLiteral("PosOverlaySettingsDialog"), nullptr, nullptr, params));
    }
    template <class W> W* child(QWidget* dialog, const char* name)
    {
        return dialog->findChild<W*>(QLatin1String(name));
    }
};

} // namespace

TEST_F(DialogTest, TheFormShowsTheStoredSettings)
{
    QPosOverlayData data;
    data.transparency = 255;
    data.maxLayout = 2;
    data.rects[0] = { 10, 20, 30, 40, { 255, 255, 0 } };
    auto c = channel("video.0..kols");
    c->kept = settings(data);
    auto dialog = open("video.0..kols");
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_EQ(dialog->objectName(), QStringLiteral("QPosOverlaySettingsDialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("POS video text overlay"));
    EXPECT_EQ(child<QSlider>(dialog.get(), "transparencySlider")->value(), 0) << "transparency 255 shows 0";
    EXPECT_EQ(child<QComboBox>(dialog.get(), "layoutBox")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(dialog.get(), "posIndexComboBox")->count(), 4);
    EXPECT_EQ(child<QComboBox>(dialog.get(), "posIndexComboBox")->itemText(3), QStringLiteral("Overlay 4"));
    EXPECT_EQ(child<QComboBox>(dialog.get(), "colorBox")->count(), 16);
    EXPECT_EQ(child<QComboBox>(dialog.get(), "colorBox")->currentIndex(), 8) << "yellow";
    EXPECT_EQ(child<QSlider>(dialog.get(), "widthSlider")->value(), 30);
    EXPECT_EQ(child<QSlider>(dialog.get(), "heightSlider")->value(), 40);
    EXPECT_EQ(dialog->overlayRect(), QRect(QPoint(1000, 2000), QPoint(3999, 5999)));
}

TEST_F(DialogTest, SwitchingOverlaysStoresTheFirstBeforeShowingTheSecond)
{
    auto c = channel("video.0..kols");
    auto dialog = open("video.0..kols");
    // Overlay 1 had no rectangle: its default is shown.
    EXPECT_EQ(dialog->overlayRect(), QRect(QPoint(6000, 1000), QPoint(9999, 8999)));
    dialog->setOverlayRect(QRect(QPoint(5000, 0), QPoint(9999, 4999)));
    child<QComboBox>(dialog.get(), "colorBox")->setCurrentIndex(2); // red
    child<QComboBox>(dialog.get(), "posIndexComboBox")->setCurrentIndex(1);
    EXPECT_EQ(dialog->currentOverlay(), 1);
    const QPosOverlayRect& first = dialog->editedData()->rects[0];
    EXPECT_EQ(QRect(first.x, first.y, first.width, first.height), QRect(50, 0, 50, 50));
    EXPECT_EQ(first.color.r, 255);
    EXPECT_EQ(first.color.g, 0);
    EXPECT_EQ(dialog->overlayRect(), QRect(QPoint(0, 1000), QPoint(3999, 8999))) << "overlay 2's default";
    // Nothing reached the channel before OK, and its own settings object was never edited.
    EXPECT_EQ(c->setDataCalls, 0);
    EXPECT_EQ(c->kept->data().rects[0].width, 0);
}

TEST_F(DialogTest, TheWidthSliderMovesTheRightEdgeAndStoringRoundsDown)
{
    auto c = channel("video.0..kols");
    auto dialog = open("video.0..kols");
    child<QSlider>(dialog.get(), "widthSlider")->setValue(40);
    EXPECT_EQ(dialog->overlayRect().left(), 6000);
    EXPECT_EQ(dialog->overlayRect().right(), 9999);
    child<QSlider>(dialog.get(), "transparencySlider")->setValue(55);
    child<QComboBox>(dialog.get(), "layoutBox")->setCurrentIndex(1);
    dialog->accept();
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    ASSERT_EQ(c->setDataCalls, 1);
    const QPosOverlayData& stored = c->kept->data();
    EXPECT_EQ(stored.rects[0].x, 60);
    EXPECT_EQ(stored.rects[0].width, 40);
    EXPECT_EQ(stored.rects[0].height, 80);
    EXPECT_EQ(stored.transparency, 200);
    EXPECT_EQ(stored.maxLayout, 1);
    EXPECT_EQ(dialog->storedSettings().get(), c->kept.get());
}

TEST_F(DialogTest, AColourOutsideTheSixteenIsNotSelectedAndKeptOnOk)
{
    QPosOverlayData data;
    data.rects[0] = { 0, 0, 50, 50, { 10, 20, 30 } };
    auto c = channel("video.0..kols");
    c->kept = settings(data);
    auto dialog = open("video.0..kols");
    EXPECT_EQ(child<QComboBox>(dialog.get(), "colorBox")->currentIndex(), -1);
    dialog->accept();
    ASSERT_EQ(c->setDataCalls, 1);
    EXPECT_EQ(c->kept->data().rects[0].color.r, 10);
    EXPECT_EQ(c->kept->data().rects[0].color.g, 20);
    EXPECT_EQ(c->kept->data().rects[0].color.b, 30);
}

TEST_F(DialogTest, CancelHandsNothingBack)
{
    auto c = channel("video.0..kols");
    auto dialog = open("video.0..kols");
    child<QSlider>(dialog.get(), "widthSlider")->setValue(10);
    dialog->reject();
    EXPECT_EQ(c->setDataCalls, 0);
    EXPECT_FALSE(dialog->storedSettings());
}

TEST_F(DialogTest, AnUnknownChannelOrOneWithoutSettingsOpensDisabled)
{
    channel("video.1..kols", false);
    for (const char* name : { "video.9..kols", "video.1..kols", "" }) {
        SCOPED_TRACE(name);
        auto dialog = open(QLatin1String(name));
        EXPECT_FALSE(dialog->isEnabled());
        EXPECT_EQ(dialog->editedData(), nullptr);
        dialog->accept();
        EXPECT_FALSE(dialog->storedSettings());
    }
}

TEST_F(DialogTest, StoredValuesOutOfRangeAreShownWithinTheForm)
{
    QPosOverlayData data;
    data.transparency = 1000;
    data.maxLayout = -4;
    data.rects[0] = { INT_MAX, INT_MIN, INT_MAX, -1, { 999, -1, 0 } };
    auto c = channel("video.0..kols");
    c->kept = settings(data);
    auto dialog = open("video.0..kols");
    EXPECT_EQ(child<QSlider>(dialog.get(), "transparencySlider")->value(), 0);
    EXPECT_EQ(child<QComboBox>(dialog.get(), "layoutBox")->currentIndex(), 0);
    const QRect r = dialog->overlayRect();
    EXPECT_GE(r.left(), 0);
    EXPECT_LE(r.right(), 20000);
    dialog->accept();
    EXPECT_EQ(c->setDataCalls, 1);
}
