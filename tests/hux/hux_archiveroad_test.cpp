// The archive's road in the real program, as a new user walks it: a profile made by hand, the four
// colour cameras dragged onto a layout and shown live in their colours, then the "Playback" tab, the
// recording server's page of cameras, the time bar zoomed in with the wheel, a click on it and the
// archive cursor's play button: the recorded camera's cell shows its recording's colours in order
// and the cursor moves along the bar; "Play Back" then shows them the other way round.

#include "huxcolourdesk.h"

#include "interfaces/ifframe.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using namespace huxcolourdesk::newuser;

namespace {

namespace hand = huxcolourdesk::hand;

// Places on the 1920 x 1080 screen: the toolbox's close button (the window manager puts it at the top
// left), the header's "Playback" tab, and in the archive view the top left cell of the recording
// server's page, the time bar's camera row (its strip below the row's header) and the archive
// cursor's "Play Forward" and "Play Back".
const QPoint kToolboxClose(514, 9);
const QPoint kPlaybackTab(829, 17);
const QPoint kRecordedCell(700, 300);
const QRect kBarRow(327, 897, 1534, 109);
const QPoint kPlayForward(1093, 1049);
const QPoint kPlayBack(1004, 1049);
// The player's status field left of its buttons: "Waiting for data ..." until the recorder has
// answered a seek, then the time sought (as "04:59:03", shorter: nothing right of kStatusTime).
const QRect kStatusTime(332, 1043, 58, 16);
const QRect kStatusWaiting(400, 1043, 60, 16);
// The strip's colour where the recorder's map has no data.
const QRgb kNoData = qRgb(0, 0, 0xc4);

// The x of the bar's cursor (white, two pixels wide, in a dark red frame) in the camera row; -1
// when the row shows none.
int cursorX(const QImage& shot)
{
    const int y = kBarRow.bottom() - 16;
    for (int x = kBarRow.left(); x <= kBarRow.right(); ++x) {
        if (shot.valid(x, y) && shot.pixel(x, y) == qRgb(255, 255, 255))
            return x;
    }
    return -1;
}

// The recording's colours, one a second.
struct Colour
{
    const char* ffmpeg;
    QRgb rgb;
};
const Colour kRecorded[]
    = { { "red", qRgb(255, 0, 0) }, { "lime", qRgb(0, 255, 0) }, { "blue", qRgb(0, 0, 255) },
          { "yellow", qRgb(255, 255, 0) }, { "magenta", qRgb(255, 0, 255) }, { "cyan", qRgb(0, 255, 255) } };
constexpr int kSeconds = int(sizeof(kRecorded) / sizeof(kRecorded[0]));

// An H.264 file of the colours at 25 frames a second, a key frame with its parameter sets each second
// (as recorders send them, so that playback can start at any second).
bool makeRecording(const QString& file)
{
    QString graph;
    QString inputs;
    for (int i = 0; i < kSeconds; ++i) {
        graph += QStringLiteral("color=c=%1:s=176x144:r=25:d=1[c%2];")
                     .arg(QLatin1String(kRecorded[i].ffmpeg))
                     .arg(i);
        inputs += QStringLiteral("[c%1]").arg(i);
    }
    graph += inputs + QStringLiteral("concat=n=%1:v=1:a=0[v]").arg(kSeconds);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
        { "-v", "error", "-y", "-filter_complex", graph, "-map", "[v]", "-c:v", "libx264", "-x264-params",
            "keyint=25:min-keyint=25:scenecut=0:bframes=0:repeat-headers=1", "-pix_fmt", "yuv420p", "-f",
            "h264", file });
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0;
}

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
    QDeadlineTimer deadline(60000);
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
    const QString file = desk.folder() + "/colours.h264";
    ASSERT_TRUE(makeRecording(file));
    const qint64 recorded = (QDateTime::currentMSecsSinceEpoch() - 300000) / 1000 * 1000;
    const qint64 windowsEpoch = 116444736000000000LL;
    desk.kols().configure(ColourDesk::kolsUser(), ColourDesk::kolsPassword(), 0,
        QJsonObject {
            { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 15 }, { "archiveMask", 1 } });
    desk.kols().command({ { "cmd", "recording" }, { "camera", 0 }, { "file", file }, { "format", "h264" },
        { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoH264, 176, 144)) },
        { "time", recorded * 10000 + windowsEpoch }, { "step", 400000 } });

    const QString password = QStringLiteral("gate-keeper");
    HuxRun hux(desk.program(), desk.folder());
    clearProfiles(hux, password);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(makeProfile(desk, hux, password));
    ASSERT_TRUE(addLayoutOfTheCameras(display, openbox));
    QImage shot;
    ASSERT_TRUE(waitForTheCameras(display, openbox, &shot))
        << describe(shot) << (shot.save(desk.folder() + "/live.png"), "");

    // The archive view: the toolbox closed, the "Playback" tab, the recording server's page of its
    // cameras in the layout tree; the time bar then has a row for the recorded camera.
    ASSERT_TRUE(hand::click(display, kToolboxClose));
    QDeadlineTimer closed(10000);
    while (hand::windowShown(display, "User Interface Toolbox") && !closed.hasExpired())
        QThread::msleep(100);
    ASSERT_FALSE(hand::windowShown(display, "User Interface Toolbox"));
    ASSERT_TRUE(hand::click(display, kPlaybackTab));
    ASSERT_TRUE(hand::waitForText(openbox, QRect(kServerPage - QPoint(60, 6), QSize(120, 12))));
    ASSERT_TRUE(hand::click(display, kServerPage));
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox, { { kBarRow.center(), kNoData } }, 30000, &shot, 4))
        << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kBarRow.center()))
        << (shot.save(desk.folder() + "/page.png"), "");

    // The wheel zooms the bar from its day to about half a minute, so that a second is some 50
    // pixels; a click seeks to a time before the recording (the recorder starts at its first frame)
    // and the archive cursor's play button plays.
    ASSERT_TRUE(huxdesktop::xdotool(display,
        { "mousemove", QString::number(kBarRow.center().x()), QString::number(kBarRow.center().y()), "sleep",
            "0.3", "click", "--repeat", "36", "--delay", "60", "4" }));
    ASSERT_TRUE(hand::click(display, kBarRow.center() + QPoint(0, 30)));
    // Play once the recorder has answered the seek, as the user sees it in the status field: a play
    // pressed while the seek is still out is stopped by the seek's answer (a slow program or link).
    QDeadlineTimer answered(30000);
    do {
        shot = openbox.screenshot();
    } while (!(hand::hasText(shot, kStatusTime) && !hand::hasText(shot, kStatusWaiting)) && !answered.hasExpired()
        && (QThread::msleep(200), true));
    ASSERT_TRUE(hand::hasText(shot, kStatusTime) && !hand::hasText(shot, kStatusWaiting))
        << "the seek was not answered";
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
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().right(4000).toStdString();
}
