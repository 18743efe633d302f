// The replay of the current alarm and the alarms' marks on the archive cursor's time bar, in the real
// program logged in to the fake central server, whose list holds the desk's recording server "Gate":
// its camera 0 is recorded in the remote archives (player 0). In the "Playback" view the
// administrator puts "Alarms", "Current alarm" and "Browse DVR alarms" into the left panel. A tile
// of an alarm of that camera is picked, which positions player 0 at the alarm's moment (the bar's
// cursor); two older alarms of the camera, 5 s and 2 s before it, are raised. The browser's search
// over today marks the three on the bar: the red pins stand where their times are, left of the
// cursor by 5 and 2 parts in the same scale. "Replay" then moves player 0 to the alarm's moment
// less the replay shift ("alarm.replayShiftSec", 5 s by default): the cursor jumps to the pin of the
// alarm 5 s before.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxrecording.h"
#include "huxtestkit.h"

#include "dvralarms/qdvralarmmessages.h"
#include "fakealarmobject.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>

#include <algorithm>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// Places on the 1920 x 1080 screen of the maximised window of a central-server profile on the desk:
// the header's "Playback" tab; in the playback view the layout tree's first page under "Gate" (its
// cameras) and a point of the time bar's camera row, which shows the strip's no-data colour.
const QPoint kPlaybackTab(735, 15);
const QPoint kServerPage(130, 207);
const QPoint kCameraRow(1000, 930);
// The camera row's strip on the time bar, narrower and lower than the grid desk's.
const QRect kRow(327, 897, 1501, 91);
// The left panel's "Add a new tab ...", its dialog's type chooser, the rows of the "Alarms"
// category, OK.
const QPoint kAddTab(15, 92);
const QPoint kTabType(950, 459);
const QPoint kAddTabOk(1050, 603);
const QPoint kBrowseAlarmsType(818, 952);
const QPoint kAlarmsType(818, 971);
const QPoint kCurrentType(818, 1009);
const QRect kPanel(0, 120, 316, 900);
// The panel's tabs at its foot after the three additions: "Layouts", "Alarms", "Current alarm" and
// the browser's, which the bar shows cut.
const QPoint kAlarmsTab(111, 1060);
const QPoint kBrowserTab(278, 1060);
// Once the browser's tab is chosen the bar shows "Current alarm" and "Browse DVR alarms".
const QPoint kCurrentTabScrolled(80, 1060);
// The current alarm view's "Replay"; the browser's "Search", cut at the narrow panel's right.
const QPoint kReplay(181, 141);
const QPoint kSearch(293, 138);

void keepShot(const QImage& shot, const QString& folder, const QString& name)
{
    shot.save(folder + "/" + name + ".png");
    const QString more = qEnvironmentVariable("HUX_ROAD_SHOTS");
    if (!more.isEmpty())
        shot.save(more + "/alarmreplay-" + name + ".png");
}

// The first row of a Critical tile's left bar in the panel (the index-3 colour), or a null point.
QPoint tileAt(const QImage& shot)
{
    for (int y = kPanel.top(); y <= kPanel.bottom(); ++y)
        for (int x = kPanel.left(); x <= kPanel.right(); ++x)
            if (shot.valid(x, y) && huxcolourdesk::nearColour(shot.pixel(x, y), qRgb(255, 128, 128), 6))
                return QPoint(x, y);
    return QPoint();
}

template <class F> bool waitUntil(F condition, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

TEST(HuxAlarmReplayRoad, ReplayMovesPlayerZeroBeforeTheAlarmAndTheBrowsersMarksStandAtTheirTimes)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const QString shots = desk.folder();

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
    engine.setConfigurations({ fire });
    engine.setStatusNames({ { 0, "New" }, { 1, "Taken" }, { 2, "Expired" }, { 3, "False alarm" } });
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    // The desk's recording server "Gate" in the central server's list, its camera 0 recorded two
    // minutes ago for six seconds.
    const qint64 recorded = huxrecording::recordCameraZero(desk, 120);
    ASSERT_NE(recorded, 0) << "ffmpeg made no recording";
    QDvrInfo gate;
    gate.dvrId = ColourDesk::kolsId();
    gate.name = QStringLiteral("Gate");
    gate.type = 1;
    gate.address = QStringLiteral("127.0.0.1");
    gate.port = desk.kols().port();
    gate.adminLogin = gate.userLogin = ColourDesk::kolsUser();
    gate.adminPassword = gate.userPassword = ColourDesk::kolsPassword();
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), gate), IfCmdBase::Success);

    HuxRun hux(QStringLiteral(HUX_BINARY), desk.folder());
    huxcentraldesk::writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(desk.arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return engine.calls("DvrAlarmsGetUnhandledList") >= 1; }, 60000));
    // A workstation of the central server connects to the servers it is told to: the recording
    // server. An empty object is the command's success.
    const auto tellServers = [&] {
        const QJsonDocument answer = QJsonDocument::fromJson(
            apiCall(desk.httpPort(), QStringLiteral("object.dvrController"), "DvrSetServersToConnect",
                QStringLiteral(R"({"dvrIds":["%1"]})").arg(ColourDesk::kolsId()).toUtf8()));
        return answer.isObject() && answer.object().isEmpty();
    };
    ASSERT_TRUE(waitUntil(tellServers)) << "the controller took no choice of servers";
    ASSERT_NE(waitForEventLogin(desk.kols(), 60000), 0) << "the recording server was not connected";

    // The alarm of the recorded camera, in the recording's last second.
    const qint64 time1 = recorded + 5500;
    const qint64 id = engine.raise(fire.id, ColourDesk::kolsId(), QStringLiteral("video"), 0, time1);
    ASSERT_TRUE(waitUntil([&] { return engine.calls("DvrAlarmsGetUnhandledList") >= 2; }));

    ASSERT_TRUE(huxcentraldesk::enterAdministrator(display)) << (openbox.screenshot().save(shots + "/menu.png"), "");
    QThread::msleep(1000);
    // The "Playback" tab and the recording server's page of its cameras in the layout tree: the time
    // bar has the recorded camera's row.
    ASSERT_TRUE(hand::click(display, kPlaybackTab));
    QImage shot;
    bool paged = false;
    for (int attempt = 0; attempt < 5 && !paged; ++attempt) {
        ASSERT_TRUE(hand::click(display, kServerPage));
        paged = huxcolourdesk::waitForColours(openbox, { { kCameraRow, huxrecording::kNoData } }, 10000, &shot, 4);
    }
    keepShot(shot, shots, "page");
    ASSERT_TRUE(paged) << "no row of the recorded camera; the screen is in " << shots.toStdString();

    // The panel's tabs by the "Add a new tab" dialog.
    const auto addTab = [&](QPoint type, const char* name) {
        bool adding = false;
        for (int attempt = 0; attempt < 5 && !adding; ++attempt) {
            if (!hand::click(display, kAddTab))
                return false;
            adding = hand::waitForWindow(display, "Add a new tab", 5000);
        }
        if (!adding)
            return false;
        QThread::msleep(500);
        hand::click(display, kTabType);
        QThread::msleep(1500);
        hand::click(display, type);
        QThread::msleep(1000);
        hand::click(display, kAddTabOk);
        const bool gone = hand::waitForWindowGone(display, "Add a new tab");
        QThread::msleep(1500);
        keepShot(openbox.screenshot(), shots, name);
        return gone;
    };
    ASSERT_TRUE(addTab(kAlarmsType, "tab-alarms"));
    ASSERT_TRUE(addTab(kCurrentType, "tab-current"));
    ASSERT_TRUE(addTab(kBrowseAlarmsType, "tab-browser"));

    // The alarm's tile in "Alarms"; a click makes it the current alarm, whose handling starts on the
    // engine, and positions player 0 at its moment: the bar's cursor, over the alarm's own mark.
    QPoint tile;
    for (int attempt = 0; attempt < 5 && tile.isNull(); ++attempt) {
        ASSERT_TRUE(hand::click(display, kAlarmsTab));
        shot = openbox.screenshot();
        tile = tileAt(shot);
    }
    keepShot(shot, shots, "tile");
    ASSERT_FALSE(tile.isNull()) << "no tile; the screen is in " << shots.toStdString();
    ASSERT_TRUE(hand::click(display, tile + QPoint(100, 30)));
    ASSERT_TRUE(waitUntil([&] { return engine.startedHandles() == QList<qint64> { id }; }))
        << (keepShot(openbox.screenshot(), shots, "picked"), "");
    // The wheel zooms the day to some 40 s around the cursor (a second is some 35 pixels), with room
    // left of it for the marks before it; the pointer then leaves the bar, whose tool tips would
    // cover it.
    ASSERT_TRUE(huxrecording::zoomAtCursor(display, openbox, 18, true, kRow))
        << "no cursor on the time bar; " << (keepShot(openbox.screenshot(), shots, "nocursor"), shots.toStdString());
    ASSERT_TRUE(huxrecording::zoomAtCursor(display, openbox, 16, true, kRow)) << "no cursor on the time bar";
    ASSERT_TRUE(xdotool(display, { "mousemove", "1120", "300" }));
    const int cursor = huxrecording::settledCursorX(openbox, kRow);
    shot = openbox.screenshot();
    keepShot(shot, shots, "zoomed");
    EXPECT_EQ(huxrecording::pinCentres(shot, nullptr, kRow).size(), 1)
        << "only the current alarm's own mark: pins " << huxrecording::pinList(huxrecording::pinCentres(shot, nullptr, kRow));

    // Two older alarms of the camera, 5 s and 2 s before the current one; the browser's search over
    // today finds the three and marks them on player 0's bar, each at its moment: the current one's
    // pin under the cursor, the others left of it by 5 and 2 parts of one scale.
    engine.raise(fire.id, ColourDesk::kolsId(), QStringLiteral("video"), 0, time1 - 5000);
    engine.raise(fire.id, ColourDesk::kolsId(), QStringLiteral("video"), 0, time1 - 2000);
    ASSERT_TRUE(hand::click(display, kBrowserTab));
    QThread::msleep(1000);
    keepShot(openbox.screenshot(), shots, "browser");
    const int browses = engine.calls("DvrAlarmBrowse");
    ASSERT_TRUE(hand::click(display, kSearch));
    ASSERT_TRUE(waitUntil([&] { return engine.calls("DvrAlarmBrowse") == browses + 1; }))
        << (keepShot(openbox.screenshot(), shots, "search"), "");
    QVector<int> pins;
    QDeadlineTimer marked(15000);
    do {
        shot = openbox.screenshot();
        pins = huxrecording::pinCentres(shot, nullptr, kRow);
    } while (pins.size() < 3 && !marked.hasExpired() && (QThread::msleep(200), true));
    keepShot(shot, shots, "marks");
    ASSERT_EQ(pins.size(), 3) << "pins " << huxrecording::pinList(pins) << "; the screen is in " << shots.toStdString();
    EXPECT_NEAR(pins.at(2), cursor, 4) << "the current alarm's pin; cursor " << cursor;
    const int fiveSeconds = pins.at(2) - pins.at(0);
    ASSERT_GE(fiveSeconds, 100) << "the zoom: pins " << huxrecording::pinList(pins);
    EXPECT_NEAR(pins.at(2) - pins.at(1), fiveSeconds * 2 / 5, 4) << "pins " << huxrecording::pinList(pins);

    // "Replay": player 0 goes to the alarm's moment less the shift, 5 s, the pin of the first older
    // alarm, and plays from there. The cursor's first place after the jump is never left of that pin
    // and right of it by no more than the play since the press explains.
    ASSERT_TRUE(hand::click(display, kCurrentTabScrolled));
    QThread::msleep(1000);
    keepShot(openbox.screenshot(), shots, "current");
    const double perMs = fiveSeconds / 5000.0;
    ASSERT_TRUE(hand::click(display, kReplay));
    QElapsedTimer pressed;
    pressed.start();
    int jumped = -1;
    qint64 seenBy = 0;
    do {
        shot = openbox.screenshot();
        const int x = huxrecording::cursorX(shot, kRow);
        if (x >= 0 && x < cursor - fiveSeconds / 2) {
            jumped = x;
            seenBy = pressed.elapsed();
        }
    } while (jumped < 0 && pressed.elapsed() < 15000);
    keepShot(shot, shots, "replayed");
    ASSERT_GE(jumped, 0) << "the cursor did not go back; the screen is in " << shots.toStdString();
    EXPECT_GE(jumped, pins.at(0) - 3) << "left of time1 - 5 s: pins " << huxrecording::pinList(pins);
    EXPECT_LE(jumped, pins.at(0) + 3 + int(perMs * seenBy))
        << "right of time1 - 5 s by more than " << seenBy << " ms of play: pins " << huxrecording::pinList(pins);
    // And plays on: the cursor moves right of there.
    int later = jumped;
    QDeadlineTimer played(15000);
    while (later <= jumped + fiveSeconds / 5 && !played.hasExpired()) {
        QThread::msleep(200);
        later = huxrecording::cursorX(openbox.screenshot(), kRow);
    }
    EXPECT_GT(later, jumped + fiveSeconds / 5) << "the player did not play on from " << jumped;

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
