// The UDP analytics cameras' road in the real program, over the fake recorder's analytics manager
// (families/kolsvcaudp.py) reached through the Kols connection's mirror: the recorder's schema names
// the manager with its page "VcaUdpConfigView", which lists its cameras "C1 Gate" (analysed, a green
// picture) and "C2 Yard" (a red picture). Checking C2 sends both cameras' records in camera order and
// opens the camera dialog with C2's live picture. Its "Add Zone" makes a green zone at the picture's
// centre, filled at alpha 64 over the red picture; a vertex dragged with the mouse moves that corner
// and shows the zone's handles there. The rule editor's name "Door" and "Enter" and the dialog's
// Apply send the channel's configuration, which the manager then holds (zone, moved vertex, rule). "Add Line" and the
// counting line's Direction A and B, applied, draw the line's A arrow under it and its B arrow over
// it; the picture's menu is the dialog's list of the zones. On the calibration tab the wheel lowers
// the height by 25 cm a notch and the green grid moves; a sideways notch and the "Field of View"
// slider change the field of view and the grid again; each Apply hands the manager the new values.
// After a restart a double click on C2 opens the dialog with the zone and the line's arrows drawn
// where they were left, and its calibration tab draws the applied calibration's grid.

#include "huxconfigtree.h"
#include "huxdoorserver.h"

#include "fakevcaudpmanager.h"
#include "interfaces/ifframe.h"
#include "vca/qvcachannelmessages.h"

#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QtEndian>

#include <cstdlib>
#include <functional>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
using huxdoorserver::DoorServer;
namespace hand = huxcolourdesk::hand;

namespace {

// Places on the 1920 x 1080 screen: the application menu and its administrator entry, the
// configuration tab, its device chooser and first recorder, a row of the recorder's tree.
const QPoint kConfigurationTab(926, 17);
const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
const QPoint kDeviceChooser(140, 75);
const QPoint kFirstRecorder(82, 88);
const QPoint kTreeRow(62, 125);
// The rule editor's "Enter" box, from the dialog's picture's top-left corner; the dialog's Apply and
// "Add Zone", from its bottom-left corner.
const QPoint kEnterRule(725, 109);
// The rule editor's name field, from the dialog's picture's top-left corner.
const QPoint kZoneName(800, 12);
// In a line's rule editor (no "Detect" box above its rules): the "Counting line" group's expander,
// and the boxes of its first two entries, "Direction A" and "Direction B", once it is open.
const QPoint kCountingLineExpander(705, 199);
const QPoint kDirectionA(745, 216);
const QPoint kDirectionB(745, 233);
// The calibration tab's "Field of View" slider: its handle at the least value, and the length its
// handle travels.
const QPoint kFovSliderStart(461, 99);
const int kFovSliderTravel = 514;
const QPoint kCalibrationTab(172, -21);
const QPoint kDialogApply(1003, 58);
const QPoint kAddZoneButton(45, 20);
const QPoint kAddLineButton(140, 20);
// The second row's check box of the analytics page's camera list, from its banner's bottom-left corner.
const QPoint kSecondRowBox(11, 33);
// The configuration's pages right of the tree.
const QRect kPage(280, 60, 1640, 1000);

const char* const kDialogTitle = "VCA Camera Configuration";

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }


bool makeVideo(const QString& path, const char* colour)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), { "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        QStringLiteral("color=c=%1:size=352x288:rate=25").arg(QLatin1String(colour)), "-frames:v", "25", "-c:v",
        "mpeg4", "-g", "5", "-f", "m4v", path });
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// The recorder's schema: the manager's configuration item with its page, and the two cameras the
// zone layer may edit (their "vcaConfig" property).
QString schema()
{
    return QStringLiteral(
        "<device><config><item object=\"object.vca.udpManager\" view=\"VcaUdpConfigView\" name=\"VCA\"/>"
        "</config><types><type id=\"video\" name=\"Cameras\" liveMask=\"111\">"
        "<item number=\"0\" name=\"Gate\" properties=\"vcaConfig\"/>"
        "<item number=\"1\" name=\"Yard\" properties=\"vcaConfig\"/></type></types></device>");
}

// Each video socket of the program gets its camera's pictures (the camera its stream mask names):
// camera 0 green, camera 1 red.
struct Feeder
{
    FakeKolsServer& fake;
    QString green;
    QString red;
    QSet<int> fed;
    void feed()
    {
        for (const auto& f : fake.frames(13)) {
            if (fed.contains(f.socket) || f.data.size() < 4)
                continue;
            const quint32 mask = qFromLittleEndian<quint32>(f.data.constData());
            const int camera = mask == 1u ? 0 : mask == 2u ? 1 : -1;
            if (camera < 0)
                continue;
            fed.insert(f.socket);
            fake.command({ { "cmd", "frames" }, { "sock", f.socket }, { "file", camera == 0 ? green : red },
                { "format", "m4v" }, { "camera", camera },
                { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 352, 288)) }, { "interval_ms", 40 },
                { "count", 1000000 } });
        }
    }
};

bool red(const QColor& c) { return c.red() > 200 && c.green() < 40 && c.blue() < 40; }
// A zone of the add dialog's default colour (green) at alpha 64 over the red picture: about
// (191, 64, 0).
bool zoneFill(const QColor& c)
{
    return c.red() > 170 && c.red() < 212 && c.green() > 44 && c.green() < 86 && c.blue() < 40;
}
// The same colour once more over the fill (a handle's part inside its zone): about (143, 111, 0).
bool handleOverFill(const QColor& c)
{
    return c.red() > 120 && c.red() < 166 && c.green() > 90 && c.green() < 132 && c.blue() < 40;
}

// A line of the add button's colour (blue) at alpha 64 over the red picture: about (191, 0, 64).
bool lineBlue(const QColor& c)
{
    return c.red() > 170 && c.red() < 212 && c.green() < 40 && c.blue() > 44 && c.blue() < 86;
}

// The grey of the counting arrows' picture ("icons:arrow.png", about (158, 163, 173)), drawn opaque.
bool arrowGrey(const QColor& c)
{
    return std::abs(c.red() - 158) < 30 && std::abs(c.green() - 163) < 30 && std::abs(c.blue() - 173) < 30;
}

// The row of the rectangle with the most arrow grey: an arrow's head is its widest part.
int widestGreyRow(const QImage& shot, const QRect& r)
{
    int best = -1;
    int row = r.top();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const int n = hand::colourCount(shot, QRect(r.left(), y, r.width(), 1), arrowGrey);
        if (n > best) {
            best = n;
            row = y;
        }
    }
    return row;
}

// A horizontal counting line's two arrows at its middle: A's 48 x 48 picture under the line with its
// head down, B's over it with its head up (the line runs from left to right).
::testing::AssertionResult countingArrowsAt(const QImage& shot, QPoint middle)
{
    const QRect a(middle.x() - 24, middle.y(), 48, 48);
    const QRect b(middle.x() - 24, middle.y() - 48, 48, 48);
    const int greyA = hand::colourCount(shot, a, arrowGrey);
    const int greyB = hand::colourCount(shot, b, arrowGrey);
    if (greyA < 60 || greyB < 60)
        return ::testing::AssertionFailure() << "arrow grey under the line " << greyA << ", over it " << greyB;
    const int headA = widestGreyRow(shot, a);
    const int headB = widestGreyRow(shot, b);
    if (headA <= a.center().y() || headB >= b.center().y())
        return ::testing::AssertionFailure() << "heads at " << headA << " (A, below " << a.center().y() << " wanted) and "
                                             << headB << " (B, above " << b.center().y() << " wanted)";
    return ::testing::AssertionSuccess();
}

// The calibration layer's ground grid over the red picture.
bool gridGreen(const QColor& c) { return c.green() > 120 && c.green() > c.red() + 60; }


// The analytics page's banner: the first run of 300 pixels of its grey in a row of the page, down to
// the last row that has its grey at the run's start.
QRect bannerOf(const QImage& shot)
{
    const QColor grey(105, 105, 105);
    const QRect in = kPage & shot.rect();
    for (int y = in.top(); y <= in.bottom(); ++y) {
        int run = 0;
        for (int x = in.left(); x <= in.right(); ++x) {
            run = shot.pixelColor(x, y) == grey ? run + 1 : 0;
            if (run < 300)
                continue;
            const int left = x - run + 1;
            int right = x;
            while (right + 1 <= in.right() && shot.pixelColor(right + 1, y) == grey)
                ++right;
            int bottom = y;
            while (bottom + 1 <= in.bottom() && shot.pixelColor(left, bottom + 1) == grey)
                ++bottom;
            return QRect(QPoint(left, y), QPoint(right, bottom));
        }
    }
    return {};
}

std::string rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The camera numbers of the records a request or an event holds, in their order.
QList<int> cameraNumbers(const QJsonArray& channels)
{
    QList<int> numbers;
    for (const QJsonValue& v : channels)
        numbers << v.toObject().value("videoChannel").toInt(-1);
    return numbers;
}

QList<int> cameraNumbers(const QList<QVcaUdpChannelInfo>& channels)
{
    QList<int> numbers;
    for (const QVcaUdpChannelInfo& info : channels)
        numbers << info.videoChannel;
    return numbers;
}

int requests(DoorServer& server, FakeKolsServer& fake, const QGuid& iid)
{
    return server.requests(fake, iid, nullptr).size();
}

// A press, moves past the drag distance and the release over the target, the pointer resting between.
bool dragFrom(const QString& display, QPoint from, QPoint to)
{
    const QPoint half = (from + to) / 2;
    return xdotool(display, { "mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.4",
        "mousedown", "1", "sleep", "0.4", "mousemove", QString::number(from.x() - 4), QString::number(from.y() - 4),
        "sleep", "0.3", "mousemove", QString::number(half.x()), QString::number(half.y()), "sleep", "0.3",
        "mousemove", QString::number(to.x()), QString::number(to.y()), "sleep", "0.4", "mouseup", "1", "sleep",
        "0.3" });
}

// Administrator mode, the configuration, the recorder's tree and its "VCA" page (found by typing),
// until the manager has had that many reads.
::testing::AssertionResult openPage(
    const QString& display, WindowManagerProcess& openbox, DoorServer& server, FakeKolsServer& fake, int reads)
{
    const bool administrator = hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry);
    if (!administrator)
        return ::testing::AssertionFailure() << "no application menu";
    if (!hand::click(display, kConfigurationTab))
        return ::testing::AssertionFailure() << "no click";
    huxconfigtree::followLockedLink(display, openbox);
    // The recorder's row is clicked once the chooser's list lies over it (a list opened late took
    // the click on a loaded program, and the workstation's tree stayed).
    if (!hand::chooseFromMenu(display, kDeviceChooser, kFirstRecorder))
        return ::testing::AssertionFailure() << "no recorder chosen in the device chooser";
    for (int attempt = 0; attempt < 5; ++attempt) {
        hand::click(display, kTreeRow);
        xdotool(display, { "type", "--delay", "40", "VCA" });
        if (fake.waitFor([&] { return requests(server, fake, IfVcaUdpGetConfiguration::IID) >= reads; }, 10000))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the page did not read the manager";
}

} // namespace

TEST(HuxVcaUdpRoad, AZoneDrawnAndMovedOnTheCheckedCamerasPictureIsAppliedAndShownAgainAfterARestart)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is needed for the cameras' pictures";
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const QString greenVideo = desk.folder() + "/green.m4v";
    const QString redVideo = desk.folder() + "/red.m4v";
    ASSERT_TRUE(makeVideo(greenVideo, "0x00ff00"));
    ASSERT_TRUE(makeVideo(redVideo, "0xff0000"));
    FakeKolsServer& fake = desk.kols();
    // The manager's cameras: C1 "Gate" analysed, C2 "Yard" not yet.
    QVcaUdpVideoChannel gate;
    gate.number = 0;
    gate.name = QStringLiteral("Gate");
    QVcaUdpVideoChannel yard;
    yard.number = 1;
    yard.name = QStringLiteral("Yard");
    QVcaUdpChannelInfo analysed;
    analysed.videoChannel = 0;
    ASSERT_TRUE(FakeVcaUdpKols::setState(fake, { gate, yard }, { analysed }));
    Feeder feeder { fake, greenVideo, redVideo, {} };
    DoorServer server;

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString() << describe(hux);
    const int events = waitForEventLogin(fake, 60000);
    ASSERT_NE(events, 0) << describe(hux);
    keepChannelStates(fake, events);
    {
        const QIfPtr<IfNetSchemaMsg> message = makeMessage<IfNetSchemaMsg>(server.io());
        ASSERT_TRUE(message);
        message->data().schema = schema();
        ASSERT_TRUE(server.notify(fake, events, QString(), message.get()));
    }

    // Configuration, administrator mode, the recorder's tree, its "VCA" page found by typing.
    ASSERT_TRUE(openPage(display, openbox, server, fake, 1)) << describe(hux);
    QStringList objects;
    server.requests(fake, IfVcaUdpGetConfiguration::IID, &objects);
    ASSERT_FALSE(objects.isEmpty());
    EXPECT_EQ(objects.first(), QStringLiteral("object.vca.udpManager..kols"))
        << "the mirror sends to the recorder's own object";

    // The list under the page's grey banner: "C1 Gate" (checked), "C2 Yard". Checking C2 (its box, the
    // list's second row) sends both records in camera order, then opens the dialog with C2's live (red)
    // picture.
    QImage shot;
    QRect banner;
    QDeadlineTimer listed = hux_test::scaledDeadline(30000);
    do {
        shot = hand::screenshotOf(openbox);
        banner = bannerOf(shot);
    } while (banner.width() < 300 && !listed.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/listed.png");
    ASSERT_GE(banner.width(), 300) << "no banner: " << rectText(banner);
    const QPoint box = banner.bottomLeft() + kSecondRowBox;
    bool checked = false;
    for (int attempt = 0; attempt < 3 && !checked; ++attempt) {
        ASSERT_TRUE(hand::click(display, box));
        checked = fake.waitFor([&] { return !fake.events(QStringLiteral("vca_udp_set")).isEmpty(); }, 5000);
        hand::screenshotOf(openbox).save(desk.folder() + QStringLiteral("/check%1.png").arg(attempt));
    }
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("vca_udp_set")).isEmpty(); }, 20000))
        << (hand::screenshotOf(openbox).save(desk.folder() + "/nocheck.png"), "nothing set") << describe(hux);
    EXPECT_EQ(cameraNumbers(fake.events(QStringLiteral("vca_udp_set")).first().value("channels").toArray()),
        (QList<int> { 0, 1 }));
    {
        const auto sets = server.requests(fake, IfVcaUdpSetChannels::IID, nullptr);
        ASSERT_EQ(sets.size(), 1);
        const auto* set = dynamic_cast<IfVcaUdpSetChannels*>(sets.first().get());
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(cameraNumbers(set->req().channels), (QList<int> { 0, 1 })) << "as the workstation sent them";
    }
    ASSERT_TRUE(hand::waitForWindow(display, kDialogTitle, 30000))
        << (hand::screenshotOf(openbox).save(desk.folder() + "/nodialog.png"), "no dialog") << describe(hux);
    const QRect dialog = hand::settledWindowPlace(display, kDialogTitle);
    ASSERT_FALSE(dialog.isEmpty());
    QRect picture;
    QDeadlineTimer pictured = hux_test::scaledDeadline(60000);
    do {
        feeder.feed();
        fake.settle(500);
        shot = hand::screenshotOf(openbox);
        picture = hand::colourBounds(shot, red, dialog);
    } while ((picture.width() < 200 || picture.height() < 120) && !pictured.hasExpired());
    shot.save(desk.folder() + "/dialog.png");
    ASSERT_GE(picture.width(), 200) << "no red picture in the dialog: " << rectText(picture) << "\n" << describe(hux);
    ASSERT_GE(picture.height(), 120) << rectText(picture);
    // Red but for the camera's name written on it.
    EXPECT_GT(hand::colourCount(shot, picture, red), picture.width() * picture.height() * 98 / 100) << "the picture is not C2's";
    EXPECT_TRUE(dialog.contains(picture)) << rectText(picture) << " outside the dialog " << rectText(dialog);

    // "Add Zone" under the picture: a green zone of a fifth of the picture each way at its centre,
    // filled at alpha 64 over the red picture.
    const QPoint centre = picture.center();
    // Below the camera's name and time written along the picture's top.
    const QRect drawn = picture.adjusted(0, 60, 0, 0);
    ASSERT_TRUE(hand::click(display, picture.bottomLeft() + kAddZoneButton));
    QRect zone;
    QDeadlineTimer filled = hux_test::scaledDeadline(30000);
    do {
        feeder.feed();
        fake.settle(300);
        shot = hand::screenshotOf(openbox);
        zone = hand::colourBounds(shot, zoneFill, drawn);
    } while (zone.width() < picture.width() / 6 && !filled.hasExpired());
    shot.save(desk.folder() + "/zone.png");
    ASSERT_GE(zone.width(), picture.width() / 6) << "no filled zone: " << rectText(zone);
    EXPECT_NEAR(zone.width(), picture.width() / 5, 4) << rectText(zone) << " in " << rectText(picture);
    EXPECT_NEAR(zone.height(), picture.height() / 5, 4) << rectText(zone) << " in " << rectText(picture);
    EXPECT_NEAR(zone.center().x(), centre.x(), 4);
    EXPECT_NEAR(zone.center().y(), centre.y(), 4);
    EXPECT_GT(hand::colourCount(shot, zone.adjusted(8, 8, -8, -8), zoneFill), (zone.width() - 16) * (zone.height() - 16) * 9 / 10)
        << "the zone is not filled";
    EXPECT_TRUE(red(shot.pixelColor(zone.topLeft() - QPoint(20, 20)))) << "red around the zone";

    // Its top-left vertex dragged up and left: that corner moves, the others stay; the selected zone
    // shows its handles (10 x 10 squares in its colour) on its corners.
    const QPoint corner = zone.topLeft();
    const QPoint moved = corner - QPoint(40, 30);
    ASSERT_TRUE(dragFrom(display, corner, moved));
    QRect after;
    QDeadlineTimer dragged = hux_test::scaledDeadline(20000);
    do {
        feeder.feed();
        shot = hand::screenshotOf(openbox);
        after = hand::colourBounds(shot, [](const QColor& c) { return zoneFill(c) || handleOverFill(c); }, drawn);
    } while (after.left() > corner.x() - 30 && !dragged.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/dragged.png");
    EXPECT_NEAR(after.left(), moved.x() - 5, 3) << rectText(after) << " (the moved vertex's handle reaches 5 px out)";
    EXPECT_NEAR(after.top(), moved.y() - 5, 3) << rectText(after);
    EXPECT_NEAR(after.right(), zone.right() + 5, 3) << rectText(after) << " (the other corners stay)";
    EXPECT_NEAR(after.bottom(), zone.bottom() + 5, 3) << rectText(after);
    // A handle at the unmoved bottom-right corner: its outer part in the zone's colour over red, its
    // inner part twice that colour over the fill, and red beyond it.
    const QPoint bottomRight = zone.bottomRight();
    EXPECT_TRUE(zoneFill(shot.pixelColor(bottomRight + QPoint(3, 3))))
        << "no handle outside the corner: " << shot.pixelColor(bottomRight + QPoint(3, 3)).name().toStdString();
    EXPECT_TRUE(handleOverFill(shot.pixelColor(bottomRight - QPoint(3, 3))))
        << "no handle inside the corner: " << shot.pixelColor(bottomRight - QPoint(3, 3)).name().toStdString();
    EXPECT_TRUE(red(shot.pixelColor(bottomRight + QPoint(9, 9))));
    EXPECT_TRUE(zoneFill(shot.pixelColor(moved - QPoint(3, 3))))
        << "no handle at the moved vertex: " << shot.pixelColor(moved - QPoint(3, 3)).name().toStdString();

    // The zone named "Door" in the rule editor's name field (typed into the dialog's window, made the
    // active one), its "Enter" ticked, then the dialog's Apply: the manager is sent the channel's
    // configuration and keeps the zone "Door" with its moved vertex and the rule "Door - Enter".
    ASSERT_TRUE(hand::click(display, picture.topLeft() + kZoneName));
    ASSERT_TRUE(xdotool(display, { "search", "--sync", "--onlyvisible", "--name", kDialogTitle, "windowactivate",
        "--sync" }));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "BackSpace" }));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Door" }));
    ASSERT_TRUE(hand::click(display, picture.topLeft() + kEnterRule));
    fake.settle(500);
    hand::screenshotOf(openbox).save(desk.folder() + "/enter.png");
    ASSERT_TRUE(hand::click(display, picture.bottomLeft() + kDialogApply));
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("vca_udp_updated")).isEmpty(); }, 20000))
        << (hand::screenshotOf(openbox).save(desk.folder() + "/noapply.png"), "nothing sent") << describe(hux);
    const QJsonObject updated = fake.events(QStringLiteral("vca_udp_updated")).first();
    EXPECT_EQ(updated.value("videoChannel").toInt(-1), 1);
    EXPECT_EQ(requests(server, fake, IfVcaUdpUpdateChannelConfig::IID), 1);
    const FakeVcaUdpKols::Snapshot kept = FakeVcaUdpKols::state(fake);
    ASSERT_TRUE(kept.ok);
    ASSERT_TRUE(kept.configs.contains(1));
    const QVcaUdpGetChannelConfigRes& held = kept.configs.value(1);
    ASSERT_EQ(held.zones.size(), 1);
    const QVcaUdpZone& heldZone = held.zones.first();
    EXPECT_EQ(heldZone.id, 0) << "the smallest id no zone of the channel uses";
    EXPECT_EQ(heldZone.name, QStringLiteral("Door"));
    EXPECT_EQ(heldZone.color.g, 255);
    EXPECT_TRUE(heldZone.polygon);
    ASSERT_EQ(heldZone.points.size(), 4);
    // 40 and 30 pixels of the picture up and left of (4000, 4000) in ten-thousandths.
    EXPECT_NEAR(heldZone.points[0].x, 4000 - 40 * 10000 / picture.width(), 40);
    EXPECT_NEAR(heldZone.points[0].y, 4000 - 30 * 10000 / picture.height(), 40);
    EXPECT_NEAR(heldZone.points[2].x, 6000, 40);
    EXPECT_NEAR(heldZone.points[2].y, 6000, 40);
    ASSERT_EQ(held.rules.size(), 1);
    EXPECT_EQ(held.rules.first().type, 2);
    EXPECT_EQ(held.rules.first().zoneId, heldZone.id);
    EXPECT_EQ(held.rules.first().name, QStringLiteral("Door - Enter"));
    EXPECT_EQ(cameraNumbers(kept.channels), (QList<int> { 0, 1 }));

    // "Add Line": a blue line across the picture's middle, from 3/10 to 7/10 of its width, the rule
    // editor's now. Its "Counting line" group opened by its expander, the boxes of Direction A and B
    // ticked (Return takes each one's proposed name), and Apply: the manager holds the line with both
    // counters, and the line is drawn with its A arrow under it pointing down and its B arrow over it
    // pointing up.
    ASSERT_TRUE(hand::click(display, picture.bottomLeft() + kAddLineButton));
    const int lineY = picture.top() + picture.height() / 2;
    const QPoint lineMiddle(
        picture.left() + (picture.width() * 3 / 10 + picture.width() * 7 / 10) / 2, lineY);
    // The line's part right of the zone, over the red picture only.
    const QRect lineRight(
        QPoint(zone.right() + 10, lineY - 4), QPoint(picture.left() + picture.width() * 7 / 10 - 4, lineY + 4));
    QDeadlineTimer lined = hux_test::scaledDeadline(20000);
    do {
        feeder.feed();
        shot = hand::screenshotOf(openbox);
    } while (hand::colourCount(shot, lineRight, lineBlue) < lineRight.width() * 2 && !lined.hasExpired()
        && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/line.png");
    ASSERT_GE(hand::colourCount(shot, lineRight, lineBlue), lineRight.width() * 2)
        << "no blue line at " << rectText(lineRight);
    EXPECT_EQ(hand::colourCount(shot, lineRight.translated(0, 12), lineBlue), 0) << "the line is 3 px wide";
    // The group's entries are written once it is open (the row under it shows the greyed "Color
    // filter" before); a ticked counter shows its proposed name in the second column.
    const QPoint counterText(12, -4);
    const QPoint counterName(180, -4);
    ASSERT_TRUE(hand::click(display, picture.topLeft() + kCountingLineExpander));
    ASSERT_TRUE(hand::waitForText(openbox, QRect(picture.topLeft() + kDirectionA + counterText, QSize(60, 8)), 20000))
        << (hand::screenshotOf(openbox).save(desk.folder() + "/noexpand.png"), "the counting line did not open");
    for (const QPoint& counter : { kDirectionA, kDirectionB }) {
        ASSERT_TRUE(hand::click(display, picture.topLeft() + counter));
        // The name is shown in its editor, selected, until Return takes it.
        const QRect name(picture.topLeft() + counter + counterName, QSize(60, 8));
        ASSERT_TRUE(huxcolourdesk::waitForShot(openbox, 20000, &shot, [&](const QImage& now) {
            return hand::colourCount(now, name, [](const QColor& c) { return c.lightness() < 180; }) >= 20;
        })) << (shot.save(desk.folder() + "/nocounter.png"), "no counter's name");
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    }
    hand::screenshotOf(openbox).save(desk.folder() + "/counters.png");
    ASSERT_TRUE(hand::click(display, picture.bottomLeft() + kDialogApply));
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("vca_udp_updated")).size() >= 2; }, 20000))
        << (hand::screenshotOf(openbox).save(desk.folder() + "/nolineapply.png"), "nothing sent") << describe(hux);
    {
        const FakeVcaUdpKols::Snapshot withLine = FakeVcaUdpKols::state(fake);
        ASSERT_TRUE(withLine.ok);
        const QVcaUdpGetChannelConfigRes& config = withLine.configs.value(1);
        ASSERT_EQ(config.zones.size(), 2);
        const QVcaUdpZone& line = config.zones.at(1);
        EXPECT_EQ(line.id, 1);
        EXPECT_EQ(line.name, QStringLiteral("Zone 2"));
        EXPECT_FALSE(line.polygon);
        EXPECT_EQ(line.color.b, 255);
        ASSERT_EQ(line.points.size(), 2);
        EXPECT_EQ(line.points[0].x, 3000);
        EXPECT_EQ(line.points[0].y, 5000);
        EXPECT_EQ(line.points[1].x, 7000);
        EXPECT_EQ(line.points[1].y, 5000);
        QMap<int, QVcaUdpRule> byType;
        for (const QVcaUdpRule& rule : config.rules)
            byType.insert(rule.type, rule);
        EXPECT_EQ(byType.keys(), (QList<int> { 2, 13, 14 })) << "the zone's Enter and the line's two counters";
        EXPECT_EQ(byType.value(2).zoneId, 0);
        EXPECT_EQ(byType.value(13).zoneId, 1);
        EXPECT_EQ(byType.value(14).zoneId, 1);
        EXPECT_EQ(byType.value(13).name, QStringLiteral("Zone 2 - Counter A"));
        EXPECT_EQ(byType.value(14).name, QStringLiteral("Zone 2 - Counter B"));
    }
    QDeadlineTimer arrowed = hux_test::scaledDeadline(20000);
    do {
        feeder.feed();
        shot = hand::screenshotOf(openbox);
    } while (!countingArrowsAt(shot, lineMiddle) && !arrowed.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/arrows.png");
    EXPECT_TRUE(countingArrowsAt(shot, lineMiddle));

    // The picture's menu is the dialog's own, the channel's zones and lines by name (the zone layer's
    // menu, with its "Add VCA Zone", is not offered there): "Door" takes the editor back to the
    // zone, whose ticked "Enter" box is seen again.
    const auto enterTicked = [&](const QImage& now) {
        const QPoint box = picture.topLeft() + kEnterRule;
        return hand::colourCount(now, QRect(box - QPoint(6, 6), QSize(13, 13)),
                   [](const QColor& c) { return qMax(c.red(), qMax(c.green(), c.blue())) < 100; })
            >= 10;
    };
    EXPECT_FALSE(enterTicked(shot)) << "the line's editor has no ticked box there";
    ASSERT_TRUE(hand::chooseMenuEntry(display, openbox, picture.bottomLeft() + QPoint(30, -30),
        { "Door", "Zone 2" }, "Door", desk.folder() + "/zonemenu.png"));
    EXPECT_FALSE(hand::windowShown(display, "Add VCA Zone"));
    QDeadlineTimer chosen = hux_test::scaledDeadline(20000);
    do {
        shot = hand::screenshotOf(openbox);
    } while (!enterTicked(shot) && !chosen.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/chosen.png");
    EXPECT_TRUE(enterTicked(shot)) << "the editor did not show the zone";

    // The calibration tab: its picture with the green ground grid; four notches of the wheel up lower
    // the height by 25 cm each, the grid moves, and Apply hands the manager the new height.
    ASSERT_TRUE(hand::click(display, picture.topLeft() + kCalibrationTab));
    // The grid is looked for on the tab's red picture: the sliders' blue fill, which passes for the
    // grid's green, was enough while the picture was still black, and the wheel then turned over a
    // display without its camera.
    QRect grid;
    QRect calibrationPicture;
    QDeadlineTimer gridded = hux_test::scaledDeadline(30000);
    do {
        feeder.feed();
        fake.settle(300);
        shot = hand::screenshotOf(openbox);
        calibrationPicture = hand::colourBounds(shot, red, dialog);
        grid = hand::colourBounds(shot, gridGreen, calibrationPicture);
    } while ((calibrationPicture.width() < 200 || hand::colourCount(shot, calibrationPicture, gridGreen) < 200)
        && !gridded.hasExpired());
    shot.save(desk.folder() + "/calibration.png");
    const int gridBefore = calibrationPicture.width() < 200 ? 0 : hand::colourCount(shot, calibrationPicture, gridGreen);
    ASSERT_GE(gridBefore, 200) << "no green grid: " << rectText(grid);
    const QImage gridShot = shot;
    const QPoint wheelAt = grid.center();
    ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(wheelAt.x()), QString::number(wheelAt.y()), "sleep",
        "0.3", "click", "--repeat", "4", "--delay", "150", "4" }));
    const auto gridChanged = [&](const QImage& before, const QImage& now) {
        int changed = 0;
        const QRect in = dialog & now.rect();
        for (int y = in.top(); y <= in.bottom(); ++y)
            for (int x = in.left(); x <= in.right(); ++x)
                changed += gridGreen(now.pixelColor(x, y)) != gridGreen(before.pixelColor(x, y)) ? 1 : 0;
        return changed > 100;
    };
    const auto gridMoved = [&](const QImage& now) { return gridChanged(gridShot, now); };
    QDeadlineTimer wheeled = hux_test::scaledDeadline(20000);
    do {
        shot = hand::screenshotOf(openbox);
    } while (!gridMoved(shot) && !wheeled.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/wheeled.png");
    EXPECT_TRUE(gridMoved(shot)) << "the grid did not move";
    const int heightBefore = held.channelInfo.calibration.height;
    ASSERT_TRUE(hand::click(display, picture.bottomLeft() + kDialogApply));
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("vca_udp_updated")).size() >= 3; }, 20000))
        << (hand::screenshotOf(openbox).save(desk.folder() + "/noapply2.png"), "nothing sent") << describe(hux);
    const FakeVcaUdpKols::Snapshot calibrated = FakeVcaUdpKols::state(fake);
    ASSERT_TRUE(calibrated.ok);
    EXPECT_EQ(calibrated.configs.value(1).channelInfo.calibration.height, heightBefore - 4 * 25);
    EXPECT_EQ(calibrated.configs.value(1).zones.size(), 2) << "the zone and the line stay";
    EXPECT_EQ(calibrated.configs.value(1).rules.size(), 3) << "the rules stay";

    // A notch of the wheel sideways (xdotool's button 7) changes the field of view by 120 x 360
    // degrees over the view's width, down to the limit of 5 degrees on a view narrower than 1234 px:
    // the grid changes again, and Apply hands the manager the new field of view. (The grid compared
    // with is the one of every height notch, taken once Apply has sent them all.)
    const QImage heightShot = hand::screenshotOf(openbox);
    const int fovBefore = calibrated.configs.value(1).channelInfo.calibration.fov;
    ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(wheelAt.x()), QString::number(wheelAt.y()), "sleep",
        "0.3", "click", "7" }));
    QDeadlineTimer widened = hux_test::scaledDeadline(20000);
    do {
        shot = hand::screenshotOf(openbox);
    } while (!gridChanged(heightShot, shot) && !widened.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/fov.png");
    EXPECT_TRUE(gridChanged(heightShot, shot)) << "the grid did not change with the field of view";
    ASSERT_TRUE(hand::click(display, picture.bottomLeft() + kDialogApply));
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("vca_udp_updated")).size() >= 4; }, 20000))
        << (hand::screenshotOf(openbox).save(desk.folder() + "/noapply3.png"), "nothing sent") << describe(hux);
    const FakeVcaUdpKols::Snapshot viewed = FakeVcaUdpKols::state(fake);
    ASSERT_TRUE(viewed.ok);
    EXPECT_EQ(fovBefore, 40);
    EXPECT_EQ(viewed.configs.value(1).channelInfo.calibration.fov, 5);
    EXPECT_EQ(viewed.configs.value(1).channelInfo.calibration.height, heightBefore - 4 * 25) << "the height stays";

    // The "Field of View" slider's handle dragged from its least value (5) over about half its way:
    // the grid changes once more, and Apply hands the manager the value it shows.
    const QImage narrowShot = hand::screenshotOf(openbox);
    const QPoint handle = picture.topLeft() + kFovSliderStart;
    ASSERT_TRUE(hand::drag(display, handle, handle + QPoint(kFovSliderTravel / 2, 0)));
    QDeadlineTimer slid = hux_test::scaledDeadline(20000);
    do {
        shot = hand::screenshotOf(openbox);
    } while (!gridChanged(narrowShot, shot) && !slid.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/slider.png");
    EXPECT_TRUE(gridChanged(narrowShot, shot)) << "the grid did not change with the slider";
    ASSERT_TRUE(hand::click(display, picture.bottomLeft() + kDialogApply));
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("vca_udp_updated")).size() >= 5; }, 20000))
        << (hand::screenshotOf(openbox).save(desk.folder() + "/noapply4.png"), "nothing sent") << describe(hux);
    const FakeVcaUdpKols::Snapshot slidTo = FakeVcaUdpKols::state(fake);
    ASSERT_TRUE(slidTo.ok);
    // Half of the slider's 5 .. 150, give or take the handle's grip.
    EXPECT_NEAR(slidTo.configs.value(1).channelInfo.calibration.fov, 5 + 145 / 2, 12);
    EXPECT_EQ(slidTo.configs.value(1).channelInfo.calibration.height, heightBefore - 4 * 25) << "the height stays";
    // The grid of the calibration as applied, for the restart.
    const QImage appliedGrid = hand::screenshotOf(openbox);

    xdotool(display, { "key", "Escape" });
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());

    // After a restart the page lists C2 checked; a double click on it opens its dialog with the kept
    // zone where it was left, its moved corner included.
    const QVector<int> before = fake.sockets(QStringLiteral("event"));
    HuxRun again(desk.program(), desk.folder());
    const QString display2 = again.display();
    WindowManagerProcess openbox2(display2);
    ASSERT_TRUE(openbox2.waitReady()) << openbox2.report();
    ASSERT_TRUE(again.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(again.waitFor("> load")) << describe(again);
    int events2 = 0;
    fake.waitFor([&] {
        events2 = waitForEventLogin(fake, 500);
        return events2 != 0 && !before.contains(events2);
    }, 60000);
    ASSERT_TRUE(events2 != 0 && !before.contains(events2)) << "no event socket of the second run";
    keepChannelStates(fake, events2);
    {
        const QIfPtr<IfNetSchemaMsg> message = makeMessage<IfNetSchemaMsg>(server.io());
        ASSERT_TRUE(message);
        message->data().schema = schema();
        ASSERT_TRUE(server.notify(fake, events2, QString(), message.get()));
    }
    const int readsBefore = requests(server, fake, IfVcaUdpGetConfiguration::IID);
    ASSERT_TRUE(openPage(display2, openbox2, server, fake, readsBefore + 1)) << describe(again);
    QRect banner2;
    QDeadlineTimer relisted = hux_test::scaledDeadline(30000);
    do {
        shot = hand::screenshotOf(openbox2);
        banner2 = bannerOf(shot);
    } while (banner2.width() < 300 && !relisted.hasExpired() && (QThread::msleep(300), true));
    ASSERT_GE(banner2.width(), 300);
    const QPoint yardText = banner2.bottomLeft() + kSecondRowBox + QPoint(30, 0);
    // Double clicked again while no dialog opens: a slow command's "Please wait" box, centred on
    // the window, may take the second click on a slow build.
    bool dialog2 = false;
    for (int attempt = 0; attempt < 3 && !dialog2; ++attempt) {
        hand::waitForPopupGone(display2, QPoint(960, 510), 1);
        ASSERT_TRUE(xdotool(display2, { "mousemove", QString::number(yardText.x()), QString::number(yardText.y()),
            "sleep", "0.3", "click", "--repeat", "2", "--delay", "80", "1" }));
        dialog2 = hand::waitForWindow(display2, kDialogTitle, 15000);
    }
    ASSERT_TRUE(dialog2) << (hand::screenshotOf(openbox2).save(desk.folder() + "/nodialog2.png"), "no dialog")
                         << describe(again);
    Feeder feeder2 { fake, greenVideo, redVideo, feeder.fed };
    QRect reopened;
    QDeadlineTimer redrawn = hux_test::scaledDeadline(60000);
    do {
        feeder2.feed();
        fake.settle(500);
        shot = hand::screenshotOf(openbox2);
        reopened = hand::colourBounds(shot, zoneFill, drawn);
    } while (reopened.width() < picture.width() / 6 && !redrawn.hasExpired());
    shot.save(desk.folder() + "/reopened.png");
    EXPECT_NEAR(reopened.left(), moved.x(), 4) << rectText(reopened);
    EXPECT_NEAR(reopened.top(), moved.y(), 4) << rectText(reopened);
    EXPECT_NEAR(reopened.right(), zone.right(), 4) << rectText(reopened);
    EXPECT_NEAR(reopened.bottom(), zone.bottom(), 4) << rectText(reopened);
    EXPECT_TRUE(countingArrowsAt(shot, lineMiddle)) << "the line's arrows after the restart";
    // Its calibration tab draws the grid of the applied height and field of view again.
    ASSERT_TRUE(hand::click(display2, picture.topLeft() + kCalibrationTab));
    const bool regridded = huxcolourdesk::waitForShot(openbox2, 30000, &shot, [&](const QImage& now) {
        return hand::colourCount(now, dialog, gridGreen) >= 200 && !gridChanged(appliedGrid, now);
    });
    shot.save(desk.folder() + "/recalibrated.png");
    EXPECT_TRUE(regridded) << "not the applied calibration's grid after the restart";
    xdotool(display2, { "key", "Escape" });
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
}
