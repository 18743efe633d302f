// The doors road in the real program on the grid's desk: the fake recording server "kols.001" with its
// doors joins the server list, its door 3 "Gate" is linked to the desk's green camera through the real
// device-settings plugin, and the window shows that camera alone. The server reports the door forced
// open: once the operator has made the server the current device (quick access), the cell shows the
// door's icon group in its lower right corner with the red door icon; a click on the group opens the
// door's mode menu, and "Unlocked" reaches the server as DoorSetMode for door 3, mode 2.
#include "huxcolourdesk.h"

#include "devicesettings/qdevicesettingsmessages.h"
#include "general/qchannelstatemessages.h"
#include "qbinio.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

namespace {

// The green camera: the door's group is told apart from it by colour.
const int kCamera = 1;
const QRgb kGreen = qRgb(0, 0xff, 0);

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// The bounding box of the pixels near the colour.
QRect boxOf(const QImage& shot, QRgb colour)
{
    int left = shot.width(), top = shot.height(), right = -1, bottom = -1;
    for (int y = 0; y < shot.height(); y += 1) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if (huxcolourdesk::nearColour(line[x], colour, 24)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The door group's rectangle in a cell of that place: the lower right corner, the first group.
QRect groupRect(const QRect& cell)
{
    const int w = cell.width();
    const int h = cell.height();
    const int g = std::min({ w / 21, h / 15, 64 });
    const int mx = std::min(w / 30 + 1, 64);
    const int my = std::min(h / 40 + 1, 64);
    const int right = cell.right() - mx;
    const int top = cell.bottom() - (2 * g + my);
    return QRect(QPoint(right - 3 * g, top), QPoint(right - 1, top + 2 * g - 1));
}

// How many pixels of the rectangle are red, as the door icon's fill.
int redPixels(const QImage& shot, const QRect& rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb c = shot.valid(x, y) ? shot.pixel(x, y) : 0;
            n += qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
        }
    return n;
}

class DoorsRoad
{
public:
    DoorsRoad()
    {
        m_app.setIoManager(&m_io);
        registerCmdServerMessages(&m_io);
        registerMessageFamilies(&m_io);
        registerDeviceSettingsMessages(&m_io);
        m_io.init(&m_app);
    }
    QIoManager* io() { return &m_io; }
    // A notification of the server's object (its own name), on the event socket.
    bool notify(FakeKolsServer& fake, int socket, const QString& object, IfMsg* message)
    {
        QByteArray payload;
        if (!QCmdSerializer(&m_io).writeMessage(object, message, &payload))
            return false;
        fake.send(socket, quint32(1501), payload);
        return true;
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

TEST(HuxDoors, AForcedDoorShowsItsRedIconOverItsCameraAndItsMenuUnlocksItAtTheServer)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(ColourDesk::cameraView(kCamera));
    {
        QSettings keys(desk.settingsPath() + "/local/keyboardShortcuts.ini", QSettings::IniFormat);
        keys.setValue("keyboardShortcuts.default/actions",
            QVariantMap { { QString::number(Qt::Key_F9), "QuickAccessAction.quickcurrentdevice" } });
        keys.setValue("keyboardShortcuts.default/modified", 1);
    }
    FakeKolsServer& fake = desk.kols();
    fake.reply(IfDoorSetMode::IID, 1);
    DoorsRoad road;

    int firstEvents = 0;
    // A first run takes the server into its list; the next one starts with it, its settings object
    // (of the device-settings plugin) among the engine's objects.
    {
        HuxRun first(desk.program(), desk.folder());
        ASSERT_TRUE(first.start(ColourDesk::arguments()));
        ASSERT_TRUE(first.waitFor("> load")) << describe(first);
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString() << describe(first);
        firstEvents = waitForEventLogin(fake, 30000);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    // The event socket of this run (the first run's went with it).
    int events = 0;
    ASSERT_TRUE(fake.waitFor([&] {
        events = waitForEventLogin(fake, 1000);
        return events != 0 && events != firstEvents;
    }, 60000)) << describe(hux);
    const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(road.io());
    ASSERT_TRUE(schema);
    schema->data().schema = FakeKolsServer::integrationSchema();
    ASSERT_TRUE(road.notify(fake, events, QString(), schema.get()));

    // Door 3 linked to the camera, through the server's settings object of the device-settings plugin.
    const QIfPtr<IfDeviceSettingsForChannel> link = makeMessage<IfDeviceSettingsForChannel>(road.io());
    ASSERT_TRUE(link);
    link->data().camera = ColourDesk::cameraView(kCamera);
    QBinIoWriter writer(link->dataSize());
    ASSERT_TRUE(link->writeData(writer));
    const QJsonObject item { { "uuid", QString::fromLatin1(qGuidToRfc4122(IfDeviceSettingsForChannel::IID).toBase64()) },
        { "data", QString::fromLatin1(writer.bytes().toBase64()) } };
    const QByteArray body
        = QJsonDocument(QJsonObject { { "id", "door.3" }, { "msg", item } }).toJson(QJsonDocument::Compact);
    QByteArray answer;
    QDeadlineTimer linked(30000);
    while (!(answer = apiCall(desk.httpPort(), "settings&device=kols.001", "DeviceSettingsSetData", body)).contains("{")
        && !linked.hasExpired())
        QThread::msleep(200);
    ASSERT_TRUE(answer.contains("{")) << answer.toStdString() << describe(hux);

    // The server's door: forced open, locked, "Locked" and "Unlocked" allowed.
    const QIfPtr<IfDoorChangedNotify> forced = makeMessage<IfDoorChangedNotify>(road.io());
    ASSERT_TRUE(forced);
    forced->data().alarmState = 11;
    forced->data().mode = 1;
    forced->data().physicalState = 21;
    forced->data().lastAccessState = 47;
    forced->data().supportedActions = { 1, 2 };
    ASSERT_TRUE(road.notify(fake, events, QStringLiteral("door..live..0..kols..3"), forced.get()));

    // The server becomes the current device: its entry (the second, after the workstation) in the quick-access list of devices.
    QImage shot;
    QRect cell;
    QRect group;
    QDeadlineTimer shown(90000);
    int attempts = 0;
    while (!shown.hasExpired()) {
        if (attempts++ % 10 == 0) {
            xdotool(display, { "search", "--sync", "--name", "Desk", "windowactivate", "--sync" });
            xdotool(display, { "key", "F9", "sleep", "1", "type", "--delay", "100", "2" });
            xdotool(display, { "sleep", "1", "key", "Return" });
        }
        shot = openbox.screenshot();
        cell = boxOf(shot, kGreen);
        if (cell.width() > 300 && cell.height() > 200) {
            group = groupRect(cell);
            const int g = group.height() / 2;
            // The door icon: the group's first square.
            if (redPixels(shot, QRect(group.topLeft(), QSize(g, g))) > g * g / 4)
                break;
        }
        QThread::msleep(500);
    }
    ASSERT_FALSE(group.isNull()) << (shot.save(desk.folder() + "/doors.png"), "no green cell") << describe(hux);
    const int g = group.height() / 2;
    ASSERT_GT(redPixels(shot, QRect(group.topLeft(), QSize(g, g))), g * g / 4)
        << (shot.save(desk.folder() + "/doors.png"), "no red door icon in ") << group.x() << "," << group.y() << " "
        << group.width() << "x" << group.height() << " of the cell " << cell.width() << "x" << cell.height() << "\n"
        << describe(hux);
    EXPECT_EQ(redPixels(shot, QRect(group.topLeft() - QPoint(0, 3 * g), QSize(g, g))), 0) << "one group only";

    // A click on the group: the door's menu; "Unlocked" (after "Locked" and the separator).
    const QPoint door = group.topLeft() + QPoint(g / 2, g / 2);
    ASSERT_TRUE(huxcolourdesk::hand::click(display, door));
    ASSERT_TRUE(huxcolourdesk::hand::waitForPopupAt(display, door + QPoint(20, 20), 1)) << describe(hux);
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Down", "Down", "Return" }));
    QStringList objects;
    QList<QIfPtr<IfCmd>> modes;
    ASSERT_TRUE(fake.waitFor([&] {
        objects.clear();
        modes = road.requests(fake, IfDoorSetMode::IID, &objects);
        return !modes.isEmpty();
    }, 30000)) << describe(hux);
    EXPECT_EQ(objects.value(0), "door..live..0..kols..3");
    const QIfPtr<IfDoorSetMode> unlock = modes[0].query<IfDoorSetMode>();
    ASSERT_TRUE(unlock);
    EXPECT_EQ(unlock->req().index, 3);
    EXPECT_EQ(unlock->req().newMode, 2);

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().right(4000).toStdString();
}
