// The scheduler's analytics counter event in the real program over the fake recorder's stateful
// analytics (families/kolsvca.py), whose "object.vca.counters" holds the counter "Entry": the
// administrator adds a task in the task editor, drags "Counter alarm" onto its events and fills the
// "VCA Counter" dialog that opens with the mouse and typed entry texts: the recorder, its counter
// "Entry" (read from the recorder for the dialog), "is greater than" 5. The scheduler keeps the item
// (read back over the HTTP API). With "Show message" dragged onto the task's actions, a counting
// period of the recorder's counter that ends at 3 shows nothing, one that ends at 7 shows the message.
#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdoorserver.h"
#include "huxmessagecentre.h"

#include "vca/qvcamessages.h"

#include <QtCore/QJsonArray>
#include <QtXml/QDomDocument>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
using huxdoorserver::DoorServer;
using huxmessagecentre::messageWindow;
namespace hand = huxcolourdesk::hand;

namespace {

// Places on the 1920 x 1080 screen of the maximised window (as the scheduler roads have them): the
// "Configuration" tab, the application menu and its administrator entry, the page's "Add new task";
// the editor's "1. Events" and "2. Actions" tabs, the list where items are dropped, in its catalogue
// "Counter alarm" and "Show message", and the message dialog's "Ok".
const QPoint kConfigurationTab(928, 17);
const QPoint kApplicationMenu(1775, 26);
const QPoint kEnterAdministrator(1779, 38);
const QPoint kAddTask(1718, 1026);
const QPoint kEventsTab(451, 603);
const QPoint kEventDrop(989, 791);
const QPoint kActionsTab(708, 603);
const QPoint kCounterAlarm(1730, 453);
const QPoint kShowMessage(1734, 546);
const QPoint kMessageOk(1200, 629);
// In the "VCA Counter" dialog, from the window's place as xdotool gives it (where the window
// manager's frame begins to hold it): the device, counter and operation boxes and the value field.
const QPoint kDeviceBox(241, 3);
const QPoint kCounterBox(256, 34);
const QPoint kOperationBox(201, 65);
const QPoint kValueField(376, 65);

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

QString hex(const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); }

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

// Takes a combo box's entry by its text once its list is open: the click opens the list (a new window
// of the program), typing the text's beginning makes that entry current (the list's own search), and
// Return takes it. False when no list opened (an empty box opens none).
bool chooseEntry(const QString& display, QPoint combo, const QString& text)
{
    const int before = hand::programWindows(display).size();
    if (!click(display, combo))
        return false;
    QDeadlineTimer opened = hux_test::scaledDeadline(10000);
    while (hand::programWindows(display).size() <= before && !opened.hasExpired())
        QThread::msleep(100);
    if (hand::programWindows(display).size() <= before)
        return false;
    QThread::msleep(300);
    if (!xdotool(display, { "type", "--delay", "60", text }) || !xdotool(display, { "sleep", "0.3", "key", "Return" }))
        return false;
    QDeadlineTimer closed = hux_test::scaledDeadline(10000);
    while (hand::programWindows(display).size() > before && !closed.hasExpired())
        QThread::msleep(100);
    return hand::programWindows(display).size() <= before;
}

// The recorder's counter at the value, then the end of its counting period: the counter's report
// of the value and its reset report, which carries the value it reached, posted on its analytics
// object.
bool countTo(FakeKolsServer& fake, int socket, int value)
{
    const int before = fake.events(QStringLiteral("vca_posted")).size();
    const QString iid = hex(IfVcaEventNotify::IID);
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    fake.command({ { "cmd", "vca_counter" }, { "sock", socket }, { "notify_iid", iid }, { "name", "Entry" },
        { "value", value }, { "time", now } });
    fake.command({ { "cmd", "vca_counter_reset" }, { "sock", socket }, { "notify_iid", iid }, { "name", "Entry" },
        { "time", now + 1000 } });
    return fake.waitFor([&] { return fake.events(QStringLiteral("vca_posted")).size() >= before + 2; });
}

} // namespace

TEST(HuxVcaSchedulerRoad, TheCounterAlarmMadeInTheTaskEditorRunsTheTaskWhenTheCounterPassesItsValue)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    {
        const QJsonObject counter { { "name", "Entry" }, { "camera", 0 }, { "resetConfig", 0 },
            { "incRules", QJsonArray() }, { "decRules", QJsonArray() }, { "rect", QJsonArray { 0, 0, 0, 0 } } };
        const int before = fake.events(QStringLiteral("ok")).size();
        fake.command({ { "cmd", "vca_store" }, { "info_iid", hex(IfVcaGetInfo::IID) },
            { "get_counters_iid", hex(IfVcaGetCounterConfig::IID) }, { "set_counters_iid", hex(IfVcaSetCounterConfig::IID) },
            { "info", QJsonObject() }, { "counters", QJsonArray { counter } }, { "values", QJsonObject { { "Entry", 0 } } } });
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
        schema->data().schema = FakeKolsServer::integrationSchema();
        ASSERT_TRUE(server.notify(fake, events, QString(), schema.get()));
    }
    keepChannelStates(fake, events);
    fake.settle(3000);

    // Administrator mode, "Task scheduler", "Add new task": "Counter".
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
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Counter" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Task info"));
    ASSERT_TRUE(click(display, kEventsTab));
    fake.settle(1000);
    openbox.screenshot().save(desk.folder() + "/editor.png");

    // "Counter alarm" dragged onto the events: its dialog asks the recorder's counters once a device
    // is chosen. Each box's entry is taken by its text (a plain combo box gives its arrow keys to the
    // program's shortcuts).
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        ASSERT_TRUE(drag(display, kCounterAlarm, kEventDrop));
        opened = hand::waitForWindow(display, "VCA Counter", 15000);
    }
    ASSERT_TRUE(opened) << (openbox.screenshot().save(desk.folder() + "/noevent.png"), "") << describe(hux);
    const QRect dialog = hand::settledWindowPlace(display, "VCA Counter");
    fake.settle(1000);
    openbox.screenshot().save(desk.folder() + "/dialog.png");
    // The new item offers the recorder, whose schema names its counters object.
    const int port = desk.httpPort();
    const QString local = QStringLiteral("127.0.0.1");
    QByteArray body;
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTasks", "{}", &body), 200);
    const QJsonArray tasks = QJsonDocument::fromJson(body).object().value("taskList").toArray();
    ASSERT_EQ(tasks.size(), 1) << body.toStdString();
    const QString taskId = tasks[0].toObject().value("id").toString();
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTaskItem",
                  QStringLiteral(R"({"id":"%1"})").arg(taskId).toUtf8(), &body),
        200);
    QStringList eventItems = items(QJsonDocument::fromJson(body).object().value("events").toString());
    ASSERT_EQ(eventItems.size(), 1) << body.toStdString();
    const QString eventId = eventItems[0].section('=', 0, 0);
    const QByteArray itemRequest
        = QStringLiteral(R"({"taskId":"%1","eventId":"%2","deviceToDescribe":""})").arg(taskId, eventId).toUtf8();
    ASSERT_EQ(apiStatus(local, port, "scheduler", "VcaGetSchedulerCounter", itemRequest, &body), 200) << body.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(body).object().value("devices").toArray().size(), 1) << body.toStdString();
    const int read = fake.events(QStringLiteral("vca_counters")).size();
    ASSERT_TRUE(chooseEntry(display, dialog.topLeft() + kDeviceBox, "Gate"))
        << (openbox.screenshot().save(desk.folder() + "/nodevices.png"), "no list of devices in the dialog at ")
        << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x" << dialog.height() << "\n" << describe(hux);
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("vca_counters")).size() > read; }, 20000))
        << (openbox.screenshot().save(desk.folder() + "/nodevice.png"), "the recorder's counters were not read")
        << describe(hux);
    fake.settle(1500);
    ASSERT_TRUE(chooseEntry(display, dialog.topLeft() + kCounterBox, "Entry"))
        << (openbox.screenshot().save(desk.folder() + "/nocounters.png"), "no list of counters");
    fake.settle(500);
    ASSERT_TRUE(chooseEntry(display, dialog.topLeft() + kOperationBox, "is g"))
        << (openbox.screenshot().save(desk.folder() + "/nooperations.png"), "no list of tests");
    fake.settle(500);
    ASSERT_TRUE(click(display, dialog.topLeft() + kValueField));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "60", "5" }));
    fake.settle(500);
    openbox.screenshot().save(desk.folder() + "/filled.png");
    ASSERT_TRUE(xdotool(display, { "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "VCA Counter"))
        << (openbox.screenshot().save(desk.folder() + "/typed.png"), "");

    // What the scheduler keeps, over the HTTP API: the task's one event, its counter and test.
    QDeadlineTimer stored = hux_test::scaledDeadline(30000);
    do {
        ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTaskItem",
                      QStringLiteral(R"({"id":"%1"})").arg(taskId).toUtf8(), &body),
            200);
        eventItems = items(QJsonDocument::fromJson(body).object().value("events").toString());
    } while (!(eventItems.size() == 1 && eventItems[0].contains("Entry")) && !stored.hasExpired()
        && (QThread::msleep(100), true));
    ASSERT_EQ(eventItems.size(), 1) << body.toStdString();
    EXPECT_EQ(eventItems[0].section('=', 1).toStdString(), "Counter: \"Entry\" value exceeds 5");
    EXPECT_EQ(eventItems[0].section('=', 0, 0), eventId);
    ASSERT_EQ(apiStatus(local, port, "scheduler", "VcaGetSchedulerCounter", itemRequest, &body), 200) << body.toStdString();
    const QJsonObject item = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(item.value("deviceId").toString(), "kols.001") << body.toStdString();
    EXPECT_EQ(item.value("counterName").toString(), "Entry");
    EXPECT_EQ(item.value("triggerValue").toInt(), 5);
    EXPECT_EQ(item.value("triggerOp").toInt(), 1);
    EXPECT_EQ(item.value("counters").toArray(), (QJsonArray { "Entry" })) << "the recorder's counters";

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
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "60", "Crowd" }));
    ASSERT_TRUE(click(display, kMessageOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Show message"))
        << (openbox.screenshot().save(desk.folder() + "/messagetyped.png"), "");
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTaskItem",
                  QStringLiteral(R"({"id":"%1"})").arg(taskId).toUtf8(), &body),
        200);
    ASSERT_EQ(items(QJsonDocument::fromJson(body).object().value("actions").toString()).size(), 1) << body.toStdString();

    // A counting period that ends at 3 runs nothing (no message while the recorder's reports are
    // read for a while after it); one that ends at 7 passes 5 and the message is shown.
    ASSERT_TRUE(messageWindow(openbox.screenshot()).isEmpty()) << "a message before any counter report";
    ASSERT_TRUE(countTo(fake, events, 3));
    fake.settle(3000);
    QImage shot = openbox.screenshot();
    EXPECT_TRUE(messageWindow(shot).isEmpty()) << (shot.save(desk.folder() + "/three.png"), "")
                                               << "a value below the threshold ran the task";
    ASSERT_TRUE(countTo(fake, events, 7));
    QRect shown;
    QDeadlineTimer ran = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        shot = openbox.screenshot();
    } while ((shown = messageWindow(shot)).isEmpty() && !ran.hasExpired());
    shot.save(desk.folder() + "/seven.png");
    EXPECT_FALSE(shown.isEmpty()) << "the counter past its value ran nothing\n" << describe(hux);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
