// The alarm-system road in the real program: the fake recording server "kols.001" with its alarm
// panel joins the server list, its camera 0 fills the window's cell and its sensor 0 ("Boiler") is
// linked to that camera through the real device-settings plugin. The server reports zone "Hall"
// armed, "Boiler" in "Hall" and "Window" in "Store". With the server as the current device, the
// "Alarm system state" view taken from the view catalogue ("Other views") lists both zones and both
// sensors; pressing "Hall" narrows the sensors to its own ("Window"'s row is gone); a double click on
// "Hall" opens the zone's menu, whose "Disarm zone" reaches the server as AlarmSystemArmZone (off).
// The server reports the boiler at 21.5 degrees: the band of sensor texts is drawn over the camera's
// cell, and the same region differs with the video overlays switched off. SIGTERM ends the run with 0.
#include "huxcolourdesk.h"
#include "huxdoorserver.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "general/qchannelstatemessages.h"
#include "qbinio.h"

#include <algorithm>
#include <functional>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

namespace {

const QString kCamera = QStringLiteral("video..live..0..kols.001..0");

// Places on the 1920 x 1080 screen of the maximised window (as the doors road has them): the
// application menu, its administrator entry and "Show video overlays", the left panel's "Add a new
// tab ..." button, the type chooser of its dialog, its OK, and the panel's second tab.
const QPoint kApplicationMenu(1775, 26);
const QPoint kEnterAdministrator(1780, 38);
const QPoint kShowOverlaysEntry(1743, 117);
const QPoint kAddTab(15, 92);
const QPoint kTabType(950, 459);
const QPoint kAddTabOk(1050, 603);
const QPoint kSecondTab(110, 1058);

// The rows of the "Alarm system state" tab in the left panel: the name column, the first row's
// top and the row height, for the zones list and for the sensors list below it.
struct Rows
{
    int left;
    int top;
    int height;
};
const Rows kZoneRows { 30, 169, 17 };
const Rows kSensorRows { 30, 633, 17 };
QRect rowRect(const Rows& rows, int row) { return QRect(rows.left, rows.top + row * rows.height + 2, 90, rows.height - 4); }

// The camera's cell, black without pictures: the run of black pixels through the middle of the
// screen right of the left panel, across and down.
QRect blackCell(const QImage& shot)
{
    const auto black = [&](int x, int y) { return shot.valid(x, y) && QColor(shot.pixel(x, y)).value() < 12; };
    const int y = shot.height() / 2;
    const int x = (shot.width() * 2) / 3;
    if (!black(x, y))
        return QRect();
    int left = x, right = x, top = y, bottom = y;
    while (black(left - 1, y))
        --left;
    while (black(right + 1, y))
        ++right;
    while (black(x, top - 1))
        --top;
    while (black(x, bottom + 1))
        ++bottom;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The band's text pixels: the colour of the sensor texts (0, 128, 196), anti-aliased over black.
int bandPixels(const QImage& shot, const QRect& band)
{
    int n = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) {
            const QRgb c = shot.valid(x, y) ? shot.pixel(x, y) : 0;
            n += qBlue(c) > 90 && qBlue(c) > qRed(c) + 50;
        }
    return n;
}

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

class AlarmSystemRoad
{
public:
    AlarmSystemRoad()
    {
        m_app.setIoManager(&m_io);
        registerCmdServerMessages(&m_io);
        registerMessageFamilies(&m_io);
        registerDeviceSettingsMessages(&m_io);
        m_io.init(&m_app);
    }
    QIoManager* io() { return &m_io; }
    bool notify(FakeKolsServer& fake, int socket, const QString& object, IfMsg* message)
    {
        QByteArray payload;
        if (!QCmdSerializer(&m_io).writeMessage(object, message, &payload))
            return false;
        fake.send(socket, quint32(1501), payload);
        return true;
    }
    // Sensor 0 linked to the server's camera 0 through the server's settings object.
    ::testing::AssertionResult link(ColourDesk& desk)
    {
        const QIfPtr<IfDeviceSettingsForChannel> link = makeMessage<IfDeviceSettingsForChannel>(io());
        if (!link)
            return ::testing::AssertionFailure() << "no link message";
        link->data().camera = kCamera;
        QBinIoWriter writer(link->dataSize());
        if (!link->writeData(writer))
            return ::testing::AssertionFailure() << "link not written";
        const QJsonObject item { { "uuid", QString::fromLatin1(qGuidToRfc4122(IfDeviceSettingsForChannel::IID).toBase64()) },
            { "data", QString::fromLatin1(writer.bytes().toBase64()) } };
        const QByteArray body
            = QJsonDocument(QJsonObject { { "id", "sensor.0" }, { "msg", item } }).toJson(QJsonDocument::Compact);
        QByteArray answer;
        QDeadlineTimer linked = hux_test::scaledDeadline(30000);
        while (!(answer = apiCall(desk.httpPort(), "settings&device=kols.001", "DeviceSettingsSetData", body)).contains("{")
            && !linked.hasExpired())
            QThread::msleep(200);
        if (!answer.contains("{"))
            return ::testing::AssertionFailure() << "sensor not linked: " << answer.toStdString();
        return ::testing::AssertionSuccess();
    }
    // The schema, then "Hall" armed (arming allowed), "Boiler" in "Hall" and "Window" in "Store".
    ::testing::AssertionResult report(FakeKolsServer& fake, int events)
    {
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(io());
        if (!schema)
            return ::testing::AssertionFailure() << "no schema message";
        schema->data().schema = FakeKolsServer::integrationSchema();
        if (!notify(fake, events, QString(), schema.get()))
            return ::testing::AssertionFailure() << "schema not sent";
        const QIfPtr<IfAlarmSystemZoneNotify> hall = makeMessage<IfAlarmSystemZoneNotify>(io());
        if (!hall)
            return ::testing::AssertionFailure() << "no zone message";
        hall->data().zoneState = 1;
        hall->data().alarmState = 0;
        hall->data().flags = 2;
        if (!notify(fake, events, QStringLiteral("zone..live..0..kols..0"), hall.get()))
            return ::testing::AssertionFailure() << "zone state not sent";
        for (int sensor : { 0, 1 }) {
            const QIfPtr<IfAlarmSystemSensorNotify> state = makeMessage<IfAlarmSystemSensorNotify>(io());
            if (!state)
                return ::testing::AssertionFailure() << "no sensor message";
            state->data().state = 0;
            state->data().zone = QStringLiteral("zone..live..0..kols..%1").arg(sensor);
            state->data().flags = 6;
            if (!notify(fake, events, QStringLiteral("sensor..live..0..kols..%1").arg(sensor), state.get()))
                return ::testing::AssertionFailure() << "sensor state not sent";
        }
        return ::testing::AssertionSuccess();
    }
    bool temperature(FakeKolsServer& fake, int events, qint32 thousandths)
    {
        const QIfPtr<IfAlarmSystemSensorPropertyNotify> p = makeMessage<IfAlarmSystemSensorPropertyNotify>(io());
        if (!p)
            return false;
        p->data().property.name = QStringLiteral("temperature");
        p->data().property.value = thousandths;
        return notify(fake, events, QStringLiteral("sensor..live..0..kols..0"), p.get());
    }
    // The requests of one interface the server received, decoded as a server would.
    QList<QIfPtr<IfCmd>> requests(FakeKolsServer& fake, const QGuid& iid, QStringList* objects)
    {
        QList<QIfPtr<IfCmd>> out;
        fake.poll();
        for (const QJsonObject& e : fake.events("request")) {
            if (e.value("iid").toString() != QString::fromLatin1(iid.toBytes().toHex()))
                continue;
            const QString name = e.value("object").toString();
            QByteArray raw = QByteArray::fromHex(e.value("id").toString().toLatin1())
                + QByteArray::fromHex(e.value("iid").toString().toLatin1());
            const QByteArray wide(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
            const quint32 size = quint32(wide.size());
            raw.append(reinterpret_cast<const char*>(&size), 4);
            raw += wide + QByteArray::fromHex(e.value("body").toString().toLatin1());
            QByteArray id;
            QString object;
            IfCmd* cmd = nullptr;
            if (QCmdSerializer(&m_io).readCommand(raw.constData(), raw.size(), &id, &object, &cmd)
                != QCmdSerializer::Success)
                continue;
            out << QIfPtr<IfCmd>::adopt(cmd);
            objects->append(object);
        }
        return out;
    }

private:
    FakeApp m_app;
    QIoManager m_io;
};

} // namespace

TEST(HuxAlarmSystem, TheStateViewNarrowsToAZoneItsMenuDisarmsItAndTheBoilersTemperatureRunsOverItsCamera)
{
    namespace hand = huxcolourdesk::hand;
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(kCamera);
    {
        QSettings keys(desk.settingsPath() + "/local/keyboardShortcuts.ini", QSettings::IniFormat);
        keys.setValue("keyboardShortcuts.default/actions",
            QVariantMap { { QString::number(Qt::Key_F9), "QuickAccessAction.quickcurrentdevice" } });
        keys.setValue("keyboardShortcuts.default/modified", 1);
    }
    FakeKolsServer& fake = desk.kols();
    fake.reply(IfAlarmSystemArmZone::IID, 1);
    AlarmSystemRoad road;

    int lastEvents = 0;
    {
        HuxRun first(desk.program(), desk.folder());
        ASSERT_TRUE(first.start(ColourDesk::arguments()));
        ASSERT_TRUE(first.waitFor("> load")) << describe(first);
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString() << describe(first);
        lastEvents = waitForEventLogin(fake, 30000);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }
    const auto eventSocket = [&]() {
        const int events = waitForNextEventLogin(fake, lastEvents, 60000);
        if (events != 0) {
            lastEvents = events;
            keepChannelStates(fake, events);
        }
        return events;
    };

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    const int events = eventSocket();
    ASSERT_NE(events, 0) << describe(hux);
    ASSERT_TRUE(road.link(desk)) << describe(hux);
    ASSERT_TRUE(road.report(fake, events)) << describe(hux);
    // The server becomes the current device (its entry in the quick-access list of devices).
    huxdoorserver::DoorServer::chooseServer(display);
    QThread::msleep(1500);

    // "Alarm system state" from the panel-type chooser.
    ASSERT_TRUE(hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator)) << describe(hux);
    bool adding = false;
    for (int attempt = 0; attempt < 5 && !adding; ++attempt) {
        ASSERT_TRUE(hand::click(display, kAddTab));
        adding = hand::waitForWindow(display, "Add a new tab", 5000);
    }
    ASSERT_TRUE(adding) << (openbox.screenshot().save(desk.folder() + "/add.png"), "") << describe(hux);
    // The chooser's tree: typed, the first row whose text begins so ("Alarm system state", under
    // "Other views"; the category "Alarms" comes later) becomes current.
    ASSERT_TRUE(hand::click(display, kTabType));
    QThread::msleep(1000);
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "Alarm system" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    QThread::msleep(500);
    ASSERT_TRUE(hand::click(display, kAddTabOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add a new tab"));
    // The lists' rows in the panel: zones "Hall" then "Store", sensors "Boiler" then "Window".
    QImage shot;
    QDeadlineTimer listed = hux_test::scaledDeadline(30000);
    do {
        hand::click(display, kSecondTab);
        QThread::msleep(300);
        shot = openbox.screenshot();
    } while (!(hand::hasText(shot, rowRect(kZoneRows, 1)) && hand::hasText(shot, rowRect(kSensorRows, 1)))
        && !listed.hasExpired());
    shot.save(desk.folder() + "/listed.png");
    ASSERT_TRUE(hand::hasText(shot, rowRect(kZoneRows, 0))) << "no Hall\n" << describe(hux);
    ASSERT_TRUE(hand::hasText(shot, rowRect(kZoneRows, 1))) << "no Store";
    ASSERT_TRUE(hand::hasText(shot, rowRect(kSensorRows, 0))) << "no Boiler";
    ASSERT_TRUE(hand::hasText(shot, rowRect(kSensorRows, 1))) << "no Window";
    EXPECT_FALSE(hand::hasText(shot, rowRect(kSensorRows, 2))) << "two sensors only";

    // A press on "Hall": only its own sensor is left, "Window"'s row is empty.
    ASSERT_TRUE(hand::click(display, rowRect(kZoneRows, 0).center()));
    QDeadlineTimer narrowed = hux_test::scaledDeadline(10000);
    while (hand::hasText(shot = openbox.screenshot(), rowRect(kSensorRows, 1)) && !narrowed.hasExpired())
        QThread::msleep(200);
    shot.save(desk.folder() + "/narrowed.png");
    EXPECT_FALSE(hand::hasText(shot, rowRect(kSensorRows, 1))) << "Window is still listed";
    EXPECT_TRUE(hand::hasText(shot, rowRect(kSensorRows, 0))) << "Boiler is gone";

    // A double click on "Hall": the zone's menu at the cursor.
    const QPoint hall = rowRect(kZoneRows, 0).center();
    // A loaded program may take the two clicks as one each: the double click is given again once the
    // menu has not come in a long while (the kit's openPopupAt).
    const bool menu = hand::openPopupAt(display, hall + QPoint(20, 20), [&] {
        return xdotool(display,
            { "mousemove", QString::number(hall.x()), QString::number(hall.y()), "click", "--repeat", "2",
                "--delay", "80", "1" });
    });
    ASSERT_TRUE(menu) << (openbox.screenshot().save(desk.folder() + "/nomenu.png"), describe(hux));
    openbox.screenshot().save(desk.folder() + "/menu.png");
    // Its one entry while the zone is armed and may be armed or disarmed: "Disarm zone".
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Down", "Return" }));
    QStringList objects;
    QList<QIfPtr<IfCmd>> arms;
    ASSERT_TRUE(fake.waitFor([&] {
        objects.clear();
        arms = road.requests(fake, IfAlarmSystemArmZone::IID, &objects);
        return !arms.isEmpty();
    }, 30000)) << describe(hux);
    EXPECT_EQ(objects.value(0), "zone..live..0..kols..0");
    const QIfPtr<IfAlarmSystemArmZone> disarm = arms[0].query<IfAlarmSystemArmZone>();
    ASSERT_TRUE(disarm);
    EXPECT_FALSE(disarm->req().on);
    EXPECT_FALSE(disarm->req().force);

    // The boiler at 21.5 degrees: its text in a band over the camera's cell, 1.5 band heights above
    // the cell's last row; with the overlays off the same region shows the cell alone.
    ASSERT_TRUE(road.temperature(fake, events, 21500));
    shot = openbox.screenshot();
    const QRect cell = blackCell(shot);
    ASSERT_GT(cell.width(), 800) << (shot.save(desk.folder() + "/cell.png"), "no camera cell");
    const int bw = std::min(qRound(0.75 * cell.width()), 360);
    const int bh = std::min(cell.height() / 20, 20);
    const QRect band(cell.left() + (cell.width() - bw) / 2, cell.bottom() + int(-1.5 * bh), bw, bh);
    QDeadlineTimer drawn = hux_test::scaledDeadline(30000);
    while (bandPixels(shot, band) == 0 && !drawn.hasExpired()) {
        QThread::msleep(300);
        shot = openbox.screenshot();
    }
    shot.save(desk.folder() + "/band.png");
    ASSERT_GT(bandPixels(shot, band), 20) << "no text in the band " << band.x() << "," << band.y() << " " << bw
                                          << "x" << bh << " of the cell " << cell.width() << "x" << cell.height()
                                          << "\n" << describe(hux);
    EXPECT_EQ(bandPixels(shot, band.translated(0, -3 * bh)), 0) << "only the band";
    const QImage on = shot.copy(band);
    ASSERT_TRUE(hand::chooseFromMenu(display, kApplicationMenu, kShowOverlaysEntry)) << describe(hux);
    QDeadlineTimer hidden = hux_test::scaledDeadline(30000);
    while (bandPixels(shot = openbox.screenshot(), band) != 0 && !hidden.hasExpired())
        QThread::msleep(300);
    shot.save(desk.folder() + "/overlaysoff.png");
    EXPECT_EQ(bandPixels(shot, band), 0) << "the band is still drawn with the overlays off";
    EXPECT_NE(shot.copy(band), on);

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
