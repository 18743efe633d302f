// The analytics overlay road in the real program: a recording server (the fake Kols server) whose
// camera 0 fills the main window's single tile sends frames whose metadata block carries, in the
// VCA slot, an object with box (2500, 2500)-(5000, 5000), a trail and the rule "Door", and the
// counter "In" at 7. The screenshot shows the two-pixel box in the font colour (red) at the quarter
// of the tile with the trail inside it, the rule's label above it and the counter's label in the
// counters colour (yellow) at the bottom-left corner. The "VCA overlay" page of the configuration
// tree changes the font colour to green and Apply: the next picture has a green box, and so does
// the program after a restart.

#include "colourclip.h"
#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "interfaces/ifframe.h"
#include "qbinio.h"
#include "vca/qvcamessages.h"

#include <QtCore/QProcess>
#include <QtCore/QtEndian>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
namespace hand = huxcolourdesk::hand;

namespace {

const QString kCamera = QStringLiteral("video..live..0..kols.001..0");

int videoSocket(FakeKolsServer& fake, int after, int msec)
{
    int socket = 0;
    fake.waitFor(
        [&] {
            for (const auto& f : fake.frames(11))
                if (f.socket > after && qFromLittleEndian<qint32>(f.data.constData()) == 1)
                    socket = f.socket;
            return socket != 0;
        },
        msec);
    return socket;
}

// The frames' metadata block: magic, slot count, then per slot its size and the message's binary
// form; the VCA slot holds the object and the counter, the others are empty.
QByteArray metaBlock()
{
    QVcaMetaMsgData meta;
    QVcaObjectItem door;
    door.rect = { 2500, 2500, 5000, 5000 };
    door.ruleName = QStringLiteral("Door");
    const qint16 trail[] = { 2600, 4800, 3200, 4000, 3800, 3200, 4500, 2600 };
    door.data = QByteArray(reinterpret_cast<const char*>(trail), sizeof trail);
    QVcaObjectItem counter;
    counter.metaType = 1;
    counter.ruleName = QStringLiteral("In");
    counter.speed = 7;
    meta.data.items = { door, counter };
    const QByteArray body = QBinIoWriter::toBytes(meta);
    QByteArray block;
    auto put = [&block](qint32 v) {
        const qint32 le = qToLittleEndian(v);
        block.append(reinterpret_cast<const char*>(&le), 4);
    };
    put(12345);
    put(IfFrameMeta::VCA + 1);
    for (int slot = 0; slot < IfFrameMeta::VCA; ++slot)
        put(0);
    put(body.size());
    block.append(body);
    return block;
}

struct Feeder
{
    FakeKolsServer& fake;
    QString video;
    int last = 0;
    bool feed(int msec = 0)
    {
        const int socket = videoSocket(fake, last, msec);
        if (socket == 0)
            return false;
        last = socket;
        fake.command({ { "cmd", "frames" }, { "sock", socket }, { "file", video }, { "format", "m4v" },
            { "camera", 0 }, { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 352, 288)) },
            { "interval_ms", 40 }, { "count", 1000000 },
            { "meta_hex", QString::fromLatin1(metaBlock().toHex()) } });
        return true;
    }
};

bool blue(const QColor& c) { return c.blue() > 60 && c.red() < 40 && c.green() < 40; }

// The camera's tile: the extent of its blue picture along the row and the column through the
// point (the overlay's lines do not cross them there).
QRect tileOf(const QImage& shot, QPoint through)
{
    if (shot.isNull() || !blue(shot.pixelColor(through)))
        return QRect();
    int left = through.x(), right = through.x(), top = through.y(), bottom = through.y();
    while (left > 0 && blue(shot.pixelColor(left - 1, through.y())))
        --left;
    while (right + 1 < shot.width() && blue(shot.pixelColor(right + 1, through.y())))
        ++right;
    while (top > 0 && blue(shot.pixelColor(through.x(), top - 1)))
        --top;
    while (bottom + 1 < shot.height() && blue(shot.pixelColor(through.x(), bottom + 1)))
        ++bottom;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Red over the blue picture at half opacity: red well above the picture's, little green.
bool boxRed(const QColor& c) { return c.red() > 90 && c.green() < 50; }
bool boxGreen(const QColor& c) { return c.green() > 90 && c.red() < 50; }

struct Seen
{
    QRect tile;
    int leftEdge = 0; // red pixels on the box's left edge (two columns)
    int inside = 0; // red pixels well inside the box: the trail
    int label = 0; // label pixels (text or its light background) above the box
    int counter = 0; // yellow pixels in the bottom-left corner
};

Seen look(const QImage& shot, bool green)
{
    const auto boxColour = green ? boxGreen : boxRed;
    Seen s;
    // Right of the box and below it: the row and the column through the point are plain picture.
    s.tile = tileOf(shot, QPoint(1600, 800));
    if (s.tile.width() < 800)
        return s;
    const QRect t = s.tile;
    const int x = t.left() + t.width() / 4;
    const int y = t.top() + t.height() / 4;
    const int w = t.width() / 4;
    const int h = t.height() / 4;
    s.leftEdge = hand::colourCount(shot, QRect(x - 1, y + 10, 4, h - 20), boxColour);
    s.inside = hand::colourCount(shot, QRect(x + 10, y + 10, w - 20, h - 20), boxColour);
    const int labelHeight = qMin(t.height() / 25, 20);
    s.label = hand::colourCount(shot, QRect(x, y - labelHeight - 1, 200, labelHeight),
        [green](const QColor& c) {
            return green ? c.green() > 180 && c.red() < 80 : c.red() > 180 && c.green() < 80;
        });
    s.counter = hand::colourCount(shot, QRect(t.left(), t.bottom() - 40, 200, 40),
        [](const QColor& c) { return c.red() > 170 && c.green() > 170 && c.blue() < 120; });
    return s;
}

std::string describe(const Seen& s)
{
    return QStringLiteral("tile %1,%2 %3x%4; left edge %5, inside %6, label %7, counter %8")
        .arg(s.tile.x())
        .arg(s.tile.y())
        .arg(s.tile.width())
        .arg(s.tile.height())
        .arg(s.leftEdge)
        .arg(s.inside)
        .arg(s.label)
        .arg(s.counter)
        .toStdString();
}

// The centre of a run of 40 pixels of exactly that colour in a row, outside the given rectangle
// (the closed box showing the current colour); null when there is none.
QPoint swatchOf(const QImage& shot, QRgb colour, const QRect& outside)
{
    for (int y = 0; y < shot.height(); y += 2) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = (shot.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? run + 1 : 0;
            if (run == 40 && !outside.contains(x, y))
                return QPoint(x - 20, y);
        }
    }
    return QPoint();
}

// Waits for a screenshot with the box of that colour, its trail, the label and the counter.
bool waitForOverlay(WindowManagerProcess& openbox, Feeder& feeder, bool green, QImage* shot, Seen* seen)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired()) {
        feeder.feed();
        *shot = hand::screenshotOf(openbox);
        *seen = look(*shot, green);
        if (seen->leftEdge > 20 && seen->inside > 20 && seen->label > 10 && seen->counter > 10)
            return true;
        QThread::msleep(500);
    }
    return false;
}

const QPoint kConfigurationTab(928, 17);
const QPoint kLiveTab(760, 17);
const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1779, 38);
const QPoint kFontColourBox(576, 157);
const QPoint kApplyButton(1833, 1038);

} // namespace

TEST(HuxVcaRoad, TheRecordersAnalyticsAreDrawnOverTheCamerasTile)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is needed for the camera's pictures";
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const QString video = desk.folder() + "/blue.m4v";
    ASSERT_TRUE(makeColourClip(video));
    desk.showInWindow(kCamera);
    Feeder feeder { desk.kols(), video };
    HuxRun hux(desk.program(), desk.folder());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
    ASSERT_TRUE(feeder.feed(60000)) << hux.texts().join("\n").toStdString();

    QImage shot;
    Seen seen;
    ASSERT_TRUE(waitForOverlay(openbox, feeder, false, &shot, &seen)) << describe(seen) << (shot.save(desk.folder() + "/vca.png"), "");
    EXPECT_LT(seen.inside, seen.tile.width() * seen.tile.height() / 16 / 4) << "an outline, not a filled box";

    // Configuration, administrator mode, "VCA overlay": the font colour's green swatch, Apply, Live.
    const QString display = hux.display();
    ASSERT_TRUE(hand::click(display, kConfigurationTab));
    ASSERT_TRUE(hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry));
    QImage page;
    QDeadlineTimer opened = hux_test::scaledDeadline(30000);
    while (!opened.hasExpired()) {
        if (!huxconfigtree::chooseRow(display, openbox, "VCA overlay", nullptr, 5000))
            continue;
        QThread::msleep(1000);
        page = hand::screenshotOf(openbox);
        if (page.pixelColor(kFontColourBox - QPoint(10, 0)) == QColor(Qt::red))
            break;
    }
    ASSERT_EQ(page.pixelColor(kFontColourBox - QPoint(10, 0)), QColor(Qt::red)) << (page.save(desk.folder() + "/page.png"), "");
    ASSERT_TRUE(hand::click(display, kFontColourBox));
    QPoint swatch;
    QDeadlineTimer listed = hux_test::scaledDeadline(20000);
    while (swatch.isNull() && !listed.hasExpired()) {
        QThread::msleep(500);
        swatch = swatchOf(hand::screenshotOf(openbox), qRgb(0, 255, 0), QRect(kFontColourBox - QPoint(60, 15), QSize(120, 30)));
    }
    ASSERT_FALSE(swatch.isNull()) << (hand::screenshotOf(openbox).save(desk.folder() + "/nolist.png"), "");
    ASSERT_TRUE(hand::click(display, swatch));
    ASSERT_TRUE(hand::click(display, kApplyButton));
    ASSERT_TRUE(hand::click(display, kLiveTab));
    EXPECT_TRUE(waitForOverlay(openbox, feeder, true, &shot, &seen))
        << describe(seen) << (shot.save(desk.folder() + "/green.png"), "");
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());

    // After a restart the stored colour comes back.
    HuxRun again(desk.program(), desk.folder());
    WindowManagerProcess openbox2(again.display());
    ASSERT_TRUE(openbox2.waitReady()) << openbox2.report();
    ASSERT_TRUE(again.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(again.waitFor("> load")) << again.texts().join("\n").toStdString();
    ASSERT_TRUE(feeder.feed(60000)) << again.texts().join("\n").toStdString();
    EXPECT_TRUE(waitForOverlay(openbox2, feeder, true, &shot, &seen))
        << describe(seen) << (shot.save(desk.folder() + "/restarted.png"), "");
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
}
