// The analytics counters' road in the real program over the fake recorder's stateful analytics
// (families/kolsvca.py): camera 0 fills the main window's single tile. On the server's "VCA
// counters" page a new counter "Entry" gets "Show OSD"; its rectangle is dragged on the page's
// camera picture and Apply stores it on the server, moved and of the same size. The server's
// frames carry each stored counter at its rectangle, so the next picture of the tile has the
// counter's label "Entry: 7" in the counters colour there, and none before.

#include "colourclip.h"
#include "huxdoorserver.h"

#include "interfaces/ifframe.h"
#include "vca/qvcamessages.h"

#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QtEndian>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
using huxdoorserver::DoorServer;
namespace hand = huxcolourdesk::hand;

namespace {

const QString kCamera = QStringLiteral("video..live..0..kols.001..0");
// Places on the 1920 x 1080 screen: the tabs, the application menu and its administrator entry,
// the configuration's device chooser and its first recorder, a row of the recorder's tree, the
// counters page's "Add counter" and "Show OSD:", the page's Apply.
const QPoint kLiveTab(760, 17);
const QPoint kConfigurationTab(926, 17);
const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
const QPoint kDeviceChooser(140, 75);
const QPoint kFirstRecorder(82, 88);
const QPoint kTreeRow(62, 125);
const QPoint kAddCounter(396, 956);
const QPoint kShowOsd(765, 220);
// A point of the page's camera picture away from the OSD's default place (its middle).
const QPoint kPreviewPoint(850, 300);
const QPoint kApply(1833, 1038);

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

QString hex(const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); }

// Every video socket of the program gets camera 0's pictures with the analytics metadata the
// server builds from its stored counters, frame by frame.
struct Feeder
{
    FakeKolsServer& fake;
    QString video;
    QSet<int> fed;
    void feed()
    {
        for (const auto& f : fake.frames(11)) {
            if (fed.contains(f.socket) || qFromLittleEndian<qint32>(f.data.constData()) != 1)
                continue;
            fed.insert(f.socket);
            fake.command({ { "cmd", "frames" }, { "sock", f.socket }, { "file", video }, { "format", "m4v" },
                { "camera", 0 }, { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 352, 288)) },
                { "interval_ms", 40 }, { "count", 1000000 },
                { "vca", QJsonObject { { "camera", 0 }, { "objects", QJsonArray() } } } });
        }
    }
};

bool blue(const QColor& c) { return c.blue() > 60 && c.red() < 40 && c.green() < 40; }

// The camera's tile: the extent of its blue picture along the row and the column through the point.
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

bool yellow(const QColor& c) { return c.red() > 170 && c.green() > 170 && c.blue() < 120; }

// The OSD rectangle on the page's camera picture: the bounds of its red fill over the blue picture.
bool osdRed(const QColor& c) { return c.red() > 180 && c.green() < 90 && c.blue() < 130 && c.blue() > 20; }



} // namespace

TEST(HuxVcaCountersRoad, TheOsdDraggedOnThePreviewIsStoredAndDrawnOverTheCamera)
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
    FakeKolsServer& fake = desk.kols();
    {
        const QJsonObject info { { "types", QJsonArray { QJsonObject { { "id", "presence" }, { "name", "Presence" } } } },
            { "rules", QJsonArray { QJsonObject { { "id", 1 }, { "name", "Door" }, { "sources", QJsonArray { 1, 1, 1 } } } } } };
        const int before = fake.events(QStringLiteral("ok")).size();
        fake.command({ { "cmd", "vca_store" }, { "info_iid", hex(IfVcaGetInfo::IID) }, { "query_iid", hex(IfVcaQuery::IID) },
            { "get_counters_iid", hex(IfVcaGetCounterConfig::IID) }, { "set_counters_iid", hex(IfVcaSetCounterConfig::IID) },
            { "rename_iid", hex(IfVcaRenameCounter::IID) }, { "info", info }, { "counters", QJsonArray() },
            { "values", QJsonObject { { "Entry", 7 } } } });
        ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("ok")).size() > before; }));
    }
    Feeder feeder { fake, video, {} };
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
    // Channel states every few seconds, as a recorder sends them, so that the program keeps this
    // connection and what is told on it.
    keepChannelStates(fake, events);
    {
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(server.io());
        ASSERT_TRUE(schema);
        schema->data().schema = FakeKolsServer::integrationSchema().replace(
            QStringLiteral("<item object=\"object.vca.counters\"/>"),
            QStringLiteral("<item object=\"object.vca.counters\" view=\"VcaCountersView\" name=\"VCA counters\"/>"));
        ASSERT_TRUE(server.notify(fake, events, QString(), schema.get()));
    }

    // The tile before: the camera's picture, no counter on it.
    QImage shot;
    QRect tile;
    QDeadlineTimer pictured = hux_test::scaledDeadline(60000);
    do {
        feeder.feed();
        fake.settle(500);
        shot = hand::screenshotOf(openbox);
        tile = tileOf(shot, QPoint(1600, 800));
    } while (tile.width() < 800 && !pictured.hasExpired());
    shot.save(desk.folder() + "/before.png");
    ASSERT_GE(tile.width(), 800) << "no picture in the tile\n" << describe(hux);
    EXPECT_EQ(hand::colourCount(shot, tile, yellow), 0) << "a counter before any was stored";

    // Configuration, administrator mode, the recorder's tree, "VCA counters" found by its text.
    const bool administrator = hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry);
    ASSERT_TRUE(administrator) << "no application menu";
    ASSERT_TRUE(hand::click(display, kConfigurationTab));
    fake.settle(3000);
    // The recorder's row is clicked once the chooser's list lies over it (a list opened late took
    // the click on a loaded program, and the workstation's tree stayed).
    ASSERT_TRUE(hand::chooseFromMenu(display, kDeviceChooser, kFirstRecorder))
        << (hand::screenshotOf(openbox).save(desk.folder() + "/chooser.png"), "no recorder chosen");
    fake.settle(2000);
    const int asked = fake.events(QStringLiteral("vca_counters")).size();
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_TRUE(hand::click(display, kTreeRow));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "VCA counters" }));
        opened = fake.waitFor([&] { return fake.events(QStringLiteral("vca_counters")).size() > asked; }, 15000);
    }
    hand::screenshotOf(openbox).save(desk.folder() + "/counters.png");
    ASSERT_TRUE(opened) << "the page did not read the server's counters\n" << describe(hux);

    // "Add counter" "Entry", "Show OSD:": the default rectangle in red on the page's camera picture.
    bool naming = false;
    for (int attempt = 0; attempt < 3 && !naming; ++attempt) {
        ASSERT_TRUE(hand::click(display, kAddCounter));
        naming = hand::waitForWindow(display, "Add VCA counter", 10000);
    }
    ASSERT_TRUE(naming) << (hand::screenshotOf(openbox).save(desk.folder() + "/noname.png"), "no name dialog");
    fake.settle(500);
    ASSERT_TRUE(huxdesktop::activateWindow(display, "Add VCA counter"));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Entry" }));
    ASSERT_TRUE(xdotool(display, { "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add VCA counter"));
    fake.settle(1000);
    ASSERT_TRUE(hand::click(display, kShowOsd));
    // The picture: the blue extent through a point of its upper-left quarter.
    QRect preview;
    QRect osd;
    QDeadlineTimer shown = hux_test::scaledDeadline(30000);
    do {
        feeder.feed();
        fake.settle(500);
        shot = hand::screenshotOf(openbox);
        preview = tileOf(shot, kPreviewPoint);
        osd = hand::colourBounds(shot, osdRed, preview);
    } while ((osd.width() < 8 || osd.height() < 4) && !shown.hasExpired());
    shot.save(desk.folder() + "/osd.png");
    ASSERT_GE(osd.width(), 8) << "no OSD rectangle on the page's picture\n" << describe(hux);
    EXPECT_LT(osd.width(), preview.width() / 5) << "the default rectangle is a tenth of the picture wide";

    // Dragged right and down by a few times its size, then Apply. The press makes the preview's
    // camera the current one, whose sound a slow build switches under a "Please wait" box over the
    // window: the box takes the rest of the drag, so the drag is made again once it has gone.
    const QPoint boxMiddle(960, 510); // a slow command's box is centred on the window
    const QPoint from = osd.center();
    const QPoint to = from + QPoint(2 * osd.width(), 3 * osd.height());
    QRect moved;
    for (int attempt = 0; attempt < 2 && !(moved.left() > osd.left()); ++attempt) {
        ASSERT_TRUE(hand::waitForPopupGone(display, boxMiddle, 1))
            << (hand::screenshotOf(openbox).save(desk.folder() + "/covered.png"), "a box stays over the window");
        ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(from.x()), QString::number(from.y()), "sleep",
            "0.3", "mousedown", "1", "sleep", "0.3", "mousemove", QString::number(from.x() + 5),
            QString::number(from.y() + 5), "sleep", "0.2", "mousemove", QString::number((from.x() + to.x()) / 2),
            QString::number((from.y() + to.y()) / 2), "sleep", "0.2", "mousemove", QString::number(to.x()),
            QString::number(to.y()), "sleep", "0.3", "mouseup", "1" }));
        fake.settle(1000);
        ASSERT_TRUE(hand::waitForPopupGone(display, boxMiddle, 1))
            << (hand::screenshotOf(openbox).save(desk.folder() + "/covered.png"), "a box stays over the window");
        shot = hand::screenshotOf(openbox);
        shot.save(desk.folder() + "/dragged.png");
        moved = hand::colourBounds(shot, osdRed, preview);
    }
    EXPECT_GT(moved.left(), osd.left()) << "the rectangle did not follow the mouse";
    const int stores = fake.events(QStringLiteral("vca_counters_set")).size();
    ASSERT_TRUE(hand::click(display, kApply));
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("vca_counters_set")).size() > stores; }, 30000))
        << (hand::screenshotOf(openbox).save(desk.folder() + "/applied.png"), "nothing stored") << describe(hux);
    const QJsonArray config = fake.events(QStringLiteral("vca_counters_set")).last().value("config").toArray();
    ASSERT_EQ(config.size(), 1);
    const QJsonObject entry = config[0].toObject();
    EXPECT_EQ(entry.value("name").toString(), "Entry");
    EXPECT_EQ(entry.value("camera").toInt(), 0);
    const QJsonArray r = entry.value("rect").toArray();
    ASSERT_EQ(r.size(), 4);
    const int x1 = r[0].toInt(), y1 = r[1].toInt(), x2 = r[2].toInt(), y2 = r[3].toInt();
    EXPECT_GT(x1, 5000) << "the stored rectangle is not the dragged one";
    EXPECT_GT(y1, 5000);
    EXPECT_EQ(x2 - x1, 999) << "the drag changed the rectangle's size";
    EXPECT_EQ(y2 - y1, 399);

    // The tile again: the server's next frames carry "Entry: 7" at the stored rectangle, which the
    // overlay draws there in the counters colour.
    ASSERT_TRUE(hand::click(display, kLiveTab));
    QRect label;
    int seen = 0;
    QDeadlineTimer drawn = hux_test::scaledDeadline(60000);
    do {
        feeder.feed();
        fake.settle(500);
        shot = hand::screenshotOf(openbox);
        tile = tileOf(shot, QPoint(1600, 800));
        if (tile.width() < 800)
            continue;
        const QPoint at(tile.left() + int(x1 / 10000.0 * tile.width()), tile.top() + int(y1 / 10000.0 * tile.height()));
        label = QRect(at - QPoint(2, 2), QSize(200, qMin(tile.height() / 25, 20) + 4));
        seen = hand::colourCount(shot, label, yellow);
    } while (seen < 10 && !drawn.hasExpired());
    shot.save(desk.folder() + "/drawn.png");
    EXPECT_GE(seen, 10) << "no counter label at the stored rectangle " << label.x() << "," << label.y() << "\n"
                        << describe(hux);
    EXPECT_EQ(hand::colourCount(shot, tile, yellow), hand::colourCount(shot, label, yellow)) << "counter colour outside its label";

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
