// The alarm road through a real hux: logged in to the fake central server, whose engine serves the
// alarm engine at "object.alarms", the program's alarms plugin loads the alarm definitions and
// fetches their sound into "<settings>/core/AlarmSounds"; a Critical alarm raised by the engine is
// sounded on the sound server (its tone is in the recording of the null sink's monitor) and makes
// the manager fetch the unhandled list again. In administrator mode the toolbox lists the view
// under its category, and the left panel gets the "Alarms" list by hand: its one tile on the screen
// in the Critical colour with "NEW", the definition's name and message, the source and the
// countdown. The alarm's source is the workstation's green camera (an RTSP camera of the colour
// desk), whose additional information on "settings..hux" names the red camera's live view as the
// layout of monitor 0: a click on the tile starts the alarm's handling on the engine and window n0
// shows red. A second alarm comes from camera 0 of the recording server "Gate" of the central
// server's list, which the workstation is told to connect and which records that camera in the
// remote archives: a click on its tile starts its handling, and in the "Playback" view the time bar's
// row of that camera holds the alarm's mark at the alarm's time, under the cursor the player was
// sought to, with the mark's text in its tool tip. With the central server stopped the list is its
// disabled status row. The program ends cleanly after that.

#include "devicesettings/qdevicesettingsmessages.h"
#include "dvralarms/qdvralarmmessages.h"
#include "fakealarmobject.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"
#include "pulseaudioserver.h"
#include "dvrmanager/qdvrmanagerrecords.h"
#include "qbinio.h"
#include "soundstats.h"

#include <QtCore/QtMath>

#include <cmath>

namespace {

// Power of one frequency in 16-bit mono PCM (Goertzel), per sample.
double tonePower(const QByteArray& pcm, int rate, double hz)
{
    const int n = pcm.size() / 2;
    if (n == 0)
        return 0;
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const double k = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double s = samples[i] / 32768.0 + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / n;
}

namespace hand = huxcolourdesk::hand;
using huxcolourdesk::ColourDesk;

// Places on the 1920 x 1080 screen of the maximised window of a central-server profile: the
// application menu with its "Enter administrator mode" and "Configuration tools ..."; the toolbox,
// which its window manager puts at the top left, with its "Views" tab, the tab's tree and the
// window's close button; the left panel's "Add a new tab ..." button,
// the type chooser of its dialog with the "Alarms" row under the "Alarms" category (below the three
// "Server" views, the three "LPR" views, the "Access Control" door list and the other views), its OK, and the
// panel's new tab at its foot.
const QPoint kApplicationMenu(1701, 25);
const QPoint kEnterAdministrator(1760, 38);
const QPoint kConfigurationTools(1760, 65);
const QPoint kToolboxViewsTab(171, 80);
const QRect kToolboxTree(12, 95, 500, 920);
const QPoint kToolboxClose(514, 9);
const QPoint kAddTab(15, 92);
const QPoint kTabType(950, 459);
const QPoint kAlarmsType(800, 971);
const QPoint kAddTabOk(1050, 603);
const QPoint kAlarmsTab(113, 1060);
// The header's "Live" and "Playback" tabs; in the playback view the layout tree's first page under
// the recording server "Gate" (its cameras), a point of the time bar's camera row, which shows the
// strip's colour where the recorder's map has no data, and the bar's rows with its cursor and marks.
const QPoint kLiveTab(670, 15);
const QPoint kPlaybackTab(735, 15);
const QPoint kServerPage(130, 207);
const QPoint kCameraRow(1000, 930);
const QRgb kNoData = qRgb(0, 0, 0xc4);
const QRect kTimeBar(327, 885, 1500, 105);
// The left panel, where the list is shown.
constexpr int kPanelWidth = 300;
const QRect kPanel(0, 60, 330, 1000);
// Points of window n0, right of the panel, that a single camera's picture covers.
const QVector<QPoint> kWindowPoints { { 1120, 560 }, { 900, 400 }, { 1400, 700 } };

bool isColour(const QImage& shot, int x, int y, QRgb colour)
{
    return huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, QPoint(x, y)), colour, 6);
}

// The rows of the toolbox's tree that show the alarm icon: its bell's yellow.
int bellRows(const QImage& shot)
{
    int rows = 0;
    bool inside = false;
    for (int y = kToolboxTree.top(); y <= kToolboxTree.bottom(); ++y) {
        int count = 0;
        for (int x = kToolboxTree.left(); x <= kToolboxTree.right(); ++x)
            count += isColour(shot, x, y, qRgb(0xf5, 0xb8, 0x26)) ? 1 : 0;
        const bool here = count >= 3;
        rows += here && !inside ? 1 : 0;
        inside = here;
    }
    return rows;
}

// The tiles' left bars in a screenshot: the index-3 colour at alpha 255.
struct Tile
{
    QRect bar;
    int tiles = 0;
    QVector<QRect> bars; // every tile's bar, top to bottom
    bool found() const { return tiles > 0; }
};

Tile findTile(const QImage& shot)
{
    const QRgb bar = qRgb(255, 128, 128);
    Tile tile;
    // Rows of the bar colour in the panel, counted as runs from top to bottom.
    bool inside = false;
    for (int y = kPanel.top(); y <= kPanel.bottom(); ++y) {
        int x = kPanel.left();
        while (x <= kPanel.right() && !isColour(shot, x, y, bar))
            ++x;
        const bool here = x <= kPanel.right();
        if (here && !inside) {
            ++tile.tiles;
            tile.bars << QRect(x, y, 1, 1);
        }
        if (here) {
            int right = x;
            while (isColour(shot, right + 1, y, bar))
                ++right;
            tile.bars.last() = tile.bars.last().united(QRect(x, y, right - x + 1, 1));
        }
        inside = here;
    }
    if (!tile.bars.isEmpty())
        tile.bar = tile.bars.first();
    return tile;
}

// The badges' red (style-sheet red behind white text).
bool hasRed(const QImage& shot, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += isColour(shot, x, y, qRgb(255, 0, 0)) ? 1 : 0;
    return count >= 50;
}

// Text of the dark style: pixels lighter than its background (a disabled row's grey is about 128).
bool hasLightText(const QImage& shot, const QRect& rect, int above = 170)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (shot.valid(x, y) && QColor(shot.pixel(x, y)).value() > above)
                return true;
    return false;
}

// The marks on the time bar's rows (the red of the "location" pin) and the bar's cursor (white in a
// dark red frame).
struct Mark
{
    QRect pin;
    int pixels = 0;
    int cursor = -1;
};

Mark findMark(const QImage& shot)
{
    Mark mark;
    for (int y = kTimeBar.top(); y <= kTimeBar.bottom(); ++y) {
        for (int x = kTimeBar.left(); x <= kTimeBar.right(); ++x) {
            if (isColour(shot, x, y, qRgb(0xd9, 0x3b, 0x30))) {
                mark.pin = mark.pin.united(QRect(x, y, 1, 1));
                ++mark.pixels;
            }
            if (mark.cursor < 0 && shot.valid(x - 1, y) && shot.pixel(x, y) == qRgb(255, 255, 255)
                && shot.pixel(x - 1, y) == qRgb(0x80, 0, 0))
                mark.cursor = x;
        }
    }
    return mark;
}

// The light grey of the row of a mark's text in the time bar's tool tip.
int lightGreyPixels(const QImage& shot, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += shot.valid(x, y) && shot.pixel(x, y) == qRgb(0xd3, 0xd3, 0xd3) ? 1 : 0;
    return count;
}

} // namespace

TEST(HuxAlarmsRoad, TheDefinitionsSoundIsFetchedAndANewCriticalAlarmIsSounded)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty()
        || QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("sox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox, imagemagick, xdotool and sox are needed";
    QString error;
    QPulseAudioServer* pulse = QPulseAudioServer::shared(&error);
    if (!pulse)
        HUX_SKIP_WITHOUT_TOOL() << error.toStdString();

    // The colour desk's cameras on the workstation; its local profile gives way to the central one.
    huxcolourdesk::ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();

    QTemporaryDir work;
    // The work folder, with the road's screenshots, stays when a check failed.
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure() { dir.setAutoRemove(!::testing::Test::HasFailure()); }
    } keep { work };
    const QString wav = work.filePath("fire.wav");
    ASSERT_TRUE(soundtest::makeTone(wav, 3.0, 880, 0.9));
    QFile tone(wav);
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    const QByteArray toneBytes = tone.readAll();

    FakeCentralServer central;
    registerDvrAlarmMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.alarms"));
    FakeAlarmObject engine(central.app(), central.app()->mainThread(), QStringLiteral("centralServer"));
    ASSERT_TRUE(engine.bind());
    QDvrAlarmConfiguration fire;
    fire.id = QStringLiteral("a1");
    fire.name = QStringLiteral("Fire");
    fire.message = QStringLiteral("Smoke in the hall");
    fire.severity = 3;
    fire.data.sound = QStringLiteral("C:\\alarms\\fire.wav");
    engine.setConfigurations({ fire });
    engine.setSound(fire.data.sound, toneBytes);
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    // The desk's recording server "Gate" in the central server's list; its camera 0 is recorded in
    // the remote archives.
    desk.kols().configure(ColourDesk::kolsUser(), ColourDesk::kolsPassword(), 0,
        QJsonObject {
            { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 15 }, { "archiveMask", 1 } });
    QDvrInfo gate;
    gate.dvrId = ColourDesk::kolsId();
    gate.name = QStringLiteral("Gate");
    gate.type = 1;
    gate.address = QStringLiteral("127.0.0.1");
    gate.port = desk.kols().port();
    gate.adminLogin = gate.userLogin = ColourDesk::kolsUser();
    gate.adminPassword = gate.userPassword = ColourDesk::kolsPassword();
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), gate), IfCmdBase::Success);

    // The built program, with the style of the build tree beside it, on the desk's settings.
    HuxRun hux(QStringLiteral(HUX_BINARY), desk.folder());
    {
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        QVariantMap server;
        server.insert("id", "srv");
        server.insert("description", "Central");
        server.insert("serverManager", true);
        server.insert("address", central.address());
        server.insert("port", int(central.port()));
        server.insert("login", "boss");
        server.insert("password", "boss-pw");
        ini.setValue("connectionAddressBook/addressList", QVariantList { server });
        withoutAdministratorTip(hux.settingsPath());
    }
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    huxdesktop::WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(desk.arguments(), huxdesktop::glEnvironment()));

    // The definitions are loaded once the central server's alarm object is bound: its sound is
    // fetched into the engine settings' "AlarmSounds" under its plain file name.
    const QString local = hux.settingsPath() + "/core/AlarmSounds/fire.wav";
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    while (!QFileInfo(local).isFile() && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo(local).isFile()) << hux.runTexts().join("\n").toStdString();
    QFile fetched(local);
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll(), toneBytes);
    // A workstation of the central server connects to the servers it is told to: the recording server.
    // An empty object is the command's success.
    const auto tellServers = [&] {
        const QJsonDocument answer = QJsonDocument::fromJson(
            apiCall(desk.httpPort(), QStringLiteral("object.dvrController"), "DvrSetServersToConnect",
                QStringLiteral(R"({"dvrIds":["%1"]})").arg(ColourDesk::kolsId()).toUtf8()));
        return answer.isObject() && answer.object().isEmpty();
    };
    QDeadlineTimer told = hux_test::scaledDeadline(30000);
    bool connecting = false;
    while (!(connecting = tellServers()) && !told.hasExpired())
        QThread::msleep(100);
    ASSERT_TRUE(connecting) << "the controller took no choice of servers";
    // The unhandled list is asked for beside the definitions, not necessarily before the sound lands.
    while (engine.calls("DvrAlarmsGetUnhandledList") < 1 && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_GE(engine.calls("DvrAlarmsGetUnhandledList"), 1);

    // The four cameras on the workstation; the green one's additional information names the red
    // one's live view for monitor 0.
    const QStringList views = desk.addCameras();
    ASSERT_EQ(views.size(), 4) << desk.error().toStdString();
    const int green = views.at(1).section(QStringLiteral(".."), -1).toInt();
    QDeviceSettingsChannelData linked;
    linked.layoutsForMontior = QStringList { views.at(0) };
    const QByteArray forChannel = QByteArray::fromHex("7ad5929c247442f7bbf298b664058657");
    const QByteArray set
        = QJsonDocument(QJsonObject { { "id", QStringLiteral("video.%1").arg(green) },
                            { "msg",
                                QJsonObject { { "uuid", QString::fromLatin1(forChannel.toBase64()) },
                                    { "data", QString::fromLatin1(QBinIoWriter::toBytes(linked).toBase64()) } } } })
              .toJson(QJsonDocument::Compact);
    ASSERT_TRUE(QJsonDocument::fromJson(apiCall(desk.httpPort(), QStringLiteral("settings"), "DeviceSettingsSetData", set))
                    .isObject());

    // A Critical alarm, due in ten minutes: a tile in the index-3 colour with the red badge.
    // Silence before the alarm: what is heard after it is the alarm's.
    QByteArray before;
    ASSERT_TRUE(pulse->record(QStringLiteral("hux_null.monitor"), 44100, 200, &before, &error))
        << error.toStdString();
    EXPECT_LT(tonePower(before, 44100, 880), 1e-5);
    // The occurrence as the engine raises it, with the name its source has on the server.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QDvrEvent raised;
    raised.id = 1;
    raised.time1 = now;
    raised.dvrId = QStringLiteral("hux");
    raised.sourceType = QStringLiteral("video");
    raised.source = green;
    raised.sourceName = QStringLiteral("Hall door");
    raised.type = 100;
    raised.severity = fire.severity;
    raised.message = fire.message;
    raised.data = fire.id;
    raised.flags = now + 600000;
    engine.addUnhandled(raised);
    engine.postDvrEvent(raised);
    const qint64 id = raised.id;
    double heard = 0;
    for (int round = 0; round < 15 && heard < 1e-4; ++round) {
        QByteArray pcm;
        if (!pulse->record(QStringLiteral("hux_null.monitor"), 44100, 200, &pcm, &error))
            break;
        heard = qMax(heard, tonePower(pcm, 44100, 880));
    }
    EXPECT_GT(heard, 1e-4) << "the alarm's tone is played; " << error.toStdString();

    // The raised alarm made the manager ask for the unhandled list again.
    QDeadlineTimer asked = hux_test::scaledDeadline(30000);
    while (engine.calls("DvrAlarmsGetUnhandledList") < 2 && !asked.hasExpired())
        QThread::msleep(50);
    EXPECT_GE(engine.calls("DvrAlarmsGetUnhandledList"), 2);
    EXPECT_EQ(engine.unhandled().size(), 1);
    EXPECT_EQ(engine.unhandled().value(0).id, id);

    // In administrator mode (no password is set) the toolbox's "Views" tab lists the category
    // "Alarms" with the view "Alarms" under it, both with the alarm icon (the bell); the key of "Live
    // Access Control Events" and the heatmap icon above them have the bell's yellow too (the heatmap's
    // counts twice), so eight rows show it.
    const QString shots = work.path();
    ASSERT_TRUE(hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator))
        << (openbox.screenshot().save(shots + "/menu.png"), shots.toStdString());
    // The menu opened right after the mode's change may miss its click: another try, each failed one
    // on the screen.
    bool tools = false;
    for (int attempt = 0; attempt < 3 && !tools; ++attempt) {
        tools = hand::chooseFromMenu(display, kApplicationMenu, kConfigurationTools)
            && hand::waitForWindow(display, "User Interface Toolbox", 30000);
        if (!tools) {
            openbox.screenshot().save(shots + QStringLiteral("/tools%1.png").arg(attempt));
            huxdesktop::xdotool(display, { "key", "Escape" });
        }
    }
    ASSERT_TRUE(tools) << shots.toStdString();
    // The views' tree is taller than the toolbox's window: the window is made tall enough to show
    // it whole, so that no row is scrolled out of sight.
    const QRect toolbox = hand::settledWindowPlace(display, QStringLiteral("User Interface Toolbox"));
    ASSERT_TRUE(toolbox.isValid());
    ASSERT_TRUE(huxdesktop::xdotool(display,
        { "search", "--onlyvisible", "--name", "User Interface Toolbox", "windowsize", "--sync",
            QString::number(toolbox.width()), "1040" }));
    QThread::msleep(500);
    QImage shot;
    int bells = 0;
    QDeadlineTimer listed = hux_test::scaledDeadline(30000);
    do {
        ASSERT_TRUE(hand::click(display, kToolboxViewsTab));
        shot = openbox.screenshot();
        bells = bellRows(shot);
    } while (bells < 8 && !listed.hasExpired());
    shot.save(shots + "/toolbox.png");
    EXPECT_EQ(bells, 8) << "the toolbox's views; the screen is in " << shots.toStdString();
    ASSERT_TRUE(hand::click(display, kToolboxClose));
    ASSERT_TRUE(hand::waitForWindowGone(display, "User Interface Toolbox"));

    // The left panel's "Add a new tab ..." offers the panel types by category: "Alarms" under
    // "Alarms"; its OK puts the list into the panel.
    bool adding = false;
    for (int attempt = 0; attempt < 10 && !adding; ++attempt) {
        ASSERT_TRUE(hand::click(display, kAddTab));
        adding = hand::waitForWindow(display, "Add a new tab", 3000);
    }
    ASSERT_TRUE(adding) << (openbox.screenshot().save(shots + "/add.png"), "");
    ASSERT_TRUE(hand::chooseFromMenu(display, kTabType, kAlarmsType))
        << (openbox.screenshot().save(shots + "/types.png"), "");
    ASSERT_TRUE(hand::click(display, kAddTabOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add a new tab"));

    // The panel's new tab: one tile, its left bar in the index-3 colour, the red "NEW" badge at its
    // top right and the red countdown at its foot (the alarm is due in ten minutes). The first
    // click after the dialog may only give the window the focus.
    Tile tile;
    for (int attempt = 0; attempt < 10 && !tile.found(); ++attempt) {
        ASSERT_TRUE(hand::click(display, kAlarmsTab));
        QDeadlineTimer shown = hux_test::scaledDeadline(3000);
        do {
            shot = openbox.screenshot();
            tile = findTile(shot);
        } while (!tile.found() && !shown.hasExpired());
    }
    shot.save(shots + "/tile.png");
    ASSERT_TRUE(tile.found()) << "no tile in the panel; the screen is in " << shots.toStdString();
    EXPECT_EQ(tile.tiles, 1);
    EXPECT_GE(tile.bar.height(), 120) << "the tile's minimum height";
    EXPECT_TRUE(hasRed(shot, QRect(tile.bar.right() + 1, tile.bar.top(), kPanelWidth, 40)))
        << "the NEW badge";
    EXPECT_TRUE(hasRed(shot, QRect(tile.bar.right() + 1, tile.bar.bottom() - 30, kPanelWidth, 30)))
        << "the countdown";
    // Its texts (title, source, time) in the dark style's light colour.
    EXPECT_TRUE(hasLightText(shot, QRect(tile.bar.right() + 10, tile.bar.top() + 5, 150, 40)));

    // Window n0 shows no camera yet.
    const QRgb red = huxcolourdesk::cameras().at(0).colour;
    for (const QPoint& point : kWindowPoints)
        EXPECT_FALSE(huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, point), red)) << point.x();

    // A click on the tile makes its alarm the current one: the engine is told that handling starts,
    // and window n0 shows the layout of monitor 0 from the channel's additional information.
    ASSERT_TRUE(hand::click(display, tile.bar.center() + QPoint(100, 0)));
    QDeadlineTimer started = hux_test::scaledDeadline(30000);
    while (engine.startedHandles().isEmpty() && !started.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(engine.startedHandles(), QList<qint64> { id });
    QVector<QPair<QPoint, QRgb>> redWindow;
    for (const QPoint& point : kWindowPoints)
        redWindow << qMakePair(point, red);
    QImage layout;
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, redWindow, 60000, &layout))
        << "window n0 shows " << huxcolourdesk::colourName(huxcolourdesk::colourAt(layout, kWindowPoints.at(0)));
    layout.save(shots + "/layout.png");

    // A second alarm, from the recording server's camera 0 a minute ago: its tile below the first.
    ASSERT_NE(waitForEventLogin(desk.kols(), 60000), 0) << "the recording server was not connected";
    QDvrEvent recorded = raised;
    recorded.id = 2;
    recorded.time1 = now - 60000;
    recorded.dvrId = ColourDesk::kolsId();
    recorded.source = 0;
    recorded.sourceName = QStringLiteral("Gate camera");
    engine.addUnhandled(recorded);
    engine.postDvrEvent(recorded);
    // The new tile follows the first one without a gap, so the bars may run into one: the new tile
    // is what the bars reach below the first one.
    const QRect firstBar = tile.bar;
    const auto below = [&](const Tile& found) {
        for (const QRect& bar : found.bars)
            if (bar.bottom() > firstBar.bottom() + 60)
                return QRect(bar.left(), qMax(bar.top(), firstBar.bottom() + 1), bar.width(),
                    bar.bottom() - qMax(bar.top(), firstBar.bottom() + 1) + 1);
        return QRect();
    };
    QDeadlineTimer second = hux_test::scaledDeadline(30000);
    do {
        shot = openbox.screenshot();
    } while (below(findTile(shot)).isNull() && !second.hasExpired());
    shot.save(shots + "/tiles.png");
    const QRect secondBar = below(findTile(shot));
    ASSERT_FALSE(secondBar.isNull()) << "no second tile; the screen is in " << shots.toStdString();
    ASSERT_TRUE(hand::click(display, secondBar.center() + QPoint(100, 0)));
    QDeadlineTimer handled = hux_test::scaledDeadline(30000);
    while (engine.startedHandles().size() < 2 && !handled.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(engine.startedHandles(), (QList<qint64> { id, recorded.id }));

    // The "Playback" tab and the recording server's page of its cameras in the layout tree: the time
    // bar has the recorded camera's row, and on it the alarm's mark, the red pin, at time1, where the
    // manager sought the player to, so under the bar's cursor. Only that alarm's mark is there: the
    // first alarm's camera is not recorded in these archives, and its mark went with it.
    ASSERT_TRUE(hand::click(display, kPlaybackTab));
    bool paged = false;
    for (int attempt = 0; attempt < 5 && !paged; ++attempt) {
        ASSERT_TRUE(hand::click(display, kServerPage));
        paged = huxcolourdesk::waitForColours(openbox, { { kCameraRow, kNoData } }, 10000, &shot, 4);
    }
    shot.save(shots + "/page.png");
    ASSERT_TRUE(paged) << "no row of the recorded camera; the screen is in " << shots.toStdString();
    Mark mark;
    QDeadlineTimer marked = hux_test::scaledDeadline(10000);
    do {
        shot = openbox.screenshot();
        mark = findMark(shot);
    } while (mark.pixels < 30 && !marked.hasExpired());
    shot.save(shots + "/mark.png");
    ASSERT_GE(mark.pixels, 30) << "no mark on the camera's row; the screen is in " << shots.toStdString();
    EXPECT_LE(mark.pin.width(), 24) << "one pin";
    EXPECT_GE(mark.pin.height(), 10);
    ASSERT_GE(mark.cursor, 0) << "no cursor";
    // The cursor may have moved on to the right of time1 by the time the shot is read on a loaded
    // machine (1821 against 1826 was seen); never to its left.
    EXPECT_GE(mark.cursor - mark.pin.center().x(), -3) << mark.pin.center().x() << " " << mark.cursor;
    EXPECT_LE(mark.cursor - mark.pin.center().x(), 12) << mark.pin.center().x() << " " << mark.cursor;
    // Resting on the pin shows its tool tip: under the time, the mark's text in a light grey row,
    // which only a mark's tip has (the alarm's message, "Smoke in the hall", on the screen).
    const QPoint pin = mark.pin.center();
    const QRect around = QRect(pin - QPoint(450, 200), pin + QPoint(150, 120)).intersected(shot.rect());
    EXPECT_LT(lightGreyPixels(shot, around), 100) << "no tool tip yet";
    ASSERT_TRUE(hand::hover(display, pin));
    int tip = 0;
    QDeadlineTimer tipped = hux_test::scaledDeadline(10000);
    do {
        shot = openbox.screenshot();
        tip = lightGreyPixels(shot, around);
    } while (tip < 500 && !tipped.hasExpired());
    shot.save(shots + "/tooltip.png");
    EXPECT_GE(tip, 500) << "no tool tip of the mark; the screen is in " << shots.toStdString();

    // Back to the live view, whose left panel holds the list.
    ASSERT_TRUE(hand::click(display, kLiveTab));
    ASSERT_TRUE(hand::click(display, kAlarmsTab));

    // The fake central server stopped: the list is the one disabled row "Command not supported!".
    central.stop();
    QDeadlineTimer gone = hux_test::scaledDeadline(60000);
    do {
        shot = openbox.screenshot();
        tile = findTile(shot);
    } while (tile.found() && !gone.hasExpired());
    shot.save(shots + "/stopped.png");
    EXPECT_FALSE(tile.found()) << shots.toStdString();
    const QRect firstRow(tile.bar.left() + 2, tile.bar.top(), 170, 20);
    EXPECT_FALSE(hasRed(shot, QRect(tile.bar.right() + 1, tile.bar.top(), kPanelWidth, 40)));
    EXPECT_TRUE(hand::hasText(shot, firstRow) || hasLightText(shot, firstRow, 100)) << "the status row";

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
