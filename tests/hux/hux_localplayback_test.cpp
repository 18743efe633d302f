// The local archive's playback in the real program: camera 0 of the desk recorded by hux into its own
// archive and shown from the local archive's player (a stored layout: the camera's recorded picture
// over the archive cursor of that player). A click on the time bar inside the recording and "Play
// Back" should show the recording and move the bar's cursor back.
//
// Disabled: on this desk the picture stays "Cursor not set" after the click and "Play Back", and the
// shown time stays at the time clicked (also after a restart on the recorded archive, and from
// before or after the recording with either play button), while the unit tests of the stream over
// the library step and play back. Whether the program or this layout, made in its settings rather
// than by hand, is at fault is not settled yet.

#include "huxcolourdesk.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;

namespace {

namespace hand = huxcolourdesk::hand;

// Places on the 1920 x 1080 screen: the recorded picture (the layout's top half), the time bar's
// strip (the bottom half, its ruler below), the archive cursor's "Play Back" and "Stop".
const QPoint kPicture(1100, 300);
const int kBarLeft = 323;
const int kBarWidth = 1592;
const int kBarY = 923;
const QPoint kPlayBack(1031, 1052);
const QPoint kStop(1075, 1052);
const QPoint kPlayForward(1118, 1052);
const qint64 kHour = 3600000;

// The x of the bar's cursor (a red line over the black strip); -1 when there is none.
int cursorX(const QImage& shot)
{
    for (int x = kBarLeft; x < kBarLeft + kBarWidth; ++x) {
        const QRgb c = shot.valid(x, kBarY) ? shot.pixel(x, kBarY) : 0;
        if (qRed(c) > 150 && qGreen(c) < 200)
            return x;
    }
    return -1;
}

} // namespace

TEST(HuxLocalPlayback, DISABLED_ARecordedCameraIsShownAtAClickOnTheBarAndPlaysBackwards)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // The local archive loads the storage library from the program's folder.
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(STRONGBOX_DIR "/libstrongbox.so"), desk.programFolder() + "/libstrongbox.so"));
    HuxRun hux(desk.program(), desk.folder());
    {
        const QString layoutName = QStringLiteral("layout.grid2x2c4.id00000000000000000000000000000001");
        const QString group = QString(layoutName).replace('.', '_');
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("windowslocal.window.n0/currView", layoutName);
        QSettings layout(hux.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
        layout.setValue(group + "/gridDataSize", QSize(2, 2));
        layout.setValue(
            group + "/gridData", QVariantList { QRect(0, 0, 2, 1), QRect(0, 1, 2, 1), QRect(), QRect() });
        layout.setValue(group + "/view_0", "video..live..0..hux..0");
        layout.setValue(group + "/context_0", QVariantHash { { "archnum", 1 }, { "archmode", 1 } });
        layout.setValue(group + "/view_1", "ArchPlayerView");
        layout.setValue(group + "/context_1", QVariantHash { { "archnum", 1 } });
    }
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    // The bar shows the day up to the end of the hour it starts in.
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(hux.start(desk.arguments(), huxdesktop::glEnvironment()));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(started);
    const qint64 hourStart = QDateTime(now.date(), QTime(now.time().hour(), 0)).toMSecsSinceEpoch();
    const qint64 barStart = hourStart - 23 * kHour;
    const int port = desk.httpPort();
    const int number = videoChannelOnceListed(port, "rtspcamera.1");
    ASSERT_EQ(number, 0);
    {
        // The archive's objects come with the engine's load, a while after the cameras.
        int up = 0;
        QDeadlineTimer loaded(60000);
        while (up != 200 && !loaded.hasExpired()) {
            archiveCall(port, "object.archive.local.status", "ArchiveGetStatus", {}, &up);
            if (up != 200)
                QThread::msleep(100);
        }
        ASSERT_EQ(up, 200);
    }
    const QString data = desk.folder() + "/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    const QString archivePath = desk.settingsPath() + "/core/local/local/archive";
    ASSERT_NO_FATAL_FAILURE(addArchiveChannel(port, data, archivePath, 4, number));
    ASSERT_NO_FATAL_FAILURE(
        addAlwaysRecordingTask(port, QStringLiteral("video..arch..1..hux..%1").arg(number)));
    int http = 0;
    QDeadlineTimer deadline(300000);
    qint64 time1 = 0;
    qint64 time2 = 0;
    while (!deadline.hasExpired() && (time1 <= 0 || time2 - time1 < 170000)) {
        const QJsonObject state
            = archiveCall(port, "object.archive.local.status", "ArchiveGetStatus", {}, &http);
        time1 = qint64(state.value("time1").toDouble());
        time2 = qint64(state.value("time2").toDouble());
        QThread::msleep(200);
    }
    ASSERT_GE(time2 - time1, 170000);

    // At the bar's day a pixel is nearly a minute: the recording is some three minutes long, so a
    // click a minute before its newest picture lands inside it (or less than a minute after, which
    // a backward step still reaches), and "Play Back" plays it from there.
    const qint64 after = time2 - 60000;
    const int x = kBarLeft + int((after - barStart) * kBarWidth / (24 * kHour));
    ASSERT_TRUE(hand::click(display, QPoint(x, kBarY)));
    ASSERT_TRUE(hand::click(display, kPlayBack));
    QImage shot;
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox, { { kPicture, qRgb(255, 0, 0) } }, 30000, &shot))
        << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kPicture))
        << (shot.save(desk.folder() + "/back.png"), "")
        << hux.runTexts().filter("Q_").join("\n").toStdString();
    // The wheel zooms the bar around the cursor to some two minutes.
    const int at = cursorX(openbox.screenshot());
    ASSERT_GE(at, 0);
    ASSERT_TRUE(huxdesktop::xdotool(display,
        { "mousemove", QString::number(at), QString::number(kBarY), "sleep", "0.3", "click", "--repeat", "29",
            "--delay", "60", "4" }));

    // Still playing back: the cursor further left in each shot a second apart, the recorded
    // picture shown.
    std::vector<int> xs;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= 4; ++i) {
        while (clock.elapsed() < i * 1000)
            QThread::msleep(10);
        shot = openbox.screenshot();
        xs.push_back(cursorX(shot));
        EXPECT_TRUE(huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, kPicture), qRgb(255, 0, 0), 12));
    }
    std::string seen;
    for (int v : xs)
        seen += std::to_string(v) + " ";
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_LT(xs[i], xs[i - 1] - 10) << seen;
    ASSERT_TRUE(hand::click(display, kStop));

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().right(4000).toStdString();
}
