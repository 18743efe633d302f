// The fisheye road in the real program: a camera whose picture is a four-quadrant lens picture,
// shown in the main window; the administrator marks its lens as a fisheye in the tile's menu, and
// the tile shows the dewarped PTZ view; "Panorama view" unwraps the lens circle into its strip.

#include "huxcolourdesk.h"

#include <QtCore/QSettings>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;

namespace {

const QRgb kRed = qRgb(0xff, 0, 0);
const QRgb kGreen = qRgb(0, 0xff, 0);
const QRgb kBlue = qRgb(0, 0, 0xff);
const QRgb kYellow = qRgb(0xff, 0xff, 0);

// The lens camera: the desk's first, on device channel 0.
const int kLensChannel = 0;

// The application menu's button in the header and its first entry.
const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
// The tile's menu in administrator mode, its entries taken by their texts; once the lens is a
// fisheye, its configuration and "Panorama view" come before the lens choice.
QStringList tileMenu(bool fisheye)
{
    QStringList entries = huxcolourdesk::cameraTileMenu(true);
    if (fisheye) {
        const int lens = entries.indexOf("No fisheye lens");
        entries.insert(lens, "Panorama view");
        entries.insert(lens, "Fisheye lens configuration");
    }
    return entries;
}
// The main window's single tile, right of the left panel and below the header.
const QRect kTile(323, 51, 1594, 1027);

std::string describe(const QImage& shot, const QVector<QPair<QPoint, QRgb>>& points)
{
    std::string text;
    for (const auto& point : points)
        text += huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, point.first)) + " ";
    return text;
}

} // namespace

TEST(HuxFisheyeRoad, AFisheyeCameraShowsItsDewarpedViewAndItsPanoramaStrip)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    RtspTestServer lens({ "--lens" });
    ASSERT_TRUE(lens.start());
    {
        // The desk's first camera looks at the lens picture instead of its colour.
        QSettings rtsp(desk.settingsPath() + "/core/local/local/rtspHardwareManager.ini", QSettings::IniFormat);
        rtsp.setValue("rtspHardwareManager.rtspcamera.1/stream1.uri", "/lens");
        rtsp.setValue("rtspHardwareManager.rtspcamera.1/stream1.port", lens.port());
    }
    desk.showInWindow(ColourDesk::cameraView(kLensChannel));

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

    // Before: the plain lens picture, its four quadrants around the screen's centre.
    const QPoint centre(960, 560);
    QImage shot;
    const QVector<QPair<QPoint, QRgb>> plain = { { centre + QPoint(-200, -150), kRed },
        { centre + QPoint(200, -150), kGreen }, { centre + QPoint(-200, 150), kBlue },
        { centre + QPoint(200, 150), kYellow } };
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, plain, 60000, &shot))
        << describe(shot, plain) << (shot.save(desk.folder() + "/plain.png"), "");

    // The administrator's mode from the application menu's first entry (no password is set).
    ASSERT_TRUE(huxcolourdesk::hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry));

    // The tile's menu: the lens is a fisheye. The tile then shows the virtual PTZ view at the
    // layout's pan 0, a look 45 degrees off the lens axis at the top edge's middle: the lens
    // picture's top halves side by side, mirrored (green left of red), no blue or yellow.
    ASSERT_TRUE(huxcolourdesk::hand::chooseMenuEntry(display, openbox, centre, tileMenu(false), "Fisheye lens",
        desk.folder() + "/lensmenu.png"));
    const QVector<QPair<QPoint, QRgb>> ptz = { { QPoint(kTile.left() + kTile.width() / 4, kTile.center().y()), kGreen },
        { QPoint(kTile.left() + 3 * kTile.width() / 4, kTile.center().y()), kRed },
        { QPoint(kTile.left() + kTile.width() / 4, kTile.bottom() - 40), kGreen },
        { QPoint(kTile.left() + 3 * kTile.width() / 4, kTile.bottom() - 40), kRed } };
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, ptz, 60000, &shot, 40))
        << describe(shot, ptz) << (shot.save(desk.folder() + "/ptz.png"), "");

    // "Panorama view" from the menu again: the strip
    // unwraps the circle from its top over the left, the bottom and the right, a band each.
    ASSERT_TRUE(huxcolourdesk::hand::chooseMenuEntry(display, openbox, centre, tileMenu(true), "Panorama view",
        desk.folder() + "/panoramamenu.png"));
    QVector<QPair<QPoint, QRgb>> bands;
    const QRgb strip[4] = { kRed, kBlue, kYellow, kGreen };
    for (int band = 0; band < 4; ++band)
        bands.append({ QPoint(kTile.left() + (2 * band + 1) * kTile.width() / 8, kTile.top() + kTile.height() / 3),
            strip[band] });
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, bands, 60000, &shot, 40))
        << describe(shot, bands) << (shot.save(desk.folder() + "/panorama.png"), "");

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
