// The local archive's playback in the real program, as an operator reaches it: a new user's layout of
// the desk's four cameras, camera 0 recorded by hux into its own archive through a scheduler task, the
// administrator's tab choice with "Local playback" ticked and that tab: its grid shows the layout's
// cameras from the local archive's player and its time bar a row for the recorded camera. A click on
// the row inside the recording shows the recorded picture; a step back and "Play Back" go back in
// it; the row's recorded strip grows while the camera records; hovering the row says there is no
// preview picture; the export dialog keeps Ok disabled with its note.

#include "huxcolourdesk.h"
#include "huxinactivity.h"

#include <QtCore/QDateTime>
#include <QtCore/QDirIterator>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using namespace huxcolourdesk::newuser;

namespace {

using huxcolourdesk::waitForShot;

namespace hand = huxcolourdesk::hand;

// Places on the 1920 x 1080 screen: the toolbox's close button, the header's tab choice (shown to the
// administrator), in its dialog the "Local playback" box and Ok, then the new tab. In the local
// playback view: camera 0's recorded picture (the grid's top left cell, below its message) and its
// burned-in clock, the time bar's ruler (all its width) and the camera row's strip (right of the
// row's title), the archive cursor's "Step Back", "Play Back" and "Stop", the range's move forward,
// its menu and the menu's "Export avi...". In the export dialog: its Ok, Cancel and the note.
const QPoint kToolboxClose(514, 9);
const QPoint kTabChoice(1001, 25);
const QPoint kLocalPlaybackBox(783, 386);
const QPoint kTabChoiceOk(1113, 775);
const QPoint kLocalPlaybackTab(983, 17);
const QPoint kPicture(700, 300);
const QRect kClock(1030, 59, 82, 40);
const int kRulerLeft = 327;
const int kRulerWidth = 1534;
const int kStripLeft = 477;
const int kStripRight = 1860;
const int kRowY = 943;
const int kCursorY = 960;
const QPoint kStepBack(899, 1050);
const QPoint kPlayBack(1005, 1050);
const QPoint kStop(1048, 1050);
const QPoint kRangeForward(1807, 1050);
const QPoint kMenu(1843, 1050);
const QPoint kExportEntry(1745, 935);
const QRect kExportOk(925, 660, 80, 22);
const QRect kExportCancel(1012, 660, 88, 22);
const QRect kExportNote(818, 618, 267, 28);
// A line through the middle of the hover frame's picture area (the frame stands on the row, above the
// pointer).
const int kPreviewMiddleY = 717;
const qint64 kHour = 3600000;

bool recorded(QRgb c) { return qGreen(c) > 150 && qRed(c) < 80 && qBlue(c) < 100; }

// The recorded part of the row's strip (up to right): its first and last x, or (-1, -1).
std::pair<int, int> recordedRun(const QImage& shot, int right = kStripRight)
{
    int first = -1;
    int last = -1;
    for (int x = kStripLeft; x <= right; ++x) {
        if (shot.valid(x, kRowY) && recorded(shot.pixel(x, kRowY))) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return { first, last };
}

// The x of the bar's cursor (white, in a dark red frame); -1 when the row shows none.
int cursorX(const QImage& shot)
{
    for (int x = kStripLeft; x <= kStripRight; ++x) {
        if (shot.valid(x, kCursorY) && shot.pixel(x, kCursorY) == qRgb(255, 255, 255))
            return x;
    }
    return -1;
}

// The hover frame (light grey over the grid's dark cells) with a line of text in the middle of its
// picture area: the note that there is no picture, where the picture would be.
bool previewNoteShown(const QImage& shot)
{
    // The widest light run along the line (text in it breaks it for less than 40 pixels).
    int first = -1;
    int last = -1;
    int widestFirst = -1;
    int widestLast = -1;
    for (int x = 0; x < shot.width(); ++x) {
        const QColor c(shot.pixel(x, kPreviewMiddleY));
        if (c.value() < 220 || c.saturation() > 20)
            continue;
        if (first < 0 || x > last + 40)
            first = x;
        last = x;
        if (last - first > widestLast - widestFirst) {
            widestFirst = first;
            widestLast = last;
        }
    }
    return widestFirst >= 0 && widestLast - widestFirst >= 300
        && hand::hasText(
            shot, QRect(widestFirst + 20, kPreviewMiddleY - 12, widestLast - widestFirst - 40, 24));
}

std::string runText(const QImage& shot)
{
    const auto run = recordedRun(shot);
    return "recorded " + std::to_string(run.first) + ".." + std::to_string(run.second) + ", cursor "
        + std::to_string(cursorX(shot));
}

} // namespace

TEST(HuxLocalPlayback, ARecordedCameraIsShownAtAClickOnTheBarAndPlaysBackwards)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // The local archive loads the storage library from the program's folder.
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(STRONGBOX_DIR "/libstrongbox.so"), desk.programFolder() + "/libstrongbox.so"));
    const QString password = QStringLiteral("gate-keeper");
    HuxRun hux(desk.program(), desk.folder());
    clearProfiles(hux, password);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    QImage shot;
    ASSERT_TRUE(startWithTheCameras(desk, hux, openbox, password, &shot, desk.folder()));
    ASSERT_TRUE(hand::click(display, kToolboxClose));
    QDeadlineTimer closed = hux_test::scaledDeadline(10000);
    while (hand::windowShown(display, "User Interface Toolbox") && !closed.hasExpired())
        QThread::msleep(100);
    ASSERT_FALSE(hand::windowShown(display, "User Interface Toolbox"));

    // Camera 0 into the local archive of the profile's connection, recorded by an always-on task.
    const int port = desk.httpPort();
    const int number = videoChannelOnceListed(port, "rtspcamera.1");
    ASSERT_EQ(number, 0);
    const QString storage = QStringLiteral("object.archive.local.storage");
    const QString status = QStringLiteral("object.archive.local.status");
    int http = 0;
    {
        // The archive's objects come with the engine's load, a while after the cameras.
        QDeadlineTimer loaded = hux_test::scaledDeadline(60000);
        do {
            archiveCall(port, status, "ArchiveGetStatus", {}, &http);
        } while (http != 200 && !loaded.hasExpired() && (QThread::msleep(100), true));
        ASSERT_EQ(http, 200);
    }
    const QString data = desk.folder() + "/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    archiveCall(port, storage, "ArchiveAddPath", { { "path", data } }, &http);
    ASSERT_EQ(http, 200);
    // The new profile's connection has a generated id: its archive folder is where the path went.
    QString archivePath;
    for (QDirIterator it(desk.settingsPath() + "/core/local", { "location.ini" }, QDir::Files,
             QDirIterator::Subdirectories);
         it.hasNext();)
        archivePath = QFileInfo(it.next()).path();
    ASSERT_TRUE(limitArchiveFileSize(archivePath, 4)) << archivePath.toStdString();
    archiveCall(port, storage, "ArchiveSetPathSize", { { "path", data }, { "sizeMb", 64 } }, &http);
    ASSERT_EQ(http, 200);
    const QJsonObject info { { "id", QStringLiteral("video..live..0..hux..%1").arg(number) },
        { "streamNumber", 0 }, { "recMode", 2 }, { "name", "" }, { "disconnectDVR", false },
        { "bufferSize", 5 }, { "bufferIFrames", false }, { "allocatedMemory", 0 }, { "elementsInQueue", 0 } };
    archiveCall(port, storage, "ArchiveAddChannel", { { "info", info } }, &http);
    ASSERT_EQ(http, 200);
    ASSERT_NO_FATAL_FAILURE(
        addAlwaysRecordingTask(port, QStringLiteral("video..arch..1..hux..%1").arg(number)));

    // The administrator ticks "Local playback" among the tabs and opens it: the bar's day with a row
    // for the recorded camera, its strip blue where nothing is recorded.
    ASSERT_TRUE(hand::click(display, kTabChoice));
    ASSERT_TRUE(hand::waitForWindow(display, "Select visible tabs"));
    ASSERT_TRUE(hand::click(display, kLocalPlaybackBox));
    ASSERT_TRUE(hand::click(display, kTabChoiceOk));
    // The tab is added as the dialog closes.
    QDeadlineTimer chosen = hux_test::scaledDeadline(10000);
    while (hand::windowShown(display, "Select visible tabs") && !chosen.hasExpired())
        QThread::msleep(100);
    ASSERT_FALSE(hand::windowShown(display, "Select visible tabs"));
    ASSERT_TRUE(hand::click(display, kLocalPlaybackTab));
    const qint64 opened = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(
        huxcolourdesk::waitForColours(openbox, { { QPoint(1100, kRowY), qRgb(0, 0, 255) } }, 60000, &shot))
        << (shot.save(desk.folder() + "/tab.png"), "");

    // A minute recorded.
    qint64 time1 = 0;
    qint64 time2 = 0;
    QDeadlineTimer deadline = hux_test::scaledDeadline(300000);
    while (!deadline.hasExpired() && (time1 <= 0 || time2 - time1 < 60000)) {
        const QJsonObject state = archiveCall(port, status, "ArchiveGetStatus", {}, &http);
        time1 = qint64(state.value("time1").toDouble());
        time2 = qint64(state.value("time2").toDouble());
        QThread::msleep(200);
    }
    ASSERT_GE(time2 - time1, 60000);

    // The bar shows the day up to the end of the hour it was opened in; the wheel over the newest
    // recorded time zooms in around there, again around the recorded part until it is some 400
    // pixels wide (a wheel turn now and then does not take on a loaded machine), and the range moves
    // forward until the recording's end is inside it, turning the wheel back where the recording fills it.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(opened);
    const qint64 barStart
        = QDateTime(now.date(), QTime(now.time().hour(), 0)).toMSecsSinceEpoch() - 23 * kHour;
    // A recording that went on past the end of that hour is zoomed into from the bar's right end.
    int zoomX = std::min(kRulerLeft + int((time2 - barStart) * kRulerWidth / (24 * kHour)),
        kRulerLeft + kRulerWidth - 2);
    const auto zoomIn = [&](int x, int turns) {
        return huxdesktop::xdotool(display,
                   { "mousemove", QString::number(x), QString::number(kRowY), "sleep", "0.3", "click",
                       "--repeat", QString::number(turns), "--delay", "60", "4" })
            && hand::hover(display, kPicture);
    };
    ASSERT_TRUE(zoomIn(zoomX, 16));
    for (int turn = 0; turn < 20; ++turn) {
        const std::pair<int, int> before = recordedRun(shot);
        // The range glides to its new place.
        waitForShot(openbox, 3000, &shot, [&](const QImage& seen) { return recordedRun(seen) != before; });
        // The storage's day map follows the recording some 20 s apart, later on a loaded machine: a
        // strip that shows no recorded part yet gets that long to show it.
        if (recordedRun(shot).first < 0)
            waitForShot(openbox, 60000, &shot, [](const QImage& seen) { return recordedRun(seen).first >= 0; });
        // Opened just before the end of an hour, the bar may end before the recording began: its range
        // is moved forward until it shows the recording.
        for (int step = 0; step < 6 && recordedRun(shot).first < 0; ++step) {
            ASSERT_TRUE(hand::click(display, kRangeForward));
            waitForShot(openbox, 10000, &shot, [](const QImage& seen) { return recordedRun(seen).first >= 0; });
        }
        const std::pair<int, int> seen = recordedRun(shot);
        ASSERT_GE(seen.first, 0) << (shot.save(desk.folder() + "/zoom.png"), "");
        if (seen.second - seen.first >= 400)
            break;
        zoomX = (seen.first + seen.second) / 2;
        ASSERT_TRUE(zoomIn(zoomX, 3));
    }
    // The recording's end must lie far enough inside the strip for the growth watched below: a run
    // ending a few pixels before the strip's end could grow only to the end and no further.
    const int kGrowth = 15;
    const int kLastEnd = kStripRight - 5 - kGrowth;
    std::pair<int, int> run;
    for (int move = 0; move < 12; ++move) {
        ASSERT_TRUE(waitForShot(openbox, 5000, &shot, [](const QImage&) { return true; }));
        run = recordedRun(shot);
        if (run.first >= 0 && run.second < kLastEnd)
            break;
        if (run.first >= 0 && run.second >= kLastEnd) {
            // The recording goes on past the span's end. The range moved forward by less than the
            // recording grows between two moves when the span is short (wheel turns taken late on a
            // loaded machine zoom in further than asked), so the wheel turns back instead, over the
            // recording's first shown pixel: that time stays where it is and the span grows to the
            // right by a fifth of its length a turn, which soon takes in the recording's end.
            const int x = std::max(run.first, kStripLeft + 2);
            ASSERT_TRUE(huxdesktop::xdotool(display,
                            { "mousemove", QString::number(x), QString::number(kRowY), "sleep", "0.3", "click",
                                "--repeat", "4", "--delay", "60", "5" })
                && hand::hover(display, kPicture));
        } else {
            ASSERT_TRUE(hand::click(display, kRangeForward));
        }
        // The range glides to its new place.
        waitForShot(openbox, 5000, &shot, [&](const QImage& seen) { return recordedRun(seen) != run; });
    }
    ASSERT_TRUE(run.first >= 0 && run.second < kLastEnd)
        << runText(shot) << (shot.save(desk.folder() + "/zoomed.png"), "");

    // The camera still records: the strip's recorded part grows (the storage's day map follows the
    // recording some 20 s apart; a loaded machine records and scans slower).
    const int end = run.second;
    EXPECT_TRUE(waitForShot(
        openbox, 180000, &shot, [&](const QImage& seen) { return recordedRun(seen).second >= end + kGrowth; }))
        << "from " << end << ": " << runText(shot) << (shot.save(desk.folder() + "/grows.png"), "");

    // Hovering the row: the preview says there is no preview picture (the text shows in the frame
    // above the pointer).
    run = recordedRun(shot);
    const int at = run.first + (run.second - run.first) / 2;
    ASSERT_TRUE(hand::hover(display, QPoint(at, kRowY)));
    EXPECT_TRUE(waitForShot(openbox, 30000, &shot, previewNoteShown))
        << (shot.save(desk.folder() + "/preview.png"), "");
    ASSERT_TRUE(hand::hover(display, kPicture));

    // The wheel zooms in around that time (it stays under the pointer) so that a second of the
    // recording is several pixels wide: the steps and the play back below move the cursor by more than
    // the bar's rounding even when a loaded machine plays slowly. Turns that do not take only leave
    // the span wider.
    {
        const std::pair<int, int> before = recordedRun(shot);
        ASSERT_TRUE(zoomIn(at, 6));
        waitForShot(openbox, 5000, &shot, [&](const QImage& seen) { return recordedRun(seen) != before; });
    }

    // A click in the middle of the recording shows its picture, the cursor where it was clicked.
    ASSERT_TRUE(hand::click(display, QPoint(at, kRowY)));
    ASSERT_TRUE(hand::hover(display, kPicture));
    ASSERT_TRUE(waitForShot(openbox, 30000, &shot,
        [&](const QImage& seen) {
            return huxcolourdesk::nearColour(huxcolourdesk::colourAt(seen, kPicture), qRgb(255, 0, 0), 12)
                && std::abs(cursorX(seen) - at) <= 3;
        }))
        << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kPicture)) << " " << runText(shot)
        << (shot.save(desk.folder() + "/clicked.png"), "");

    // Forty steps back, 1.6 s of pictures: the cursor further left, the burned-in clock earlier
    // (another picture of it), the recorded picture still shown.
    const int clicked = cursorX(shot);
    const QImage clock = shot.copy(kClock);
    ASSERT_TRUE(huxdesktop::xdotool(display,
        { "mousemove", QString::number(kStepBack.x()), QString::number(kStepBack.y()), "sleep", "0.3",
            "click", "--repeat", "40", "--delay", "100", "1" }));
    ASSERT_TRUE(hand::hover(display, kPicture));
    EXPECT_TRUE(waitForShot(openbox, 30000, &shot,
        [&](const QImage& seen) {
            const int x = cursorX(seen);
            return x >= 0 && x <= clicked - 4 && seen.copy(kClock) != clock
                && huxcolourdesk::nearColour(huxcolourdesk::colourAt(seen, kPicture), qRgb(255, 0, 0), 12);
        }))
        << "clicked at " << clicked << ": " << runText(shot)
        << (shot.save(desk.folder() + "/stepped.png"), "");

    // "Play Back": the cursor only ever moves left, to three places further left one after another,
    // and the recorded picture stays shown. The shots are taken until then (a loaded machine decodes
    // backwards slower than the recording's own pace), not at fixed times.
    ASSERT_TRUE(waitForShot(openbox, 5000, &shot, [](const QImage& seen) { return cursorX(seen) >= 0; }));
    ASSERT_TRUE(hand::click(display, kPlayBack));
    ASSERT_TRUE(hand::hover(display, kPicture));
    std::vector<int> xs { cursorX(shot) };
    std::string seen;
    bool forward = false;
    bool red = true;
    waitForShot(openbox, 60000, &shot, [&](const QImage& now) {
        const int x = cursorX(now);
        if (x < 0)
            return false;
        red = red && huxcolourdesk::nearColour(huxcolourdesk::colourAt(now, kPicture), qRgb(255, 0, 0), 12);
        if (x > xs.back() + 1)
            forward = true;
        else if (x < xs.back() - 1)
            xs.push_back(x);
        seen += std::to_string(x) + " ";
        return forward || !red || xs.size() >= 4;
    });
    EXPECT_FALSE(forward) << seen << (shot.save(desk.folder() + "/back.png"), "");
    EXPECT_TRUE(red) << seen << (shot.save(desk.folder() + "/back.png"), "");
    EXPECT_GE(xs.size(), 4u) << seen << (shot.save(desk.folder() + "/back.png"), "");
    ASSERT_TRUE(hand::click(display, kStop));

    // The export dialog of the local archive's camera: Ok disabled (no dark text on it, as on
    // Cancel) and the note why.
    ASSERT_TRUE(hand::chooseFromMenu(display, kMenu, kExportEntry));
    ASSERT_TRUE(hand::waitForWindow(display, "Export video file", 30000));
    EXPECT_TRUE(waitForShot(openbox, 10000, &shot, [](const QImage& seen) {
        return hand::hasText(seen, kExportCancel) && hand::hasText(seen, kExportNote)
            && !hand::hasText(seen, kExportOk);
    })) << (shot.save(desk.folder() + "/export.png"), "");
    ASSERT_TRUE(huxdesktop::xdotool(display, { "key", "Escape" }));

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}

namespace relogplayback {

// The window's tabs at the start (the administrator's choice, as the settings keep it), with "Local
// playback" last, right of "Configuration", and the window on camera 0.
void showLocalPlaybackTab(ColourDesk& desk)
{
    QSettings window(desk.settingsPath() + "/local/windown0.ini", QSettings::IniFormat);
    window.setValue("windown0.MainView/mainTabs", QStringList { "LiveView", "ArchView", "ConfigView", "LocalArchView" });
    // The window on camera 0: the bar has that camera's row.
    desk.showInWindow(ColourDesk::cameraView(0));
}

// The "Local" profile's tile in the profile chooser that a logout leaves.
const QPoint kLocalProfileTile(790, 388);
// The automatic logout after 150 of the test configuration's seconds without input (its API steps
// before the first click within them).
const QString kLogout = QStringLiteral("Disconnecting `Idle user was automatically logged out by the system...`");

// The row's strip on the "Local" profile's window, which has no toolbox beside it, ends further right.
const int kLocalStripRight = 1880;

// Screenshots, the pointer moved meanwhile (input, so that no logout comes), until the camera row's
// strip shows a recorded part.
bool waitForRecorded(const QString& display, const WindowManagerProcess& wm, QImage* shot, int msec)
{
    int jitter = 0;
    return waitForShot(wm, msec, shot, [&](const QImage& seen) {
        huxdesktop::xdotool(display, { "mousemove", QString::number(700 + (++jitter % 7)), "400" });
        return recordedRun(seen, kLocalStripRight).first >= 0;
    });
}

} // namespace relogplayback

// The "Local" profile's camera 0 recorded into the local archive, the "Local playback" tab open: its
// bar's camera row shows the recording; after the automatic logout and a click on the "Local"
// profile (the engine goes on with it) the tab shows it again: the new bar's row follows the tile
// that takes the camera after it, and its day map is filled under the span the player kept.
TEST(HuxLocalPlayback, TheBarShowsTheRecordingsAgainAfterALogoutAndALogin)
{
    using namespace relogplayback;
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(STRONGBOX_DIR "/libstrongbox.so"), desk.programFolder() + "/libstrongbox.so"));
    showLocalPlaybackTab(desk);
    {
        QSettings ini(desk.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("userPresence/enabled", true);
        ini.setValue("userPresence/timeout", 150);
    }
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments() + huxinactivity::quickLogout(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load"));
    const int port = desk.httpPort();
    const int number = videoChannelOnceListed(port, "rtspcamera.1");
    ASSERT_EQ(number, 0);
    const QString data = desk.folder() + "/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_NO_FATAL_FAILURE(addArchiveChannel(port, data, desk.settingsPath() + "/core/local/local/archive", 4, number));
    ASSERT_NO_FATAL_FAILURE(addAlwaysRecordingTask(port, QStringLiteral("video..arch..1..hux..%1").arg(number)));

    QImage shot;
    ASSERT_TRUE(hand::click(display, kLocalPlaybackTab));
    ASSERT_TRUE(waitForRecorded(display, openbox, &shot, 60000))
        << (shot.save(desk.folder() + "/recorded.png"), "no recording shown\n")
        << hux.runTexts().join('\n').right(4000).toStdString();

    ASSERT_TRUE(hux.waitFor(kLogout, 120000)) << hux.runTexts().join('\n').right(4000).toStdString();
    bool again = false;
    for (int attempt = 0; attempt < 3 && !again; ++attempt) {
        ASSERT_TRUE(hand::click(display, kLocalProfileTile));
        again = hux.waitFor(QStringLiteral("The engine goes on with the profile `local`"), 20000);
    }
    ASSERT_TRUE(again) << (openbox.screenshot().save(desk.folder() + "/noprofile.png"), "not connected again");
    ASSERT_TRUE(hand::click(display, kLocalPlaybackTab));
    EXPECT_TRUE(waitForRecorded(display, openbox, &shot, 60000))
        << (shot.save(desk.folder() + "/again.png"), "the bar shows no recording after the login\n")
        << hux.runTexts().mid(hux.runTexts().indexOf(kLogout)).join('\n').left(6000).toStdString();

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
