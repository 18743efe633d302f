// The grid's road in the real program, as an operator walks it with mouse and keys: a new profile,
// the administrator's password, a 2x2 layout added on the recording server in the layout tree, and
// the four cameras dragged from the toolbox's "Servers" tab onto its cells; the window shows them in
// their colours, and again after the program is ended and started anew. With "keep aspect ratio"
// on, the recording server's 2x2 page of the desk's 1920x1080 cameras shows each fitted and centred.

#include "huxcolourdesk.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using namespace huxcolourdesk::newuser;

TEST(HuxGridRoad, AnOperatorDragsFourCamerasOntoANewLayoutAndTheWindowKeepsThem)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const QString password = QStringLiteral("gate-keeper");
    QString layout;
    QVariant book;
    {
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
        EXPECT_TRUE(waitForTheCameras(display, openbox, &shot))
            << describe(shot) << (shot.save(desk.folder() + "/road.png"), "");

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
        // The window's view is the new layout (an id of its own), not the server's generated page.
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        for (const QString& key : ini.allKeys()) {
            if (key.endsWith("window.n0/currView"))
                layout = ini.value(key).toString();
        }
        book = ini.value("connectionAddressBook/addressList");
        EXPECT_TRUE(QRegularExpression("^layout\\.grid2x2c4\\.id[0-9a-f]{32}$").match(layout).hasMatch())
            << layout.toStdString();
    }

    // A new start on the profile: the same layout, the same colours in the same cells.
    {
        HuxRun hux(desk.program(), desk.folder());
        {
            // The runner names its own local profile: the book goes back to the one made above.
            QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
            ini.setValue("connectionAddressBook/addressList", book);
        }
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.runTexts().join("\n").toStdString();
        QImage shot;
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, quadrantColours(), 60000, &shot))
            << describe(shot) << (shot.save(desk.folder() + "/again.png"), "");
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        QString kept;
        for (const QString& key : ini.allKeys()) {
            if (key.endsWith("window.n0/currView"))
                kept = ini.value(key).toString();
        }
        EXPECT_EQ(kept, layout);
    }
}

namespace {

// The encoder moves a solid colour at 1920x1080 by up to about 25 a channel.
const int kTolerance = 32;

bool isBlack(const QImage& shot, int x, int y)
{
    const QColor c = shot.pixelColor(x, y);
    return qMax(c.red(), qMax(c.green(), c.blue())) < 30;
}

// What a tile of the screenshot shows along the picture's middle: the picture's rectangle (grown
// from the quadrant's point while the colour holds) and the black rows above and below it, up to
// the tile's edge.
struct FittedTile
{
    QRect picture;
    int barAbove = 0;
    int barBelow = 0;
};

FittedTile fittedTile(const QImage& shot, QPoint from, QRgb colour)
{
    const auto is = [&](int x, int y) { return shot.rect().contains(x, y) && huxcolourdesk::nearColour(shot.pixel(x, y), colour, kTolerance); };
    int left = from.x(), right = from.x(), top = from.y(), bottom = from.y();
    while (is(left - 1, from.y()))
        --left;
    while (is(right + 1, from.y()))
        ++right;
    // Down the column at two thirds of the width, away from the tile's texts.
    const int x = left + (right - left) * 2 / 3;
    while (is(x, top - 1))
        --top;
    while (is(x, bottom + 1))
        ++bottom;
    FittedTile t;
    t.picture = QRect(QPoint(left, top), QPoint(right, bottom));
    while (top - 1 - t.barAbove >= 0 && isBlack(shot, x, top - 1 - t.barAbove))
        ++t.barAbove;
    while (bottom + 1 + t.barBelow < shot.height() && isBlack(shot, x, bottom + 1 + t.barBelow))
        ++t.barBelow;
    return t;
}

} // namespace

// The recording server's generated 2x2 page holds the desk's four cameras, at 1920x1080, with
// "keep aspect ratio" on: each picture spans its tile's width at the picture's shape (796x447 in a
// tile of 796 by about 512, an odd height), centred between black bars that differ by a row at
// most; its first and last rows are whole and the rows beyond them black (no stretched or foreign
// line), the same in every tile.
TEST(HuxGridRoad, WithTheAspectKeptTheFourCamerasAreFittedAndCentredInTheirTiles)
{
    ColourDesk desk(QStringLiteral("1920x1080"));
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const QString pageFile = desk.settingsPath() + "/local/layout_grid2x2c4_l1_kols_001.ini";
    // The first run takes the fake server into the server list, which stores its generated page.
    {
        HuxRun first(desk.program(), desk.folder());
        ASSERT_TRUE(first.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(first.waitFor("> load")) << first.texts().join("\n").toStdString();
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
        QDeadlineTimer stored = hux_test::scaledDeadline(30000);
        while (!QFile::exists(pageFile) && !stored.hasExpired())
            QThread::msleep(100);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }
    ASSERT_TRUE(QFile::exists(pageFile));
    {
        QSettings page(pageFile, QSettings::IniFormat);
        for (int i = 0; i < 4; ++i)
            page.setValue(QStringLiteral("layout_grid2x2c4_l1_kols_001/view_%1").arg(i), ColourDesk::cameraView(i));
    }
    desk.showInWindow(QStringLiteral("layout.grid2x2c4.l1.kols.001"));
    {
        QSettings ini(desk.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("videoSettings/keepAspectRatio", true);
    }

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.runTexts().join("\n").toStdString();
    QImage shot;
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox, quadrantColours(), 60000, &shot, kTolerance))
        << describe(shot) << (shot.save(desk.folder() + "/kept.png"), "");
    const QVector<QPair<QPoint, QRgb>> cells = quadrantColours();
    QVector<QRect> pictures;
    for (int i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        const FittedTile t = fittedTile(shot, cells[i].first, cells[i].second);
        const QRect& p = t.picture;
        pictures.append(p);
        EXPECT_GE(p.width(), 780) << "the picture spans its tile's width";
        EXPECT_LE(std::abs(p.height() - p.width() * 1080 / 1920), 1) << p.width() << "x" << p.height();
        EXPECT_GE(t.barAbove, 20);
        EXPECT_LE(std::abs(t.barAbove - t.barBelow), 1) << t.barAbove << " above, " << t.barBelow << " below";
        // The edge rows across the picture's text-free middle: whole, and black beyond.
        int wrong = 0;
        for (int x = p.left() + p.width() / 2; x < p.left() + p.width() * 4 / 5; ++x) {
            wrong += !huxcolourdesk::nearColour(shot.pixel(x, p.top()), cells[i].second, kTolerance);
            wrong += !huxcolourdesk::nearColour(shot.pixel(x, p.bottom()), cells[i].second, kTolerance);
            wrong += !isBlack(shot, x, p.top() - 1) + !isBlack(shot, x, p.bottom() + 1);
        }
        EXPECT_EQ(wrong, 0);
    }
    for (const QRect& p : pictures)
        EXPECT_EQ(p.size(), pictures.value(0).size());
    if (HasFailure())
        shot.save(desk.folder() + "/kept.png");
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
