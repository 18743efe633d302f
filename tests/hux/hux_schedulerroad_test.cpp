// The operator's scheduler road in the real program on the grid's desk: the administrator makes a
// task in the task editor with the mouse (a virtual output switched on shows a 2x2 layout of the four
// colour cameras in the main window), curl switches the output, and the screen shows the layout's
// four colours where one camera was.

#include "huxcolourdesk.h"
#include "huxconfigtree.h"

#include <QtCore/QDateTime>
#include <QtCore/QStandardPaths>
#include <QtXml/QDomDocument>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// The fake server's first generated page, "L1 2x2 4 cameras", kept in the settings at the first run;
// its four areas are pointed at the four colour cameras, so that the page is the desk's layout L.
const QString kLayoutText = QStringLiteral("L1 2x2 4 cameras");
const QString kLayoutFile = QStringLiteral("/local/layout_grid2x2c4_l1_kols_001.ini");
const QString kLayoutGroup = QStringLiteral("layout_grid2x2c4_l1_kols_001");
// The title of window.n0, the one window of the desk's empty start-up list.
const QString kWindowTitle = QStringLiteral("Monitor 1");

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

// The drag repeated until its dialog is shown: a program still busy when the release comes may not
// have begun the drag yet, and a drag that drops nothing changes nothing.
bool dragUntilShown(const QString& display, QPoint from, QPoint to, const QString& dialog)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!drag(display, from, to))
            return false;
        if (huxcolourdesk::hand::waitForWindow(display, dialog, 15000))
            return true;
    }
    return false;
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

} // namespace

TEST(HuxSchedulerRoad, TheAdministratorsTaskShowsTheLayoutWhenCurlSwitchesTheOutput)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // window.n0 shows the red camera; one virtual output.
    desk.showInWindow(ColourDesk::cameraView(0));
    {
        QSettings outputs(desk.settingsPath() + "/core/VirtualOutputs.ini", QSettings::IniFormat);
        outputs.setValue("VirtualOutputs/outputCount", 1);
    }
    // The first run takes the fake server into the server list, which stores its generated pages.
    {
        HuxRun first(desk.program(), desk.folder());
        ASSERT_TRUE(first.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(first.waitFor("> load")) << first.texts().join("\n").toStdString();
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
        QDeadlineTimer stored = hux_test::scaledDeadline(30000);
        while (!QFile::exists(desk.settingsPath() + kLayoutFile) && !stored.hasExpired())
            QThread::msleep(100);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }
    {
        ASSERT_TRUE(QFile::exists(desk.settingsPath() + kLayoutFile));
        QSettings page(desk.settingsPath() + kLayoutFile, QSettings::IniFormat);
        for (int i = 0; i < 4; ++i)
            page.setValue(QStringLiteral("%1/view_%2").arg(kLayoutGroup).arg(i), ColourDesk::cameraView(i));
    }

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.runTexts().join("\n").toStdString();
    // The grid below the header; its quadrants are L's four areas.
    const QRect grid(323, 51, 1593, 1025);
    const QVector<QPoint> quadrants = huxcolourdesk::quadrantCentres(grid);
    const auto& cameras = huxcolourdesk::cameras();
    QImage shot;
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox,
        { { quadrants[0], cameras[0].colour }, { quadrants[3], cameras[0].colour } }, 60000, &shot))
        << (shot.save(desk.folder() + "/start.png"), hux.runTexts().join("\n").toStdString());

    // Configuration → "Enter administrator mode" of the application menu (no password is set) →
    // "Task scheduler" (under "VCA overlay") → "Add new task": "Door".
    // Each menu and list is waited for before its entry is clicked, each dialog until it has gone.
    ASSERT_TRUE(click(display, { 928, 17 }));
    ASSERT_TRUE(hand::chooseFromMenu(display, { 1775, 26 }, { 1779, 38 }));
    // The configuration tree takes the click on "Task scheduler" only once administrator mode has
    // reached it, and the page may still be coming up under the first click on its button: both
    // clicks are repeated until the dialog is there (neither changes anything on a page already
    // shown).
    bool asked = false;
    for (int attempt = 0; attempt < 10 && !asked; ++attempt) {
        if (!huxconfigtree::chooseRow(display, openbox, "Task scheduler", nullptr, 5000))
            continue;
        ASSERT_TRUE(click(display, { 1718, 1026 }));
        asked = hand::waitForWindow(display, "Task info", 5000);
    }
    ASSERT_TRUE(asked) << (openbox.screenshot().save(desk.folder() + "/task.png"), "");
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Door" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Task info"));

    // "Show layout" dragged onto the actions: window.n0, L, "Permanently".
    ASSERT_TRUE(dragUntilShown(display, { 1726, 584 }, { 989, 791 }, "Show layout"))
        << (openbox.screenshot().save(desk.folder() + "/layout.png"), "");
    ASSERT_TRUE(hand::chooseFromMenu(display, { 982, 452 }, { 760, 469 }));
    ASSERT_TRUE(hand::chooseFromMenu(display, { 982, 484 }, { 780, 534 }));
    ASSERT_TRUE(click(display, { 1188, 546 }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Show layout"));
    // "Output state changed" dragged onto the events: virtual output 1, "switched on", 0 s.
    ASSERT_TRUE(click(display, { 451, 603 }));
    ASSERT_TRUE(dragUntilShown(display, { 1740, 361 }, { 989, 791 }, "Configure event"))
        << (openbox.screenshot().save(desk.folder() + "/event.png"), "");
    ASSERT_TRUE(hand::chooseFromMenu(display, { 1010, 453 }, { 775, 486 }));
    ASSERT_TRUE(click(display, { 1248, 546 }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Configure event"));

    // What the editor stored, read over the HTTP API.
    const int port = desk.httpPort();
    const QString local = QStringLiteral("127.0.0.1");
    QByteArray body;
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTasks", "{}", &body), 200);
    const QJsonArray tasks = QJsonDocument::fromJson(body).object().value("taskList").toArray();
    ASSERT_EQ(tasks.size(), 1) << body.toStdString();
    const QJsonObject task = tasks[0].toObject();
    EXPECT_EQ(task.value("name").toString(), "Door");
    EXPECT_TRUE(task.value("status").toBool()) << "the editor enables the task again after each change";
    const QString taskId = task.value("id").toString();
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTaskItem",
                  QStringLiteral(R"({"id":"%1"})").arg(taskId).toUtf8(), &body),
        200);
    const QJsonObject item = QJsonDocument::fromJson(body).object();
    const QStringList actions = items(item.value("actions").toString());
    const QStringList events = items(item.value("events").toString());
    ASSERT_EQ(actions.size(), 1) << body.toStdString();
    ASSERT_EQ(events.size(), 1) << body.toStdString();
    EXPECT_EQ(actions[0].section('=', 1).toStdString(), ("Show layout: " + kLayoutText + " on " + kWindowTitle).toStdString());
    const QString actionId = actions[0].section('=', 0, 0);
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetLayoutAction",
                  QStringLiteral(R"({"taskId":"%1","actionId":"%2"})").arg(taskId, actionId).toUtf8(), &body),
        200);
    const QJsonObject layoutAction = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(layoutAction.value("monitor").toString(), "window.n0");
    EXPECT_EQ(layoutAction.value("layout").toString(), "layout.grid2x2c4.l1.kols.001");
    EXPECT_EQ(layoutAction.value("duration").toInt(), 0);
    const QString eventId = events[0].section('=', 0, 0);
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetOutputEvent",
                  QStringLiteral(R"({"taskId":"%1","eventId":"%2"})").arg(taskId, eventId).toUtf8(), &body),
        200);
    const QJsonObject outputEvent = QJsonDocument::fromJson(body).object();
    EXPECT_TRUE(outputEvent.value("activated").toBool());
    EXPECT_EQ(outputEvent.value("activationTime").toInt(), 0);
    const QString output = outputEvent.value("output").toString();
    ASSERT_TRUE(output.startsWith("output..live..0..hux..")) << body.toStdString();

    // Back to the live view, which still shows the red camera; curl switches the output on. The
    // first click on "Live" after the configuration page in administrator mode may still show the
    // configuration page as it was drawn before administrator mode, locked, under the "Live" tab:
    // the configuration view is hidden and unlocked by then, so the picture on the screen is stale
    // (the window is composed with its video display's OpenGL widget; left alone). The way back
    // goes over "Playback". On a loaded machine the second click may come while the first tab
    // change is still being made, and the live view stays as it was: the way is taken again.
    bool live = false;
    for (int attempt = 0; attempt < 3 && !live; ++attempt) {
        ASSERT_TRUE(click(display, { 829, 17 }));
        ASSERT_TRUE(click(display, { 762, 17 }));
        live = huxcolourdesk::waitForColours(openbox, { { quadrants[3], cameras[0].colour } }, 20000, &shot);
    }
    ASSERT_TRUE(live) << (shot.save(desk.folder() + "/live.png"), "");
    const QString outputQuery = QStringLiteral("output&number=%1").arg(output.section("..", -1).toInt());
    ASSERT_EQ(apiStatus(local, port, outputQuery, "SetOutput", R"({"on":true})", &body), 200) << body.toStdString();
    QVector<QPair<QPoint, QRgb>> colours;
    for (int i = 0; i < 4; ++i)
        colours.append({ quadrants[i], cameras[i].colour });
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, colours, 60000, &shot))
        << (shot.save(desk.folder() + "/shown.png"), "") << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, quadrants[1]))
        << " " << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, quadrants[3])) << " in "
        << desk.folder().toStdString();


    // The action's dialog again (double-click in the actions' list): 3 s. Off, and in the next run on
    // again: L, then the red camera once the 3 s are over.
    // The page and the list may still be coming up under the first clicks: repeated until the dialog
    // is there (a double click opens it, and nothing else here does anything a second time).
    bool reopened = false;
    for (int attempt = 0; attempt < 5 && !reopened; ++attempt) {
        ASSERT_TRUE(click(display, { 928, 17 }));
        ASSERT_TRUE(click(display, { 696, 603 }));
        ASSERT_TRUE(xdotool(display, { "mousemove", "700", "640", "sleep", "0.3", "click", "--repeat", "2", "1" }));
        reopened = hand::waitForWindow(display, "Show layout", 15000);
    }
    ASSERT_TRUE(reopened) << (openbox.screenshot().save(desk.folder() + "/again.png"), "");
    ASSERT_TRUE(click(display, { 982, 515 }));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "3" }));
    ASSERT_TRUE(click(display, { 1188, 546 }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Show layout"));
    // The editor stores the change as the dialog closes.
    QDeadlineTimer storedAgain = hux_test::scaledDeadline(30000);
    do {
        ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetLayoutAction",
                      QStringLiteral(R"({"taskId":"%1","actionId":"%2"})").arg(taskId, actionId).toUtf8(), &body),
            200);
    } while (QJsonDocument::fromJson(body).object().value("duration").toInt() != 3 && !storedAgain.hasExpired()
        && (QThread::msleep(100), true));
    EXPECT_EQ(QJsonDocument::fromJson(body).object().value("duration").toInt(), 3) << body.toStdString();
    ASSERT_EQ(apiStatus(local, port, outputQuery, "SetOutput", R"({"on":false})", &body), 200) << body.toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);

    // The window left on L saved it as its view: the next run starts on the red camera again, so that
    // the restore has another view to go back to.
    desk.showInWindow(ColourDesk::cameraView(0));
    HuxRun again(desk.program(), desk.folder());
    ASSERT_FALSE(again.display().isEmpty());
    WindowManagerProcess openbox2(again.display());
    ASSERT_TRUE(openbox2.waitReady()) << openbox2.report();
    ASSERT_TRUE(again.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(again.waitFor("> load")) << again.runTexts().join("\n").toStdString();
    QVector<QPair<QPoint, QRgb>> red;
    for (const QPoint& quadrant : quadrants)
        red.append({ quadrant, cameras[0].colour });
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox2, red, 60000, &shot))
        << (shot.save(desk.folder() + "/second.png"), "");
    ASSERT_EQ(apiStatus(local, port, outputQuery, "SetOutput", R"({"on":true})", &body), 200) << body.toStdString();
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox2, colours, 30000, &shot))
        << (shot.save(desk.folder() + "/again.png"), "");
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox2, red, 30000, &shot))
        << (shot.save(desk.folder() + "/restored.png"), "");

    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(again.process().exitCode(), 0);
}

namespace {

// The message centre's window on a screenshot: the rectangle from its top strip, drawn in the
// centre's own colour, to the black strip at its foot; empty while no message is shown.
QRect messageWindow(const QImage& shot)
{
    const QRgb strip = QColor::fromHsv(45, 211, 211).rgb();
    QRect top;
    for (int y = 0; y < shot.height() && top.isEmpty(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) != strip)
                continue;
            int right = x;
            while (right + 1 < shot.width() && shot.pixel(right + 1, y) == strip)
                ++right;
            if (right - x >= 20) {
                top = QRect(QPoint(x, y), QPoint(right, y));
                break;
            }
            x = right;
        }
    }
    if (top.isEmpty())
        return {};
    // Inside the frame's left edge, below the strip, the first black row is the foot.
    const int x = top.left() + 2;
    for (int y = top.top() + 6; y < shot.height(); ++y) {
        if (qGray(shot.pixel(x, y)) < 8)
            return QRect(top.left() - 1, top.top() - 1, top.width() + 2, y + 6 - top.top());
    }
    return {};
}

// The message centre starts each message with the time it arrived ("13:59:33 : "): the picture
// from the message's own text on, which is the same for the same text.
QImage afterArrival(const QImage& window)
{
    const int from = 85;
    return window.width() <= from ? QImage() : window.copy(from, 0, window.width() - from, window.height());
}

// Polls screenshots until the message centre shows a message; its picture goes to `picture`.
bool waitForMessage(const WindowManagerProcess& desk, QImage* picture, QRect* where)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    while (!deadline.hasExpired()) {
        const QImage shot = desk.screenshot();
        const QRect found = messageWindow(shot);
        if (!found.isEmpty()) {
            // The window is drawn in one go; one more shot makes sure it was whole.
            QThread::msleep(300);
            const QImage again = desk.screenshot();
            if (messageWindow(again) == found) {
                *picture = again.copy(found);
                *where = found;
                return true;
            }
        }
        QThread::msleep(100);
    }
    return false;
}

bool waitForNoMessage(const WindowManagerProcess& desk, int msec = 30000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!deadline.hasExpired()) {
        if (messageWindow(desk.screenshot()).isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

// A message action in the real program: an output switched on over HTTP fires the task, and the
// message centre shows "%EventName% at %Time%" with the event's description and the time of the run.
// The check is a picture: the same window showing the expected words typed as a plain text (past the
// time of arrival the centre puts first).
TEST(HuxSchedulerRoad, AFiredOutputEventsMessageShowsTheEventsNameAndTime)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("import").isEmpty()
        || QStandardPaths::findExecutable("curl").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox, ImageMagick's import and curl are needed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    {
        QSettings outputs(dir.path() + "/settings/core/VirtualOutputs.ini", QSettings::IniFormat);
        outputs.setValue("VirtualOutputs/outputCount", 1);
    }
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_FALSE(hux.display().isEmpty());
    WindowManagerProcess openbox(hux.display());
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    const QString local = QStringLiteral("127.0.0.1");
    QByteArray body;
    const auto call = [&](const char* command, const QString& json) {
        return apiStatus(local, port, "scheduler", command, json.toUtf8(), &body);
    };
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    ASSERT_EQ(apiStatusOnceUp(local, port, "scheduler", "SchedulerSetTaskItem",
                  R"({"info":{"id":"task_001","name":"Door","status":false}})", &body, deadline),
        200)
        << body.toStdString();
    QString hardwareId;
    QStringList outputs;
    while (outputs.isEmpty() && !deadline.hasExpired()) {
        outputs = outputChannels(port, &hardwareId);
        if (outputs.isEmpty())
            QThread::msleep(50);
    }
    ASSERT_EQ(outputs.size(), 1);
    const int number = outputs[0].section(':', 1).toInt();
    const QString outputQuery = QStringLiteral("output&number=%1").arg(number);
    const auto add = [&](const char* command, const char* factory, const char* id) {
        EXPECT_EQ(call(command, QStringLiteral(R"({"taskId":"task_001","factoryId":"%1"})").arg(factory)), 200)
            << body.toStdString();
        return QJsonDocument::fromJson(body).object().value(id).toString();
    };
    const QString event = add("SchedulerAddEvent", "SchedulerOutputEvent", "eventId");
    ASSERT_EQ(call("SchedulerSetOutputEvent",
                  QStringLiteral(R"({"taskId":"task_001","eventId":"%1","output":"output..live..0..hux..%2","activationTime":0,"activated":true})")
                      .arg(event)
                      .arg(number)),
        200)
        << body.toStdString();
    const QString action = add("SchedulerAddAction", "SchedulerMessageAction", "actionId");
    const auto setMessage = [&](const QString& text) {
        QJsonObject request { { "taskId", "task_001" }, { "actionId", action }, { "message", text }, { "action", "" } };
        return call("SchedulerSetMessageAction", QJsonDocument(request).toJson(QJsonDocument::Compact));
    };
    ASSERT_EQ(setMessage("%EventName% at %Time%"), 200) << body.toStdString();
    ASSERT_EQ(call("SchedulerSetTaskItem", R"({"info":{"id":"task_001","name":"Door","status":true}})"), 200);
    ASSERT_EQ(call("SchedulerGetTaskItem", R"({"id":"task_001"})"), 200);
    const QStringList events = items(QJsonDocument::fromJson(body).object().value("events").toString());
    ASSERT_EQ(events.size(), 1) << body.toStdString();
    const QString description = events[0].section('=', 1);
    ASSERT_FALSE(description.isEmpty());
    ASSERT_TRUE(waitForNoMessage(openbox));

    const auto fire = [&](bool on) {
        return apiStatus(local, port, outputQuery, "SetOutput", on ? R"({"on":true})" : R"({"on":false})", &body);
    };
    const QString before = QTime::currentTime().toString("HH:mm:ss");
    ASSERT_EQ(fire(true), 200) << body.toStdString();
    const QString after = QTime::currentTime().toString("HH:mm:ss");
    QImage shown;
    QRect where;
    ASSERT_TRUE(waitForMessage(openbox, &shown, &where)) << (openbox.screenshot().save(dir.path() + "/none.png"), "");
    // A double click closes the message; on a loaded machine one now and then does not take, and is
    // made again while the message is still there.
    const auto close = [&] {
        const QPoint centre = where.center();
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!xdotool(hux.display(),
                    { "mousemove", QString::number(centre.x()), QString::number(centre.y()), "sleep", "0.3",
                        "click", "--repeat", "2", "1", "mousemove", QString::number(where.right() + 300),
                        QString::number(where.bottom() + 300) }))
                return false;
            if (waitForNoMessage(openbox, 10000))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(close()) << (openbox.screenshot().save(dir.path() + "/open.png"), "");

    // The words typed out, once for each second the firing may have fallen in: one of them is the
    // same picture.
    QStringList times { before };
    if (after != before)
        times << after;
    bool same = false;
    for (const QString& time : times) {
        ASSERT_EQ(setMessage(description.toHtmlEscaped() + " at " + time), 200) << body.toStdString();
        ASSERT_EQ(fire(false), 200);
        ASSERT_EQ(fire(true), 200);
        QImage typed;
        QRect typedWhere;
        ASSERT_TRUE(waitForMessage(openbox, &typed, &typedWhere));
        same |= afterArrival(typed) == afterArrival(shown);
        if (afterArrival(typed) != afterArrival(shown))
            typed.save(dir.path() + "/typed_" + QString(time).replace(':', '_') + ".png");
        ASSERT_TRUE(close());
    }
    EXPECT_TRUE(same) << (shown.save(dir.path() + "/shown.png"), "") << "the message of " << qPrintable(description)
                      << " fired between " << qPrintable(before) << " and " << qPrintable(after) << ", pictures in "
                      << qPrintable(dir.path());
    // A different word is a different picture: the comparison sees the text.
    ASSERT_EQ(setMessage("Test event at " + before), 200);
    ASSERT_EQ(fire(false), 200);
    ASSERT_EQ(fire(true), 200);
    QImage other;
    QRect otherWhere;
    ASSERT_TRUE(waitForMessage(openbox, &other, &otherWhere));
    EXPECT_NE(afterArrival(other), afterArrival(shown));

    dir.setAutoRemove(same);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
