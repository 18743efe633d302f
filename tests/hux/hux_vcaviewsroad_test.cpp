// The analytics views' road in the real program: the window shows a 2x2 layout whose first cell
// holds "VcaDataView" and whose second holds "VcaLiveView". Once the fake recording server is the
// current device, the data view asks its "object.vca" for the analytics catalogue (the rule "Door"
// on camera 0), a Search sends the server's cameras with the event browser's limit and lists the server's two
// events, and "Export to CSV file ..." writes them (read back by Python's csv module). The live view
// shows the event the server posts at its start as a row and fills its end time when the server
// posts the end.

#include "huxdoorserver.h"

#include "fakekolsrequests.h"
#include "vca/qvcamessages.h"

#include <QtCore/QDateTime>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
using huxdoorserver::DoorServer;

namespace {

const QString kLayout = QStringLiteral("layout.grid2x2c4.vca.road");
const QString kVcaObject = QStringLiteral("object.vca..kols");

// The window's video area (1570 x 930 right of the left panel) in four cells: the data view in the
// top-left one, the live view in the top-right one.
// Places on the 1920 x 1080 screen: the window's 2x2 cells right of the left panel, the data view
// in the top-left one (its configuration menu's button, its Search button, its result table under
// the top row, above its scroll bar), the live view in the top-right one (its table under the header, the right end of its
// horizontal scroll bar's trough).
const QPoint kConfigure(471, 75);
const QPoint kSearch(1068, 75);
const QRect kDataTable(330, 92, 780, 440);
const QRect kLiveTable(1132, 82, 770, 450);
const QPoint kLiveScrollRight(1880, 546);

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// The rows of text in the rectangle, top to bottom: bands of lines with dark pixels, at least 6 px
// high, apart by at least one clear line.
QVector<QRect> textRows(const QImage& shot, const QRect& rect)
{
    QVector<QRect> rows;
    int top = -1;
    for (int y = rect.top(); y <= rect.bottom() + 1; ++y) {
        const bool dark = y <= rect.bottom() && huxcolourdesk::hand::hasText(shot, QRect(rect.left(), y, rect.width(), 1));
        if (dark && top < 0)
            top = y;
        if (!dark && top >= 0) {
            if (y - top >= 6)
                rows << QRect(rect.left(), top, rect.width(), y - top);
            top = -1;
        }
    }
    return rows;
}

QVcaEvent vcaEvent(qint64 id, qint64 start, qint64 end)
{
    QVcaEvent e;
    e.id = id;
    e.source = 0;
    e.time1 = start;
    e.time2 = end;
    e.type = QStringLiteral("presence");
    e.rect = { 2500, 2500, 5000, 5000 };
    e.ruleName = QStringLiteral("Door");
    e.zoneName = QStringLiteral("Hall");
    e.className = QStringLiteral("Person");
    return e;
}

// The server's canned answers from now on: its catalogue and two events for every search.
void serveVca(FakeKolsServer& fake, IfIoManager* io, const QList<QVcaEvent>& events)
{
    IfVcaGetInfo* info = nullptr;
    ASSERT_TRUE(io->create(&info));
    const QIfPtr<IfVcaGetInfo> infoAnswer = QIfPtr<IfVcaGetInfo>::adopt(info);
    infoAnswer->res().types = { { QStringLiteral("presence"), QStringLiteral("Presence") } };
    QVcaElementInfo door;
    door.id = 1;
    door.name = QStringLiteral("Door");
    door.sources = QByteArray("\x01", 1);
    infoAnswer->res().rules = { door };
    infoAnswer->setResult(true);
    fake.reply(IfVcaGetInfo::IID, 1, kolsResponseBody(io, infoAnswer.get()));

    IfVcaQuery* query = nullptr;
    ASSERT_TRUE(io->create(&query));
    const QIfPtr<IfVcaQuery> queryAnswer = QIfPtr<IfVcaQuery>::adopt(query);
    queryAnswer->res().events = events;
    queryAnswer->setResult(true);
    fake.reply(IfVcaQuery::IID, 1, kolsResponseBody(io, queryAnswer.get()));
}

} // namespace

TEST(HuxVcaViewsRoad, TheDataViewSearchesListsAndExportsTheLiveViewFollowsAnEvent)
{
    namespace hand = huxcolourdesk::hand;
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    DoorServer::bindQuickDeviceKey(desk);
    {
        const QString group = QString(kLayout).replace('.', '_');
        QSettings cells(desk.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
        cells.setValue(group + "/view_0", QStringLiteral("VcaDataView"));
        cells.setValue(group + "/view_1", QStringLiteral("VcaLiveView"));
        desk.showInWindow(kLayout);
    }
    FakeKolsServer& fake = desk.kols();
    DoorServer server;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    serveVca(fake, server.io(), { vcaEvent(11, now - 600000, now - 590000), vcaEvent(12, now - 300000, now - 298000) });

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
    // The server's schema names its analytics object.
    {
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(server.io());
        ASSERT_TRUE(schema);
        schema->data().schema = FakeKolsServer::integrationSchema();
        ASSERT_TRUE(server.notify(fake, events, QString(), schema.get()));
    }

    // The server made the current device: the data view asks its analytics object for the catalogue.
    QStringList objects;
    QList<QIfPtr<IfCmd>> infos;
    bool asked = false;
    for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
        DoorServer::chooseServer(display);
        asked = fake.waitFor([&] {
            objects.clear();
            infos = server.requests(fake, IfVcaGetInfo::IID, &objects);
            return !infos.isEmpty();
        }, 20000);
    }
    QImage shot = openbox.screenshot();
    shot.save(desk.folder() + "/views.png");
    ASSERT_TRUE(asked) << "no catalogue request\n" << describe(hux);
    EXPECT_EQ(objects.value(0), kVcaObject);

    // The catalogue enabled the view: a Search sends the checked cameras with the browser's limit of 500; the
    // table lists the answer's two events under its header.
    QVector<QRect> rows;
    QDeadlineTimer enabled(30000);
    do
        rows = textRows(shot = openbox.screenshot(), kDataTable);
    while (rows.isEmpty() && !enabled.hasExpired() && (QThread::msleep(300), true));
    const int before = server.requests(fake, IfVcaQuery::IID, nullptr).size();
    QList<QIfPtr<IfCmd>> queries;
    ASSERT_TRUE(hand::click(display, kSearch));
    ASSERT_TRUE(fake.waitFor([&] {
        objects.clear();
        queries = server.requests(fake, IfVcaQuery::IID, &objects);
        return queries.size() > before;
    }, 30000)) << (openbox.screenshot().save(desk.folder() + "/search.png"), "no search") << describe(hux);
    const QIfPtr<IfVcaQuery> search = queries.last().query<IfVcaQuery>();
    ASSERT_TRUE(search);
    EXPECT_EQ(objects.last(), kVcaObject);
    EXPECT_EQ(search->req().sources, (QList<qint32> { 0, 1, 2 })) << "the server's three cameras, all checked";
    EXPECT_EQ(search->req().limit, 500);
    EXPECT_LT(search->req().time1, search->req().time2);
    QDeadlineTimer found(20000);
    do
        rows = textRows(shot = openbox.screenshot(), kDataTable);
    while (rows.size() < 3 && !found.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/results.png");
    EXPECT_EQ(rows.size(), 3) << "the header and the answer's two events";

    // "Export to CSV file ..." of the configuration menu: the file dialog takes the typed path.
    const QString csv = desk.folder() + "/vca.csv";
    ASSERT_TRUE(hand::click(display, kConfigure));
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "Up", "sleep", "0.2", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Export table", 10000))
        << (openbox.screenshot().save(desk.folder() + "/menu.png"), "no file dialog");
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", csv }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Export table"));
    QDeadlineTimer written(20000);
    while (!QFileInfo(csv).size() && !written.hasExpired())
        QThread::msleep(200);
    QThread::msleep(500);
    xdotool(display, { "key", "Return" });
    QProcess reader;
    reader.start("/usr/bin/python3", { "-c",
        "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8-sig')))\n"
        "print(len(rows));print('|'.join(rows[0]))\nfor c in ('Camera','Rule','Zone','Class','Type'):\n"
        " i=rows[0].index(c) if c in rows[0] else -1\n print('|'.join(r[i] if i>=0 else '-' for r in rows[1:]))",
        csv });
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split('\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("3")) << reader.readAllStandardError().toStdString();
    EXPECT_TRUE(lines.value(1).startsWith(QStringLiteral("Start time|Duration|"))) << lines.value(1).toStdString();
    EXPECT_EQ(lines.mid(2, 5).join(QStringLiteral(";")), QStringLiteral("C1: |C1: ;Door|Door;Hall|Hall;Person|Person;Presence|Presence"))
        << lines.join("\n").toStdString();

    // The live view: the server's event at its start is a new row; its end fills the row's end time
    // (the last column, shown once the table is scrolled to its right end).
    rows = textRows(shot = openbox.screenshot(), kLiveTable);
    const int liveBefore = rows.size();
    QVcaEvent started = vcaEvent(21, QDateTime::currentMSecsSinceEpoch(), 0);
    const QIfPtr<IfVcaEventNotify> start = makeMessage<IfVcaEventNotify>(server.io());
    ASSERT_TRUE(start);
    start->data().event = started;
    ASSERT_TRUE(server.notify(fake, events, kVcaObject, start.get()));
    QDeadlineTimer added(30000);
    do
        rows = textRows(shot = openbox.screenshot(), kLiveTable);
    while (rows.size() <= liveBefore && !added.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/live.png");
    ASSERT_EQ(rows.size(), liveBefore + 1) << "no row for the started event\n" << describe(hux);
    const QRect row = rows.last();
    for (int click = 0; click < 4; ++click)
        hand::click(display, kLiveScrollRight);
    QThread::msleep(500);
    const QRect endCell(kLiveTable.right() - 120, row.top() - 2, 110, row.height() + 4);
    const QImage open = openbox.screenshot().copy(endCell);
    QVcaEvent ended = started;
    ended.time1 = 0;
    ended.time2 = started.time1 + 4000;
    const QIfPtr<IfVcaEventNotify> end = makeMessage<IfVcaEventNotify>(server.io());
    ASSERT_TRUE(end);
    end->data().event = ended;
    ASSERT_TRUE(server.notify(fake, events, kVcaObject, end.get()));
    QImage closed;
    QDeadlineTimer filled(30000);
    do
        closed = (shot = openbox.screenshot()).copy(endCell);
    while (closed == open && !filled.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/ended.png");
    EXPECT_NE(closed, open) << "the row's end time was not filled";
    EXPECT_EQ(textRows(shot, kLiveTable).size(), liveBefore + 1) << "the end made a row of its own";

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
