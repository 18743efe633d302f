// The GUI's own scheduler actions in a real hux, driven through its HTTP API as a client would: the
// editor's catalogue lists them, and a task's layout and message actions keep and describe what
// they are given.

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
    int status = 0;
    QDeadlineTimer deadline(30000);
    while ((status = apiStatus(local, port, "scheduler", "SchedulerSetTaskItem",
                R"({"info":{"id":"task_001","name":"Door","status":false}})", &body))
            != 200
        && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_EQ(status, 200) << body.toStdString();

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
    // The layout catalogue has no such layout: its text is empty. window.n0 is the main window; without
    // a title of its own it is named by its id.
    ASSERT_EQ(described.size(), 2) << described.join("\n").toStdString();
    EXPECT_TRUE(described[0].startsWith("SchedulerLayoutAction.001=Show layout:  on "))
        << described[0].toStdString();
    EXPECT_FALSE(described[0].endsWith(" on ")) << described[0].toStdString();
    EXPECT_EQ(described[0], "SchedulerLayoutAction.001=Show layout:  on window.n0");
    EXPECT_EQ(described[1], "SchedulerMessageAction.001=Show message");

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
