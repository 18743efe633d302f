// The receipt road in the real program: a recording server (the fake Kols server) whose camera 0
// fills the main window's single tile sends frames whose receipt slot 0 carries terminal 0 with
// five lines; the lines are drawn in the stored colour on the shaded block inside the slot's
// default rectangle of the tile, and nowhere else. The administrator opens "POS video text overlay"
// from the tile's menu, moves the rectangle to the right half and chooses yellow: the next picture
// shows yellow text there, and so does the program after a restart.

#include "colourclip.h"
#include "fakekolspos.h"
#include "huxcolourdesk.h"
#include "interfaces/ifframe.h"

#include <QtCore/QJsonArray>
#include <QtCore/QProcess>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
namespace hand = huxcolourdesk::hand;

namespace {

const QString kCamera = QStringLiteral("video..live..0..kols.001..0");
const QStringList kReceipt { "MILK 1L        1.29", "BREAD          2.10", "EGGS x10       3.45", "TOTAL          6.84",
    "CASH          10.00" };
const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);

// The socket on which the program asked for camera 0's video (kind 11, first word 1), after the
// given one; 0 when none came.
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

void sendFrames(FakeKolsServer& fake, int socket, const QString& video)
{
    fake.command({ { "cmd", "frames" }, { "sock", socket }, { "file", video }, { "format", "m4v" }, { "camera", 0 },
        { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 352, 288)) }, { "interval_ms", 40 },
        { "count", 1000000 }, { "pos", QJsonArray { FakeKolsPos::slot(0, kReceipt) } } });
}

// The camera's tile on the screen: the extent of its blue picture (the shaded block included) along
// the row and the column through the point.
QRect tileOf(const QImage& shot, QPoint through)
{
    const auto blue = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return c.blue() > 60 && c.red() < 40 && c.green() < 40;
    };
    if (shot.isNull() || !blue(through.x(), through.y()))
        return QRect();
    int left = through.x(), right = through.x(), top = through.y(), bottom = through.y();
    while (left > 0 && blue(left - 1, through.y()))
        --left;
    while (right + 1 < shot.width() && blue(right + 1, through.y()))
        ++right;
    while (top > 0 && blue(through.x(), top - 1))
        --top;
    while (bottom + 1 < shot.height() && blue(through.x(), bottom + 1))
        ++bottom;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Text pixels of a receipt colour inside and outside a rectangle of the tile.
struct TextPixels
{
    int inside = 0;
    int outside = 0;
    int leftOf = 0; // inside, left of the given x
};

TextPixels textPixels(const QImage& shot, const QRect& tile, const QRect& block, QRgb colour, int leftOfX = -1)
{
    TextPixels n;
    for (int y = tile.top(); y <= tile.bottom(); ++y)
        for (int x = tile.left(); x <= tile.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const bool match = qAbs(c.red() - qRed(colour)) < 60 && qAbs(c.green() - qGreen(colour)) < 60
                && qAbs(c.blue() - qBlue(colour)) < 60;
            if (!match)
                continue;
            if (block.contains(x, y)) {
                ++n.inside;
                n.leftOf += x < leftOfX ? 1 : 0;
            } else {
                ++n.outside;
            }
        }
    return n;
}

QRect fraction(const QRect& tile, double x, double y, double w, double h)
{
    return QRect(tile.left() + int(tile.width() * x), tile.top() + int(tile.height() * y), int(tile.width() * w),
        int(tile.height() * h));
}

// The centre of a run of 40 pixels of exactly that colour in a row, outside the given rectangle's
// top part where the dialog shows its current colour; null when there is none.
QPoint swatchOf(const QImage& shot, QRgb colour, const QRect& dialog)
{
    const QRect currentColour(dialog.left() + 200, dialog.top() + 460, 360, 40);
    for (int y = 0; y < shot.height(); y += 2) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = (shot.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? run + 1 : 0;
            if (run == 40 && !currentColour.contains(x, y))
                return QPoint(x - 20, y);
        }
    }
    return QPoint();
}

// Sends the receipt frames on every socket on which the program asks for camera 0's video: the
// dialog's preview subscribes the camera anew, and the tile's stream moves to a new socket after it.
struct Feeder
{
    FakeKolsServer& fake;
    QString video;
    int last = 0;
    // Waits up to msec for a newer socket; whether one was fed.
    bool feed(int msec = 0)
    {
        const int socket = videoSocket(fake, last, msec);
        if (socket == 0)
            return false;
        last = socket;
        sendFrames(fake, socket, video);
        return true;
    }
};

// Waits for a screenshot whose receipt text of the colour lies in the block and nowhere else in
// the tile (with some of it left of leftOfX when asked); the last shot and its counts.
bool waitForReceipt(WindowManagerProcess& openbox, Feeder& feeder, QRgb colour, double blockX, double blockWidth,
    double leftOf, QImage* shot, QRect* tile, TextPixels* seen)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired()) {
        feeder.feed();
        *shot = hand::screenshotOf(openbox);
        *tile = tileOf(*shot, QPoint(960, 560));
        if (tile->width() > 800) {
            const QRect block = fraction(*tile, blockX, 0.1, blockWidth, 0.8);
            const int leftX = leftOf > 0 ? tile->left() + int(tile->width() * leftOf) : -1;
            *seen = textPixels(*shot, *tile, block, colour, leftX);
            if (seen->inside > 100 && seen->outside == 0 && (leftOf <= 0 || seen->leftOf > 10))
                return true;
        }
        QThread::msleep(500);
    }
    return false;
}

std::string counts(const QRect& tile, const TextPixels& seen)
{
    return QStringLiteral("tile %1,%2 %3x%4; inside %5, outside %6, left of the old edge %7")
        .arg(tile.x())
        .arg(tile.y())
        .arg(tile.width())
        .arg(tile.height())
        .arg(seen.inside)
        .arg(seen.outside)
        .arg(seen.leftOf)
        .toStdString();
}

const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kYellow = qRgb(255, 255, 0);
// The dialog's controls, from its top left corner.
const QPoint kPreviewRectangle(459, 302);
const QPoint kWidthSlider(334, 426);
const QPoint kColourBox(367, 477);
const QPoint kOkButton(417, 510);
// The tile's menu opened at the centre (the recorded camera has three streams), whose "POS video
// text overlay" is taken by its text.
const QPoint kTileCentre(960, 560);

} // namespace

TEST(HuxPosRoad, ReceiptLinesAreDrawnInTheirRectangleAndTheOverlayDialogMovesAndColoursThem)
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
    {
        HuxRun hux(desk.program(), desk.folder());
        WindowManagerProcess openbox(hux.display());
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
        ASSERT_TRUE(feeder.feed(60000)) << hux.texts().join("\n").toStdString();

        // The stored colour (green) inside slot 0's default rectangle: the right 40 %, 10 % to 90 %.
        QImage shot;
        QRect tile;
        TextPixels seen;
        ASSERT_TRUE(waitForReceipt(openbox, feeder, kGreen, 0.6, 0.4, -1, &shot, &tile, &seen))
            << counts(tile, seen) << (shot.save(desk.folder() + "/green.png"), "");
        // The block behind the text is the picture darkened by the half-transparent black.
        const QColor shaded = shot.pixelColor(fraction(tile, 0.6, 0.1, 0.4, 0.8).bottomRight() - QPoint(5, 5));
        EXPECT_LT(shaded.blue(), 140) << shaded.name().toStdString();
        EXPECT_GT(shaded.blue(), 40) << shaded.name().toStdString();

        // The administrator's dialog: the rectangle dragged left by a tenth, 50 % wide, yellow.
        ASSERT_TRUE(hand::chooseFromMenu(hux.display(), kApplicationMenu, kAdministratorEntry));
        ASSERT_TRUE(hand::chooseMenuEntry(hux.display(), openbox, kTileCentre, huxcolourdesk::cameraTileMenu(true, 3),
            "POS video text overlay", desk.folder() + "/tilemenu.png"));
        ASSERT_TRUE(hand::waitForWindow(hux.display(), "POS video text overlay", 20000))
            << (hand::screenshotOf(openbox).save(desk.folder() + "/nodialog.png"), "");
        const QRect place = hand::settledWindowPlace(hux.display(), "POS video text overlay");
        ASSERT_FALSE(place.isEmpty());
        const QPoint corner = place.topLeft();
        ASSERT_TRUE(hand::drag(hux.display(), corner + kPreviewRectangle, corner + kPreviewRectangle - QPoint(32, 0)));
        ASSERT_TRUE(hand::click(hux.display(), corner + kWidthSlider));
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(huxdesktop::xdotool(hux.display(), { "key", "Right" }));
        // The colour box's list shows each colour as a swatch: the yellow one is clicked where the
        // screen shows it.
        ASSERT_TRUE(hand::click(hux.display(), corner + kColourBox));
        QPoint swatch;
        QDeadlineTimer listed = hux_test::scaledDeadline(20000);
        while (swatch.isNull() && !listed.hasExpired()) {
            QThread::msleep(500);
            swatch = swatchOf(hand::screenshotOf(openbox), kYellow, place);
        }
        ASSERT_FALSE(swatch.isNull()) << (hand::screenshotOf(openbox).save(desk.folder() + "/nolist.png"), "");
        ASSERT_TRUE(hand::click(hux.display(), swatch));
        ASSERT_TRUE(hand::click(hux.display(), corner + kOkButton));
        ASSERT_TRUE(hand::waitForWindowGone(hux.display(), "POS video text overlay"));

        // Yellow now, in the right half: some of it left of the old edge at 60 %.
        EXPECT_TRUE(waitForReceipt(openbox, feeder, kYellow, 0.49, 0.51, 0.6, &shot, &tile, &seen))
            << counts(tile, seen) << (shot.save(desk.folder() + "/yellow.png"), "");
        EXPECT_EQ(textPixels(shot, tile, QRect(), kGreen).outside, 0) << "no green receipt left";
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
    {
        // After a restart the camera's settings come back: yellow in the right half again.
        HuxRun hux(desk.program(), desk.folder());
        WindowManagerProcess openbox(hux.display());
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        ASSERT_TRUE(feeder.feed(60000)) << hux.texts().join("\n").toStdString();
        QImage shot;
        QRect tile;
        TextPixels seen;
        EXPECT_TRUE(waitForReceipt(openbox, feeder, kYellow, 0.49, 0.51, 0.6, &shot, &tile, &seen))
            << counts(tile, seen) << (shot.save(desk.folder() + "/restarted.png"), "");
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}
