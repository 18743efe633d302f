// The e-map road in the real program with "hux.emap" on the grid's desk, as an operator walks it
// with mouse and keys: the administrator adds the "E-maps" panel to the left panel, which puts the
// root e-map into the window; a background picture (made by imagemagick) through the map's menu and
// the file dialog; the red camera dragged from the toolbox onto the map; a double click on it shows
// the camera in the window; leaving the panel gives the layout back; after a restart the camera and
// the picture are on the map again, and the stored picture is a PNG.

#include "huxcolourdesk.h"

#include <QtCore/QDirIterator>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// The fake server's first generated page, "L1 2x2 4 cameras", kept in the settings at the first run;
// its four areas are pointed at the four colour cameras: the layout the window shows at the start.
const QString kLayoutFile = QStringLiteral("/local/layout_grid2x2c4_l1_kols_001.ini");
const QString kLayoutGroup = QStringLiteral("layout_grid2x2c4_l1_kols_001");

// The background: a 1024 x 768 picture (the scene's own size) in a colour of its own, so that its
// place on the screen can be found and its pixels told from the view's white.
const QRgb kPicture = qRgb(0xf0, 0xd8, 0x90);
const QSize kPictureSize(1024, 768);
// Where the camera goes on the map, in scene (picture) coordinates.
const QPoint kDrop(300, 200);

// Places on the 1920 x 1080 screen of the maximised window: the application menu and its first entry
// (in administrator mode the menu's title grows), the left panel item's "Add a new tab ..." button,
// the type chooser of its dialog with the "E-maps" row (below the "Server" category's views, the "LPR"
// category's three and the "Access Control" category's door list), its OK, and the panel's tabs at its foot.
const QPoint kApplicationMenu(1775, 26);
const QPoint kEnterAdministrator(1780, 38);
const QPoint kAddTab(15, 92);
const QPoint kTabType(950, 459);
const QPoint kAddTabOk(1050, 603);
const QPoint kLayoutsTab(40, 1058);
const QPoint kEmapsTab(110, 1058);
// The grid right of the left panel; an empty place of the root e-map before it has a picture (its
// one automatic item, the server's link, sits at the scene's origin), and the entries of the map's
// menu below the point it opens at.
const QRect kGrid(324, 52, 1594, 1025);
const QPoint kEmptyMap(1274, 698);
const QPoint kBackgroundEntry(86, 12);
const QPoint kToolboxEntry(86, 101);
// The toolbox, which its window manager puts at the top left: its server chooser, this
// workstation's row in it, and C1 (the red camera) under "Video".
const QPoint kServerChooser(320, 117);
const QPoint kLocalDevice(180, 132);
const QPoint kRedCameraRow(100, 162);

QVector<QPair<QPoint, QRgb>> allOf(const QVector<QPoint>& points, QRgb colour)
{
    QVector<QPair<QPoint, QRgb>> out;
    for (const QPoint& p : points)
        out.append({ p, colour });
    return out;
}

QVector<QPair<QPoint, QRgb>> whiteAt(const QVector<QPoint>& points) { return allOf(points, qRgb(255, 255, 255)); }

// The layout L: the four cameras in their quadrants.
QVector<QPair<QPoint, QRgb>> layoutColours()
{
    QVector<QPair<QPoint, QRgb>> points;
    const QVector<QPoint> centres = huxcolourdesk::quadrantCentres(kGrid);
    for (int i = 0; i < 4; ++i)
        points.append({ centres[i], huxcolourdesk::cameras()[size_t(i)].colour });
    return points;
}

bool click(const QString& display, QPoint at, int button = 1, int repeat = 1)
{
    return xdotool(display, { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click",
                                "--repeat", QString::number(repeat), "--delay", "120", QString::number(button),
                                "sleep", "0.5" });
}

// Press, a few steps past the drag distance, the way over, the release.
bool drag(const QString& display, QPoint from, QPoint to)
{
    QStringList steps { "mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3", "mousedown",
        "1", "sleep", "0.3" };
    const QPoint path[] = { from + QPoint(10, 5), from + QPoint(30, 12), (from + to) / 2, to - QPoint(20, 8), to };
    for (QPoint p : path)
        steps << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep" << "0.3";
    steps << "mouseup" << "1";
    return xdotool(display, steps);
}

using huxdesktop::waitForWindow;
using huxdesktop::windowShown;

// The picture's rectangle on a screenshot: the bounding box of its colour; null when not shown.
QRect pictureOn(const QImage& shot)
{
    QRect box;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            if (huxcolourdesk::nearColour(shot.pixel(x, y), kPicture, 6))
                box |= QRect(x, y, 2, 2);
        }
    }
    return box;
}

// Takes screenshots until the whole picture is shown (its full size) or the time is up.
QRect waitForPicture(const WindowManagerProcess& desk, QImage* last, int msec = 30000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    QRect box;
    do {
        *last = desk.screenshot();
        box = pictureOn(*last);
    } while ((box.width() < kPictureSize.width() - 4 || box.height() < kPictureSize.height() - 4)
        && !deadline.hasExpired() && (QThread::msleep(200), true));
    return box;
}

// The camera item at its place: the white icon square (its corners, where the icon leaves the
// square's white), the camera picture's blue body in it (left of where a status badge may sit)
// and the grey cone to its right, darker than the picture.
struct ItemSeen
{
    bool square = false;
    bool picture = false;
    bool cone = false;
};

ItemSeen itemOn(const QImage& shot, QPoint item)
{
    ItemSeen seen;
    const auto white = [&](QPoint p) { return huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, p), qRgb(255, 255, 255), 6); };
    seen.square = white(item + QPoint(2, 2)) && white(item + QPoint(29, 2)) && white(item + QPoint(2, 29));
    int blue = 0;
    for (int y = 12; y <= 22; ++y)
        for (int x = 5; x <= 9; ++x) {
            const QRgb c = huxcolourdesk::colourAt(shot, item + QPoint(x, y));
            blue += qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 30 ? 1 : 0;
        }
    seen.picture = blue >= 20;
    // Along the cone's axis, 60 and 150 px from its apex: the gradient's grey over the picture.
    bool cone = true;
    for (int d : { 60, 150 }) {
        const QColor c(huxcolourdesk::colourAt(shot, item + QPoint(32 + d, 16)));
        cone = cone && c.value() < QColor(kPicture).value() - 25 && std::abs(c.red() - c.blue()) < qRed(kPicture) - qBlue(kPicture) - 10;
    }
    seen.cone = cone;
    return seen;
}

std::string describe(const ItemSeen& seen)
{
    return std::string("square ") + (seen.square ? "seen" : "missing") + ", camera picture "
        + (seen.picture ? "seen" : "missing") + ", cone " + (seen.cone ? "seen" : "missing");
}

bool waitForItem(const WindowManagerProcess& desk, QPoint item, QImage* last, int msec = 20000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    ItemSeen seen;
    do {
        *last = desk.screenshot();
        seen = itemOn(*last, item);
    } while (!(seen.square && seen.picture && seen.cone) && !deadline.hasExpired() && (QThread::msleep(200), true));
    return seen.square && seen.picture && seen.cone;
}

// The stored background of the root e-map anywhere under the settings.
QString storedBackground(const QString& settingsPath)
{
    QDirIterator it(settingsPath, { "emap_root_background.jpg" }, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

} // namespace

TEST(HuxEmapRoad, TheAdministratorPutsACameraOnTheRootEmapAndItStaysOverARestart)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    if (QStandardPaths::findExecutable("convert").isEmpty() || QStandardPaths::findExecutable("identify").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "imagemagick's convert and identify are needed";
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    QStringList arguments = ColourDesk::arguments();
    arguments << "-hux.emap" << "1";

    // The picture in the user's pictures folder, where the file dialog opens.
    const QString pictures = desk.folder() + "/Pictures";
    ASSERT_TRUE(QDir().mkpath(pictures));
    const QString picture = pictures + "/floor.png";
    const QString colour = QColor(kPicture).name();
    ASSERT_EQ(run("convert", { "-size", "1024x768", "xc:" + colour, picture }), QString());
    ASSERT_TRUE(QFile::exists(picture));

    // The first run takes the fake server into the server list, which stores its generated pages.
    {
        HuxRun first(desk.program(), desk.folder());
        ASSERT_TRUE(first.start(arguments, huxdesktop::glEnvironment()));
        ASSERT_TRUE(first.waitFor("> load")) << first.texts().join("\n").toStdString();
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
        QDeadlineTimer stored = hux_test::scaledDeadline(30000);
        while (!QFile::exists(desk.settingsPath() + kLayoutFile) && !stored.hasExpired())
            QThread::msleep(100);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }
    {
        ASSERT_TRUE(QFile::exists(desk.settingsPath() + kLayoutFile));
        QSettings page(desk.settingsPath() + kLayoutFile, QSettings::IniFormat);
        for (int i = 0; i < 4; ++i)
            page.setValue(QStringLiteral("%1/view_%2").arg(kLayoutGroup).arg(i), ColourDesk::cameraView(i));
    }
    desk.showInWindow(QStringLiteral("layout.grid2x2c4.l1.kols.001"));

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(arguments, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.runTexts().join("\n").toStdString();
    const QVector<QPoint> quadrants = huxcolourdesk::quadrantCentres(kGrid);
    QImage shot;
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox, layoutColours(), 60000, &shot))
        << (shot.save(desk.folder() + "/start.png"), hux.runTexts().join("\n").toStdString());

    // "Enter administrator mode" from the application menu (no password is set); the left panel's
    // "Add a new tab ..." then offers the panel types: "E-maps", kept under its own text.
    // Each menu and list is waited for before its entry is clicked.
    ASSERT_TRUE(hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator));
    ASSERT_TRUE(click(display, kAddTab));
    ASSERT_TRUE(waitForWindow(display, "Add a new tab", 20000)) << (openbox.screenshot().save(desk.folder() + "/add.png"), "");
    ASSERT_TRUE(hand::chooseByText(display, kTabType, "E-maps"));
    ASSERT_TRUE(click(display, kAddTabOk));
    // The panel's "E-maps" tab: the window shows the root e-map (its white scene where the layout was).
    // The first click after the dialog may only give the main window the focus: repeated until shown.
    bool shown = false;
    for (int attempt = 0; attempt < 10 && !shown; ++attempt) {
        ASSERT_TRUE(click(display, kEmapsTab));
        shown = huxcolourdesk::waitForColours(openbox, whiteAt(quadrants), 3000, &shot);
    }
    ASSERT_TRUE(shown) << (shot.save(desk.folder() + "/emap.png"), "");

    // The map's menu on empty space: "Background image...", the file dialog in the pictures folder.
    const int underMenu = hand::windowsOver(display, kEmptyMap + kBackgroundEntry);
    ASSERT_TRUE(click(display, kEmptyMap, 3));
    ASSERT_TRUE(hand::waitForPopupAt(display, kEmptyMap + kBackgroundEntry, underMenu));
    ASSERT_TRUE(click(display, kEmptyMap + kBackgroundEntry));
    ASSERT_TRUE(waitForWindow(display, "Open Image", 20000)) << (openbox.screenshot().save(desk.folder() + "/menu.png"), "");
    ASSERT_TRUE(xdotool(display, { "search", "--sync", "--onlyvisible", "--name", "Open Image", "windowactivate", "--sync" }));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "floor.png" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    const QRect placed = waitForPicture(openbox, &shot);
    ASSERT_EQ(placed.size(), kPictureSize) << (shot.save(desk.folder() + "/picture.png"), "");
    const QPoint origin = placed.topLeft();

    // The toolbox from the map's menu, its "Servers" tab on this workstation's cameras; the red one
    // (C1) dragged to (300, 200) of the map.
    const int underToolboxEntry = hand::windowsOver(display, origin + QPoint(700, 500) + kToolboxEntry);
    ASSERT_TRUE(click(display, origin + QPoint(700, 500), 3));
    ASSERT_TRUE(hand::waitForPopupAt(display, origin + QPoint(700, 500) + kToolboxEntry, underToolboxEntry));
    ASSERT_TRUE(click(display, origin + QPoint(700, 500) + kToolboxEntry));
    ASSERT_TRUE(waitForWindow(display, "User Interface Toolbox", 20000));
    ASSERT_TRUE(hand::chooseFromMenu(display, kServerChooser, kLocalDevice));
    ASSERT_TRUE(hand::waitForText(openbox, QRect(QPoint(40, kRedCameraRow.y() - 5), QSize(120, 10))))
        << "no cameras in the toolbox";
    const QPoint item = origin + kDrop;
    ASSERT_TRUE(drag(display, kRedCameraRow, item));
    ASSERT_TRUE(waitForItem(openbox, item, &shot)) << (shot.save(desk.folder() + "/dropped.png"), "")
                                                   << describe(itemOn(shot, item));
    EXPECT_EQ(pictureOn(shot).topLeft(), origin) << "the drop moved the map";

    // A double click on the camera's icon shows it in the window.
    ASSERT_TRUE(click(display, item + QPoint(16, 16), 1, 2));
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, allOf(quadrants, huxcolourdesk::cameras()[0].colour), 60000, &shot))
        << (shot.save(desk.folder() + "/camera.png"), "");
    // Back on the panel's "Layouts" tab, the e-map panel is hidden: the layout is back. As on the
    // way in, a click while the toolbox has the focus may only give it back to the main window:
    // repeated until shown.
    bool layoutBack = false;
    for (int attempt = 0; attempt < 10 && !layoutBack; ++attempt) {
        ASSERT_TRUE(click(display, kLayoutsTab));
        layoutBack = huxcolourdesk::waitForColours(openbox, layoutColours(), 6000, &shot);
    }
    EXPECT_TRUE(layoutBack) << (shot.save(desk.folder() + "/back.png"), "");

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
    const QString stored = storedBackground(desk.settingsPath());
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(run("identify", { "-format", "%m %w %h", stored }), "PNG 1024 768");

    // A new start: the panel keeps its tab; on it the map shows the picture and the camera again.
    HuxRun again(desk.program(), desk.folder());
    ASSERT_FALSE(again.display().isEmpty());
    WindowManagerProcess openbox2(again.display());
    ASSERT_TRUE(openbox2.waitReady()) << openbox2.report();
    ASSERT_TRUE(again.start(arguments, huxdesktop::glEnvironment()));
    ASSERT_TRUE(again.waitFor("> load")) << again.runTexts().join("\n").toStdString();
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox2, layoutColours(), 60000, &shot))
        << (shot.save(desk.folder() + "/second.png"), "");
    QRect back;
    for (int attempt = 0; attempt < 10 && back.size() != kPictureSize; ++attempt) {
        ASSERT_TRUE(click(again.display(), kEmapsTab));
        back = waitForPicture(openbox2, &shot, 3000);
    }
    ASSERT_EQ(back.size(), kPictureSize) << (shot.save(desk.folder() + "/again.png"), "");
    EXPECT_EQ(back.topLeft(), origin);
    EXPECT_TRUE(waitForItem(openbox2, back.topLeft() + kDrop, &shot))
        << (shot.save(desk.folder() + "/again.png"), "") << describe(itemOn(shot, back.topLeft() + kDrop));
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(again.process().exitCode(), 0);
}
