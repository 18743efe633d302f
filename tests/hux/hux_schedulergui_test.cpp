// The GUI's own scheduler actions in a real hux, driven through its HTTP API as a client would: the
// editor's catalogue lists them, a task's layout and message actions keep and describe what they are
// given, and an output switched over HTTP puts a layout into the main window.

#include "huxtestkit.h"

#include <QtXml/QDomDocument>

namespace {

// The "object" and "text" of every item below the element, depth first.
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

TEST(HuxSchedulerGui, TheGuiActionsAreListedKeptAndDescribed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    const QString local = QStringLiteral("127.0.0.1");
    QByteArray body;
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    ASSERT_EQ(apiStatusOnceUp(local, port, "scheduler", "SchedulerSetTaskItem",
                  R"({"info":{"id":"task_001","name":"Door","status":false}})", &body, deadline),
        200)
        << body.toStdString();

    const QJsonObject list
        = QJsonDocument::fromJson(apiCall(port, "scheduler", "SchedulerGetFactoryList", "{}")).object();
    const QStringList actions = items(list.value("actions").toString());
    for (const char* listed : { "SchedulerMessageAction=Show message", "SchedulerPlaySoundAction=Play sound",
             "SchedulerLayoutAction=Show layout", "SchedulerCameraAction=Show camera",
             "SchedulerAudioAction=Play audio channels" })
        EXPECT_TRUE(actions.contains(listed)) << listed << "\n" << actions.join("\n").toStdString();

    for (const char* type : { "SchedulerLayoutAction", "SchedulerMessageAction" }) {
        ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerAddAction",
                      QStringLiteral(R"({"taskId":"task_001","factoryId":"%1"})").arg(type).toUtf8(), &body),
            200)
            << body.toStdString();
    }
    const QByteArray layoutIds = R"("taskId":"task_001","actionId":"SchedulerLayoutAction.001")";
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerSetLayoutAction",
                  "{" + layoutIds + R"(,"monitor":"window.n0","layout":"layout.none","duration":7})", &body),
        200)
        << body.toStdString();
    ASSERT_EQ(
        apiStatus(local, port, "scheduler", "SchedulerGetLayoutAction", "{" + layoutIds + "}", &body), 200);
    const QJsonObject layout = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(layout.value("monitor").toString(), "window.n0");
    EXPECT_EQ(layout.value("layout").toString(), "layout.none");
    EXPECT_EQ(layout.value("duration").toInt(), 7);
    ASSERT_EQ(
        apiStatus(local, port, "scheduler", "SchedulerSetMessageAction",
            R"({"taskId":"task_001","actionId":"SchedulerMessageAction.001","message":"%EventName%","action":""})",
            &body),
        200);

    ASSERT_EQ(
        apiStatus(local, port, "scheduler", "SchedulerGetTaskItem", R"({"id":"task_001"})", &body), 200);
    const QStringList described = items(QJsonDocument::fromJson(body).object().value("actions").toString());
    // The layout catalogue has no such layout: its text is empty. window.n0 is the main window, the one
    // window of an empty start-up list, titled as the wizard titles the first one.
    ASSERT_EQ(described.size(), 2) << described.join("\n").toStdString();
    EXPECT_EQ(described[0], "SchedulerLayoutAction.001=Show layout:  on Monitor 1");
    EXPECT_EQ(described[1], "SchedulerMessageAction.001=Show message");

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

// The road of an operator's task: a recording server with four cameras gives the workstation the
// server's generated 2x2 layout; a task shows it in the main window when a virtual output goes on,
// and curl switches the output. The window keeps the layout as what it shows, which it saves when
// the program ends.
TEST(HuxSchedulerGui, AnOutputSwitchedOverHttpPutsTheServersLayoutIntoTheMainWindow)
{
    FakeKolsServer fake;
    ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
        QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 15 } });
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
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    ASSERT_TRUE(addFakeKolsServer(port, fake, QStringLiteral("Gate"), deadline));
    QString hardwareId;
    QStringList outputs;
    while (outputs.isEmpty() && !deadline.hasExpired()) {
        outputs = outputChannels(port, &hardwareId);
        if (outputs.isEmpty())
            QThread::msleep(50);
    }
    ASSERT_EQ(outputs.size(), 1);
    // The HTTP API names a channel by its type and number.
    const QString outputQuery = QStringLiteral("output&number=%1").arg(outputs[0].section(':', 1).toInt());
    const QString output = QStringLiteral("output..live..0..hux..%1").arg(outputs[0].section(':', 1).toInt());
    // The server's first generated page: its four cameras in a 2x2 grid.
    const QString layout = QStringLiteral("layout.grid2x2c4.l1.kols.001");
    const QString layoutText = QStringLiteral("L1 2x2 4 cameras");

    const QString local = QStringLiteral("127.0.0.1");
    QByteArray body;
    const auto call = [&](const char* command, const QString& json) {
        return apiStatus(local, port, "scheduler", command, json.toUtf8(), &body);
    };
    const auto setTask = [&](const QString& id, const QString& name, bool enabled) {
        return call("SchedulerSetTaskItem", QStringLiteral(R"({"info":{"id":"%1","name":"%2","status":%3}})")
                                                .arg(id, name, enabled ? "true" : "false"));
    };
    // What the editor's drops and dialogs send: a disabled task, its items, then the task enabled.
    const auto addItem = [&](const char* command, const QString& factory, const char* id) {
        EXPECT_EQ(call(command, QStringLiteral(R"({"taskId":"task_001","factoryId":"%1"})").arg(factory)), 200)
            << body.toStdString();
        return QJsonDocument::fromJson(body).object().value(id).toString();
    };
    ASSERT_EQ(setTask("task_001", "Door", false), 200) << body.toStdString();
    const QString on = addItem("SchedulerAddEvent", "SchedulerOutputEvent", "eventId");
    // "Output state changed": virtual output 1, "switched on", 0 s.
    ASSERT_EQ(call("SchedulerSetOutputEvent",
                  QStringLiteral(R"({"taskId":"task_001","eventId":"%1","output":"%2","activationTime":0,"activated":true})")
                      .arg(on, output)),
        200)
        << body.toStdString();
    const QString show = addItem("SchedulerAddAction", "SchedulerLayoutAction", "actionId");
    // "Show layout": window.n0, the page, "Permanently".
    ASSERT_EQ(call("SchedulerSetLayoutAction",
                  QStringLiteral(R"({"taskId":"task_001","actionId":"%1","monitor":"window.n0","layout":"%2","duration":0})")
                      .arg(show, layout)),
        200)
        << body.toStdString();
    ASSERT_EQ(setTask("task_001", "Door", true), 200);

    // The layout's text reaches the action's description once the catalogue holds the page.
    QString described;
    deadline.setRemainingTime(30000);
    do {
        ASSERT_EQ(call("SchedulerGetTaskItem", R"({"id":"task_001"})"), 200);
        described = items(QJsonDocument::fromJson(body).object().value("actions").toString()).value(0);
    } while (!described.contains(layoutText) && !deadline.hasExpired() && (QThread::msleep(100), true));
    EXPECT_EQ(described.toStdString(), (show + "=Show layout: " + layoutText + " on Monitor 1").toStdString());

    ASSERT_EQ(apiStatus(local, port, outputQuery, "SetOutput", R"({"on":true})", &body), 200) << body.toStdString();
    // The output's change reached the scheduler's thread before this answer, and the action posted
    // its step to the GUI queue, which runs it before the signal's close.
    ASSERT_EQ(call("SchedulerGetTasks", "{}"), 200);

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    QStringList views;
    QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
    for (const QString& key : ini.allKeys())
        if (key.endsWith("window.n0/currView"))
            views << ini.value(key).toString();
    EXPECT_EQ(views, QStringList { layout });
}
