// The analytics views' road in the real program: the window shows a 2x2 layout whose first cell
// holds "VcaDataView" and whose second holds "VcaLiveView". Once the fake recording server is the
// current device, the data view asks its "object.vca" for the analytics catalogue (the rule "Door"
// on camera 0), a Search sends the server's cameras with the event browser's limit and lists the server's two
// events, and "Export to CSV file ..." writes them (read back by Python's csv module). The live view
// shows the event the server posts at its start as a row and fills its end time when the server
// posts the end. The server's "VCA counters" page in the configuration tree reads its counters and
// sends a counter added there, with its OSD rectangle, on Apply.

#include "huxdoorserver.h"
#include "huxrecording.h"

#include "fakekolsrequests.h"
#include "vca/qvcamessages.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>

using huxcolourdesk::ColourDesk;
using huxcolourdesk::hand::textRows;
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
// The layout's third cell (bottom left), where the time-map road shows camera 0.
const QPoint kPlayedCell(720, 700);
// The application menu and its first entry (administrator mode), the configuration tab, its device
// chooser and the chooser's first recorder.
const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
const QPoint kConfigurationTab(926, 17);
const QPoint kDeviceChooser(140, 75);
const QPoint kFirstRecorder(82, 88);
// The recorder's tree: "VCA counters" under "General settings".
const QPoint kCountersRow(62, 125);
// The counters page: "Add counter", "Show OSD:", the page's Apply.
const QPoint kAddCounter(396, 956);
const QPoint kShowOsd(765, 220);
const QPoint kApply(1833, 1038);

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// The time bar has a camera's row: its strip shows where the recorder's map has no data.
bool hasCameraRow(const QImage& shot)
{
    const int y = huxrecording::kBarRow.center().y();
    for (int x = huxrecording::kBarRow.left(); x <= huxrecording::kBarRow.right(); ++x)
        if (huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, QPoint(x, y)), huxrecording::kNoData, 4))
            return true;
    return false;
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
    keepChannelStates(fake, events);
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
    QDeadlineTimer enabled = hux_test::scaledDeadline(30000);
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
    // The server's cameras, all checked: three by the schema sent above, four by the recorder's own
    // channel list, which comes on another socket and may reach hux after the schema on a loaded
    // machine (both set the device's cameras; the view lists what the device has when it is chosen).
    const QList<qint32> three { 0, 1, 2 };
    const QList<qint32> four { 0, 1, 2, 3 };
    std::string sent;
    for (qint32 source : search->req().sources)
        sent += std::to_string(source) + " ";
    EXPECT_TRUE(search->req().sources == three || search->req().sources == four) << "sources " << sent;
    EXPECT_EQ(search->req().limit, 500);
    EXPECT_LT(search->req().time1, search->req().time2);
    QDeadlineTimer found = hux_test::scaledDeadline(20000);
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
    QDeadlineTimer written = hux_test::scaledDeadline(20000);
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
    QDeadlineTimer added = hux_test::scaledDeadline(30000);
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
    QDeadlineTimer filled = hux_test::scaledDeadline(30000);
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

// The server's counters page in the configuration tree ("VcaCountersView" on its "object.vca.counters"):
// a counter added with "Show OSD" checked is sent to the server by Apply with the default OSD
// rectangle on camera 0.
TEST(HuxVcaViewsRoad, TheCountersPageSendsANewCounterWithItsOsdRectangle)
{
    namespace hand = huxcolourdesk::hand;
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    DoorServer server;
    IfIoManager* io = server.io();
    serveVca(fake, io, {});
    {
        IfVcaGetCounterConfig* get = nullptr;
        ASSERT_TRUE(io->create(&get));
        const QIfPtr<IfVcaGetCounterConfig> answer = QIfPtr<IfVcaGetCounterConfig>::adopt(get);
        answer->setResult(true);
        fake.reply(IfVcaGetCounterConfig::IID, 1, kolsResponseBody(io, answer.get()));
        IfVcaSetCounterConfig* set = nullptr;
        ASSERT_TRUE(io->create(&set));
        const QIfPtr<IfVcaSetCounterConfig> stored = QIfPtr<IfVcaSetCounterConfig>::adopt(set);
        stored->setResult(true);
        fake.reply(IfVcaSetCounterConfig::IID, 1, kolsResponseBody(io, stored.get()));
    }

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
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(server.io());
        ASSERT_TRUE(schema);
        schema->data().schema = FakeKolsServer::integrationSchema().replace(
            QStringLiteral("<item object=\"object.vca.counters\"/>"),
            QStringLiteral("<item object=\"object.vca.counters\" view=\"VcaCountersView\" name=\"VCA counters\"/>"));
        ASSERT_TRUE(server.notify(fake, events, QString(), schema.get()));
    }

    // On a loaded desk the menu's entry may be clicked before the menu is up, and the administrator's
    // mode does not come: the Configuration tab then shows its locked page, whose "administrator
    // mode" link is the only pure red in the middle of the screen.
    const auto locked = [&] {
        const QImage shot = openbox.screenshot();
        int red = 0;
        for (int y = 540; y < 620; ++y)
            for (int x = 700; x < 1300; ++x)
                red += huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, QPoint(x, y)), qRgb(255, 0, 0), 30);
        return red > 20;
    };
    bool administrator = false;
    for (int attempt = 0; attempt < 5 && !administrator; ++attempt) {
        if (!hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry))
            continue;
        QThread::sleep(1);
        ASSERT_TRUE(hand::click(display, kConfigurationTab));
        QThread::sleep(3);
        administrator = !locked();
    }
    ASSERT_TRUE(administrator) << (openbox.screenshot().save(desk.folder() + "/locked.png"), "the configuration stays locked");
    // The recorder and its counters page, chosen again while the page has not asked for the counters.
    const auto counterRequests = [&] { return server.requests(fake, IfVcaGetCounterConfig::IID, nullptr); };
    // The recorder's row is clicked once the chooser's list lies over it (a list opened late took
    // the click on a loaded program); once chosen, it is the list's current row.
    bool read = false;
    bool chosen = false;
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
        chosen = chosen || hand::chooseFromMenu(display, kDeviceChooser, kFirstRecorder);
        ASSERT_TRUE(chosen) << (openbox.screenshot().save(desk.folder() + "/chooser.png"), "no recorder chosen");
        hux_test::scaledPause(2000);
        ASSERT_TRUE(hand::click(display, kCountersRow));
        hux_test::scaledPause(3000);
        read = fake.waitFor([&] { return !counterRequests().isEmpty(); }, 15000);
    }
    openbox.screenshot().save(desk.folder() + "/counters.png");
    ASSERT_TRUE(read) << "the page did not read the server's counters\n" << describe(hux);

    // "Add counter" named "Entry": a new counter shows no OSD; "Show OSD" checked puts the default
    // rectangle on the preview; Apply sends the counter.
    bool naming = false;
    for (int attempt = 0; attempt < 3 && !naming; ++attempt) {
        ASSERT_TRUE(hand::click(display, kAddCounter));
        naming = hand::waitForWindow(display, "Add VCA counter", 10000);
    }
    ASSERT_TRUE(naming) << (openbox.screenshot().save(desk.folder() + "/noname.png"), "no name dialog");
    QThread::msleep(500);
    ASSERT_TRUE(huxdesktop::activateWindow(display, "Add VCA counter"));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Entry" }));
    ASSERT_TRUE(xdotool(display, { "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add VCA counter"));
    QThread::sleep(1);
    ASSERT_TRUE(hand::click(display, kShowOsd));
    QThread::sleep(1);
    openbox.screenshot().save(desk.folder() + "/osd.png");
    ASSERT_TRUE(hand::click(display, kApply));
    QList<QIfPtr<IfCmd>> sets;
    QStringList objects;
    ASSERT_TRUE(fake.waitFor([&] {
        objects.clear();
        sets = server.requests(fake, IfVcaSetCounterConfig::IID, &objects);
        return !sets.isEmpty();
    }, 30000)) << (openbox.screenshot().save(desk.folder() + "/applied.png"), "nothing stored") << describe(hux);
    EXPECT_EQ(objects.value(0), QStringLiteral("object.vca.counters..kols"));
    const QIfPtr<IfVcaSetCounterConfig> set = sets.first().query<IfVcaSetCounterConfig>();
    ASSERT_TRUE(set);
    ASSERT_EQ(set->req().config.size(), 1);
    const QVcaCounterConfig& entry = set->req().config.first();
    EXPECT_EQ(entry.name, QStringLiteral("Entry"));
    EXPECT_EQ(entry.camera.number, 0);
    EXPECT_EQ(entry.camera.rect.x1, 5000);
    EXPECT_EQ(entry.camera.rect.y1, 5000);
    EXPECT_EQ(entry.camera.rect.x2, 5999);
    EXPECT_EQ(entry.camera.rect.y2, 5399);

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}

// The found events on the time map: the fake server records camera 0 (one colour a second) and its
// stateful analytics (families/kolsvca.py) keep six events of camera 0 half a second into each
// recorded second. The window's layout holds "VcaDataView" and camera 0; a Search lists the six
// events, a double click on one of them seeks the archive player to its start, and the "Playback"
// tab's time bar, zoomed around its cursor, shows the events' marks (the bar's red pins) on the
// camera's row a second apart, one under the cursor.
TEST(HuxVcaViewsRoad, TheFoundEventsAreMarkedOnTheCamerasTimeMap)
{
    namespace hand = huxcolourdesk::hand;
    if (!QFile::exists(QStringLiteral("/usr/bin/ffmpeg")))
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const qint64 recorded = huxrecording::recordCameraZero(desk, 300);
    ASSERT_NE(recorded, 0);
    DoorServer::bindQuickDeviceKey(desk);
    {
        const QString group = QString(kLayout).replace('.', '_');
        QSettings cells(desk.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
        cells.setValue(group + "/view_0", QStringLiteral("VcaDataView"));
        cells.setValue(group + "/view_2", QStringLiteral("video..live..0..kols.001..0"));
        desk.showInWindow(kLayout);
    }
    FakeKolsServer& fake = desk.kols();
    {
        QJsonArray list;
        for (int i = 0; i < huxrecording::kSeconds; ++i) {
            const qint64 start = recorded + 500 + i * 1000;
            list << QJsonObject { { "id", i + 1 }, { "source", 0 }, { "time1", double(start) },
                { "time2", double(start + 300) }, { "type", "presence" }, { "ruleName", "Door" },
                { "zoneName", "Hall" }, { "className", "Person" }, { "rect", QJsonArray { 2500, 2500, 5000, 5000 } } };
        }
        const QJsonObject info { { "types", QJsonArray { QJsonObject { { "id", "presence" }, { "name", "Presence" } } } },
            { "rules", QJsonArray { QJsonObject { { "id", 1 }, { "name", "Door" }, { "sources", QJsonArray { 1, 1, 1 } } } } } };
        const QString iid = QString::fromLatin1(IfVcaGetInfo::IID.toBytes().toHex());
        const int before = fake.events(QStringLiteral("ok")).size();
        fake.command({ { "cmd", "vca_store" }, { "info_iid", iid },
            { "query_iid", QString::fromLatin1(IfVcaQuery::IID.toBytes().toHex()) }, { "info", info }, { "events", list } });
        ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("ok")).size() > before; }));
    }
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
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(server.io());
        ASSERT_TRUE(schema);
        schema->data().schema = huxrecording::recordedSchema(FakeKolsServer::integrationSchema());
        ASSERT_TRUE(server.notify(fake, events, QString(), schema.get()));
    }

    // The server made the current device: the data view reads its catalogue; a Search lists the
    // six events under the table's header.
    bool asked = false;
    for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
        DoorServer::chooseServer(display);
        asked = fake.waitFor([&] { return !fake.events(QStringLiteral("vca_info")).isEmpty(); }, 20000);
    }
    ASSERT_TRUE(asked) << (openbox.screenshot().save(desk.folder() + "/views.png"), "no catalogue request\n")
                       << describe(hux);
    QImage shot;
    QVector<QRect> rows;
    QDeadlineTimer enabled = hux_test::scaledDeadline(30000);
    do
        rows = textRows(shot = openbox.screenshot(), kDataTable);
    while (rows.isEmpty() && !enabled.hasExpired() && (QThread::msleep(300), true));
    const int searched = fake.events(QStringLiteral("vca_query")).size();
    ASSERT_TRUE(hand::click(display, kSearch));
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("vca_query")).size() > searched; }, 30000))
        << (openbox.screenshot().save(desk.folder() + "/search.png"), "no search") << describe(hux);
    QDeadlineTimer found = hux_test::scaledDeadline(20000);
    do
        rows = textRows(shot = openbox.screenshot(), kDataTable);
    while (rows.size() < 1 + huxrecording::kSeconds && !found.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/results.png");
    ASSERT_EQ(rows.size(), 1 + huxrecording::kSeconds) << "the header and the six events";

    // A double click on the first event seeks the archive player to its start; the "Playback" tab
    // shows the camera's row with the cursor there.
    const QPoint row = rows.at(1).center();
    ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(row.x()), QString::number(row.y()), "sleep", "0.3",
        "click", "--repeat", "2", "--delay", "120", "1" }));
    fake.settle(2000);
    // The archive window shows the same layout; its camera's cell made current gives the time bar
    // the camera's row.
    ASSERT_TRUE(hand::click(display, huxrecording::kPlaybackTab));
    fake.settle(2000);
    QDeadlineTimer played = hux_test::scaledDeadline(30000);
    do {
        hand::click(display, kPlayedCell);
        fake.settle(1000);
        shot = openbox.screenshot();
    } while (!(hasCameraRow(shot) && huxrecording::cursorX(shot) >= 0) && !played.hasExpired());
    shot.save(desk.folder() + "/playback.png");
    ASSERT_GE(huxrecording::cursorX(shot), 0) << "no cursor on the camera's row; the screen is in "
                                              << desk.folder().toStdString();

    // Zoomed around the cursor to about half a minute (a second some 50 pixels), unless the bar
    // shows about that already: one pin a second, one under the cursor, as many as fit on the row.
    // The zoom brings the cursor to the first quarter of the row: late in the (local) day a recording
    // of moments ago stands at the day bar's right end, where this view's bar reaches past the row
    // searched for marks, and a zoom around it left the mark of the time sought there.
    ASSERT_TRUE(xdotool(display, { "mousemove", "1120", "300" }));
    int cursor = -1;
    QVector<int> pins;
    const auto look = [&] {
        QDeadlineTimer marked = hux_test::scaledDeadline(10000);
        do {
            fake.settle(300);
            shot = openbox.screenshot();
            cursor = huxrecording::cursorX(shot);
            pins = huxrecording::pinCentres(shot);
        } while (pins.size() < huxrecording::kSeconds && !marked.hasExpired());
        return pins.size() >= 2 && pins.at(1) - pins.at(0) >= 35;
    };
    for (int zoom = 0; zoom < 3 && !look(); ++zoom) {
        ASSERT_TRUE(huxrecording::zoomAtCursor(display, openbox, 18, true)) << "no cursor on the time bar";
        ASSERT_TRUE(xdotool(display, { "mousemove", "1120", "300" }));
    }
    shot.save(desk.folder() + "/marks.png");
    ASSERT_GE(cursor, 0) << desk.folder().toStdString();
    ASSERT_GE(pins.size(), 2) << "marks " << huxrecording::pinList(pins) << "; the screen is in "
                              << desk.folder().toStdString();
    const int second = pins.at(1) - pins.at(0);
    EXPECT_GE(second, 35) << huxrecording::pinList(pins);
    EXPECT_LE(second, 80) << huxrecording::pinList(pins);
    for (int i = 2; i < pins.size(); ++i)
        EXPECT_NEAR(pins.at(i) - pins.at(i - 1), second, 3) << huxrecording::pinList(pins);
    int under = -1;
    for (int i = 0; i < pins.size(); ++i)
        if (qAbs(pins.at(i) - cursor) <= 5)
            under = i;
    ASSERT_GE(under, 0) << "no mark at the time sought: pins " << huxrecording::pinList(pins) << ", cursor " << cursor;
    // The event sought is the first or the last of the six (as the table sorts them): the other
    // five lie on one side of it, a second apart, as many as fit on the row.
    const int left = under;
    const int right = pins.size() - 1 - under;
    EXPECT_TRUE(left == 0 || right == 0) << "marks on both sides of the event sought: " << huxrecording::pinList(pins);
    // A pin whose centre falls within 8 pixels of the row's end, or of the name box's, is drawn cut
    // there, and may be found or not.
    const auto fitting = [&](int direction, int margin) {
        int n = 0;
        while (n < huxrecording::kSeconds - 1) {
            const int x = pins.at(under) + direction * (n + 1) * second;
            if (x < huxrecording::kMarksLeft + margin || x > huxrecording::kBarRow.right() - margin)
                break;
            ++n;
        }
        return n;
    };
    const auto fit = [&](int margin) {
        return qMax(left ? fitting(-1, margin) : 0, right ? fitting(+1, margin) : 0);
    };
    EXPECT_GE(qMax(left, right), fit(8)) << huxrecording::pinList(pins);
    EXPECT_LE(qMax(left, right), fit(-8)) << huxrecording::pinList(pins);
    EXPECT_GE(pins.size(), 3) << "fewer marks than fit on the row: " << huxrecording::pinList(pins);

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
