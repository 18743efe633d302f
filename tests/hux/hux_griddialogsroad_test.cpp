// The live grid after a dialog, in the real program on the grid's desk: a new user's four cameras on
// a 2x2 layout, then a dialog (the video export's dialog closed, the warning box of an export with no
// camera chosen, a video export run to its end and its "Export finished" confirmed, the About box,
// the configuration tools' toolbox, a tile's channel information window with its own preview),
// then every way the grid changes one after the other: the Live tab and the layout tree, the HTTP
// API's GuiSetLayoutEx (a video wall's layout, the catalogue's), GuiSetLayout and GuiSetLayoutByName,
// the scheduler's task that shows a layout when a virtual output goes on, the tree again, a logout
// and a login, and the API's commands after it. After each the cameras show in the cells the layout gives them,
// and the program's log holds no X error: a box made native inside the main window made its
// ancestors and their siblings native X windows, which the window's next new X window (the API's
// raise) left dead under Qt, and the grid stayed black.

#include "huxrecording.h"

#include <QtCore/QJsonArray>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using namespace huxcolourdesk::newuser;

namespace griddialogs {

namespace hand = huxcolourdesk::hand;

// In the archive view: the recording server page's top left cell (camera 0), the archive cursor's
// menu and its "Export avi..." (as the archive road has them); the Live tab left of "Playback".
const QPoint kCell(700, 300);
const QPoint kCursorMenu(1843, 1049);
const QPoint kCursorExport(1740, 927);
const QPoint kLive(760, 17);
// The profile chooser's tile of the one profile, once a logout has left the chooser.
const QPoint kLocalProfile(790, 388);

int apiCommand(int port, const QString& command, const QJsonObject& body, QByteArray* answer = nullptr)
{
    return apiStatus(QStringLiteral("127.0.0.1"), port, QStringLiteral("object.api"), command,
        QJsonDocument(body).toJson(QJsonDocument::Compact), answer);
}

QJsonObject wallLayout(const QString& id, const QStringList& views)
{
    return QJsonObject { { "monitor", 0 },
        { "layout",
            QJsonObject { { "id", id }, { "views", QJsonArray::fromStringList(views) }, { "gridRects", QJsonArray() } } } };
}

// The cells' colours for the cameras in the given order of the desk's.
QVector<QPair<QPoint, QRgb>> cellColours(const QVector<int>& order)
{
    QVector<QPair<QPoint, QRgb>> points;
    const QVector<QPoint> centres = huxcolourdesk::quadrantCentres(kGrid);
    for (int i = 0; i < 4; ++i)
        points.append({ centres[i], huxcolourdesk::cameras()[size_t(order[i])].colour });
    return points;
}

// The program's X errors of this run; Qt's own query race with the window manager (TranslateCoords)
// is not the program's.
QStringList programXErrors(const HuxRun& hux)
{
    QStringList errors;
    for (const QString& line : hux.runTexts())
        if (line.contains(QLatin1String("XCB error")) && !line.contains(QLatin1String("(TranslateCoords)")))
            errors << line;
    return errors;
}

// Whether every cell's picture time (the clock at the cell's top right, drawn with its picture)
// changes within the wait: the tiles go on drawing, not only once after the change. The colour
// cameras' pictures themselves do not move, and moving pictures would not tell the cameras apart.
bool tilesGoOn(const WindowManagerProcess& wm, QImage* shot)
{
    const int w = kGrid.width() / 2;
    const int h = kGrid.height() / 2;
    QVector<QRect> clocks;
    for (int i = 0; i < 4; ++i)
        clocks.append(QRect(kGrid.left() + (i % 2 + 1) * w - 90, kGrid.top() + (i / 2) * h + 4, 86, 24));
    const QImage first = wm.screenshot();
    QVector<bool> moved(4, false);
    QDeadlineTimer deadline = hux_test::scaledDeadline(10000);
    while (moved.contains(false) && !deadline.hasExpired()) {
        QThread::msleep(100);
        *shot = wm.screenshot();
        for (int i = 0; i < 4; ++i)
            moved[i] = moved[i] || shot->copy(clocks[i]) != first.copy(clocks[i]);
    }
    return !moved.contains(false);
}

// The archive view's export menu entry on the recorded cell (made current by a click first, or not):
// the export dialog with a camera, else the warning that none is chosen. Whether the window came.
bool openExportEntry(const QString& display, bool withCamera, const QString& title)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if ((!withCamera || hand::click(display, kCell)) && hand::chooseFromMenu(display, kCursorMenu, kCursorExport)
            && hand::waitForWindow(display, title, 15000))
            return true;
        huxdesktop::xdotool(display, { "key", "Escape" });
    }
    return false;
}

// Return takes the window's default button (OK) and the window goes.
bool confirmWindow(const QString& display, const QString& title, int msec = 30000)
{
    hand::settledWindowPlace(display, title);
    return hand::activateWindow(display, title) && huxdesktop::xdotool(display, { "key", "Return" })
        && hand::waitForWindowGone(display, title, msec);
}

// The About entry, the application menu's last: the About box, closed with its OK.
::testing::AssertionResult runAbout(const QString& display, const WindowManagerProcess& openbox)
{
    hand::OpenMenu menu;
    const ::testing::AssertionResult opened = hand::openMenu(display, openbox, kApplicationMenu, &menu, 1);
    if (!opened)
        return opened;
    if (menu.rows.isEmpty())
        return ::testing::AssertionFailure() << "an empty application menu";
    const QString title = QStringLiteral("About");
    if (!hand::click(display, QPoint(menu.place.left() + qMin(60, menu.place.width() / 2), menu.rows.last()))
        || !hand::waitForWindow(display, title, 15000))
        return ::testing::AssertionFailure() << "no About box";
    if (!confirmWindow(display, title))
        return ::testing::AssertionFailure() << "the About box stayed";
    return ::testing::AssertionSuccess();
}

struct Dialog
{
    const char* name;
    std::function<::testing::AssertionResult(const QString& display, const WindowManagerProcess& openbox)> run;
};

const Dialog kDialogs[] = {
    { "the video export's dialog, closed",
        [](const QString& display, const WindowManagerProcess&) -> ::testing::AssertionResult {
            const QString title = QStringLiteral("Export video file");
            if (!openExportEntry(display, true, title))
                return ::testing::AssertionFailure() << "no export dialog";
            hand::settledWindowPlace(display, title);
            if (!hand::activateWindow(display, title) || !huxdesktop::xdotool(display, { "key", "Escape" })
                || !hand::waitForWindowGone(display, title))
                return ::testing::AssertionFailure() << "the export dialog stayed";
            return ::testing::AssertionSuccess();
        } },
    { "the warning box of an export with no camera chosen",
        [](const QString& display, const WindowManagerProcess&) -> ::testing::AssertionResult {
            if (!openExportEntry(display, false, QStringLiteral("Warning!")))
                return ::testing::AssertionFailure() << "no warning";
            if (!confirmWindow(display, QStringLiteral("Warning!")))
                return ::testing::AssertionFailure() << "the warning stayed";
            return ::testing::AssertionSuccess();
        } },
    { "the video export run to its end, its \"Export finished\" confirmed",
        [](const QString& display, const WindowManagerProcess&) -> ::testing::AssertionResult {
            const QString title = QStringLiteral("Export video file");
            if (!openExportEntry(display, true, title))
                return ::testing::AssertionFailure() << "no export dialog";
            // Return takes the dialog's default button, OK: the export runs.
            hand::settledWindowPlace(display, title);
            if (!hand::activateWindow(display, title) || !huxdesktop::xdotool(display, { "key", "Return" }))
                return ::testing::AssertionFailure() << "the export was not started";
            if (!hand::waitForWindow(display, QStringLiteral("Export finished"), 120000))
                return ::testing::AssertionFailure() << "no \"Export finished\"";
            if (!confirmWindow(display, QStringLiteral("Export finished")) || !hand::waitForWindowGone(display, title))
                return ::testing::AssertionFailure() << "the export's windows stayed";
            return ::testing::AssertionSuccess();
        } },
    { "the About box", runAbout },
    { "the configuration tools' toolbox, opened from the application menu and closed",
        [](const QString& display, const WindowManagerProcess&) -> ::testing::AssertionResult {
            const QString title = QStringLiteral("User Interface Toolbox");
            // The toolbox may open over the menu's place, so only the menu's opening is waited for.
            if (!hand::openPopupAt(display, kConfigurationTools, [&] { return hand::click(display, kApplicationMenu); })
                || !hand::click(display, kConfigurationTools) || !hand::waitForWindow(display, title, 30000))
                return ::testing::AssertionFailure() << "no toolbox";
            if (!hand::click(display, huxrecording::kToolboxClose) || !hand::waitForWindowGone(display, title))
                return ::testing::AssertionFailure() << "the toolbox stayed";
            return ::testing::AssertionSuccess();
        } },
    { "a tile's channel information window, opened from the tile's tool bar and closed",
        [](const QString& display, const WindowManagerProcess& openbox) -> ::testing::AssertionResult {
            // The bar shows while the pointer rests in the tile's top left corner; its buttons move
            // with each action a plugin adds, so "Show information" is found by its icon.
            const QRect bar(kGrid.topLeft() - QPoint(1, 1), QSize(400, 50));
            if (!hand::click(display, kLive))
                return ::testing::AssertionFailure() << "xdotool failed";
            QPoint button;
            QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
            for (int i = 0; button.isNull() && !deadline.hasExpired(); ++i) {
                huxdesktop::xdotool(display, { "mousemove", QString::number(355 + 3 * (i % 6)), QString::number(65 + 2 * (i % 6)) });
                QThread::msleep(200);
                button = hand::findIcon(openbox.screenshot(), bar, HUX_ICONS_DIR "/info.png", 24);
            }
            const QString title = QStringLiteral("Channel information");
            if (button.isNull() || !hand::click(display, button) || !hand::waitForWindow(display, title, 30000))
                return ::testing::AssertionFailure() << "no channel information window";
            hand::settledWindowPlace(display, title);
            if (!hand::activateWindow(display, title) || !huxdesktop::xdotool(display, { "key", "alt+F4" })
                || !hand::waitForWindowGone(display, title))
                return ::testing::AssertionFailure() << "the channel information window stayed";
            return ::testing::AssertionSuccess();
        } },
};

class HuxGridDialogsRoad : public ::testing::TestWithParam<int>
{
};

TEST_P(HuxGridDialogsRoad, EveryGridChangeAfterTheDialogDrawsTheCameras)
{
    const Dialog& dialog = kDialogs[GetParam()];
    SCOPED_TRACE(dialog.name);
    if (!QFile::exists(QStringLiteral("/usr/bin/ffmpeg")) || QStandardPaths::findExecutable("curl").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg, curl";
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    ASSERT_NE(huxrecording::recordCameraZero(desk, 300), 0);
    const QString password = QStringLiteral("gate-keeper");
    HuxRun hux(desk.program(), desk.folder());
    clearProfiles(hux, password);
    // A virtual output, whose switch fires the scheduler's task below.
    QSettings(hux.settingsPath() + "/core/VirtualOutputs.ini", QSettings::IniFormat).setValue("VirtualOutputs/outputCount", 1);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    QImage shot;
    ASSERT_TRUE(startWithTheCameras(desk, hux, openbox, password, &shot, desk.folder()));
    ASSERT_TRUE(huxrecording::openPlayback(display, openbox, desk.folder()));
    ASSERT_TRUE(dialog.run(display, openbox)) << (openbox.screenshot().save(desk.folder() + "/dialog.png"), "");

    const int port = desk.httpPort();
    QStringList views;
    for (int i = 0; i < 4; ++i)
        views << ColourDesk::cameraView(i);
    const QStringList reversed { views[3], views[2], views[1], views[0] };
    QString catalogued;
    QString cataloguedName;
    {
        QByteArray list;
        ASSERT_EQ(apiCommand(port, "GuiGetLayoutList", QJsonObject { { "groupId", "" } }, &list), 200);
        for (const QJsonValue& item : QJsonDocument::fromJson(list).object().value("layouts").toArray())
            if (item.toObject().value("id").toString().startsWith(QLatin1String("layout.grid2x2c4."))) {
                catalogued = item.toObject().value("id").toString();
                cataloguedName = item.toObject().value("name").toString();
            }
        ASSERT_FALSE(catalogued.isEmpty()) << list.constData();
        ASSERT_FALSE(cataloguedName.isEmpty()) << list.constData();
    }
    // The scheduler's task that shows the catalogue's layout in the main window when the virtual
    // output goes on, made as the task editor makes it: disabled, its event and action, enabled.
    QString outputQuery;
    {
        QString hardwareId;
        QStringList outputs;
        QDeadlineTimer listed = hux_test::scaledDeadline(30000);
        while ((outputs = outputChannels(port, &hardwareId)).isEmpty() && !listed.hasExpired())
            QThread::msleep(50);
        ASSERT_EQ(outputs.size(), 1);
        const int number = outputs[0].section(':', 1).toInt();
        outputQuery = QStringLiteral("output&number=%1").arg(number);
        QByteArray body;
        const auto call = [&](const char* command, const QJsonObject& json) {
            return apiStatus(QStringLiteral("127.0.0.1"), port, QStringLiteral("scheduler"), command,
                QJsonDocument(json).toJson(QJsonDocument::Compact), &body);
        };
        const auto setTask = [&](bool enabled) {
            return call("SchedulerSetTaskItem",
                QJsonObject { { "info", QJsonObject { { "id", "task_001" }, { "name", "Grid" }, { "status", enabled } } } });
        };
        ASSERT_EQ(setTask(false), 200) << body.constData();
        ASSERT_EQ(call("SchedulerAddEvent", QJsonObject { { "taskId", "task_001" }, { "factoryId", "SchedulerOutputEvent" } }), 200);
        const QString event = QJsonDocument::fromJson(body).object().value("eventId").toString();
        ASSERT_EQ(call("SchedulerSetOutputEvent",
                      QJsonObject { { "taskId", "task_001" }, { "eventId", event },
                          { "output", QStringLiteral("output..live..0..hux..%1").arg(number) }, { "activationTime", 0 },
                          { "activated", true } }),
            200)
            << body.constData();
        ASSERT_EQ(call("SchedulerAddAction", QJsonObject { { "taskId", "task_001" }, { "factoryId", "SchedulerLayoutAction" } }), 200);
        const QString action = QJsonDocument::fromJson(body).object().value("actionId").toString();
        ASSERT_EQ(call("SchedulerSetLayoutAction",
                      QJsonObject { { "taskId", "task_001" }, { "actionId", action }, { "monitor", "window.n0" },
                          { "layout", catalogued }, { "duration", 0 } }),
            200)
            << body.constData();
        ASSERT_EQ(setTask(true), 200) << body.constData();
    }
    const QString wall = QStringLiteral("layout.grid2x2c4.wall.remoteWindow");
    // The header's "Disconnect" (right of the application menu) and the question's OK: the session
    // ends and the profile chooser shows; a click on the profile connects again, which shows the
    // layout the session had.
    const auto logoutAndLogin = [&]() -> bool {
        const QPoint disconnect(kApplicationMenu.x() + 25, kApplicationMenu.y());
        const QPoint middle(960, 540);
        const int under = hand::windowsOver(display, middle);
        bool asked = false;
        for (int attempt = 0; attempt < 5 && !asked; ++attempt)
            asked = hand::click(display, disconnect) && hand::waitForPopupAt(display, middle, under, 10000);
        const int loads = hux.runTexts().count(QStringLiteral("> load"));
        if (!asked || !huxdesktop::xdotool(display, { "key", "Return" })
            || !hux.waitFor(QStringLiteral("Disconnecting ``"), 60000))
            return false;
        bool again = false;
        for (int attempt = 0; attempt < 6 && !again; ++attempt)
            again = hand::click(display, kLocalProfile) && hux.waitFor(QStringLiteral("> load"), 5000, loads + 1);
        return again;
    };
    const struct
    {
        const char* name;
        std::function<bool()> change;
        QVector<int> order;
    } roads[] = {
        { "the Live tab and the layout tree", [&] { return hand::click(display, kLive) && hand::click(display, kNewLayoutItem); },
            { 0, 1, 2, 3 } },
        { "GuiSetLayoutEx of a video wall's layout", [&] { return apiCommand(port, "GuiSetLayoutEx", wallLayout(wall, reversed)) == 200; },
            { 3, 2, 1, 0 } },
        { "GuiSetLayoutEx of the catalogue's layout", [&] { return apiCommand(port, "GuiSetLayoutEx", wallLayout(catalogued, views)) == 200; },
            { 0, 1, 2, 3 } },
        { "GuiSetLayoutEx back to the wall's", [&] { return apiCommand(port, "GuiSetLayoutEx", wallLayout(wall, reversed)) == 200; },
            { 3, 2, 1, 0 } },
        { "GuiSetLayout",
            [&] {
                return apiCommand(port, "GuiSetLayout", QJsonObject { { "layoutId", catalogued }, { "monitor", 0 } }) == 200;
            },
            { 0, 1, 2, 3 } },
        { "GuiSetLayoutEx to the wall's again", [&] { return apiCommand(port, "GuiSetLayoutEx", wallLayout(wall, reversed)) == 200; },
            { 3, 2, 1, 0 } },
        { "GuiSetLayoutByName of the catalogue's layout",
            [&] {
                return apiCommand(port, "GuiSetLayoutByName", QJsonObject { { "layoutName", cataloguedName }, { "monitor", 0 } })
                    == 200;
            },
            { 0, 1, 2, 3 } },
        { "GuiSetLayoutEx to the wall's once more", [&] { return apiCommand(port, "GuiSetLayoutEx", wallLayout(wall, reversed)) == 200; },
            { 3, 2, 1, 0 } },
        { "the scheduler's task on the virtual output switched on",
            [&] {
                return apiStatus(QStringLiteral("127.0.0.1"), port, outputQuery, "SetOutput", R"({"on":true})", nullptr) == 200;
            },
            { 0, 1, 2, 3 } },
        { "GuiSetLayoutEx to the wall's after the task", [&] { return apiCommand(port, "GuiSetLayoutEx", wallLayout(wall, reversed)) == 200; },
            { 3, 2, 1, 0 } },
        { "the layout tree", [&] { return hand::click(display, kNewLayoutItem); }, { 0, 1, 2, 3 } },
        { "a logout and a login", logoutAndLogin, { 0, 1, 2, 3 } },
        { "GuiSetLayoutEx after the login", [&] { return apiCommand(port, "GuiSetLayoutEx", wallLayout(wall, reversed)) == 200; },
            { 3, 2, 1, 0 } },
        { "GuiSetLayout after the login",
            [&] {
                return apiCommand(port, "GuiSetLayout", QJsonObject { { "layoutId", catalogued }, { "monitor", 0 } }) == 200;
            },
            { 0, 1, 2, 3 } },
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(road.change());
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, cellColours(road.order), 30000, &shot))
            << describe(shot) << (shot.save(desk.folder() + "/grid.png"), "");
        EXPECT_TRUE(tilesGoOn(openbox, &shot)) << "a tile stands still" << (shot.save(desk.folder() + "/still.png"), "");
        const QStringList errors = programXErrors(hux);
        EXPECT_TRUE(errors.isEmpty()) << errors.size() << " X errors, the first: "
                                      << errors.mid(0, 3).join('\n').toStdString();
        if (::testing::Test::HasFailure())
            break;
    }

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, HuxGridDialogsRoad, ::testing::Range(0, int(sizeof(kDialogs) / sizeof(kDialogs[0]))));

} // namespace griddialogs
