// Four 1080p cameras in the main window's 2x2 layout, then the first alone, then the 2x2 again, five
// times, through the HTTP API as a remote controller switches them. Each switch makes the display's
// pictures of a new size (796 and 1594 pixels wide are not multiples of 8), which libswscale fills in
// whole blocks past a row's end; glibc is told to serve large blocks from the heap, where such a write
// breaks the allocator's next block at once instead of landing in a mapping's slack. The program keeps
// showing the cameras and ends cleanly on SIGTERM.
//
// Then the display's video thread held longer than the display's stop wait (the program's debug
// option holds that thread alone, between two scenes, as llvmpipe under load or a slow X server
// would): a switch to one view leaves the old display to its thread, which frees it once it runs,
// and the one view shows; SIGTERM during such a hold ends the program in order. Neither crashes,
// leaves a minidump or a sanitizer report. Held with the display's mutex (as a present to a frozen X
// server holds it), a resize of the window and two switches are each answered within a second, and the
// one view's tile says that its video is late until the hold ends.
#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "testtime.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>

#include <algorithm>
#include <memory>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;

namespace {

// What the main window shows: a view alone (no views) or a layout of the remote controller's form with
// its views.
QJsonObject layoutBody(const QString& id, const QStringList& views)
{
    return QJsonObject { { "monitor", 0 },
        { "layout",
            QJsonObject { { "id", id }, { "views", QJsonArray::fromStringList(views) }, { "gridRects", QJsonArray() } } } };
}

// The main window shows it; the HTTP status.
int showLayout(int port, const QString& id, const QStringList& views)
{
    return apiStatus(QStringLiteral("127.0.0.1"), port, QStringLiteral("object.api"), QStringLiteral("GuiSetLayoutEx"),
        QJsonDocument(layoutBody(id, views)).toJson(QJsonDocument::Compact), nullptr);
}

// A command of the HTTP API answered within a second (as this build needs it): its status, 0 when the
// answer did not come in time.
int answeredWithinASecond(int port, const QString& command, const QJsonObject& body)
{
    return apiStatus(QStringLiteral("127.0.0.1"), port, QStringLiteral("object.api"), command,
        QJsonDocument(body).toJson(QJsonDocument::Compact), nullptr, hux_test::scaledMsec(1000));
}

// The program on the colour desk's four cameras with the HTTP API, its 2x2 and its one view.
class HuxViewSwitchRoad : public ::testing::Test
{
protected:
    // How long the debug option holds the display's thread: well past the display's stop wait
    // (5000 ms), so that a road's steps after the hold began still meet it.
    static constexpr int HoldMsec = 15000;

    void SetUp() override
    {
        if (!desk.skipReason().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
        ASSERT_TRUE(desk.start()) << desk.error().toStdString();
        hux = std::make_unique<HuxRun>(desk.program(), desk.folder());
        ASSERT_FALSE(hux->display().isEmpty());
        openbox = std::make_unique<WindowManagerProcess>(hux->display());
        ASSERT_TRUE(openbox->waitReady()) << openbox->report();
        for (int i = 0; i < 4; ++i)
            views << ColourDesk::cameraView(i);
        const QRect grid = huxcolourdesk::newuser::kGrid;
        const QVector<QPoint> cells = huxcolourdesk::quadrantCentres(grid);
        alone = { { grid.center(), huxcolourdesk::cameras()[0].colour } };
        for (int i = 0; i < 4; ++i) {
            quadrants.append({ cells[i], huxcolourdesk::cameras()[size_t(i)].colour });
            alone.append({ cells[i], huxcolourdesk::cameras()[0].colour });
        }
    }
    // Started with the debug option that holds a display's thread once the hold file appears (with its
    // mutex held when locked).
    void start(const QProcessEnvironment& env = huxdesktop::glEnvironment(), bool locked = false)
    {
        QStringList hold { "-debug.video.stallFile", holdFile(), "-debug.video.stallMsec", QString::number(HoldMsec) };
        if (locked)
            hold << "-debug.video.stallLocked" << "1";
        ASSERT_TRUE(hux->start(ColourDesk::arguments() + hold, env));
        ASSERT_TRUE(hux->waitFor("> load")) << hux->texts().join("\n").toStdString();
        // The API answers once the program has loaded its plugins.
        ASSERT_EQ(apiStatusOnceUp(QStringLiteral("127.0.0.1"), desk.httpPort(), QStringLiteral("object.api"),
                      QStringLiteral("GuiGetCameraList"), "{}", nullptr, hux_test::scaledDeadline(60000)),
            200);
    }
    QString holdFile() const { return desk.folder() + QStringLiteral("/hold-video-thread"); }
    // The display showing now has its thread held (the option's line says so).
    void holdTheDisplaysThread()
    {
        QFile file(holdFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_TRUE(hux->waitFor(
            QStringLiteral("Video thread videoThread.window.n0 held for %1 ms (debug.video.stallFile)").arg(HoldMsec), 60000))
            << hux->runTexts().join("\n").toStdString();
    }
    // A line of this run that begins so, within msec.
    bool waitForLineStarting(const QString& start, int msec)
    {
        const QDeadlineTimer deadline(hux_test::scaledMsec(msec));
        const auto seen = [&] {
            const QStringList texts = hux->runTexts();
            return std::any_of(texts.cbegin(), texts.cend(), [&](const QString& t) { return t.startsWith(start); });
        };
        while (!seen() && !deadline.hasExpired() && hux->process().state() == QProcess::Running)
            QThread::msleep(10);
        return seen();
    }
    void showGrid(const QString& step, bool answered = true)
    {
        const int status = showLayout(desk.httpPort(), QStringLiteral("layout.grid2x2c4.roadremoteWindow"), views);
        if (answered)
            ASSERT_EQ(status, 200) << step.toStdString();
        expectColours(quadrants, step);
    }
    // answered false: the API's answer may not come within curl's time, as the GUI waits for the
    // display's held thread first.
    void showOneView(const QString& step, bool answered = true)
    {
        const int status = showLayout(desk.httpPort(), views[0], QStringList());
        if (answered)
            ASSERT_EQ(status, 200) << step.toStdString();
        expectColours(alone, step);
    }
    void expectColours(const QVector<QPair<QPoint, QRgb>>& points, const QString& step)
    {
        // The encoder marks HD pictures as BT.709, which the display converts with BT.601's factors:
        // red shows as about (232, 0, 1), green as (19, 255, 8).
        const int tolerance = 32;
        QImage shot;
        EXPECT_TRUE(huxcolourdesk::waitForColours(*openbox, points, 90000, &shot, tolerance))
            << step.toStdString() << (shot.save(desk.folder() + QLatin1Char('/') + step + QStringLiteral(".png")), "");
    }
    // SIGTERM: the program ends with 0, no crash report, no sanitizer report.
    void endsCleanly(int msec = 30000)
    {
        hux->signal(SIGTERM);
        ASSERT_TRUE(hux->finish(msec)) << hux->runTexts().join("\n").toStdString();
        EXPECT_EQ(hux->process().exitStatus(), QProcess::NormalExit);
        // A sanitizer report (the build's) or a leak ends the program with another code.
        EXPECT_EQ(hux->process().exitCode(), 0) << errorReport(hux->process());
        const QStringList dumps = QDir(desk.folder() + "/logs").entryList({ QStringLiteral("minidump-*") }, QDir::Files);
        EXPECT_TRUE(dumps.isEmpty()) << dumps.join(", ").toStdString();
    }
    static QString leftLine() { return QStringLiteral("Video display not stopped within 5000 ms on its thread, left to it:"); }

    ColourDesk desk { QStringLiteral("1920x1080") };
    std::unique_ptr<HuxRun> hux;
    std::unique_ptr<WindowManagerProcess> openbox;
    QStringList views;
    QVector<QPair<QPoint, QRgb>> quadrants;
    QVector<QPair<QPoint, QRgb>> alone;
};

} // namespace

TEST_F(HuxViewSwitchRoad, FourFullHdCamerasSwitchBetweenTheGridAndOneViewAndTheProgramEndsCleanly)
{
    QProcessEnvironment env = huxdesktop::glEnvironment();
    env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.mmap_threshold=33554432"));
    start(env);
    showGrid(QStringLiteral("grid0"));
    for (int round = 1; round <= 5 && !HasFailure(); ++round) {
        showOneView(QStringLiteral("one%1").arg(round));
        showGrid(QStringLiteral("grid%1").arg(round));
    }
    ASSERT_EQ(hux->process().state(), QProcess::Running) << errorReport(hux->process());
    endsCleanly();
}

// The 2x2's thread held past the stop wait, the switch to one view meets it: the old display is left
// to its thread and freed there once the hold ends; the one view shows, and the 2x2 again after it.
TEST_F(HuxViewSwitchRoad, ASwitchWhileTheDisplaysThreadIsHeldPastTheStopWaitLeavesTheOldDisplayToIt)
{
    start();
    showGrid(QStringLiteral("grid-before"));
    ASSERT_NO_FATAL_FAILURE(holdTheDisplaysThread());
    showOneView(QStringLiteral("one-after-the-hold"), false);
    EXPECT_TRUE(waitForLineStarting(leftLine() + QStringLiteral(" 4 stream sinks,"), 60000))
        << hux->runTexts().join("\n").toStdString();
    showGrid(QStringLiteral("grid-after"));
    ASSERT_EQ(hux->process().state(), QProcess::Running) << errorReport(hux->process());
    endsCleanly();
}

// SIGTERM while the 2x2's thread is held past the stop wait: the display is left to its thread, and the
// program ends in order with 0.
TEST_F(HuxViewSwitchRoad, SigtermWhileTheDisplaysThreadIsHeldEndsInOrder)
{
    start();
    showGrid(QStringLiteral("grid-before"));
    ASSERT_NO_FATAL_FAILURE(holdTheDisplaysThread());
    endsCleanly(60000);
    EXPECT_EQ(hux->texts().filter(leftLine()).size(), 1) << hux->texts().join("\n").toStdString();
}

// The 2x2's thread held with the display's mutex past the stop wait, as a present to a frozen X server
// holds it: the window's resize, a switch to one view and back to the 2x2 are each answered within a
// second, and so is every question of the window's state after them; the one view's tile says that its
// video is late meanwhile. Once the hold ends the old display is freed by its thread, the 2x2 shows its
// four cameras, and SIGTERM ends the program with 0.
TEST_F(HuxViewSwitchRoad, AResizeAndSwitchesDuringAHeldSceneAreAnsweredAndTheTileSaysTheVideoIsLate)
{
    start(huxdesktop::glEnvironment(), true);
    showGrid(QStringLiteral("grid-before"));
    const int port = desk.httpPort();
    const QJsonObject window { { "monitor", 0 } };
    const QImage late = huxconfigtree::textPicture(hux->display(), QStringLiteral("Video is late"), "Arial", 20);
    ASSERT_FALSE(late.isNull()) << "huxtextpicture drew nothing";
    ASSERT_NO_FATAL_FAILURE(holdTheDisplaysThread());
    EXPECT_EQ(answeredWithinASecond(port, QStringLiteral("GuiResizeWindow"),
                  QJsonObject { { "monitor", 0 }, { "width", 1300 }, { "height", 850 } }),
        200)
        << "the resize";
    EXPECT_EQ(answeredWithinASecond(port, QStringLiteral("GuiGetWindowState"), window), 200) << "after the resize";
    EXPECT_EQ(answeredWithinASecond(port, QStringLiteral("GuiSetLayoutEx"), layoutBody(views[0], {})), 200)
        << "the switch to one view";
    EXPECT_EQ(answeredWithinASecond(port, QStringLiteral("GuiGetWindowState"), window), 200) << "after the switch";
    QImage shot;
    QVector<QRect> places;
    for (QDeadlineTimer deadline = hux_test::scaledDeadline(10000); places.isEmpty() && !deadline.hasExpired();) {
        shot = openbox->screenshot();
        // The text may go on to the band's edge: only its beginning is asked for.
        places = huxconfigtree::textPlaces(shot, huxcolourdesk::newuser::kGrid, late, true);
    }
    EXPECT_EQ(places.size(), 1) << "the tile's status" << (shot.save(desk.folder() + "/late.png"), "");
    EXPECT_EQ(answeredWithinASecond(port, QStringLiteral("GuiSetLayoutEx"),
                  layoutBody(QStringLiteral("layout.grid2x2c4.roadremoteWindow"), views)),
        200)
        << "the switch back to the 2x2";
    EXPECT_EQ(answeredWithinASecond(port, QStringLiteral("GuiGetWindowState"), window), 200) << "after the switch back";
    EXPECT_EQ(answeredWithinASecond(port, QStringLiteral("GuiResizeWindow"),
                  QJsonObject { { "monitor", 0 }, { "width", 1920 }, { "height", 1080 } }),
        200)
        << "the resize back";

    EXPECT_TRUE(waitForLineStarting(leftLine() + QStringLiteral(" 4 stream sinks,"), 60000))
        << hux->runTexts().join("\n").toStdString();
    // The 2x2's four cameras, wherever the resized window shows them.
    bool shown = false;
    for (QDeadlineTimer deadline = hux_test::scaledDeadline(90000); !shown && !deadline.hasExpired();) {
        shot = openbox->screenshot();
        shown = true;
        for (int i = 0; i < 4 && shown; ++i) {
            int near = 0;
            for (int y = 0; y < shot.height(); y += 8)
                for (int x = 0; x < shot.width(); x += 8)
                    near += huxcolourdesk::nearColour(shot.pixel(x, y), huxcolourdesk::cameras()[size_t(i)].colour, 32) ? 1 : 0;
            shown = near > 1000;
        }
    }
    EXPECT_TRUE(shown) << "the 2x2 after the hold" << (shot.save(desk.folder() + "/grid-after.png"), "");
    EXPECT_TRUE(huxconfigtree::textPlaces(shot, huxcolourdesk::newuser::kGrid, late, true).isEmpty())
        << "no status once the video runs";
    ASSERT_EQ(hux->process().state(), QProcess::Running) << errorReport(hux->process());
    endsCleanly();
}
