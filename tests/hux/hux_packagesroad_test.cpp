// The package browser in the real program, logged in to the fake central server: its events object
// keeps three package events of scanner 3 (source 2) of the recording server "kols.001" and one event
// of another type. The window's one-cell layout holds "Browse packages"; a search over today lists the
// three, "Export to CSV ..." writes them with the visible columns, read back with the locale's
// delimiter, and a double click on a row shows "layout.grid2x2c4.kols.001.pos2" with the scanner's
// cameras as the recorder assigns them (camera 1, then camera 0) in its first two areas and the
// other two empty.

#include "colourclip.h"
#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxdoorserver.h"
#include "huxtestkit.h"

#include "dvrmanager/qdvrmanagerrecords.h"
#include "fakeeventsobject.h"
#include "interfaces/ifframe.h"
#include "fakekolspos.h"
#include "pos/qposmessages.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLocale>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// The left panel's second tab and its right edge, dragged to widen it.
const QPoint kSecondTab(135, 1058);
const QPoint kPanelEdge(321, 600);
// The widened browser: its predefined-search button (whose menu exports), "Search", the result rows
// and the first row's package cell.
const QPoint kMenuButton(450, 139);
const QPoint kSearch(1412, 139);
const QRect kResults(330, 192, 100, 400);
const QPoint kFirstRow(370, 202);
// The four areas' centres of the layout beside the widened panel.
const QPoint kAreas[4] = { { 1606, 300 }, { 1814, 300 }, { 1606, 820 }, { 1814, 820 } };

// The rows of light text in the rectangle: runs of lines that hold some, separated by lines that
// hold none.
int textRows(const QImage& shot, const QRect& rect)
{
    int rows = 0;
    bool inside = false;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const bool lit = huxcentraldesk::lightPixels(shot, QRect(rect.left(), y, rect.width(), 1)) > 0;
        rows += lit && !inside ? 1 : 0;
        inside = lit;
    }
    return rows;
}
const QString kPosLayout = QStringLiteral("layout.grid2x2c4.kols.001.pos2");

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

QDvrEvent package(qint64 id, int type, qint64 time, const QString& number, const QString& message)
{
    QDvrEvent e;
    e.id = id;
    e.dvrId = ColourDesk::kolsId();
    e.type = type;
    e.severity = 1;
    e.source = 2;
    e.sourceName = QStringLiteral("Scanner 3");
    e.time1 = time;
    e.time2 = time + 20000;
    e.user = number;
    e.message = message;
    return e;
}

// The socket on which the program asked for a camera's video (the stream mask, kind 13, holding only
// the camera's bit), after the given one; 0 when none came.
int videoSocket(FakeKolsServer& fake, int camera, int after, int msec)
{
    int socket = 0;
    fake.waitFor(
        [&] {
            for (const auto& f : fake.frames(13))
                if (f.socket > after && qFromLittleEndian<qint32>(f.data.constData()) == (1 << camera))
                    socket = f.socket;
            return socket != 0;
        },
        msec);
    return socket;
}

void sendFrames(FakeKolsServer& fake, int socket, int camera, const QString& video)
{
    fake.command({ { "cmd", "frames" }, { "sock", socket }, { "file", video }, { "format", "m4v" },
        { "camera", camera }, { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 352, 288)) },
        { "interval_ms", 40 }, { "count", 1000000 } });
}

} // namespace

TEST(HuxPackagesRoad, APosPackagesAreListedExportedAndShownWithTheScannersCameras)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/ffmpeg")))
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    const QString red = desk.folder() + "/red.m4v";
    const QString green = desk.folder() + "/green.m4v";
    ASSERT_TRUE(makeColourClip(red, "c00000"));
    ASSERT_TRUE(makeColourClip(green, "00c000"));

    // The recorder gives its name at the login, as a real one does.
    fake.configure(ColourDesk::kolsUser(), ColourDesk::kolsPassword(), 0,
        QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 15 }, { "serverName", "Gate" } });
    // The recorder assigns scanner 2 (shown as 3) to camera 1's and camera 0's first overlays.
    {
        using FakeKolsPos::hex;
        QJsonArray cells;
        cells.append(QJsonArray { 1, 0 });
        cells.append(QJsonArray { 0, 0 });
        const QJsonObject cmd { { "cmd", "pos_store" }, { "query_iid", hex(IfPosEventQuery::IID) },
            { "cashiers_iid", hex(IfPosCashiersQuery::IID) }, { "config_iid", hex(IfPosGetConfig::IID) },
            { "cams_iid", hex(IfPosGetCamOverlay::IID) }, { "events", QJsonArray() }, { "names", QJsonArray() },
            { "types", QJsonArray() }, { "cams", QJsonArray { QJsonObject { { "posId", 2 }, { "info", cells } } } },
            { "cashiers", QJsonArray() } };
        const int before = fake.events(QStringLiteral("ok")).size();
        fake.command(cmd);
        ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("ok")).size() > before; }));
    }

    // The central server's events: three packages of the scanner today, one event of another type.
    FakeCentralServer central;
    FakeEventsObject events(central.app(), central.app()->mainThread(), QStringLiteral("centralServer"));
    ASSERT_TRUE(events.bind());
    const qint64 midnight = QDateTime(QDate::currentDate(), QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Within today and before now: an hour apart ending a minute ago (squeezed after midnight).
    const qint64 step = qMax<qint64>(1000, qMin<qint64>(3600000, (now - midnight - 60000) / 4));
    events.addEvent(package(501, 91, now - 60000 - 3 * step, "PKG-1001", "Boxed"));
    events.addEvent(package(502, 91, now - 60000 - 2 * step, "PKG-1002", "Sealed"));
    events.addEvent(package(503, 91, now - 60000 - step, "PKG-1003", "Weighed"));
    events.addEvent(package(504, 1, now - 60000, "PKG-9999", "Not a package"));
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    QDvrInfo gate;
    gate.dvrId = ColourDesk::kolsId();
    gate.name = QStringLiteral("Gate");
    gate.type = 1;
    gate.address = QStringLiteral("127.0.0.1");
    gate.port = fake.port();
    gate.adminLogin = gate.userLogin = ColourDesk::kolsUser();
    gate.adminPassword = gate.userPassword = ColourDesk::kolsPassword();
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), gate), IfCmdBase::Success);

    HuxRun hux(QStringLiteral(HUX_BINARY), desk.folder());
    huxcentraldesk::writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);

    // The workstation connects to the recorder the central server lists once it is told to.
    const auto tellServers = [&] {
        const QJsonDocument answer = QJsonDocument::fromJson(
            apiCall(desk.httpPort(), QStringLiteral("object.dvrController"), "DvrSetServersToConnect",
                QStringLiteral(R"({"dvrIds":["%1"]})").arg(ColourDesk::kolsId()).toUtf8()));
        return answer.isObject() && answer.object().isEmpty();
    };
    ASSERT_TRUE(huxcentraldesk::waitFor(tellServers, 30000)) << "the controller took no choice of servers";
    const int eventSocket = waitForEventLogin(fake, 60000);
    ASSERT_NE(eventSocket, 0) << describe(hux);
    // Channel states every few seconds, as a recorder sends them, so that the program keeps this
    // connection and what is told on it.
    keepChannelStates(fake, eventSocket);
    huxdoorserver::DoorServer server;
    const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(server.io());
    ASSERT_TRUE(schema);
    schema->data().schema = FakeKolsServer::integrationSchema();
    ASSERT_TRUE(server.notify(fake, eventSocket, QString(), schema.get()));
    QThread::msleep(2000);

    // "Browse packages" as a second tab of the left panel, which is widened.
    ASSERT_TRUE(huxcentraldesk::enterAdministrator(display));
    bool adding = false;
    for (int attempt = 0; attempt < 5 && !adding; ++attempt) {
        ASSERT_TRUE(huxcentraldesk::click(display, huxcentraldesk::kAddTab));
        adding = hand::waitForWindow(display, "Add a new tab", 5000);
    }
    ASSERT_TRUE(adding) << (hand::screenshotOf(openbox).save(desk.folder() + "/add.png"), "");
    QThread::msleep(500);
    ASSERT_TRUE(hand::chooseByText(display, huxcentraldesk::kTabType, "Browse packages"));
    QThread::msleep(1000);
    ASSERT_TRUE(huxcentraldesk::click(display, huxcentraldesk::kAddTabOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add a new tab"));
    QThread::msleep(1500);
    huxcentraldesk::keepShot(hand::screenshotOf(openbox), "packages", "added", desk.folder());
    for (int attempt = 0; attempt < 2; ++attempt)
        ASSERT_TRUE(huxcentraldesk::click(display, kSecondTab));
    QThread::msleep(1000);
    ASSERT_TRUE(hand::drag(display, kPanelEdge, kPanelEdge + QPoint(1180, 0)));
    QThread::msleep(1500);
    huxcentraldesk::keepShot(hand::screenshotOf(openbox), "packages", "browser", desk.folder());

    // Today's search: the server is asked for package events only, and the three are listed.
    const int before = events.browses();
    ASSERT_TRUE(huxcentraldesk::click(display, kSearch));
    ASSERT_TRUE(huxcentraldesk::waitFor([&] { return events.browses() > before; }, 30000))
        << (huxcentraldesk::keepShot(hand::screenshotOf(openbox), "packages", "search", desk.folder()), describe(hux));
    const QDvrEventBrowseReq asked = events.lastBrowse();
    EXPECT_EQ(asked.types, QList<int>({ 91 }));
    EXPECT_EQ(asked.time1, midnight);
    EXPECT_EQ(asked.time2, QDateTime(QDate::currentDate(), QTime(23, 59, 59, 999)).toMSecsSinceEpoch());
    QImage shot = huxcentraldesk::waitForShot(openbox, [](const QImage& s) { return textRows(s, kResults) == 3; });
    huxcentraldesk::keepShot(shot, "packages", "results", desk.folder());
    EXPECT_EQ(textRows(shot, kResults), 3) << desk.folder().toStdString();

    // "Export to CSV ..." from the predefined-search button's menu; the file dialog takes the path.
    const QString csv = desk.folder() + "/packages.csv";
    ASSERT_TRUE(huxcentraldesk::click(display, kMenuButton));
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "Down", "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Export list", 10000))
        << (huxcentraldesk::keepShot(hand::screenshotOf(openbox), "packages", "menu", desk.folder()), "");
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", csv }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Export", 10000))
        << (huxcentraldesk::keepShot(hand::screenshotOf(openbox), "packages", "save", desk.folder()), "");
    QThread::msleep(500);
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(QFileInfo(csv).isFile());
    // The header and three rows of the visible columns (the hidden "ID" left out), with the
    // separator of the locale the program runs in.
    const QString separator = QLocale().decimalPoint() == QLatin1Char(',') ? ";" : ",";
    QProcess python;
    python.start("/usr/bin/python3",
        { "-c",
            "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),delimiter=sys.argv[2]))\n"
            "print(rows[0]);print(sorted((r[2],r[3],r[4]) for r in rows[1:]))",
            csv, separator });
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
        "['Time', 'DVR', 'Scanner', 'Package', 'Message']\n"
        "[('Scanner 3', 'PKG-1001', 'Boxed'), ('Scanner 3', 'PKG-1002', 'Sealed'), "
        "('Scanner 3', 'PKG-1003', 'Weighed')]")
        << QString::fromUtf8(python.readAllStandardError()).toStdString();

    // A double click on a row: the scanner's layout with its cameras, camera 1 first.
    ASSERT_TRUE(xdotool(display,
        { "mousemove", QString::number(kFirstRow.x()), QString::number(kFirstRow.y()), "sleep", "0.3", "click",
            "--repeat", "2", "--delay", "80", "1" }));
    const int cameraOne = videoSocket(fake, 1, 0, 60000);
    const int cameraZero = videoSocket(fake, 0, 0, 60000);
    ASSERT_NE(cameraOne, 0) << (huxcentraldesk::keepShot(hand::screenshotOf(openbox), "packages", "opened", desk.folder()),
        [&] {
            std::string all;
            for (const auto& f : fake.frames(13))
                all += std::to_string(f.socket) + ":" + f.data.toHex().toStdString() + " ";
            return all;
        }());
    ASSERT_NE(cameraZero, 0) << describe(hux);
    sendFrames(fake, cameraOne, 1, green);
    sendFrames(fake, cameraZero, 0, red);
    // The layout beside the widened panel: the scanner's cameras in the top row, camera 1 first, the
    // lower areas empty (no picture in either colour).
    const auto shown = [&](const QImage& s) {
        return huxcolourdesk::nearColour(huxcolourdesk::colourAt(s, kAreas[0]), qRgb(0, 0xc0, 0), 40)
            && huxcolourdesk::nearColour(huxcolourdesk::colourAt(s, kAreas[1]), qRgb(0xc0, 0, 0), 40);
    };
    shot = huxcentraldesk::waitForShot(openbox, shown, 60000);
    huxcentraldesk::keepShot(shot, "packages", "layout", desk.folder());
    EXPECT_TRUE(shown(shot)) << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kAreas[0])) << " "
                             << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kAreas[1]));
    for (int area = 2; area < 4; ++area) {
        const QColor seen(huxcolourdesk::colourAt(shot, kAreas[area]));
        EXPECT_LT(seen.saturation(), 40) << "area " << area << ": " << huxcolourdesk::colourName(seen.rgb());
    }
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
