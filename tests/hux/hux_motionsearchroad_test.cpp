// The motion-search view in the real program: with a camera current (its picture clicked), the
// archive cursor's menu on the "Playback" tab offers "Motion search..." below the bookmark search
// and opens the view in a window of its own, titled by the view's text, and its "Mask" opens the
// detection mask dialog over that camera. The search itself is the second road, on a recording
// server's camera.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdoorserver.h"
#include "huxrecording.h"
#include "huxtestkit.h"

#include "fakecentralserver.h"
#include "fakemotionsearchengine.h"
#include "motionsearch/qmotionsearchmessages.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>

#include <cstdlib>

using huxcolourdesk::ColourDesk;
using huxcolourdesk::waitForShot;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// Places on the 1920 x 1080 screen of the maximised window: the header's "Playback" tab, the live
// camera's picture, the archive cursor's menu button and the menu's fourth entry, "Motion search...".
// The view shows the camera's name in its camera field (checked on the screenshots kept).
const QPoint kPlaybackTab(829, 17);
const QPoint kCameraPicture(1100, 300);
const QPoint kMenuButton(1864, 1048);
const QPoint kMotionSearchEntry(1760, 977);
// The view's window centred on the maximised window, with its "Mask" button.
const QPoint kMaskButton(1250, 178);
// The middle of a slow command's "Please wait" box, centred on the window.
const QPoint kBusyBox(960, 510);

const QString kViewTitle = QStringLiteral("^Motion search$");
const QString kMaskTitle = QStringLiteral("^Set motion detection mask$");

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

} // namespace

TEST(HuxMotionSearchRoad, TheArchiveCursorsMenuOpensTheViewAndItsMaskDialog)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(ColourDesk::cameraView(0));

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    ASSERT_TRUE(hux.waitFor("Connected to network camera.", 60000)) << describe(hux);

    // The camera is made current by a click on its picture, then the archive cursor's tab. On a loaded
    // machine the window is laid out some time after the connection: the click waits for the picture.
    QImage live;
    ASSERT_TRUE(huxcolourdesk::waitForColours(
        openbox, { { kCameraPicture, huxcolourdesk::cameras()[0].colour } }, 60000, &live))
        << (live.save(desk.folder() + "/live.png"), describe(hux));
    ASSERT_TRUE(hand::click(display, kCameraPicture));
    hux_test::scaledPause(500);

    // The tab is clicked again while the cursor's menu does not open: a box the program shows over
    // its window while a slow command runs (the current camera's sound switched, slow in a
    // sanitizer build) takes the click, and the live page stays.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        hand::waitForPopupGone(display, kBusyBox, 1);
        ASSERT_TRUE(hand::click(display, kPlaybackTab));
        hux_test::scaledPause(2000);
        opened = hand::chooseFromMenu(display, kMenuButton, kMotionSearchEntry)
            && hand::waitForWindow(display, kViewTitle, 10000);
    }
    ASSERT_TRUE(opened) << (openbox.screenshot().save(desk.folder() + "/menu.png"), describe(hux));
    openbox.screenshot().save(desk.folder() + "/view.png");

    // The view's window, centred on the program's window: its "Mask" button opens the dialog over the
    // camera.
    const QRect view = hand::settledWindowPlace(display, kViewTitle);
    ASSERT_FALSE(view.isEmpty());
    // On the maximised window's centre, the screen's, within the window manager's frame.
    EXPECT_LE((view.center() - QPoint(960, 540)).manhattanLength(), 60) << view.x() << "," << view.y();
    bool masked = false;
    for (int attempt = 0; attempt < 3 && !masked; ++attempt)
        masked = hand::click(display, kMaskButton) && hand::waitForWindow(display, kMaskTitle, 10000);
    ASSERT_TRUE(masked) << (openbox.screenshot().save(desk.folder() + "/mask.png"), describe(hux));
    openbox.screenshot().save(desk.folder() + "/maskdialog.png");
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
}

// The search itself, on the recording server's camera 0 played back by a new user: the server hosts
// an engine (the fake central server behind the fake recorder's bridge) whose motion-search object
// follows the engine's contract (tests/support's FakeMotionSearchEngine) over five motion events, one
// in each of the recording's first five seconds. The mask dialog is cleared and a block drawn; "Search"
// sends the start with minInterval 3 and the mask as whole 2 x 2 blocks; the search moves when the
// test moves the engine (its injected progress) and the view's polls bring the thumbnails, tinted
// where the mask's block lies. A double click on the third replays it and the two after it.
namespace {

namespace recording = huxrecording;

// The player's menu button right of the speed controls (its fourth entry is "Motion search..."), a
// place in camera 0's cell of the server's page left of where the view's window is moved to, and that
// place on the screen.
const QPoint kPlayerMenu(1843, 1050);
const QPoint kCameraZeroCell(520, 250);
const QPoint kViewPlace(800, 60);
// The view's window moved there: the "Mask" and "Search" buttons of its header row, the result list
// below it.
const QPoint kViewMask(1601, 83);
const QPoint kViewSearch(1843, 83);
const QRect kViewList(815, 105, 1065, 700);
// The mask dialog centred over the view's window: the block drawn on its camera picture, "Clear
// mask" right below the picture and OK left of Cancel at the bottom right.
const QRect kMaskBlock(1230, 300, 60, 60);
const QPoint kClearMask(1485, 516);
const QPoint kMaskOk(1410, 585);

// The fake recorder's event socket handed to the engine, logged in there as its administrator
// "recorder" (the engine's device "kols" is the recorder's own), the engine's logins then count.
::testing::AssertionResult bridgeToEngine(ColourDesk& desk, FakeCentralServer& engine, int events, int logins)
{
    engine.addAccount("recorder", engine.administrator("rec-pw"));
    const QIfPtr<IfNetLoginMsg> login = makeMessage<IfNetLoginMsg>(engine.io());
    if (!login)
        return ::testing::AssertionFailure() << "no login message";
    login->data().login = QStringLiteral("recorder");
    login->data().password = QStringLiteral("rec-pw");
    QByteArray payload;
    if (!QCmdSerializer(engine.io()).writeMessage(QString(), login.get(), &payload))
        return ::testing::AssertionFailure() << "the login could not be written";
    if (!desk.kols().bridge(events, engine.port(), payload))
        return ::testing::AssertionFailure() << "the fake could not reach the engine";
    if (!huxcentraldesk::waitForLogins(engine, logins))
        return ::testing::AssertionFailure() << "the fake did not log in to the engine";
    return ::testing::AssertionSuccess();
}

// Whether the engine has sent anything on socket's bridge (its schema follows the bridge's login).
bool engineSpoke(FakeKolsServer& fake, int socket)
{
    for (const QJsonObject& e : fake.events(QStringLiteral("engine_frame")))
        if (e.value(QStringLiteral("sock")).toInt() == socket
            && e.value(QStringLiteral("kind")).toInt() == 1501)
            return true;
    return false;
}

// A time of the program's (ms since the epoch) in the recorder's units (100 ns since 1601).
qint64 recordedTime(qint64 msecs) { return msecs * 10000 + 116444736000000000LL; }

QByteArray jpegOf(QRgb colour)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// The x of the centre of the pixels near the colour in the rectangle; -1 without 200 of them.
int centreOf(const QImage& shot, const QRect& rect, QRgb colour, int* y = nullptr)
{
    qint64 sx = 0;
    qint64 sy = 0;
    int count = 0;
    for (int j = rect.top(); j <= rect.bottom(); j += 2)
        for (int i = rect.left(); i <= rect.right(); i += 2)
            if (shot.valid(i, j) && huxcolourdesk::nearColour(shot.pixel(i, j), colour, 24)) {
                sx += i;
                sy += j;
                ++count;
            }
    if (count < 50)
        return -1;
    if (y)
        *y = int(sy / count);
    return int(sx / count);
}

// The thumbnails shown: the recorded colours found in the list, in the recording's order.
int thumbnailsShown(const QImage& shot, const QRect& list)
{
    int shown = 0;
    for (int i = 0; i < 5; ++i)
        shown += centreOf(shot, list, recording::kRecorded[i].rgb) >= 0 ? 1 : 0;
    return shown;
}

} // namespace

TEST(HuxMotionSearchRoad, TheRecordersEngineFindsFiveTintedEventsAndTheThirdReplaysTheRest)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/ffmpeg")))
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const qint64 recorded = recording::recordCameraZero(desk, 300);
    ASSERT_NE(recorded, 0);

    // The engine the recorder hosts, its motion-search object over five events of camera 0, each
    // moving in every cell (the search keeps those of its mask).
    FakeCentralServer engine(QStringLiteral("kols"));
    registerMotionSearchMessages(engine.app()->ioManager());
    engine.addDeviceObject(QStringLiteral("object.motionSearch"));
    FakeMotionSearchEngine motion(engine.app(), engine.app()->mainThread(), QStringLiteral("kols"));
    ASSERT_EQ(motion.objectName(), QStringLiteral("object.motionSearch..kols"));
    ASSERT_TRUE(motion.bind());
    QList<QMotionSearchResult> events;
    for (int i = 0; i < 5; ++i) {
        QMotionSearchResult r;
        r.camera = 0;
        // From just before the second's key frame, where a replay can start showing it.
        r.time1 = recorded + i * 1000 - 50;
        r.time2 = recorded + i * 1000 + 900;
        r.motionMask.fill(200);
        r.image = jpegOf(recording::kRecorded[i].rgb);
        events << r;
    }
    motion.setRecording(events);
    ASSERT_TRUE(engine.start());

    const QString password = QStringLiteral("gate-keeper");
    HuxRun hux(desk.program(), desk.folder());
    huxcolourdesk::newuser::clearProfiles(hux, password);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    QImage shot;
    ASSERT_TRUE(
        huxcolourdesk::newuser::startWithTheCameras(desk, hux, openbox, password, &shot, desk.folder()));
    FakeKolsServer& fake = desk.kols();
    int eventSocket = 0;
    int logins = 0;
    // The recorder's schema names its motion-search object, with camera 0 "Entrance" recorded. The
    // engine's own schema, sent when the bridge logs in, is let through first, as it would take the
    // archive mask away; should it still come later, the time bar has no row and the schema goes again.
    huxdoorserver::DoorServer server;
    const auto sendSchema = [&] {
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(server.io());
        if (!schema)
            return false;
        schema->data().schema
            = QStringLiteral("<device><config><item object=\"object.motionSearch\"/></config><types>"
                             "<type id=\"video\" name=\"Cameras\" liveMask=\"1111\" archMask=\"1\">"
                             "<item number=\"0\" name=\"Entrance\"/></type></types></device>");
        return server.notify(fake, eventSocket, QString(), schema.get());
    };
    // The fake recorder sends no channel states, so the program connects again every minute: each
    // new command socket is handed to the engine too, and told the schema. A socket that closes while
    // it is handed over is followed by the next one.
    const auto keepBridged = [&] {
        for (int attempt = 0; attempt < 3; ++attempt) {
            fake.poll();
            if (eventSocket != 0 && eventCommandSocket(fake) == eventSocket)
                return true;
            int socket = 0;
            if (!fake.waitFor([&] { return (socket = eventCommandSocket(fake)) != 0; }, 60000))
                return false;
            if (!bridgeToEngine(desk, engine, socket, ++logins))
                return false;
            eventSocket = socket;
            fake.waitFor([&] { return engineSpoke(fake, socket); }, 10000);
            if (!sendSchema())
                return false;
        }
        fake.poll();
        return eventCommandSocket(fake) == eventSocket;
    };
    ASSERT_TRUE(keepBridged()) << describe(hux);

    // The archive view over the day; camera 0's cell clicked: the current camera.
    bool row = recording::openPlayback(display, openbox, desk.folder());
    for (int attempt = 0; attempt < 2 && !row; ++attempt) {
        ASSERT_TRUE(sendSchema());
        row = huxcolourdesk::waitForColours(
            openbox, { { recording::kBarRow.center(), recording::kNoData } }, 30000, &shot, 4);
    }
    ASSERT_TRUE(row) << (shot.save(desk.folder() + "/norow.png"), "no camera row on the time bar");
    ASSERT_TRUE(hand::click(display, kCameraZeroCell));
    QThread::msleep(500);

    // "Motion search..." of the player's menu; its window moved right of camera 0's cell.
    // The menu is a window more of the program's, wherever it opens beside the button. The click on
    // the cell switches the current camera's sound, slow in a sanitizer build, under a busy box that
    // is a window more too and takes the keys meant for the menu: it is waited away first, and the
    // choice is made again while no view came.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        hand::waitForPopupGone(display, kBusyBox, 1);
        int before = 0;
        ASSERT_TRUE(hand::openUntil(
            display, [&] { return hand::click(display, kPlayerMenu); },
            [&] { return hand::programWindows(display).size() > before; },
            [&] { before = hand::programWindows(display).size(); }))
            << (openbox.screenshot().save(desk.folder() + "/menu.png"), describe(hux));
        hux_test::scaledPause(500);
        xdotool(display, { "key", "Down", "Down", "Down", "Down", "sleep", "0.3", "key", "Return" });
        opened = hand::waitForWindow(display, kViewTitle, 20000);
        if (!opened)
            xdotool(display, { "key", "Escape" });
    }
    ASSERT_TRUE(opened) << (openbox.screenshot().save(desk.folder() + "/menu.png"), describe(hux));
    ASSERT_TRUE(xdotool(display,
        { "search", "--onlyvisible", "--name", kViewTitle, "windowmove", QString::number(kViewPlace.x()),
            QString::number(kViewPlace.y()) }));
    QThread::msleep(800);
    const QRect view = hand::settledWindowPlace(display, kViewTitle);
    ASSERT_FALSE(view.isEmpty());
    openbox.screenshot().save(desk.folder() + "/view.png");

    // The mask dialog ("Mask"): "Clear mask", then a block drawn on the picture,
    // and OK.
    bool masked = false;
    for (int attempt = 0; attempt < 3 && !masked; ++attempt)
        masked = hand::click(display, kViewMask) && hand::waitForWindow(display, kMaskTitle, 10000);
    ASSERT_TRUE(masked) << (openbox.screenshot().save(desk.folder() + "/mask.png"), describe(hux));
    const QRect dialog = hand::settledWindowPlace(display, kMaskTitle);
    ASSERT_FALSE(dialog.isEmpty());
    QImage dialogShot = openbox.screenshot();
    dialogShot.save(desk.folder() + "/maskdialog.png");
    ASSERT_TRUE(hand::click(display, kClearMask));
    QThread::msleep(500);
    ASSERT_TRUE(hand::drag(display, kMaskBlock.topLeft(), kMaskBlock.bottomRight()));
    QThread::msleep(500);
    openbox.screenshot().save(desk.folder() + "/maskdrawn.png");
    ASSERT_TRUE(hand::click(display, kMaskOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, kMaskTitle))
        << (openbox.screenshot().save(desk.folder() + "/maskok.png"), "");

    // "Search": the start reaches the engine with minInterval 3 and the mask as whole 2 x 2 blocks,
    // some set and some clear.
    // A connection made again just then may carry the start before the test hands it over: the
    // program's box with the recorder's "unrecognised command" is closed and Search clicked again.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        ASSERT_TRUE(keepBridged());
        ASSERT_TRUE(hand::click(display, kViewSearch));
        started = fake.waitFor([&] { return !motion.starts().isEmpty(); }, 30000);
        if (!started) {
            openbox.screenshot().save(desk.folder() + QStringLiteral("/nostart%1.png").arg(attempt));
            keepBridged();
            xdotool(display, { "key", "Escape" });
            QThread::msleep(1000);
        }
    }
    ASSERT_TRUE(started) << (openbox.screenshot().save(desk.folder() + "/nostart.png"), describe(hux))
                         << "; command socket " << eventCommandSocket(fake) << ", handed to the engine "
                         << eventSocket;
    const QMotionSearchStartReq start = motion.starts().first();
    EXPECT_EQ(start.camera, 0);
    EXPECT_EQ(start.minInterval, 3);
    EXPECT_LT(start.from, start.to);
    int set = 0;
    bool whole = true;
    for (int row = 0; row < 32; row += 2)
        for (int column = 0; column < 32; column += 2) {
            const bool bit = start.detectionMask[std::size_t(row * 32 + column)];
            set += bit ? 4 : 0;
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    whole = whole && start.detectionMask[std::size_t((row + i) * 32 + column + j)] == bit;
        }
    EXPECT_TRUE(whole) << "the mask is not made of 2 x 2 blocks";
    EXPECT_GT(set, 0);
    EXPECT_LT(set, 1024) << "the cleared mask had a block drawn";

    // The engine moves into the second second: the view's polls bring two thumbnails; then to the
    // end of the range: all five, the search finished.
    ASSERT_TRUE(fake.waitFor([&] { return keepBridged() && !motion.stateRequests().isEmpty(); }, 30000))
        << describe(hux);
    motion.advanceTo(recorded + 1500);
    const QRect list = kViewList;
    ASSERT_TRUE(waitForShot(openbox, 30000, &shot,
        [&](const QImage& seen) { return keepBridged() && thumbnailsShown(seen, list) == 2; }))
        << thumbnailsShown(shot, list) << (shot.save(desk.folder() + "/two.png"), "");
    motion.advanceTo(start.to);
    ASSERT_TRUE(waitForShot(openbox, 30000, &shot,
        [&](const QImage& seen) { return keepBridged() && thumbnailsShown(seen, list) == 5; }))
        << thumbnailsShown(shot, list) << (shot.save(desk.folder() + "/five.png"), "");
    shot.save(desk.folder() + "/results.png");
    EXPECT_FALSE(motion.isSearching());
    // Each thumbnail is tinted where the mask's block lies (the cells' dark red over its colour),
    // nowhere else: the red one's picture is not all red.
    {
        int y = 0;
        const int x = centreOf(shot, list, recording::kRecorded[0].rgb, &y);
        ASSERT_GE(x, 0);
        const QRect thumbnail(x - 80, y - 60, 160, 120);
        int tinted = 0;
        for (int j = thumbnail.top(); j <= thumbnail.bottom(); ++j)
            for (int i = thumbnail.left(); i <= thumbnail.right(); ++i) {
                const QColor c(shot.pixel(i, j));
                tinted += c.red() > 120 && c.red() < 220 && c.green() < 80 ? 1 : 0;
            }
        EXPECT_GT(tinted, 40) << "no motion cells drawn";
    }

    // A double click on the third thumbnail replays the third to the fifth event on player 0: the
    // recorder's archive session of camera 0 is sought to the third's start, and camera 0's cell
    // shows its colour, then the fifth's, with only the fourth's in between (never the first's or the
    // second's).
    {
        const auto shown = [](const QImage& screen) {
            for (int i = 0; i < recording::kSeconds; ++i)
                if (huxcolourdesk::nearColour(
                        huxcolourdesk::colourAt(screen, kCameraZeroCell), recording::kRecorded[i].rgb, 24))
                    return i;
            return -1;
        };
        int y = 0;
        const int x = centreOf(shot, list, recording::kRecorded[2].rgb, &y);
        ASSERT_GE(x, 0);
        const int seeksBefore = fake.events(QStringLiteral("seek")).size();
        const int before = shown(shot);
        ASSERT_TRUE(xdotool(display,
            { "mousemove", QString::number(x), QString::number(y), "sleep", "0.3", "click", "--repeat", "2",
                "--delay", "120", "1" }));
        const qint64 third = recordedTime(events[2].time1);
        ASSERT_TRUE(
            fake.waitFor([&] { return fake.events(QStringLiteral("seek")).size() > seeksBefore; }, 30000))
            << "no seek reached the recorder";
        // The time comes through JSON as a double: exact to some 16 units.
        const QJsonObject seek = fake.events(QStringLiteral("seek")).at(seeksBefore);
        EXPECT_EQ(seek.value(QStringLiteral("mask")).toInt() & 1, 1);
        EXPECT_LT(std::abs(qint64(seek.value(QStringLiteral("time")).toDouble()) - third), 10000)
            << "sought " << qint64(seek.value(QStringLiteral("time")).toDouble()) << ", the third begins at "
            << third;
        QVector<int> seen;
        // What the cell showed before may stay there until the replay's first picture.
        bool changed = false;
        ASSERT_TRUE(waitForShot(openbox, 30000, &shot,
            [&](const QImage& s) {
                const int colour = shown(s);
                changed = changed || colour != before;
                if (changed) {
                    EXPECT_NE(colour, 0) << "the first event was replayed";
                }
                return colour == 2;
            }))
            << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kCameraZeroCell))
            << (shot.save(desk.folder() + "/replay.png"), "");
        ASSERT_TRUE(waitForShot(openbox, 30000, &shot,
            [&](const QImage& s) {
                const int colour = shown(s);
                if (colour >= 0 && (seen.isEmpty() || seen.last() != colour))
                    seen << colour;
                return colour == 4;
            }))
            << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kCameraZeroCell))
            << (shot.save(desk.folder() + "/replayed.png"), "");
        for (int colour : seen)
            EXPECT_TRUE(colour >= 2 && colour <= 4)
                << "the cell showed " << recording::kRecorded[colour].ffmpeg;
    }

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
