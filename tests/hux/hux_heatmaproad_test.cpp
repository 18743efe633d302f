// The heatmap view in the real program, logged in to the fake central server as its administrator.
// The server announces its heatmap engine with the view "HeatmapView" ("Heatmaps" in its
// configuration tree) and one camera marked as delivering heatmaps; the engine (tests/support's
// FakeHeatmapEngine) answers every group with the same picture: a colour scale of five bands
// (nothing, cyan, green, yellow, red at the palette's indices 0, 256, 511, 767 and 1022) over a
// magenta snapshot. The "Days" tab set to March asks for the 31 days of March and shows them three
// to a row, each tile the scale at 0.8 over the snapshot; a click on the last opens it enlarged,
// titled by its day; the grid exported to PDF at scale 200 has one whole tile per row, 31 in all,
// with their captions.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakecentralserver.h"
#include "fakeheatmapengine.h"
#include "heatmap/qheatmapmessages.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
using namespace huxcentraldesk;
namespace hand = huxcolourdesk::hand;

namespace {

// The view on the configuration page of the maximised 1920 x 1080 window: its camera list, its
// "Days" tab, the begin edit (where the "Days" tab puts it), the grid's browser and the configure
// button.
const QPoint kCameraList(550, 78);
const QPoint kDaysTab(805, 78);
const QPoint kBeginEdit(1238, 78);
const QRect kBrowser(344, 100, 1560, 830);
const QPoint kConfigButton(363, 78);

const QRgb kSnapshot = qRgb(200, 0, 200);

// The five bands of the scale, left to right: the value the matrix gives and the palette's colour
// there (none for 0, which is transparent).
struct Band
{
    qint32 value;
    QRgb colour;
    bool opaque;
};
const Band kBands[] = { { 0, 0, false }, { 256, qRgb(0, 255, 255), true }, { 511, qRgb(0, 255, 0), true },
    { 767, qRgb(255, 255, 0), true }, { 1022, qRgb(255, 0, 0), true } };
const int kBandCount = 5;
// Each band is five columns wide: the bicubic resize keeps the middle column's value flat, as its
// four neighbours hold the same.
const int kBandColumns = 5;

// What the screen shows of a band: the overlay drawn at opacity 0.8 over the snapshot.
QRgb shown(const Band& band)
{
    if (!band.opaque)
        return kSnapshot;
    const auto mix = [](int over, int under) { return (over * 8 + under * 2 + 5) / 10; };
    return qRgb(mix(qRed(band.colour), qRed(kSnapshot)), mix(qGreen(band.colour), qGreen(kSnapshot)),
        mix(qBlue(band.colour), qBlue(kSnapshot)));
}

QByteArray snapshotPicture()
{
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(kSnapshot);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every group of every query: the scale over the snapshot, two rows of 25 columns.
QHeatmapQueryResult scaleResult(int index)
{
    QHeatmapQueryResult r;
    r.heatmap.rows = 2;
    r.heatmap.columns = kBandCount * kBandColumns;
    for (int row = 0; row < r.heatmap.rows; ++row)
        for (const Band& band : kBands)
            for (int c = 0; c < kBandColumns; ++c)
                r.heatmap.values << band.value;
    r.snapshot = snapshotPicture();
    r.count = index;
    r.maxValue = 1022;
    return r;
}

bool near(QRgb seen, QRgb wanted, int tolerance = 24)
{
    return huxcolourdesk::nearColour(seen, wanted, tolerance);
}

// The tiles of the scale on a picture (a screenshot or a PDF page), found by their colours: on a line,
// a tile runs from where the snapshot's magenta begins to where the red ends, and the middle of each
// band holds its colour. Lines of the same run, one below the other, make one tile.
QVector<QRect> scaleTiles(const QImage& picture, const QRect& within)
{
    const QRect area = within & picture.rect();
    QVector<QRect> tiles;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!near(line[x], kSnapshot) || (x > area.left() && near(line[x - 1], kSnapshot)))
                continue;
            int end = x;
            while (end < area.right() && near(line[end + 1], kSnapshot))
                ++end;
            if (end - x < 5)
                continue;
            int right = end;
            const QRgb red = shown(kBands[kBandCount - 1]);
            while (right < area.right() && !near(line[right + 1], red))
                ++right;
            while (right < area.right() && near(line[right + 1], red))
                ++right;
            const int width = right - x + 1;
            if (right >= area.right() || width < 40)
                continue;
            bool bands = true;
            for (int b = 0; b < kBandCount && bands; ++b) {
                const int at
                    = x + (width * (2 * b * kBandColumns + kBandColumns)) / (2 * kBandCount * kBandColumns);
                bands = near(line[at], shown(kBands[b]));
            }
            if (!bands)
                continue;
            bool joined = false;
            for (QRect& tile : tiles)
                if (tile.bottom() >= y - 2 && std::abs(tile.left() - x) <= 3
                    && std::abs(tile.right() - right) <= 3) {
                    tile.setBottom(y);
                    joined = true;
                    break;
                }
            if (!joined)
                tiles << QRect(x, y, width, 1);
            x = right;
        }
    }
    QVector<QRect> whole;
    for (const QRect& tile : tiles)
        if (tile.height() >= 20)
            whole << tile;
    return whole;
}

// The tiles grouped into the rows of the grid (tiles whose tops lie within a few lines).
QVector<int> tilesPerRow(const QVector<QRect>& tiles)
{
    QVector<QRect> sorted = tiles;
    std::sort(sorted.begin(), sorted.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    QVector<int> rows;
    int top = -100;
    for (const QRect& tile : sorted) {
        if (tile.top() - top > 5) {
            rows << 0;
            top = tile.top();
        }
        ++rows.last();
    }
    return rows;
}

std::string describe(const QVector<QRect>& tiles)
{
    QStringList text;
    for (const QRect& t : tiles)
        text << QStringLiteral("%1x%2+%3+%4").arg(t.width()).arg(t.height()).arg(t.left()).arg(t.top());
    return text.join(' ').toStdString();
}

int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

TEST(HuxHeatmapRoad, MarchDaysShownEnlargedAndExportedOneTilePerRow)
{
    for (const char* tool : { "xdotool", "openbox", "pdfinfo", "pdftoppm", "pdftotext" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool << " is needed";
    FakeCentralServer central;
    registerHeatmapMessages(central.app()->ioManager());
    central.addDeviceObject(
        QStringLiteral("object.heatmaps"), QStringLiteral("HeatmapView"), QStringLiteral("Heatmaps"));
    FakeHeatmapEngine engine(central.app(), central.app()->mainThread(), QStringLiteral("centralServer"));
    ASSERT_TRUE(engine.addCamera(0, QStringLiteral("Loading bay")));
    engine.setGroup([](const QHeatmapQueryReq&, int index) { return scaleResult(index); });
    engine.setMaxValue(1022);
    ASSERT_TRUE(engine.bind());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    std::unique_ptr<WindowManagerProcess> openbox;
    ASSERT_TRUE(startOnDesk(hux, central, &openbox));
    const QString display = hux.display();

    ASSERT_TRUE(enterAdministrator(display));
    ASSERT_TRUE(click(display, kConfiguration));
    ASSERT_TRUE(huxconfigtree::chooseRow(display, *openbox, "Heatmaps"))
        << (keepShot(screen(*openbox), "heatmap", "tree", keep), "");
    QThread::msleep(1500);
    keepShot(screen(*openbox), "heatmap", "view", keep);

    // The "Days" tab with no camera asks for nothing; its month is stepped to March of this year on
    // the begin edit, which only the next query reads. The camera chosen: that query.
    ASSERT_TRUE(click(display, kDaysTab));
    QThread::msleep(1000);
    const int month = QDate::currentDate().month();
    ASSERT_TRUE(click(display, kBeginEdit));
    QStringList keys { "key", "Home" };
    for (int step = 0; step < std::abs(month - 3); ++step)
        keys << "key" << (month > 3 ? "Down" : "Up") << "sleep"
             << "0.1";
    ASSERT_TRUE(xdotool(display, keys));
    QThread::msleep(500);
    keepShot(screen(*openbox), "heatmap", "march", keep);
    EXPECT_TRUE(engine.queries().isEmpty());
    ASSERT_TRUE(hand::chooseByText(display, kCameraList, QStringLiteral("Loading")));
    ASSERT_TRUE(waitFor([&] { return engine.queries().size() == 1; }, 30000))
        << (keepShot(screen(*openbox), "heatmap", "nocamera", keep), "");
    // March of this year, grouped by day: 1 March 00:00 to 31 March 23:59, every hour and weekday.
    const QHeatmapQueryReq asked = engine.queries().first();
    const QDateTime march(QDate(QDate::currentDate().year(), 3, 1), QTime(0, 0));
    EXPECT_EQ(asked.from, march.toMSecsSinceEpoch());
    EXPECT_EQ(asked.to, march.addMonths(1).toMSecsSinceEpoch() - 60000);
    EXPECT_EQ(asked.groupBy, "day");
    EXPECT_EQ(asked.deviceId, "kols");
    EXPECT_EQ(asked.videoChannel, 0);
    EXPECT_TRUE(asked.hours.isEmpty());
    EXPECT_TRUE(asked.weekdays.isEmpty());

    // The first rows on the screen: three tiles each, 3:2, the scale over the snapshot.
    QVector<QRect> tiles;
    const QImage grid = waitForShot(
        *openbox,
        [&](const QImage& s) {
            return tilesPerRow(tiles = scaleTiles(s, kBrowser)) == QVector<int> { 3, 3 };
        },
        60000);
    keepShot(grid, "heatmap", "grid", keep);
    ASSERT_EQ(tilesPerRow(tiles), (QVector<int> { 3, 3 })) << describe(tiles);
    for (const QRect& tile : tiles)
        EXPECT_NEAR(tile.height(), tile.width() * 2 / 3, 4) << describe({ tile });

    // Scrolled to the end: the last row holds one tile, the 31st, and a click on it opens it enlarged,
    // titled by its day.
    ASSERT_TRUE(xdotool(display,
        { "mousemove", QString::number(kBrowser.center().x()), QString::number(kBrowser.center().y()),
            "sleep", "0.3", "click", "--repeat", "60", "--delay", "30", "5" }));
    const QImage end = waitForShot(*openbox, [&](const QImage& s) {
        const QVector<int> rows = tilesPerRow(tiles = scaleTiles(s, kBrowser));
        return !rows.isEmpty() && rows.last() == 1;
    });
    keepShot(end, "heatmap", "end", keep);
    const QVector<int> endRows = tilesPerRow(tiles);
    ASSERT_FALSE(endRows.isEmpty());
    ASSERT_EQ(endRows.last(), 1) << describe(tiles);
    for (int i = 0; i + 1 < endRows.size(); ++i)
        EXPECT_EQ(endRows[i], 3) << describe(tiles);
    const QRect last = *std::max_element(
        tiles.begin(), tiles.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    const QString day
        = QStringLiteral("^%1$").arg(QLocale::system().toString(march.date().addDays(30), "d MMMM"));
    ASSERT_TRUE(click(display, last.center()));
    ASSERT_TRUE(hand::waitForWindow(display, day))
        << (keepShot(screen(*openbox), "heatmap", "noenlarged", keep), "");
    const QRect enlarged = hand::settledWindowPlace(display, day);
    ASSERT_FALSE(enlarged.isEmpty());
    const QImage big = screen(*openbox);
    keepShot(big, "heatmap", "enlarged", keep);
    const QVector<QRect> shownBig = scaleTiles(big, enlarged);
    ASSERT_EQ(shownBig.size(), 1) << describe(shownBig) << " in " << describe({ enlarged });
    EXPECT_GT(shownBig.first().width(), enlarged.width() * 9 / 10) << describe(shownBig);
    EXPECT_GT(shownBig.first().height(), enlarged.height() * 9 / 10) << describe(shownBig);
    ASSERT_TRUE(xdotool(display, { "key", "alt+F4" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, day));

    // "Export to PDF file..." of the configure button's menu, the file named in its dialog, scale
    // 200 in the options (up from 100 in steps of 25), the question at the end answered No.
    const QString pdf = folder.path() + QStringLiteral("/march.pdf");
    ASSERT_TRUE(click(display, kConfigButton));
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "Down", "sleep", "0.2", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Export PDF"))
        << (keepShot(screen(*openbox), "heatmap", "nomenu", keep), "");
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", pdf }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "PDF options"))
        << (keepShot(screen(*openbox), "heatmap", "nooptions", keep), "");
    QThread::msleep(500);
    ASSERT_TRUE(xdotool(display,
        { "key", "Tab", "sleep", "0.2", "key", "Tab", "sleep", "0.2", "key", "Up", "sleep", "0.2", "key",
            "Up", "sleep", "0.2", "key", "Up", "sleep", "0.2", "key", "Up" }));
    QThread::msleep(300);
    keepShot(screen(*openbox), "heatmap", "options", keep);
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "PDF export finished!", 60000))
        << (keepShot(screen(*openbox), "heatmap", "noquestion", keep), "");
    QThread::msleep(500);
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "PDF export finished!"));

    // The PDF read back: every page drawn by pdftoppm holds tiles one per row, 31 in all, each the
    // scale over the snapshot at 3:2 (whole, not cut at the page's edge), and as many of the days'
    // captions as tiles (a caption is never left on the page before its tile); the captions run
    // from the 1st to the 31st.
    QByteArray info;
    ASSERT_EQ(run("pdfinfo", { pdf }, &info), 0);
    const QRegularExpressionMatch pages
        = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(info));
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    const QString prefix = folder.path() + QStringLiteral("/page");
    ASSERT_EQ(run("pdftoppm", { "-r", "72", "-png", pdf, prefix }), 0);
    const QRegularExpression caption(
        QStringLiteral("\\b(\\d{1,2}) %1\\b").arg(QLocale::system().toString(march.date(), "MMMM")));
    const QFileInfoList drawn = QDir(folder.path()).entryInfoList({ "page*.png" }, QDir::Files, QDir::Name);
    ASSERT_EQ(drawn.size(), pages.captured(1).toInt());
    int printed = 0;
    QStringList perPage;
    QList<int> days;
    for (int p = 0; p < drawn.size(); ++p) {
        SCOPED_TRACE(drawn[p].fileName().toStdString());
        const QImage picture = QImage(drawn[p].filePath()).convertToFormat(QImage::Format_RGB32);
        const QVector<QRect> found = scaleTiles(picture, picture.rect());
        perPage << QString::number(found.size());
        for (int row : tilesPerRow(found))
            EXPECT_EQ(row, 1) << describe(found);
        for (const QRect& tile : found)
            EXPECT_NEAR(tile.height(), tile.width() * 2 / 3, 4) << describe({ tile });
        printed += found.size();
        QByteArray text;
        ASSERT_EQ(
            run("pdftotext", { "-f", QString::number(p + 1), "-l", QString::number(p + 1), pdf, "-" }, &text),
            0);
        int captions = 0;
        for (auto it = caption.globalMatch(QString::fromUtf8(text)); it.hasNext(); ++captions)
            days << it.next().captured(1).toInt();
        EXPECT_EQ(captions, found.size()) << QString::fromUtf8(text).simplified().toStdString();
    }
    EXPECT_EQ(printed, 31) << "tiles per page: " << perPage.join(' ').toStdString();
    QList<int> marchDays;
    for (int d = 1; d <= 31; ++d)
        marchDays << d;
    EXPECT_EQ(days, marchDays);

    // The screen's grid is built again, three to a row.
    const QImage after = waitForShot(*openbox, [&](const QImage& s) {
        const QVector<int> rows = tilesPerRow(tiles = scaleTiles(s, kBrowser));
        return !rows.isEmpty() && rows.first() == 3;
    });
    keepShot(after, "heatmap", "after", keep);
    ASSERT_FALSE(tilesPerRow(tiles).isEmpty());
    EXPECT_EQ(tilesPerRow(tiles).first(), 3) << describe(tiles);

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
