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
// The tile's menu in administrator mode, whose entries are taken by their texts.
const QStringList kAdministratorsMenu = huxcolourdesk::cameraTileMenu(true);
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
        ASSERT_TRUE(huxcolourdesk::hand::chooseMenuEntry(hux.display(), openbox, kCentre, kAdministratorsMenu,
            "Set overlay image", desk.folder() + "/tilemenu.png"));
        ASSERT_TRUE(huxcolourdesk::hand::waitForWindow(hux.display(), "Choose overlay image", 20000))
            << (huxcolourdesk::hand::screenshotOf(openbox).save(desk.folder() + "/nodialog.png"), "");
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
        ASSERT_TRUE(huxcolourdesk::hand::chooseFromMenu(hux.display(), kApplicationMenu, kShowOverlaysEntry))
            << (huxcolourdesk::hand::screenshotOf(openbox).save(desk.folder() + "/applicationmenu.png"), "");
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, tileIs(kRed), 30000, &shot))
            << huxcolourdesk::newuser::describe(shot) << (shot.save(desk.folder() + "/switchedoff.png"), "");
        ASSERT_TRUE(huxcolourdesk::hand::chooseFromMenu(hux.display(), kApplicationMenu, kShowOverlaysEntry));
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, tileIs(kBlue), 30000, &shot))
            << huxcolourdesk::newuser::describe(shot) << (shot.save(desk.folder() + "/switchedon.png"), "");
        ASSERT_TRUE(huxcolourdesk::hand::chooseMenuEntry(hux.display(), openbox, kCentre, kAdministratorsMenu,
            "Delete overlay image", desk.folder() + "/tilemenu2.png"));
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, tileIs(kRed), 30000, &shot))
            << huxcolourdesk::newuser::describe(shot) << (shot.save(desk.folder() + "/deleted.png"), "");
        EXPECT_EQ(storedOverlay(desk), QString());
        EXPECT_TRUE(QSettings(desk.settingsPath() + "/core/overlayImage.ini", QSettings::IniFormat).allKeys().isEmpty());
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}

namespace {

// A stored 2x2 layout of the desk's four cameras in their order, row by row.
const QString kFourCameras = QStringLiteral("layout.grid2x2c4.id00000000000000000000000000000077");

void storeFourCameraLayout(const ColourDesk& desk)
{
    const QString group = QString(kFourCameras).replace('.', '_');
    // The local profile's global settings: one file per root group.
    QSettings layout(desk.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
    layout.setValue(group + "/gridDataSize", QSize(2, 2));
    layout.setValue(group + "/gridData",
        QVariantList { QRect(0, 0, 1, 1), QRect(1, 0, 1, 1), QRect(0, 1, 1, 1), QRect(1, 1, 1, 1) });
    for (int i = 0; i < 4; ++i)
        layout.setValue(group + QStringLiteral("/view_%1").arg(i), ColourDesk::cameraView(i));
}

// The cells' centres and points near their corners, each with the colour it must show.
QVector<QPair<QPoint, QRgb>> cellsAre(const QVector<QRgb>& colours)
{
    QVector<QPair<QPoint, QRgb>> points;
    const QRect grid = huxcolourdesk::newuser::kGrid;
    const QSize cell(grid.width() / 2, grid.height() / 2);
    const QVector<QPoint> centres = huxcolourdesk::quadrantCentres(grid);
    for (int i = 0; i < 4; ++i) {
        const QPoint c = centres[i];
        const QPoint d(cell.width() / 2 - 60, cell.height() / 2 - 60);
        for (const QPoint& p : { c, c - d, c + d, c + QPoint(d.x(), -d.y()), c + QPoint(-d.x(), d.y()) })
            points.append({ p, colours[i] });
    }
    return points;
}

std::string describeCells(const QImage& shot)
{
    std::string text;
    for (const QPoint& c : huxcolourdesk::quadrantCentres(huxcolourdesk::newuser::kGrid))
        text += huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, c)) + " ";
    return text;
}

// The program's mapped windows, for a failure's message.
std::string windowPlaces(const QString& display)
{
    std::string text = ", the program's windows:";
    for (const QRect& w : huxcolourdesk::hand::programWindows(display))
        text += " " + std::to_string(w.width()) + "x" + std::to_string(w.height()) + "+" + std::to_string(w.x()) + "+"
            + std::to_string(w.y());
    return text;
}

} // namespace

TEST(HuxOverlayRoad, OnAFourCameraLayoutOnlyTheAdministratorsMenuOffersThePictureAndItCoversOnlyItsCamera)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    storeFourCameraLayout(desk);
    desk.showInWindow(kFourCameras);
    const QRgb kMagenta = qRgb(0xff, 0, 0xff);
    const QString picture = desk.folder() + "/magenta.png";
    {
        QImage magenta(1920, 1080, QImage::Format_RGB32);
        magenta.fill(kMagenta);
        ASSERT_TRUE(magenta.save(picture, "PNG"));
    }
    QVector<QRgb> colours;
    for (const auto& camera : huxcolourdesk::cameras())
        colours << camera.colour;

    HuxRun hux(desk.program(), desk.folder());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    QImage shot;
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox, cellsAre(colours), 60000, &shot))
        << describeCells(shot) << (shot.save(desk.folder() + "/cameras.png"), "");

    // The red camera's cell. Outside administrator mode its menu holds only the operator's "Make
    // snapshot": neither overlay entry is there.
    const QPoint red = huxcolourdesk::quadrantCentres(huxcolourdesk::newuser::kGrid)[0];
    const QString display = hux.display();
    huxcolourdesk::hand::OpenMenu userMenu;
    ASSERT_TRUE(huxcolourdesk::hand::openMenu(display, openbox, red, &userMenu));
    userMenu.shot.save(desk.folder() + "/usermenu.png");
    EXPECT_EQ(userMenu.rows.size(), huxcolourdesk::cameraTileMenu(false).size())
        << "the operator's menu holds only \"Make snapshot\" (usermenu.png)";
    EXPECT_LT(userMenu.place.height(), 60) << "one entry";
    ASSERT_TRUE(huxcolourdesk::hand::closeMenu(display, userMenu));
    // In administrator mode the menu offers the picture.
    ASSERT_TRUE(huxcolourdesk::hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry))
        << (huxcolourdesk::hand::screenshotOf(openbox).save(desk.folder() + "/applicationmenu.png"), "applicationmenu.png")
        << windowPlaces(display) << "\n" << hux.texts().join("\n").right(4000).toStdString();
    // The stored layout's tile has the view choices too.
    const QStringList administratorsMenu = huxcolourdesk::cameraTileMenu(true, 1, true);
    ASSERT_TRUE(huxcolourdesk::hand::chooseMenuEntry(display, openbox, red, administratorsMenu, "Set overlay image",
        desk.folder() + "/administratormenu.png"));
    ASSERT_TRUE(huxcolourdesk::hand::waitForWindow(display, "Choose overlay image", 20000))
        << (huxcolourdesk::hand::screenshotOf(openbox).save(desk.folder() + "/nodialog.png"), "");
    QThread::msleep(1000);
    ASSERT_TRUE(huxdesktop::xdotool(display, { "type", "--delay", "20", picture }));
    ASSERT_TRUE(huxdesktop::xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(huxcolourdesk::hand::waitForWindowGone(display, "Choose overlay image"));

    // The picture covers the red camera's cell; the other three keep their cameras' colours.
    QVector<QRgb> covered = colours;
    covered[0] = kMagenta;
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, cellsAre(covered), 30000, &shot))
        << describeCells(shot) << (shot.save(desk.folder() + "/covered.png"), "");
    EXPECT_EQ(storedOverlay(desk), picture);
    // Deleting it shows all four cameras again.
    ASSERT_TRUE(huxcolourdesk::hand::chooseMenuEntry(display, openbox, red, administratorsMenu, "Delete overlay image",
        desk.folder() + "/administratormenu2.png"));
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, cellsAre(colours), 30000, &shot))
        << describeCells(shot) << (shot.save(desk.folder() + "/deleted.png"), "");
    EXPECT_EQ(storedOverlay(desk), QString());
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
