// The door scheduler dialogs in the real program on the grid's desk: with the fake recording server
// "kols.001" added (its door-events and door-manager objects named in its schema beside door 3
// "Gate"), the administrator adds a task in the task editor and drags "Access control event" onto its
// events. The dialog that opens asks the engine's own scheduler item, which asks the server's door
// manager for its doors and card users: the door, a card and the user chosen there and OK are kept
// by the scheduler (read back over the HTTP API) and shown again when the item's dialog is opened
// once more. "Change door state" on the task's actions: door 3, "Unlocked" for 7 seconds, then
// "Locked", kept and shown again the same way.
#include "huxdoorserver.h"
#include "huxtaskeditor.h"

#include "fakekolsrequests.h"

#include <QtCore/QJsonArray>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
using huxdoorserver::DoorServer;
namespace hand = huxcolourdesk::hand;

namespace {

// Both dialogs' title.
const QString kDialog = QStringLiteral("Configuration");
// The door controller that carries door 3 as the server's door manager names it, and its card user.
const QString kController = QStringLiteral("subdevice.acs.kols.001");
const qint64 kUserId = 7;
const char* const kUserName = "Anna Nowak";

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// The server's door manager ("object.doors.manager") from now on: "DoorGetShortInfo" answers with
// door 3 "Gate" of its controller and one card user.
void serveShortInfo(FakeKolsServer& fake, IfIoManager* io)
{
    IfDoorGetShortInfo* created = nullptr;
    ASSERT_TRUE(io->create(&created));
    const QIfPtr<IfDoorGetShortInfo> answer = QIfPtr<IfDoorGetShortInfo>::adopt(created);
    QDoorShortInfo gate;
    gate.index = 3;
    gate.name = QStringLiteral("Gate");
    gate.deviceId = kController;
    QDoorUserInfo user;
    user.dbId = kUserId;
    user.name = QString::fromUtf8(kUserName);
    answer->res().doors = { gate };
    answer->res().users = { user };
    answer->setResult(true);
    fake.reply(IfDoorGetShortInfo::IID, 1, kolsResponseBody(io, answer.get()));
}

int countOf(const QString& display, const QImage& shot, const QRect& area, const QString& text)
{
    return huxtaskeditor::placesOf(display, shot, area, text).size();
}

// The dialog on the screen from its place as xdotool gives it (where the window manager's frame
// begins to hold it, about its first row), with its title bar and margins.
QRect dialogArea(const QRect& place) { return place.adjusted(-10, -60, 10, 10); }

// The field right of the form's label in the dialog: the label found by its text, the field's middle
// two thirds across the dialog on its row.
QPoint fieldOf(const QString& display, const QImage& shot, const QRect& dialog, const QString& label)
{
    const QVector<QRect> places = huxtaskeditor::placesOf(display, shot, dialog, label);
    return places.isEmpty() ? QPoint() : QPoint(dialog.left() + dialog.width() * 2 / 3, places.first().center().y());
}

// A row of a tree box taken as an operator takes it: the box opened, the row found by its text in
// the list shown under the box and clicked.
::testing::AssertionResult clickInList(const QString& display, const WindowManagerProcess& wm, QPoint box,
    const QString& text)
{
    if (!hand::click(display, box))
        return ::testing::AssertionFailure() << "no click";
    const QRect list(box.x() - 400, box.y() + 8, 800, 400);
    QVector<QRect> rows;
    QDeadlineTimer opened = hux_test::scaledDeadline(10000);
    while ((rows = huxtaskeditor::placesOf(display, wm.screenshot(), list, text)).isEmpty() && !opened.hasExpired())
        QThread::msleep(300);
    if (rows.isEmpty())
        return ::testing::AssertionFailure() << "no \"" << text.toStdString() << "\" in the open list";
    if (!hand::click(display, rows.first().center()))
        return ::testing::AssertionFailure() << "no click";
    return ::testing::AssertionSuccess();
}

// The requests of the server's door manager so far, the object each was sent to in *objects.
int shortInfoRequests(DoorServer& server, FakeKolsServer& fake, QStringList* objects)
{
    objects->clear();
    return server.requests(fake, IfDoorGetShortInfo::IID, objects).size();
}

} // namespace

TEST(HuxDoorScheduler, TheDoorDialogsOfTheTaskEditorAskTheEngineItemsAndShowWhatOkKept)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(ColourDesk::cameraView(1));
    FakeKolsServer& fake = desk.kols();
    DoorServer server;
    serveShortInfo(fake, server.io());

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
    QString schema = FakeKolsServer::integrationSchema();
    schema.replace(QStringLiteral("<config>"),
        QStringLiteral("<config><item object=\"object.doors.events\"/><item object=\"object.doors.manager\"/>"));
    ASSERT_TRUE(server.prepare(desk, events, ColourDesk::cameraView(0), schema)) << describe(hux);
    fake.settle(3000);

    ASSERT_TRUE(huxtaskeditor::addTask(display, openbox, QStringLiteral("Door"))) << describe(hux);
    fake.settle(1000);
    openbox.screenshot().save(desk.folder() + "/editor.png");

    // "Access control event" onto the events: its dialog loads through the engine's item, which asks
    // the server's door manager (its own name of the object) for the doors and users it offers.
    ASSERT_TRUE(huxtaskeditor::dropUntilShown(display, openbox, "Access control event", kDialog))
        << (openbox.screenshot().save(desk.folder() + "/noevent.png"), "") << describe(hux);
    QStringList objects;
    ASSERT_TRUE(fake.waitFor([&] { return shortInfoRequests(server, fake, &objects) > 0; }, 30000))
        << "the engine's item did not ask the server's door manager\n" << describe(hux);
    EXPECT_EQ(objects.value(0), QStringLiteral("object.doors.manager..kols"));
    QRect dialog = dialogArea(hand::settledWindowPlace(display, kDialog));
    QImage shot;
    QPoint door;
    QDeadlineTimer loaded = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        door = fieldOf(display, shot = openbox.screenshot(), dialog, QStringLiteral("Door:"));
    } while (door.isNull() && !loaded.hasExpired());
    shot.save(desk.folder() + "/eventdialog.png");
    ASSERT_FALSE(door.isNull()) << "no \"Door:\" in the dialog at " << dialog.x() << "," << dialog.y() << " "
                                << dialog.width() << "x" << dialog.height();
    const QPoint user = fieldOf(display, shot, dialog, QStringLiteral("User:"));
    const QPoint card = fieldOf(display, shot, dialog, QStringLiteral("Card:"));
    ASSERT_FALSE(user.isNull() || card.isNull()) << "the form's rows";
    // The server's door and user are offered: each chosen by its text (a name not in the list selects
    // nothing and stays "All", which the read-back below sees).
    ASSERT_TRUE(hand::chooseByText(display, door, QStringLiteral("Gate")));
    fake.settle(500);
    ASSERT_TRUE(hand::chooseByText(display, user, QStringLiteral("Anna")));
    fake.settle(500);
    ASSERT_TRUE(hand::click(display, card));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "60", "7007" }));
    fake.settle(500);
    openbox.screenshot().save(desk.folder() + "/eventfilled.png");
    ASSERT_TRUE(xdotool(display, { "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, kDialog)) << (openbox.screenshot().save(desk.folder() + "/eventok.png"), "");

    // What the scheduler keeps, over the HTTP API: the task's one event and its filter, which the
    // engine's item gives with the server's doors and users again.
    const int port = desk.httpPort();
    const QString local = QStringLiteral("127.0.0.1");
    QByteArray body;
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTasks", "{}", &body), 200);
    const QJsonArray tasks = QJsonDocument::fromJson(body).object().value("taskList").toArray();
    ASSERT_EQ(tasks.size(), 1) << body.toStdString();
    const QString taskId = tasks[0].toObject().value("id").toString();
    const QByteArray taskRequest = QStringLiteral(R"({"id":"%1"})").arg(taskId).toUtf8();
    QStringList eventItems;
    QDeadlineTimer stored = hux_test::scaledDeadline(30000);
    do {
        ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTaskItem", taskRequest, &body), 200);
        eventItems = huxtaskeditor::items(QJsonDocument::fromJson(body).object().value("events").toString());
    } while (!(eventItems.size() == 1 && eventItems[0].endsWith("=New access control event received"))
        && !stored.hasExpired() && (QThread::msleep(100), true));
    ASSERT_EQ(eventItems.size(), 1) << body.toStdString();
    EXPECT_EQ(eventItems[0].section('=', 1).toStdString(), "New access control event received");
    const QString eventId = eventItems[0].section('=', 0, 0);
    ASSERT_EQ(apiStatus(local, port, "scheduler", "DoorGetSchedulerEvent",
                  QStringLiteral(R"({"taskId":"%1","eventId":"%2"})").arg(taskId, eventId).toUtf8(), &body),
        200)
        << body.toStdString();
    const QJsonObject filter = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(filter.value("doorNumber").toInt(), 3) << body.toStdString();
    EXPECT_EQ(filter.value("deviceId").toString(), kController);
    EXPECT_EQ(filter.value("cardNo").toString(), "7007");
    EXPECT_EQ(filter.value("userId").toVariant().toLongLong(), kUserId);
    EXPECT_EQ(filter.value("type").toInt(), -1);
    EXPECT_EQ(filter.value("state").toInt(), -1);
    EXPECT_EQ(filter.value("direction").toInt(), 0);
    EXPECT_EQ(filter.value("doors").toArray().size(), 1) << "the server's doors";
    EXPECT_EQ(filter.value("users").toArray().size(), 1) << "the server's users";

    // The item's dialog once more: the engine's item is asked again, and the form shows what was kept.
    const int asked = shortInfoRequests(server, fake, &objects);
    ASSERT_TRUE(huxtaskeditor::reopenFirst(display, kDialog)) << (openbox.screenshot().save(desk.folder() + "/again.png"), "");
    dialog = dialogArea(hand::settledWindowPlace(display, kDialog));
    EXPECT_TRUE(fake.waitFor([&] { return shortInfoRequests(server, fake, &objects) > asked; }, 30000))
        << "the reopened dialog did not reach the server's door manager";
    bool shown = false;
    QDeadlineTimer reloaded = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        shot = openbox.screenshot();
        shown = countOf(display, shot, dialog, QStringLiteral("Gate")) == 1
            && countOf(display, shot, dialog, QString::fromUtf8(kUserName)) == 1
            && countOf(display, shot, dialog, QStringLiteral("7007")) == 1;
    } while (!shown && !reloaded.hasExpired());
    shot.save(desk.folder() + "/eventagain.png");
    EXPECT_TRUE(shown) << "the kept door, user and card are not shown again";
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, kDialog));

    // "Change door state" onto the actions: door 3 "Gate" (in the tree of the devices' doors the
    // engine's item gives), "Unlocked", not for good but for 7 s, then the first state offered after
    // it, "Locked".
    ASSERT_TRUE(hand::click(display, huxtaskeditor::kActionsTab));
    fake.settle(1000);
    ASSERT_TRUE(huxtaskeditor::dropUntilShown(display, openbox, "Change door state", kDialog))
        << (openbox.screenshot().save(desk.folder() + "/noaction.png"), "") << describe(hux);
    dialog = dialogArea(hand::settledWindowPlace(display, kDialog));
    QPoint actionDoor;
    QDeadlineTimer opened = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        actionDoor = fieldOf(display, shot = openbox.screenshot(), dialog, QStringLiteral("Door:"));
    } while (actionDoor.isNull() && !opened.hasExpired());
    shot.save(desk.folder() + "/actiondialog.png");
    ASSERT_FALSE(actionDoor.isNull()) << "no \"Door:\" in the action's dialog";
    const QPoint state = fieldOf(display, shot, dialog, QStringLiteral("New state:"));
    const QPoint delay = fieldOf(display, shot, dialog, QStringLiteral("Release after:"));
    const QVector<QRect> persist = huxtaskeditor::placesOf(display, shot, dialog, QStringLiteral("Change permanently"));
    ASSERT_FALSE(state.isNull() || delay.isNull() || persist.isEmpty()) << "the form's rows";
    ASSERT_TRUE(clickInList(display, openbox, actionDoor, QStringLiteral("Gate")))
        << (openbox.screenshot().save(desk.folder() + "/doorlist.png"), "");
    fake.settle(500);
    ASSERT_TRUE(hand::chooseByText(display, state, QStringLiteral("Unl")));
    fake.settle(500);
    // "Change permanently" unticked, whichever way the new item came: a tick is dark inside its box,
    // left of its text.
    const QRect tick(persist.first().left() - 16, persist.first().center().y() - 2, 5, 5);
    if (hand::hasText(openbox.screenshot(), tick)) {
        ASSERT_TRUE(hand::click(display, persist.first().center()));
    }
    fake.settle(500);
    ASSERT_TRUE(hand::click(display, delay));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "60", "7" }));
    fake.settle(500);
    openbox.screenshot().save(desk.folder() + "/actionfilled.png");
    ASSERT_TRUE(xdotool(display, { "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, kDialog)) << (openbox.screenshot().save(desk.folder() + "/actionok.png"), "");

    QStringList actionItems;
    QDeadlineTimer kept = hux_test::scaledDeadline(30000);
    do {
        ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTaskItem", taskRequest, &body), 200);
        actionItems = huxtaskeditor::items(QJsonDocument::fromJson(body).object().value("actions").toString());
    } while (!(actionItems.size() == 1 && actionItems[0].contains("7 sec")) && !kept.hasExpired()
        && (QThread::msleep(100), true));
    ASSERT_EQ(actionItems.size(), 1) << body.toStdString();
    EXPECT_EQ(actionItems[0].section('=', 1).toStdString(), "Change Gate state for at least 7 sec.");
    const QString actionId = actionItems[0].section('=', 0, 0);
    ASSERT_EQ(apiStatus(local, port, "scheduler", "DoorGetSchedulerAction",
                  QStringLiteral(R"({"taskId":"%1","actionId":"%2"})").arg(taskId, actionId).toUtf8(), &body),
        200)
        << body.toStdString();
    const QJsonObject action = QJsonDocument::fromJson(body).object();
    EXPECT_TRUE(action.value("doorObject").toString().startsWith("door..")) << body.toStdString();
    EXPECT_TRUE(action.value("doorObject").toString().endsWith("..3")) << body.toStdString();
    EXPECT_EQ(action.value("newState").toInt(), 2);
    EXPECT_EQ(action.value("afterState").toInt(), 1);
    EXPECT_EQ(action.value("delayTime").toInt(), 7);
    EXPECT_FALSE(action.value("persistent").toBool());
    EXPECT_TRUE(action.value("doors").toString().contains("Gate")) << "the door tree the dialog showed";

    // Its dialog once more shows the door, the two states and the delay kept.
    ASSERT_TRUE(huxtaskeditor::reopenFirst(display, kDialog)) << (openbox.screenshot().save(desk.folder() + "/again2.png"), "");
    dialog = dialogArea(hand::settledWindowPlace(display, kDialog));
    shown = false;
    QDeadlineTimer again = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        shot = openbox.screenshot();
        shown = countOf(display, shot, dialog, QStringLiteral("Gate")) == 1
            && countOf(display, shot, dialog, QStringLiteral("Unlocked")) == 1
            && countOf(display, shot, dialog, QStringLiteral("Locked")) == 1;
    } while (!shown && !again.hasExpired());
    shot.save(desk.folder() + "/actionagain.png");
    EXPECT_TRUE(shown) << "the kept door and states are not shown again";
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, kDialog));

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
