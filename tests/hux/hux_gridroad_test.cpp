// The grid's road in the real program, as an operator walks it with mouse and keys: a new profile,
// the administrator's password, a 2x2 layout added on the recording server in the layout tree, and
// the four cameras dragged from the toolbox's "Servers" tab onto its cells; the window shows them in
// their colours, and again after the program is ended and started anew.

#include "huxcolourdesk.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

namespace {

// Places on the 1920 x 1080 screen of the maximised window (its 2-px border, the 48-px header, the
// left panel with the layout tree) and of the toolbox, which its window manager puts at the top left.
const QPoint kAddTile(960, (2 + 53 + 1080 - 2 - 150) / 2);
const QPoint kServerItem(52, 174); // "Gate", the tree's first server under "DVRs"
const QPoint kAddLayoutEntry(115, 238); // its menu's "Add layout"
const QPoint kStandardLayouts(373, 239); // "Standard layouts", the first grid-type group
const QPoint kGrid2x2(690, 238); // "2x2 grid, 4 cameras", the group's first type
const QPoint kNewLayoutItem(140, 211); // the server's second layout: the one just added
const QPoint kApplicationMenu(1593, 26);
const QPoint kConfigurationTools(1690, 65); // the menu's second entry
const QPoint kServerChooser(320, 117);
const QPoint kLocalDevice(180, 132); // "Hux Client", the chooser's second row
const int kCameraRowY[] = { 162, 179, 197, 214 }; // C1 .. C4 under "Video"
const QRect kGrid(324, 52, 1594, 1025); // the grid view right of the left panel

bool click(const QString& display, QPoint at, int button = 1)
{
    return xdotool(display, { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click",
                                QString::number(button) });
}

// Rests on each point in turn, as a hand that opens submenus does.
bool hover(const QString& display, QPoint at)
{
    return xdotool(display, { "mousemove", QString::number(at.x() - 10), QString::number(at.y()), "sleep", "0.4",
                                "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.8" });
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

bool windowShown(const QString& display, const QString& title)
{
    return xdotool(display, { "search", "--onlyvisible", "--name", title });
}

bool waitForWindow(const QString& display, const QString& title, int msec = 10000)
{
    QDeadlineTimer deadline(msec);
    while (!windowShown(display, title) && !deadline.hasExpired())
        QThread::msleep(100);
    return windowShown(display, title);
}

// A dark pixel (text) in the rectangle: a row of the tree has been written there.
bool hasText(const QImage& shot, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (shot.valid(x, y) && QColor(shot.pixel(x, y)).value() < 100)
                return true;
        }
    }
    return false;
}

bool waitForText(const WindowManagerProcess& desk, const QRect& rect, int msec = 30000)
{
    QDeadlineTimer deadline(msec);
    QImage shot;
    do {
        shot = desk.screenshot();
    } while (!hasText(shot, rect) && !deadline.hasExpired() && (QThread::msleep(200), true));
    return hasText(shot, rect);
}

QVector<QPair<QPoint, QRgb>> quadrantColours()
{
    QVector<QPair<QPoint, QRgb>> points;
    const QVector<QPoint> centres = huxcolourdesk::quadrantCentres(kGrid);
    for (int i = 0; i < 4; ++i)
        points.append({ centres[i], huxcolourdesk::cameras()[size_t(i)].colour });
    return points;
}

std::string describe(const QImage& shot)
{
    std::string text;
    for (const auto& point : quadrantColours())
        text += huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, point.first)) + " ";
    return text;
}

} // namespace

TEST(HuxGridRoad, AnOperatorDragsFourCamerasOntoANewLayoutAndTheWindowKeepsThem)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const QString password = QStringLiteral("gate-keeper");
    QString layout;
    QVariant book;
    {
        HuxRun hux(desk.program(), desk.folder());
        {
            QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
            // No profile yet, and the administrator's mode behind a password.
            ini.setValue("connectionAddressBook/addressList", QVariantList());
            ini.setValue("loginInfo/enabled", true);
            ini.setValue("loginInfo/password", QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5));
        }
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));

        // The start page's add tile asks for the administrator first; the window may still be
        // settling into its maximised place, so the click is repeated until the question is there.
        bool asked = false;
        for (int attempt = 0; attempt < 20 && !asked; ++attempt) {
            ASSERT_TRUE(click(display, kAddTile));
            asked = waitForWindow(display, "Administrator verification", 2000);
        }
        ASSERT_TRUE(asked) << hux.texts().join("\n").toStdString();
        const auto typeInDialog = [&](const QString& text) {
            return xdotool(display, { "search", "--sync", "--onlyvisible", "--name", "Administrator verification",
                                        "windowactivate", "--sync" })
                && xdotool(display, { "type", "--delay", "50", text }) && xdotool(display, { "key", "Return" });
        };
        // A wrong password keeps the question up (the field is emptied by hand, as a user would).
        ASSERT_TRUE(typeInDialog("wrong"));
        QThread::msleep(500);
        EXPECT_TRUE(windowShown(display, "Administrator verification"));
        EXPECT_FALSE(windowShown(display, "Editing"));
        ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "BackSpace" }));
        ASSERT_TRUE(typeInDialog(password));
        // Logged in, the profile dialog proposes a local profile; saving it connects at once.
        ASSERT_TRUE(waitForWindow(display, "Editing")) << hux.texts().join("\n").toStdString();
        ASSERT_TRUE(xdotool(display, { "search", "--sync", "--name", "Editing", "windowactivate", "--sync" }));
        ASSERT_TRUE(xdotool(display, { "key", "--delay", "100", "Tab", "Tab", "Tab", "Tab", "space" }));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

        // The profile's connection is new: its cameras and its recording server are added to it.
        const QStringList views = desk.addCameras();
        ASSERT_EQ(views.size(), 4) << desk.error().toStdString();
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();

        // The layout tree: the server's menu, "Add layout", "Standard layouts", "2x2 grid, 4 cameras".
        ASSERT_TRUE(waitForText(openbox, QRect(kServerItem - QPoint(16, 6), QSize(60, 12))));
        ASSERT_TRUE(click(display, kServerItem, 3));
        ASSERT_TRUE(hover(display, kAddLayoutEntry));
        ASSERT_TRUE(hover(display, kStandardLayouts));
        ASSERT_TRUE(hover(display, kGrid2x2));
        ASSERT_TRUE(click(display, kGrid2x2));
        ASSERT_TRUE(waitForText(openbox, QRect(kNewLayoutItem - QPoint(60, 6), QSize(120, 12))));
        ASSERT_TRUE(click(display, kNewLayoutItem));

        // The toolbox from the application menu, its "Servers" tab on this workstation's cameras.
        ASSERT_TRUE(click(display, kApplicationMenu));
        QThread::msleep(800);
        ASSERT_TRUE(click(display, kConfigurationTools));
        ASSERT_TRUE(waitForWindow(display, "User Interface Toolbox"));
        QThread::msleep(500);
        ASSERT_TRUE(click(display, kServerChooser));
        QThread::msleep(800);
        ASSERT_TRUE(click(display, kLocalDevice));
        ASSERT_TRUE(waitForText(openbox, QRect(QPoint(40, kCameraRowY[3] - 5), QSize(120, 10))));

        const QVector<QPoint> cells = huxcolourdesk::quadrantCentres(kGrid);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(drag(display, QPoint(100, kCameraRowY[i]), cells[i])) << i;
        QImage shot;
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, quadrantColours(), 60000, &shot))
            << describe(shot) << (shot.save(desk.folder() + "/road.png"), "");

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().right(4000).toStdString();
        // The window's view is the new layout (an id of its own), not the server's generated page.
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        for (const QString& key : ini.allKeys()) {
            if (key.endsWith("window.n0/currView"))
                layout = ini.value(key).toString();
        }
        book = ini.value("connectionAddressBook/addressList");
        EXPECT_TRUE(QRegularExpression("^layout\\.grid2x2c4\\.id[0-9a-f]{32}$").match(layout).hasMatch())
            << layout.toStdString();
    }

    // A new start on the profile: the same layout, the same colours in the same cells.
    {
        HuxRun hux(desk.program(), desk.folder());
        {
            // The runner names its own local profile: the book goes back to the one made above.
            QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
            ini.setValue("connectionAddressBook/addressList", book);
        }
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        QImage shot;
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, quadrantColours(), 60000, &shot))
            << describe(shot) << (shot.save(desk.folder() + "/again.png"), "");
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        QString kept;
        for (const QString& key : ini.allKeys()) {
            if (key.endsWith("window.n0/currView"))
                kept = ini.value(key).toString();
        }
        EXPECT_EQ(kept, layout);
    }
}
