// The grid's road in the real program, as an operator walks it with mouse and keys: a new profile,
// the administrator's password, a 2x2 layout added on the recording server in the layout tree, and
// the four cameras dragged from the toolbox's "Servers" tab onto its cells; the window shows them in
// their colours, and again after the program is ended and started anew. With "keep aspect ratio"
// on, the recording server's 2x2 page of the desk's 1920x1080 cameras shows each fitted and centred,
// and so does its page of its own cameras where the server's frames say that they were parsed from
// their camera's stream. The desk's page shows each camera in its own colours (their streams name
// BT.709).

#include "colourclip.h"
#include "huxcolourdesk.h"
#include "interfaces/ifframe.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QtEndian>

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

// Loose: the fitting's checks look for the pictures' edges, not their exact colours (those are
// checked within 4 where the fitting is).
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

// Checks that a tile shows a 1920x1080 picture fitted into it: at the tile's width and the picture's
// shape, centred between black bars that differ by a row at most, its edge rows whole across the
// text-free middle and the rows beyond them black. The picture's rectangle.
QRect expectFitted(const QImage& shot, QPoint from, QRgb colour)
{
    const FittedTile t = fittedTile(shot, from, colour);
    const QRect& p = t.picture;
    EXPECT_GE(p.width(), 780) << "the picture spans its tile's width";
    EXPECT_LE(std::abs(p.height() - p.width() * 1080 / 1920), 1) << p.width() << "x" << p.height();
    EXPECT_GE(t.barAbove, 20);
    EXPECT_LE(std::abs(t.barAbove - t.barBelow), 1) << t.barAbove << " above, " << t.barBelow << " below";
    int wrong = 0;
    for (int x = p.left() + p.width() / 2; x < p.left() + p.width() * 4 / 5; ++x) {
        wrong += !huxcolourdesk::nearColour(shot.pixel(x, p.top()), colour, kTolerance);
        wrong += !huxcolourdesk::nearColour(shot.pixel(x, p.bottom()), colour, kTolerance);
        wrong += !isBlack(shot, x, p.top() - 1) + !isBlack(shot, x, p.bottom() + 1);
    }
    EXPECT_EQ(wrong, 0);
    return p;
}

// The recording server's generated 2x2 page showing the views, in the window at the next start, with
// "keep aspect ratio" on; a first run takes the fake server into the server list, which stores the
// page. With a stream number, each view shows that stream of its channel (0: a socket of its own).
::testing::AssertionResult showPageWithTheAspectKept(ColourDesk& desk, const QStringList& views, int stream = -1)
{
    const QString pageFile = desk.settingsPath() + "/local/layout_grid2x2c4_l1_kols_001.ini";
    {
        HuxRun first(desk.program(), desk.folder());
        if (!first.start(ColourDesk::arguments(), huxdesktop::glEnvironment()) || !first.waitFor("> load"))
            return ::testing::AssertionFailure() << first.texts().join("\n").toStdString();
        if (!desk.addKolsServer())
            return ::testing::AssertionFailure() << desk.error().toStdString();
        QDeadlineTimer stored = hux_test::scaledDeadline(30000);
        while (!QFile::exists(pageFile) && !stored.hasExpired())
            QThread::msleep(100);
        first.signal(SIGTERM);
        if (!first.finish() || !QFile::exists(pageFile))
            return ::testing::AssertionFailure() << "the server's page was not stored";
    }
    {
        QSettings page(pageFile, QSettings::IniFormat);
        for (int i = 0; i < views.size(); ++i) {
            page.setValue(QStringLiteral("layout_grid2x2c4_l1_kols_001/view_%1").arg(i), views[i]);
            if (stream >= 0)
                page.setValue(QStringLiteral("layout_grid2x2c4_l1_kols_001/stream_%1").arg(i), stream);
        }
    }
    desk.showInWindow(QStringLiteral("layout.grid2x2c4.l1.kols.001"));
    QSettings ini(desk.settingsPath() + "/hux.ini", QSettings::IniFormat);
    ini.setValue("videoSettings/keepAspectRatio", true);
    return ::testing::AssertionSuccess();
}

// The program started on the desk's settings beside its window manager, up to its page loaded.
::testing::AssertionResult startedOnThePage(HuxRun& hux, WindowManagerProcess& openbox)
{
    if (!openbox.waitReady())
        return ::testing::AssertionFailure() << openbox.report();
    if (!hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()))
        return ::testing::AssertionFailure() << "the program did not start";
    if (!hux.waitFor("> load"))
        return ::testing::AssertionFailure() << hux.runTexts().join("\n").toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

// The recording server's generated 2x2 page holds the desk's four cameras, at 1920x1080, with
// "keep aspect ratio" on: each picture spans its tile's width at the picture's shape (796x447 in a
// tile of 796 by about 512, an odd height), centred between black bars that differ by a row at
// most; its first and last rows are whole and the rows beyond them black (no stretched or foreign
// line), the same in every tile. GStreamer's H.264 names BT.709 at that size, as HD cameras' streams
// do, and each tile shows its camera's colour as it is, where BT.601's coefficients showed red as
// (233, 0, 2), green as (20, 255, 9) and blue as (3, 0, 245).
TEST(HuxGridRoad, WithTheAspectKeptTheFourCamerasAreFittedAndCentredInTheirTiles)
{
    ColourDesk desk(QStringLiteral("1920x1080"));
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    QStringList views;
    for (int i = 0; i < 4; ++i)
        views << ColourDesk::cameraView(i);
    ASSERT_TRUE(showPageWithTheAspectKept(desk, views));

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(startedOnThePage(hux, openbox));
    QImage shot;
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox, quadrantColours(), 60000, &shot, kTolerance))
        << describe(shot) << (shot.save(desk.folder() + "/kept.png"), "");
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, quadrantColours(), 10000, &shot, 4))
        << describe(shot) << (shot.save(desk.folder() + "/colours.png"), "");
    const QVector<QPair<QPoint, QRgb>> cells = quadrantColours();
    QVector<QRect> pictures;
    for (int i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        pictures.append(expectFitted(shot, cells[i].first, cells[i].second));
    }
    for (const QRect& p : pictures)
        EXPECT_EQ(p.size(), pictures.value(0).size());
    if (HasFailure())
        shot.save(desk.folder() + "/kept.png");
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

namespace {

// Each socket on which the program asks for a camera's video (kind 11, first word 1) and names it by
// its stream mask (kind 13) gets that camera's clip at 25 a second, its frames flagged as given.
struct RecorderFeeder
{
    FakeKolsServer& fake;
    QStringList clips;
    QVector<int> flags;
    QSet<int> fed;
    void feed()
    {
        // What the server reported meanwhile, read for a moment.
        fake.settle(50);
        QSet<int> video;
        for (const auto& f : fake.frames(11))
            if (f.data.size() >= 4 && qFromLittleEndian<qint32>(f.data.constData()) == 1)
                video.insert(f.socket);
        for (const auto& f : fake.frames(13)) {
            const quint32 mask = f.data.size() >= 4 ? qFromLittleEndian<quint32>(f.data.constData()) : 0;
            const int camera = mask ? int(qCountTrailingZeroBits(mask)) : -1;
            if (fed.contains(f.socket) || !video.contains(f.socket) || camera < 0 || camera >= clips.size())
                continue;
            fed.insert(f.socket);
            fake.command({ { "cmd", "frames" }, { "sock", f.socket }, { "file", clips[camera] }, { "format", "m4v" },
                { "camera", camera }, { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 1920, 1080)) },
                { "interval_ms", 40 }, { "count", 1000000 }, { "flags", flags[camera] } });
        }
    }
};

} // namespace

// The recording server's own four cameras on its 2x2 page, with "keep aspect ratio" on. The frames
// of cameras 0 and 1 carry the flag of a picture parsed from its camera's stream (16, which a
// recorder keeps with the frames of the RTSP cameras it records and sends on), those of 2 and 3 no
// flag: pictures 0 and 1 are fitted as the desk's cameras are, pictures 2 and 3 fill their tiles, as
// the display fits only parsed pictures.
TEST(HuxGridRoad, WithTheAspectKeptARecordersPicturesAreFittedWhereItsFramesSayTheyWereParsed)
{
    ColourDesk desk(QStringLiteral("1920x1080"));
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    RecorderFeeder feeder { desk.kols(), {}, { 16, 16, 0, 0 }, {} };
    QStringList views;
    for (int i = 0; i < 4; ++i) {
        const huxcolourdesk::Camera& camera = huxcolourdesk::cameras()[size_t(i)];
        feeder.clips << desk.folder() + QStringLiteral("/%1.m4v").arg(QLatin1String(camera.name));
        ASSERT_TRUE(makeColourClip(feeder.clips.last(), QLatin1String(camera.rgb), QSize(1920, 1080)));
        views << QStringLiteral("video..live..0..%1..%2").arg(ColourDesk::kolsId()).arg(i);
    }
    // Each camera's live stream on a socket of its own, as the bench's recorder row has them.
    ASSERT_TRUE(showPageWithTheAspectKept(desk, views, 0));

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(startedOnThePage(hux, openbox));
    const QVector<QPair<QPoint, QRgb>> cells = quadrantColours();
    // The pictures in their colours and faded in: the same in two shots in a row.
    QImage shot;
    QVector<QRgb> before;
    ASSERT_TRUE(huxcolourdesk::waitForShot(openbox, 60000, &shot, [&](const QImage& seen) {
        feeder.feed();
        QVector<QRgb> now;
        bool near = true;
        for (const auto& cell : cells) {
            now.append(huxcolourdesk::colourAt(seen, cell.first));
            near = near && huxcolourdesk::nearColour(now.last(), cell.second, kTolerance);
        }
        std::swap(before, now);
        return near && before == now;
    })) << describe(shot) << (shot.save(desk.folder() + "/recorder.png"), "");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        expectFitted(shot, cells[i].first, cells[i].second);
    }
    const QRect fitted = fittedTile(shot, cells[0].first, cells[0].second).picture;
    for (int i = 2; i < 4; ++i) {
        SCOPED_TRACE(i);
        const FittedTile t = fittedTile(shot, cells[i].first, cells[i].second);
        EXPECT_EQ(t.picture.width(), fitted.width()) << "the same tile's width";
        EXPECT_GE(t.picture.height(), fitted.height() + 2 * 20) << "stretched over the bars' rows";
        EXPECT_EQ(t.barAbove + t.barBelow, 0);
    }
    if (HasFailure())
        shot.save(desk.folder() + "/recorder.png");
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
