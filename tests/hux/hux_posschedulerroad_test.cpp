// The scheduler's POS event in the real program: with the fake recording server "kols.001" added
// (its POS manager "object.pos.manager" named in its schema), the administrator adds a task in the
// task editor, drags "POS event" onto its events and fills the "POS" dialog that opens: "cola" as the
// name. The scheduler keeps the item (read back over the HTTP API). With "Show message" dragged onto
// the task's actions, a receipt line named "beer" posted by the server on its POS manager shows
// nothing, one named "cola" shows the message.
#include "huxcolourdesk.h"
#include "huxmessagecentre.h"
#include "huxconfigtree.h"

#include "fakekolspos.h"
#include "pos/qposmessages.h"

#include <QtCore/QJsonArray>
#include <QtXml/QDomDocument>

using huxcolourdesk::ColourDesk;
using huxmessagecentre::messageWindow;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

const QString kCamera = QStringLiteral("video..live..0..kols.001..0");
// Places on the 1920 x 1080 screen of the maximised window (as the scheduler road has them): the
// "Configuration" tab, the application menu and its administrator entry, the page's "Add new task"
// (its "Task scheduler" row of the configuration tree is found by its text); the editor's "1. Events"
// tab, its list, where items are dropped, and in its catalogue the "POS event" entry.
const QPoint kConfigurationTab(928, 17);
const QPoint kApplicationMenu(1775, 26);
const QPoint kEnterAdministrator(1779, 38);
const QPoint kAddTask(1718, 1026);
const QPoint kEventsTab(451, 603);
const QPoint kEventDrop(989, 791);
const QPoint kActionsTab(708, 603);
const QPoint kShowMessage(1734, 546);
// The "Show message" dialog's "Ok" (the window manager centres it on the screen).
const QPoint kMessageOk(1200, 629);
const QPoint kPosEvent(1730, 397);
// In the "POS" dialog, from its window's top left: the "Name contains:" field.
const QPoint kNameField(200, 160);

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// A press, a few moves past the drag distance, and the release over the target.
bool drag(const QString& display, QPoint from, QPoint to)
{
    const QPoint step = (to - from) / 3;
    return xdotool(display,
        { "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1", "sleep", "0.3",
            "mousemove", QString::number(from.x() - 15), QString::number(from.y() + 6), "sleep", "0.3",
            "mousemove", QString::number(from.x() + step.x()), QString::number(from.y() + step.y()), "sleep",
            "0.3", "mousemove", QString::number(to.x() + 10), QString::number(to.y() - 10), "sleep", "0.3",
            "mousemove", QString::number(to.x()), QString::number(to.y()), "sleep", "0.5", "mouseup", "1" });
}

bool click(const QString& display, QPoint at)
{
    return xdotool(display,
        { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "1", "sleep",
            "0.7" });
}

// The "object=text" of every item of an XML tree text, depth first.
QStringList items(const QString& xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return { "not XML" };
    QStringList out;
    std::function<void(const QDomElement&)> walk = [&](const QDomElement& e) {
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.hasAttribute("object"))
                out << c.attribute("object") + "=" + c.attribute("text");
            walk(c);
        }
    };
    walk(document.documentElement());
    return out;
}

// The store's configuration: two event types and terminal 0 on camera 0.
bool store(FakeKolsServer& fake)
{
    using FakeKolsPos::hex;
    const QJsonObject type { { "supported", true }, { "isName", true }, { "isTotalPrice", true } };
    QJsonArray cells;
    cells.append(QJsonArray { 0, 0 });
    const QJsonObject cmd { { "cmd", "pos_store" }, { "query_iid", hex(IfPosEventQuery::IID) },
        { "cashiers_iid", hex(IfPosCashiersQuery::IID) }, { "config_iid", hex(IfPosGetConfig::IID) },
        { "cams_iid", hex(IfPosGetCamOverlay::IID) }, { "events", QJsonArray() },
        { "names", QJsonArray { "Open", "Item" } }, { "types", QJsonArray { type, type } },
        { "cams", QJsonArray { QJsonObject { { "posId", 0 }, { "info", cells } } } },
        { "cashiers", QJsonArray() } };
    const int before = fake.events(QStringLiteral("ok")).size();
    fake.command(cmd);
    return fake.waitFor([&] { return fake.events(QStringLiteral("ok")).size() > before; });
}

class PosServer
{
public:
    PosServer()
    {
        m_app.setIoManager(&m_io);
        registerCmdServerMessages(&m_io);
        registerMessageFamilies(&m_io);
        m_io.init(&m_app);
    }
    ~PosServer() { m_io.exit(); }
    QIoManager* io() { return &m_io; }
    bool notify(FakeKolsServer& fake, int socket, const QString& object, IfMsg* message)
    {
        QByteArray payload;
        if (!QCmdSerializer(&m_io).writeMessage(object, message, &payload))
            return false;
        fake.send(socket, quint32(1501), payload);
        return true;
    }
    // The schema with the POS type: terminal 0 "Till".
    bool schema(FakeKolsServer& fake, int socket)
    {
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&m_io);
        if (!schema)
            return false;
        schema->data().schema = FakeKolsServer::integrationSchema().replace(QStringLiteral("</types>"),
            QStringLiteral("<type id=\"pos\" name=\"POS\" liveMask=\"1\"><item number=\"0\" name=\"Till\"/></type></types>"));
        return notify(fake, socket, QString(), schema.get());
    }
    // A receipt line of terminal 0 on the server's POS manager.
    bool post(FakeKolsServer& fake, int socket, const QString& name)
    {
        const QIfPtr<IfPosEventNotify> note = makeMessage<IfPosEventNotify>(&m_io);
        if (!note)
            return false;
        note->data().event.id = ++m_id;
        note->data().event.posId = 0;
        note->data().event.type = 1;
        note->data().event.name = name;
        note->data().event.totalPrice = 150;
        note->data().event.time = QDateTime::currentMSecsSinceEpoch();
        note->data().event.textOSD = name + QStringLiteral("  1.50");
        return notify(fake, socket, QStringLiteral("object.pos.manager..kols"), note.get());
    }

private:
    FakeApp m_app;
    QIoManager m_io;
    int m_id = 0;
};


} // namespace

TEST(HuxPosSchedulerRoad, ThePosEventMadeInTheTaskEditorRunsTheTaskOnAMatchingReceiptLine)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    ASSERT_TRUE(store(fake));
    desk.showInWindow(kCamera);
    PosServer server;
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
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    int events = waitForNextEventLogin(fake, lastEvents, 60000);
    ASSERT_NE(events, 0) << describe(hux);
    ASSERT_TRUE(server.schema(fake, events));
    keepChannelStates(fake, events);
    fake.settle(3000);

    // Administrator mode, "Task scheduler", "Add new task": "Pos".
    ASSERT_TRUE(click(display, kConfigurationTab));
    ASSERT_TRUE(hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator));
    bool asked = false;
    for (int attempt = 0; attempt < 10 && !asked; ++attempt) {
        if (!huxconfigtree::chooseRow(display, openbox, "Task scheduler", nullptr, 5000))
            continue;
        ASSERT_TRUE(click(display, kAddTask));
        asked = hand::waitForWindow(display, "Task info", 5000);
    }
    ASSERT_TRUE(asked) << (openbox.screenshot().save(desk.folder() + "/task.png"), "");
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Pos" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Task info"));
    ASSERT_TRUE(click(display, kEventsTab));
    fake.settle(1000);
    openbox.screenshot().save(desk.folder() + "/editor.png");

    // "POS event" dragged onto the events: its dialog, "cola" as the name, OK.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        ASSERT_TRUE(drag(display, kPosEvent, kEventDrop));
        opened = hand::waitForWindow(display, "POS", 15000);
    }
    ASSERT_TRUE(opened) << (openbox.screenshot().save(desk.folder() + "/noevent.png"), "") << describe(hux);
    const QRect dialog = hand::settledWindowPlace(display, "POS");
    fake.settle(1000);
    openbox.screenshot().save(desk.folder() + "/dialog.png");
    ASSERT_TRUE(click(display, dialog.topLeft() + kNameField));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "60", "cola" }));
    ASSERT_TRUE(xdotool(display, { "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "POS"))
        << (openbox.screenshot().save(desk.folder() + "/typed.png"), "");

    // What the scheduler keeps, over the HTTP API: the task's one event, its filter.
    const int port = desk.httpPort();
    const QString local = QStringLiteral("127.0.0.1");
    QByteArray body;
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTasks", "{}", &body), 200);
    const QJsonArray tasks = QJsonDocument::fromJson(body).object().value("taskList").toArray();
    ASSERT_EQ(tasks.size(), 1) << body.toStdString();
    const QString taskId = tasks[0].toObject().value("id").toString();
    QStringList eventItems;
    QDeadlineTimer stored = hux_test::scaledDeadline(30000);
    do {
        ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTaskItem",
                      QStringLiteral(R"({"id":"%1"})").arg(taskId).toUtf8(), &body),
            200);
        eventItems = items(QJsonDocument::fromJson(body).object().value("events").toString());
    } while (!(eventItems.size() == 1 && eventItems[0].endsWith("=POS event received")) && !stored.hasExpired()
        && (QThread::msleep(100), true));
    ASSERT_EQ(eventItems.size(), 1) << body.toStdString();
    EXPECT_EQ(eventItems[0].section('=', 1).toStdString(), "POS event received") << "the item has no device";
    const QString eventId = eventItems[0].section('=', 0, 0);
    ASSERT_EQ(apiStatus(local, port, "scheduler", "PosGetSchedulerEvent",
                  QStringLiteral(R"({"taskId":"%1","eventId":"%2","infoDevice":""})").arg(taskId, eventId).toUtf8(), &body),
        200)
        << body.toStdString();
    const QJsonObject filter = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(filter.value("deviceId").toString(), "kols.001") << body.toStdString();
    EXPECT_EQ(filter.value("name").toString(), "cola");
    EXPECT_EQ(filter.value("posId").toInt(), -1);
    EXPECT_EQ(filter.value("eventType").toInt(), -1);
    EXPECT_EQ(filter.value("minPrice").toInt(), 0);
    EXPECT_EQ(filter.value("maxPrice").toInt(), 0);

    // The task's action: "Show message" dragged onto the actions, its text typed, OK.
    ASSERT_TRUE(click(display, kActionsTab));
    opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        ASSERT_TRUE(drag(display, kShowMessage, kEventDrop));
        opened = hand::waitForWindow(display, "Show message", 15000);
    }
    ASSERT_TRUE(opened) << (openbox.screenshot().save(desk.folder() + "/nomessage.png"), "") << describe(hux);
    hand::settledWindowPlace(display, "Show message");
    fake.settle(1000);
    openbox.screenshot().save(desk.folder() + "/message.png");
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "60", "Sold" }));
    ASSERT_TRUE(click(display, kMessageOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Show message"))
        << (openbox.screenshot().save(desk.folder() + "/messagetyped.png"), "");
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTaskItem",
                  QStringLiteral(R"({"id":"%1"})").arg(taskId).toUtf8(), &body),
        200);
    ASSERT_EQ(items(QJsonDocument::fromJson(body).object().value("actions").toString()).size(), 1) << body.toStdString();

    // "beer" runs nothing: no message while the server's reports are read for a while after it;
    // "cola" shows the message.
    ASSERT_TRUE(messageWindow(openbox.screenshot()).isEmpty()) << "a message before any receipt line";
    ASSERT_TRUE(server.post(fake, events, QStringLiteral("beer")));
    fake.settle(3000);
    QImage shot = openbox.screenshot();
    EXPECT_TRUE(messageWindow(shot).isEmpty()) << (shot.save(desk.folder() + "/beer.png"), "") << "a line of another name ran the task";
    ASSERT_TRUE(server.post(fake, events, QStringLiteral("cola")));
    QRect shown;
    QDeadlineTimer ran = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        shot = openbox.screenshot();
    } while ((shown = messageWindow(shot)).isEmpty() && !ran.hasExpired());
    shot.save(desk.folder() + "/cola.png");
    EXPECT_FALSE(shown.isEmpty()) << "the matching line ran nothing\n" << describe(hux);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}
