// The operator's scheduler road in the real program on the grid's desk: the administrator makes a
// task in the task editor with the mouse (a virtual output switched on shows a 2x2 layout of the four
// colour cameras in the main window), curl switches the output, and the screen shows the layout's
// four colours where one camera was.

#include "huxcolourdesk.h"

#include <QtXml/QDomDocument>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

namespace {

// The fake server's first generated page, "L1 2x2 4 cameras", kept in the settings at the first run;
// its four areas are pointed at the four colour cameras, so that the page is the desk's layout L.
const QString kLayoutText = QStringLiteral("L1 2x2 4 cameras");
const QString kLayoutFile = QStringLiteral("/local/layout_grid2x2c4_l1_kols_001.ini");
const QString kLayoutGroup = QStringLiteral("layout_grid2x2c4_l1_kols_001");

// Waits until a window of that title is mapped.
bool waitForWindow(const QString& display, const QString& title)
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (xdotool(display, { "search", "--onlyvisible", "--name", title }))
            return true;
        QThread::msleep(100);
    }
    return false;
}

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
        QDeadlineTimer stored(30000);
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
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    // The grid below the header; its quadrants are L's four areas.
    const QRect grid(323, 51, 1593, 1025);
    const QVector<QPoint> quadrants = huxcolourdesk::quadrantCentres(grid);
    const auto& cameras = huxcolourdesk::cameras();
    QImage shot;
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox,
        { { quadrants[0], cameras[0].colour }, { quadrants[3], cameras[0].colour } }, 60000, &shot))
        << (shot.save(desk.folder() + "/start.png"), hux.texts().join("\n").toStdString());

    // Configuration → "Enter administrator mode" of the application menu (no password is set) →
    // "Task scheduler" → "Add new task": "Door".
    ASSERT_TRUE(click(display, { 698, 17 }));
    ASSERT_TRUE(click(display, { 1670, 26 }));
    ASSERT_TRUE(click(display, { 1779, 38 }));
    ASSERT_TRUE(click(display, { 66, 195 }));
    ASSERT_TRUE(click(display, { 1718, 1026 }));
    ASSERT_TRUE(waitForWindow(display, "Task info")) << (openbox.screenshot().save(desk.folder() + "/task.png"), "");
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Door" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    QThread::msleep(1500);

    // "Show layout" dragged onto the actions: window.n0, L, "Permanently".
    ASSERT_TRUE(drag(display, { 1704, 553 }, { 989, 791 }));
    ASSERT_TRUE(waitForWindow(display, "Show layout")) << (openbox.screenshot().save(desk.folder() + "/layout.png"), "");
    ASSERT_TRUE(click(display, { 982, 452 }));
    ASSERT_TRUE(click(display, { 760, 469 }));
    ASSERT_TRUE(click(display, { 982, 484 }));
    ASSERT_TRUE(click(display, { 780, 534 }));
    ASSERT_TRUE(click(display, { 1188, 546 }));
    // "Output state changed" dragged onto the events: virtual output 1, "switched on", 0 s.
    ASSERT_TRUE(click(display, { 451, 603 }));
    ASSERT_TRUE(drag(display, { 1735, 344 }, { 989, 791 }));
    ASSERT_TRUE(waitForWindow(display, "Configure event")) << (openbox.screenshot().save(desk.folder() + "/event.png"), "");
    ASSERT_TRUE(click(display, { 1010, 453 }));
    ASSERT_TRUE(click(display, { 775, 486 }));
    ASSERT_TRUE(click(display, { 1248, 546 }));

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
    EXPECT_EQ(actions[0].section('=', 1).toStdString(), ("Show layout: " + kLayoutText + " on window.n0").toStdString());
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
    // first click on "Live" after the configuration page in administrator mode shows the locked
    // configuration page under the "Live" tab (a fault of the main window's tabs, left alone), so
    // the way back goes over "Playback".
    ASSERT_TRUE(click(display, { 507, 17 }));
    ASSERT_TRUE(click(display, { 440, 17 }));
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox, { { quadrants[3], cameras[0].colour } }, 30000, &shot))
        << (shot.save(desk.folder() + "/live.png"), "");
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
    ASSERT_TRUE(click(display, { 607, 17 }));
    ASSERT_TRUE(click(display, { 696, 603 }));
    ASSERT_TRUE(xdotool(display, { "mousemove", "700", "640", "sleep", "0.3", "click", "--repeat", "2", "1" }));
    ASSERT_TRUE(waitForWindow(display, "Show layout")) << (openbox.screenshot().save(desk.folder() + "/again.png"), "");
    ASSERT_TRUE(click(display, { 982, 515 }));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "3" }));
    ASSERT_TRUE(click(display, { 1188, 546 }));
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetLayoutAction",
                  QStringLiteral(R"({"taskId":"%1","actionId":"%2"})").arg(taskId, actionId).toUtf8(), &body),
        200);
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
    ASSERT_TRUE(again.waitFor("> load")) << again.texts().join("\n").toStdString();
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
