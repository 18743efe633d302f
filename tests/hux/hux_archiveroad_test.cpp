// The archive's road in the real program, as a new user walks it: a profile made by hand, the four
// colour cameras dragged onto a layout and shown live in their colours, then the "Playback" tab, the
// recording server's page of cameras, the time bar zoomed in with the wheel, a click on it and the
// archive cursor's play button: the recorded camera's cell shows its recording's colours in order
// and the cursor moves along the bar; "Play Back" then shows them the other way round.

#include "huxrecording.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <memory>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using namespace huxcolourdesk::newuser;

namespace {

namespace hand = huxcolourdesk::hand;

// Places on the 1920 x 1080 screen: in the archive view the top left cell of the recording server's
// page and the archive cursor's "Play Forward" and "Play Back".
const QPoint kRecordedCell(700, 300);
const QPoint kPlayForward(1093, 1049);
const QPoint kPlayBack(1004, 1049);
// The archive cursor's menu and its "Export avi...".
const QPoint kMenuButton(1843, 1049);
const QPoint kExportEntry(1740, 927);

// The archive cursor's row of buttons under the camera view: step back and forward, rewind, play
// back, stop, play, fast play.
const QRect kCursorButtons(600, 1037, 800, 25);

// The pictures along a strip: runs of columns holding coloured pixels (the buttons' green arrows
// and red stop), parted by at least three columns without. A button without its picture is a grey
// square and adds none.
int picturesAlong(const QImage& shot, const QRect& strip)
{
    int pictures = 0;
    int gap = 3;
    for (int x = strip.left(); x <= strip.right(); ++x) {
        int coloured = 0;
        for (int y = strip.top(); y <= strip.bottom(); ++y) {
            const QColor c = huxcolourdesk::colourAt(shot, QPoint(x, y));
            coloured += c.hsvSaturation() > 100 && c.value() > 80;
        }
        if (coloured >= 2) {
            pictures += gap >= 3;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return pictures;
}

using huxrecording::cursorX;
using huxrecording::kBarRow;
using huxrecording::kRecorded;
using huxrecording::kSeconds;

struct Sample
{
    int colour; // the index of the recorded colour the cell shows; -1 for none of them
    int x; // the cursor's
};

int recordedColourAt(const QImage& shot, QPoint at)
{
    for (int c = 0; c < kSeconds; ++c) {
        if (huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, at), kRecorded[c].rgb, 12))
            return c;
    }
    return -1;
}

// Follows what the cell shows from now on, a shot as soon as the last one is read: the first shot
// of each colour it changes to, left out the shots before it shows one of the recording's colours
// (playback still starting), up to the end of the way (the colour last for three seconds, as
// playback stops there) or a minute without it. The shots follow the picture rather than the clock,
// so that a slow machine's late shot cannot make a colour look skipped or repeated.
std::vector<Sample> followPlayback(const WindowManagerProcess& wm, int last, QImage* shot)
{
    std::vector<Sample> samples;
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    QElapsedTimer atLast;
    while (!deadline.hasExpired()) {
        *shot = wm.screenshot();
        const Sample sample { recordedColourAt(*shot, kRecordedCell), cursorX(*shot) };
        if (samples.empty() ? sample.colour >= 0 : sample.colour != samples.back().colour) {
            samples.push_back(sample);
            atLast.invalidate();
        }
        if (!samples.empty() && samples.back().colour == last) {
            if (!atLast.isValid())
                atLast.start();
            else if (atLast.elapsed() >= 3000)
                break;
        }
    }
    return samples;
}

// The colours in the recording's order (direction +1) or the other way round (-1) up to its end,
// where playback stops (a colour may pass between two shots of a loaded machine); the cursor further
// on at each new colour.
void expectPlayed(const std::vector<Sample>& samples, int direction)
{
    std::string seen;
    for (const Sample& s : samples)
        seen += std::to_string(s.colour) + "@" + std::to_string(s.x) + " ";
    const int first = direction > 0 ? 0 : kSeconds - 1;
    const int last = kSeconds - 1 - first;
    ASSERT_FALSE(samples.empty()) << "none of the recording's colours";
    int distinct = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_GE(samples[i].colour, 0) << seen;
        ++distinct;
        if (i == 0)
            continue;
        EXPECT_GT((samples[i].colour - samples[i - 1].colour) * direction, 0) << seen;
        // At the first colour the bar may still glide to centre on the cursor (its range moves
        // over 400 ms), so the cursor's way is measured from the second colour on.
        if (i >= 2) {
            EXPECT_GT((samples[i].x - samples[i - 1].x) * direction, 10) << seen;
        }
    }
    // The first second, or on a loaded machine the next, where playback starts.
    EXPECT_LE(std::abs(samples.front().colour - first), 1) << seen;
    EXPECT_EQ(samples.back().colour, last) << seen;
    EXPECT_GE(distinct, kSeconds - 2) << seen;
}

} // namespace

TEST(HuxArchiveRoad, ANewUserPlaysTheRecordedCameraFromTheArchiveCursor)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/ffmpeg")))
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();

    // The server's camera 0 recorded the colours five minutes ago.
    ASSERT_NE(huxrecording::recordCameraZero(desk, 300), 0);

    const QString password = QStringLiteral("gate-keeper");
    HuxRun hux(desk.program(), desk.folder());
    clearProfiles(hux, password);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    QImage shot;
    ASSERT_TRUE(startWithTheCameras(desk, hux, openbox, password, &shot, desk.folder()));

    // The archive view, the bar zoomed to about half a minute, a click seeking to a time before the
    // recording and the archive cursor's play button.
    ASSERT_TRUE(huxrecording::openPlayback(display, openbox, desk.folder()));
    // The seven buttons under the camera view show their pictures.
    shot = openbox.screenshot();
    EXPECT_GE(picturesAlong(shot, kCursorButtons), 7)
        << (shot.copy(kCursorButtons).save(desk.folder() + "/buttons.png"), "");
    ASSERT_TRUE(huxrecording::zoomAndSeek(display, openbox, kBarRow.center() + QPoint(0, 30), &shot));
    ASSERT_TRUE(hand::click(display, kPlayForward));

    // The cell's colour and the cursor's x at each colour it shows.
    ASSERT_NO_FATAL_FAILURE(expectPlayed(followPlayback(openbox, kSeconds - 1, &shot), +1))
        << "the cell last showed " << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kRecordedCell));

    // "Play Back" from the end: the colours the other way round, down to the first, and the cursor
    // further left each time.
    ASSERT_TRUE(hand::click(display, kPlayBack));
    ASSERT_NO_FATAL_FAILURE(expectPlayed(followPlayback(openbox, 0, &shot), -1))
        << "the cell last showed " << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kRecordedCell));

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}

// The export dialog at SIGTERM: the recorded camera's "Export avi..." started, then the recorder
// stops answering the archive (the export's seek and reads go unanswered). SIGTERM ends the program
// within the close's bound, with 0 and no crash report: the dialog sends one cancel and does not wait
// for an answer beyond its bound.
namespace {

// The recorder's camera 0 recorded five minutes ago and the program showing its playback: the set-up
// of the export roads.
struct PlaybackDesk
{
    ColourDesk desk;
    std::unique_ptr<HuxRun> hux;
    std::unique_ptr<WindowManagerProcess> openbox;
    QString display;
    // Why the road cannot run on this machine.
    QString skip;

    // False when it could not be set up (the failure added) or cannot run here (skip says why).
    bool start()
    {
        if (!QFile::exists(QStringLiteral("/usr/bin/ffmpeg")))
            skip = QStringLiteral("ffmpeg is missing");
        else if (!desk.skipReason().isEmpty())
            skip = desk.skipReason();
        if (!skip.isEmpty())
            return false;
        if (!desk.start()) {
            ADD_FAILURE() << desk.error().toStdString();
            return false;
        }
        if (huxrecording::recordCameraZero(desk, 300) == 0) {
            ADD_FAILURE() << "no recording of camera 0";
            return false;
        }
        const QString password = QStringLiteral("gate-keeper");
        hux = std::make_unique<HuxRun>(desk.program(), desk.folder());
        clearProfiles(*hux, password);
        display = hux->display();
        if (display.isEmpty()) {
            ADD_FAILURE() << "no display";
            return false;
        }
        openbox = std::make_unique<WindowManagerProcess>(display);
        QImage shot;
        if (!startWithTheCameras(desk, *hux, *openbox, password, &shot, desk.folder())) {
            ADD_FAILURE() << "the cameras were not shown";
            return false;
        }
        if (!huxrecording::openPlayback(display, *openbox, desk.folder())) {
            ADD_FAILURE() << "no playback";
            return false;
        }
        return true;
    }
};

// The recorded camera made current by a click on its cell, then the archive cursor's menu's export
// dialog opened and its OK taken with Return.
void startAnExport(ColourDesk& desk, const QString& display, WindowManagerProcess& openbox)
{
    const QString title = QStringLiteral("Export video file");
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        opened = hand::click(display, kRecordedCell) && hand::chooseFromMenu(display, kMenuButton, kExportEntry)
            && hand::waitForWindow(display, title, 15000);
        if (!opened)
            huxdesktop::xdotool(display, { "key", hand::windowShown(display, QStringLiteral("^Warning!$")) ? "Return" : "Escape" });
    }
    ASSERT_TRUE(opened) << (openbox.screenshot().save(desk.folder() + "/noexport.png"), "");
    hand::settledWindowPlace(display, title);
    openbox.screenshot().save(desk.folder() + "/export.png");
    // Return takes the dialog's default button, OK.
    ASSERT_TRUE(hand::activateWindow(display, title));
    ASSERT_TRUE(huxdesktop::xdotool(display, { "key", "Return" }));
}

} // namespace

TEST(HuxArchiveRoad, SignalDuringAnExportTheRecorderNoLongerAnswersEndsWithinTheBound)
{
    PlaybackDesk up;
    if (!up.start()) {
        if (!up.skip.isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << up.skip.toStdString();
        return;
    }
    ColourDesk& desk = up.desk;
    HuxRun& hux = *up.hux;
    const QString display = up.display;
    WindowManagerProcess& openbox = *up.openbox;

    FakeKolsServer& fake = desk.kols();
    fake.command({ { "cmd", "archive_silent" }, { "on", true } });
    const QString title = QStringLiteral("Export video file");
    const int before = fake.events("archive_unanswered").size();
    startAnExport(desk, display, openbox);
    if (::testing::Test::HasFatalFailure())
        return;
    // Exporting: the engine's export session has asked the silent recorder. The start is answered
    // with the range's first picture, which never comes: the dialog waits for it.
    ASSERT_TRUE(fake.waitFor([&] { return fake.events("archive_unanswered").size() > before; }, 60000))
        << (openbox.screenshot().save(desk.folder() + "/started.png"), "");
    openbox.screenshot().save(desk.folder() + "/exporting.png");
    const auto startLines = [&] { return hux.texts().filter(QStringLiteral("KolsExportAviStart")).join('\n'); };
    EXPECT_FALSE(startLines().contains(QStringLiteral("completed successfully"))) << startLines().toStdString();
    ASSERT_TRUE(hand::windowShown(display, title)) << "the dialog waits for the start";

    QElapsedTimer closing;
    closing.start();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish(60000)) << "still running after SIGTERM\n" << hux.runTexts().join("\n").right(4000).toStdString();
    EXPECT_LT(closing.elapsed(), 30000) << "the close waited for the recorder";
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
    EXPECT_TRUE(QDir(hux.path() + "/logs").entryList({ QStringLiteral("minidump-*.txt") }, QDir::Files).isEmpty());
}

// SIGTERM while an export writes its pictures (the recorder holds the range's rest): the program's
// end leaves no file under the export's name and no partial one, and the log says the export was
// not finished, never that it was.
TEST(HuxArchiveRoad, SignalWhileAnExportWritesLeavesNoCutFile)
{
    PlaybackDesk up;
    if (!up.start()) {
        if (!up.skip.isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << up.skip.toStdString();
        return;
    }
    ColourDesk& desk = up.desk;
    HuxRun& hux = *up.hux;
    const QString display = up.display;
    WindowManagerProcess& openbox = *up.openbox;

    FakeKolsServer& fake = desk.kols();
    const int held = fake.events("archive_held").size();
    fake.command({ { "cmd", "archive_hold" }, { "at", 10 } });
    startAnExport(desk, display, openbox);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(fake.waitFor([&] { return fake.events("archive_held").size() > held; }, 60000))
        << (openbox.screenshot().save(desk.folder() + "/notheld.png"), "");
    const QString started = QStringLiteral(" : writing started");
    const auto startedLine = [&] {
        const QStringList lines = hux.texts().filter(started);
        return lines.isEmpty() ? QString() : lines.last();
    };
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    while (startedLine().isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    const QString line = startedLine();
    ASSERT_FALSE(line.isEmpty()) << hux.texts().join("\n").right(4000).toStdString();
    // The log line holds the file's full path before " : writing started".
    const int slash = line.indexOf(QLatin1Char('/'));
    ASSERT_GE(slash, 0) << line.toStdString();
    const QString file = line.mid(slash, line.indexOf(started) - slash);

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish(60000)) << "still running after SIGTERM\n" << hux.runTexts().join("\n").right(4000).toStdString();
    fake.command({ { "cmd", "archive_release" } });
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
    EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".partial"))) << file.toStdString();
    const QString log = hux.texts().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(file + QStringLiteral(" : writing not finished"))) << log.right(4000).toStdString();
    EXPECT_FALSE(log.contains(file + QStringLiteral(" : writing finished"))) << log.right(4000).toStdString();
}
