// The overlay road in the real program: the red camera shown in the main window's tile; the
// administrator sets a blue 1920 x 1080 picture through the tile's menu and the file dialog, and
// it covers the whole tile, its texts included; the key is in overlayImage.ini. After a restart it
// is drawn again from the file; "Show video overlays" off shows the camera, on the picture again;
// "Delete overlay image" shows the camera and removes the key.

#include "huxcolourdesk.h"

#include <QtCore/QSettings>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;

namespace {

const QRgb kRed = qRgb(0xff, 0, 0);
const QRgb kBlue = qRgb(0, 0, 0xff);
const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
// The application menu's "Show video overlays", under the aspect ratio's entry.
const QPoint kShowOverlaysEntry(1743, 117);
const QPoint kCentre(960, 560);
// The tile's menu opened at the centre: "Set overlay image" and "Delete overlay image".
const QPoint kSetOverlayEntry(1046, 728);
const QPoint kDeleteOverlayEntry(1056, 753);
// Points of the tile away from its texts: the picture must cover them all.
const QVector<QPoint> kTilePoints { { 400, 300 }, { 1800, 300 }, { 960, 560 }, { 400, 1000 }, { 1800, 1000 } };

QVector<QPair<QPoint, QRgb>> tileIs(QRgb colour)
{
    QVector<QPair<QPoint, QRgb>> points;
    for (const QPoint& p : kTilePoints)
        points.append({ p, colour });
    return points;
}

// Starts the program and waits for the camera's picture in the tile.
::testing::AssertionResult startAndSee(HuxRun& hux, WindowManagerProcess& openbox, QRgb colour, const QString& shotPath)
{
    if (!hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()))
        return ::testing::AssertionFailure() << "no start";
    if (!hux.waitFor("> load"))
        return ::testing::AssertionFailure() << hux.texts().join("\n").toStdString();
    QImage shot;
    if (!huxcolourdesk::waitForColours(openbox, tileIs(colour), 60000, &shot))
        return ::testing::AssertionFailure() << (shot.save(shotPath), "the tile's colour: ") << huxcolourdesk::newuser::describe(shot);
    return ::testing::AssertionSuccess();
}

QString storedOverlay(const ColourDesk& desk)
{
    QSettings ini(desk.settingsPath() + "/core/overlayImage.ini", QSettings::IniFormat);
    return ini.value("overlayImage/" + ColourDesk::cameraView(0)).toString();
}

QImage shotOf(WindowManagerProcess& openbox)
{
    QImage shot;
    for (int attempt = 0; attempt < 5 && shot.isNull(); ++attempt)
        shot = openbox.screenshot();
    return shot;
}

} // namespace

TEST(HuxOverlayRoad, AnOverlayPictureCoversTheCameraTileAndSurvivesARestart)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(ColourDesk::cameraView(0));
    // The overlay: a solid blue 1920 x 1080 picture.
    const QString picture = desk.folder() + "/overlay.png";
    {
        QImage blue(1920, 1080, QImage::Format_RGB32);
        blue.fill(kBlue);
        ASSERT_TRUE(blue.save(picture, "PNG"));
    }

    {
        HuxRun hux(desk.program(), desk.folder());
        WindowManagerProcess openbox(hux.display());
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(startAndSee(hux, openbox, kRed, desk.folder() + "/red.png"));

        // The administrator's mode, then the tile's menu and the file dialog.
        ASSERT_TRUE(huxcolourdesk::hand::chooseFromMenu(hux.display(), kApplicationMenu, kAdministratorEntry));
        ASSERT_TRUE(huxcolourdesk::hand::chooseFromMenu(hux.display(), kCentre, kSetOverlayEntry, 3));
        ASSERT_TRUE(huxcolourdesk::hand::waitForWindow(hux.display(), "Choose overlay image", 20000))
            << (shotOf(openbox).save(desk.folder() + "/nodialog.png"), "");
        QThread::msleep(1000);
        ASSERT_TRUE(huxdesktop::xdotool(hux.display(), { "type", "--delay", "20", picture }));
        ASSERT_TRUE(huxdesktop::xdotool(hux.display(), { "key", "Return" }));
        ASSERT_TRUE(huxcolourdesk::hand::waitForWindowGone(hux.display(), "Choose overlay image"));
        QImage shot;
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, tileIs(kBlue), 30000, &shot))
            << huxcolourdesk::newuser::describe(shot) << (shot.save(desk.folder() + "/overlay.png"), "");
        EXPECT_EQ(storedOverlay(desk), picture);
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
    {
        // After a restart the picture comes back from overlayImage.ini; "Delete overlay image"
        // shows the camera again and removes the key.
        HuxRun hux(desk.program(), desk.folder());
        WindowManagerProcess openbox(hux.display());
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(startAndSee(hux, openbox, kBlue, desk.folder() + "/restarted.png"));
        // In the administrator's mode (whose menu the entry's place is of), "Show video overlays" off
        // shows the camera, on again the picture.
        QImage shot;
        ASSERT_TRUE(huxcolourdesk::hand::chooseFromMenu(hux.display(), kApplicationMenu, kAdministratorEntry));
        ASSERT_TRUE(huxcolourdesk::hand::chooseFromMenu(hux.display(), kApplicationMenu, kShowOverlaysEntry));
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, tileIs(kRed), 30000, &shot))
            << huxcolourdesk::newuser::describe(shot) << (shot.save(desk.folder() + "/switchedoff.png"), "");
        ASSERT_TRUE(huxcolourdesk::hand::chooseFromMenu(hux.display(), kApplicationMenu, kShowOverlaysEntry));
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, tileIs(kBlue), 30000, &shot))
            << huxcolourdesk::newuser::describe(shot) << (shot.save(desk.folder() + "/switchedon.png"), "");
        ASSERT_TRUE(huxcolourdesk::hand::chooseFromMenu(hux.display(), kCentre, kDeleteOverlayEntry, 3));
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, tileIs(kRed), 30000, &shot))
            << huxcolourdesk::newuser::describe(shot) << (shot.save(desk.folder() + "/deleted.png"), "");
        EXPECT_EQ(storedOverlay(desk), QString());
        EXPECT_TRUE(QSettings(desk.settingsPath() + "/core/overlayImage.ini", QSettings::IniFormat).allKeys().isEmpty());
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}
