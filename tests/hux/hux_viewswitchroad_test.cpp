// Four 1080p cameras in the main window's 2x2 layout, then the first alone, then the 2x2 again, five
// times, through the HTTP API as a remote controller switches them. Each switch makes the display's
// pictures of a new size (796 and 1594 pixels wide are not multiples of 8), which libswscale fills in
// whole blocks past a row's end; glibc is told to serve large blocks from the heap, where such a write
// breaks the allocator's next block at once instead of landing in a mapping's slack. The program keeps
// showing the cameras and ends cleanly on SIGTERM.

#include "huxcolourdesk.h"

#include <QtCore/QJsonArray>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;

namespace {

// The main window shows a view alone (no views) or a layout of the remote controller's form with its
// views; the HTTP status.
int showLayout(int port, const QString& id, const QStringList& views)
{
    const QJsonObject body { { "monitor", 0 },
        { "layout",
            QJsonObject { { "id", id }, { "views", QJsonArray::fromStringList(views) }, { "gridRects", QJsonArray() } } } };
    return apiStatus(QStringLiteral("127.0.0.1"), port, QStringLiteral("object.api"), QStringLiteral("GuiSetLayoutEx"),
        QJsonDocument(body).toJson(QJsonDocument::Compact), nullptr);
}

} // namespace

TEST(HuxViewSwitchRoad, FourFullHdCamerasSwitchBetweenTheGridAndOneViewAndTheProgramEndsCleanly)
{
    ColourDesk desk(QStringLiteral("1920x1080"));
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    HuxRun hux(desk.program(), desk.folder());
    ASSERT_FALSE(hux.display().isEmpty());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    QProcessEnvironment env = huxdesktop::glEnvironment();
    env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.mmap_threshold=33554432"));
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), env));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

    QStringList views;
    for (int i = 0; i < 4; ++i)
        views << ColourDesk::cameraView(i);
    const QRect grid = huxcolourdesk::newuser::kGrid;
    const QVector<QPoint> cells = huxcolourdesk::quadrantCentres(grid);
    QVector<QPair<QPoint, QRgb>> quadrants;
    QVector<QPair<QPoint, QRgb>> alone { { grid.center(), huxcolourdesk::cameras()[0].colour } };
    for (int i = 0; i < 4; ++i) {
        quadrants.append({ cells[i], huxcolourdesk::cameras()[size_t(i)].colour });
        alone.append({ cells[i], huxcolourdesk::cameras()[0].colour });
    }
    const QString layout = QStringLiteral("layout.grid2x2c4.roadremoteWindow");
    // The encoder marks HD pictures as BT.709, which the display converts with BT.601's factors: red
    // shows as about (232, 0, 1), green as (19, 255, 8).
    const int tolerance = 32;
    const auto showGrid = [&](int round) {
        ASSERT_EQ(showLayout(desk.httpPort(), layout, views), 200) << round;
        QImage shot;
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, quadrants, 90000, &shot, tolerance))
            << "the 2x2, round " << round << (shot.save(desk.folder() + QStringLiteral("/grid%1.png").arg(round)), "");
    };
    // The API answers once the program has loaded its plugins.
    ASSERT_EQ(apiStatusOnceUp(QStringLiteral("127.0.0.1"), desk.httpPort(), QStringLiteral("object.api"),
                  QStringLiteral("GuiGetCameraList"), "{}", nullptr, QDeadlineTimer(60000)),
        200);
    showGrid(0);
    for (int round = 1; round <= 5 && !::testing::Test::HasFailure(); ++round) {
        ASSERT_EQ(showLayout(desk.httpPort(), views[0], QStringList()), 200) << round;
        QImage shot;
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, alone, 90000, &shot, tolerance))
            << "one view, round " << round << (shot.save(desk.folder() + QStringLiteral("/one%1.png").arg(round)), "");
        showGrid(round);
    }
    ASSERT_EQ(hux.process().state(), QProcess::Running) << errorReport(hux.process());

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
    const QStringList dumps
        = QDir(desk.folder() + "/logs").entryList({ QStringLiteral("minidump-*") }, QDir::Files);
    EXPECT_TRUE(dumps.isEmpty()) << dumps.join(", ").toStdString();
}
