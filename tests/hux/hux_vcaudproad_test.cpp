// The UDP analytics cameras' road in the real program, over the fake recorder's analytics manager
// (families/kolsvcaudp.py) reached through the Kols connection's mirror: the recorder's schema names
// the manager with its page "VcaUdpConfigView", which lists its cameras "C1 Gate" (analysed, a green
// picture) and "C2 Yard" (a red picture). Checking C2 sends both cameras' records in camera order and
// opens the camera dialog with C2's live picture.

#include "huxconfigtree.h"
#include "huxdoorserver.h"

#include "fakevcaudpmanager.h"
#include "interfaces/ifframe.h"
#include "vca/qvcachannelmessages.h"

#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QtEndian>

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
// The second row's check box of the analytics page's camera list, from its banner's bottom-left corner.
const QPoint kSecondRowBox(11, 33);
// The configuration's pages right of the tree.
const QRect kPage(280, 60, 1640, 1000);

const char* const kDialogTitle = "VCA Camera Configuration";

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

QImage shotOf(WindowManagerProcess& openbox)
{
    QImage shot;
    for (int attempt = 0; attempt < 5 && shot.isNull(); ++attempt)
        shot = openbox.screenshot();
    return shot;
}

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
QRect boundsOf(const QImage& shot, const std::function<bool(const QColor&)>& match, const QRect& within)
{
    QRect found;
    const QRect in = within & shot.rect();
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            if (match(shot.pixelColor(x, y)))
                found |= QRect(x, y, 1, 1);
    return found;
}

int count(const QImage& shot, const QRect& r, const std::function<bool(const QColor&)>& match)
{
    int n = 0;
    const QRect in = r & shot.rect();
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            n += match(shot.pixelColor(x, y)) ? 1 : 0;
    return n;
}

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

} // namespace

TEST(HuxVcaUdpRoad, CheckingACameraSendsBothRecordsAndOpensItsDialogOnTheLivePicture)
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
    {
        const QIfPtr<IfNetSchemaMsg> message = makeMessage<IfNetSchemaMsg>(server.io());
        ASSERT_TRUE(message);
        message->data().schema = schema();
        ASSERT_TRUE(server.notify(fake, events, QString(), message.get()));
    }

    // Configuration, administrator mode, the recorder's tree, its "VCA" page found by typing.
    bool administrator = false;
    for (int attempt = 0; attempt < 5 && !administrator; ++attempt)
        administrator = hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry);
    ASSERT_TRUE(administrator) << "no application menu";
    ASSERT_TRUE(hand::click(display, kConfigurationTab));
    huxconfigtree::followLockedLink(display, openbox);
    ASSERT_TRUE(hand::click(display, kDeviceChooser));
    fake.waitFor([] { return false; }, 1000);
    ASSERT_TRUE(hand::click(display, kFirstRecorder));
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        ASSERT_TRUE(hand::click(display, kTreeRow));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "VCA" }));
        opened = fake.waitFor([&] { return requests(server, fake, IfVcaUdpGetConfiguration::IID) > 0; }, 10000);
    }
    shotOf(openbox).save(desk.folder() + "/page.png");
    ASSERT_TRUE(opened) << "the page did not read the manager\n" << describe(hux);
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
    QDeadlineTimer listed(30000);
    do {
        shot = shotOf(openbox);
        banner = bannerOf(shot);
    } while (banner.width() < 300 && !listed.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/listed.png");
    ASSERT_GE(banner.width(), 300) << "no banner: " << rectText(banner);
    const QPoint box = banner.bottomLeft() + kSecondRowBox;
    bool checked = false;
    for (int attempt = 0; attempt < 3 && !checked; ++attempt) {
        ASSERT_TRUE(hand::click(display, box));
        checked = fake.waitFor([&] { return !fake.events(QStringLiteral("vca_udp_set")).isEmpty(); }, 5000);
        shotOf(openbox).save(desk.folder() + QStringLiteral("/check%1.png").arg(attempt));
    }
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("vca_udp_set")).isEmpty(); }, 20000))
        << (shotOf(openbox).save(desk.folder() + "/nocheck.png"), "nothing set") << describe(hux);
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
        << (shotOf(openbox).save(desk.folder() + "/nodialog.png"), "no dialog") << describe(hux);
    const QRect dialog = hand::settledWindowPlace(display, kDialogTitle);
    ASSERT_FALSE(dialog.isEmpty());
    QRect picture;
    QDeadlineTimer pictured(60000);
    do {
        feeder.feed();
        fake.waitFor([] { return false; }, 500);
        shot = shotOf(openbox);
        picture = boundsOf(shot, red, dialog);
    } while ((picture.width() < 200 || picture.height() < 120) && !pictured.hasExpired());
    shot.save(desk.folder() + "/dialog.png");
    ASSERT_GE(picture.width(), 200) << "no red picture in the dialog: " << rectText(picture) << "\n" << describe(hux);
    ASSERT_GE(picture.height(), 120) << rectText(picture);
    // Red but for the camera's name written on it.
    EXPECT_GT(count(shot, picture, red), picture.width() * picture.height() * 98 / 100) << "the picture is not C2's";
    EXPECT_TRUE(dialog.contains(picture)) << rectText(picture) << " outside the dialog " << rectText(dialog);

    xdotool(display, { "key", "Escape" });
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}
