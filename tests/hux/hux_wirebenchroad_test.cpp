// The Wirebench road: the real wirebench on the desk of the real hux (openbox under Xvfb), driven by
// the keyboard through xdotool. It connects to hux's HTTP API, picks the device "hux", the status
// object of the local archive (opened on a storage path added through the API) and ArchiveGetStatus,
// sends it, and reads the reply and code boxes as the
// user sees them (ctrl+A ctrl+C, xclip); curl posts the same body as the anchor. With JSON on the
// template and the reply are JSON, and a new Connect succeeds and clears the old one's URI and
// reply. The "Notifies" tab follows the hardware object while curl adds an
// RTSP camera. Without anonymous access a wrong password ends in "authorization failed !" and 401.
// Closing the window ends the program with 0.

#include "huxdesktop.h"
#include "huxtestkit.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtXml/QDomDocument>

#include <functional>
#include <utility>

namespace {

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

const QString kTitle = QStringLiteral("Http API Test");

using huxdesktop::activateWindow;
using huxdesktop::waitForWindow;
using huxdesktop::waitForWindowGone;
using huxdesktop::windowShown;

QProcessEnvironment toolEnvironment(const QString& display, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.remove("QT_QPA_PLATFORM");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
    env.insert("QT_FORCE_STDERR_LOGGING", "1");
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    return env;
}

// The text the focused field holds, copied by the program to the clipboard (emptied first).
QString focusedText(const QString& display, const QString& home)
{
    const QProcessEnvironment env = toolEnvironment(display, home);
    QProcess clear;
    clear.setProcessEnvironment(env);
    clear.start("xclip", { "-selection", "clipboard", "-i", "/dev/null" });
    clear.waitForFinished(10000);
    if (!xdotool(display, { "key", "--delay", "100", "ctrl+a", "ctrl+c" }))
        return {};
    QDeadlineTimer deadline = hux_test::scaledDeadline(5000);
    QString text;
    do {
        QProcess read;
        read.setProcessEnvironment(env);
        read.start("xclip", { "-o", "-selection", "clipboard" });
        read.waitForFinished(10000);
        text = QString::fromUtf8(read.readAllStandardOutput());
        if (text.isEmpty()) {
            // A read-only box selects into the primary selection.
            QProcess primary;
            primary.setProcessEnvironment(env);
            primary.start("xclip", { "-o" });
            primary.waitForFinished(10000);
            text = QString::fromUtf8(primary.readAllStandardOutput());
        }
        if (text.isEmpty())
            QThread::msleep(100);
    } while (text.isEmpty() && !deadline.hasExpired());
    return text;
}

// The same with the primary selection emptied first, so that an empty field reads as empty and not
// as what an earlier read-only box selected.
QString focusedTextOrNothing(const QString& display, const QString& home)
{
    QProcess clear;
    clear.setProcessEnvironment(toolEnvironment(display, home));
    clear.start("xclip", { "-selection", "primary", "-i", "/dev/null" });
    clear.waitForFinished(10000);
    return focusedText(display, home);
}

QByteArray curlPost(int port, const QString& pathAndQuery, const QByteArray& body, int* exitCode = nullptr,
    const QByteArray& accept = "application/xml; charset=utf-8", const QString& user = QString())
{
    QProcess curl;
    QStringList arguments { "-s", "-i", "--max-time", "10", "--data-binary", QString::fromUtf8(body), "-H",
        QStringLiteral("Accept: ") + QString::fromLatin1(accept) };
    if (!user.isEmpty())
        arguments << "-u" << user;
    arguments << QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery);
    curl.start(QStringLiteral("curl"), arguments);
    const bool finished = curl.waitForFinished(20000);
    if (exitCode)
        *exitCode = finished ? curl.exitCode() : -1;
    if (!finished || curl.exitCode() != 0)
        return {};
    // The head, then the body.
    return curl.readAllStandardOutput();
}

QByteArray bodyOf(const QByteArray& answer) { return answer.mid(answer.indexOf("\r\n\r\n") + 4); }

// The element tree of an XML text without its layout, for comparing answers.
QString canonical(const QString& xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return QString();
    return document.toString(-1);
}

// The selector's text of an object in a schema reply: its title, or the object's own name.
QString objectTitle(const QByteArray& schema, const QString& object)
{
    QDomDocument document;
    if (!document.setContent(schema))
        return QString();
    const QDomNodeList items = document.elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < items.size(); ++i) {
        const QDomElement e = items.at(i).toElement();
        if (e.attribute(QStringLiteral("object")) == object && !e.attribute(QStringLiteral("name")).isEmpty())
            return e.attribute(QStringLiteral("name"));
    }
    return object;
}

// The focused field's text once it satisfies done, copied again until then.
QString focusedTextOnce(const QString& display, const QString& home, const std::function<bool(const QString&)>& done,
    int msec)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    QString text = focusedText(display, home);
    while (!done(text) && !deadline.hasExpired()) {
        QThread::msleep(300);
        text = focusedText(display, home);
    }
    return text;
}

// After "Send command" is pressed: tabs fields on, then on a field at a time until the focused
// text is isIt's (at most six more). The keys pressed while the tool's window-modal "Please wait ..."
// box is up reach the window after it, but on a loaded machine one was lost as the box came or went
// (the URI was read where the request was meant), so a fixed count of Tabs can stop short.
QString tabOnAfterSend(const QString& display, const QString& home, int fields,
    const std::function<bool(const QString&)>& isIt)
{
    QStringList keys { "key", "--delay", "200" };
    for (int i = 0; i < fields; ++i)
        keys << "Tab";
    if (!xdotool(display, keys))
        return {};
    QString text = focusedText(display, home);
    for (int more = 0; more < 6 && !isIt(text); ++more) {
        if (!xdotool(display, { "key", "Tab" }))
            return {};
        text = focusedText(display, home);
    }
    return text;
}

// The request box's text: the command's template, not its URI.
std::function<bool(const QString&)> requestOf(const QString& command)
{
    return [command](const QString& text) {
        return text.contains(command) && !text.startsWith(QLatin1String("/api/"));
    };
}

bool isReplyCode(const QString& text)
{
    static const QRegularExpression code(QStringLiteral("^\\d{3}$"));
    return code.match(text.trimmed()).hasMatch();
}

// Host (typed until the field holds it), port, login and password, then Connect.
::testing::AssertionResult typeConnection(const QString& display, const QString& home, int port,
    const QString& login = QString(), const QString& password = QString())
{
    // Each field typed until it holds the text (a key can be lost under load); what it holds after.
    QDeadlineTimer typed = hux_test::scaledDeadline(20000);
    bool toolFailed = false;
    const auto typeUntilHeld = [&](const QString& text) {
        QString held;
        do {
            toolFailed = !xdotool(display, { "key", "ctrl+a", "type", "--delay", "30", text });
            if (toolFailed)
                return held;
            held = focusedText(display, home);
        } while (held != text && !typed.hasExpired());
        return held;
    };
    typeUntilHeld(QStringLiteral("127.0.0.1"));
    // The port too: a clean-clone run on a loaded machine once saw no answer to Connect here.
    if (toolFailed || !xdotool(display, { "key", "Tab" }))
        return ::testing::AssertionFailure() << "xdotool";
    const QString held = typeUntilHeld(QString::number(port));
    if (toolFailed)
        return ::testing::AssertionFailure() << "xdotool";
    if (held != QString::number(port))
        return ::testing::AssertionFailure() << "the port field holds \"" << held.toStdString() << "\"";
    for (const QString& field : { login, password }) {
        if (!xdotool(display, { "key", "--delay", "80", "Tab", "ctrl+a", "BackSpace" }))
            return ::testing::AssertionFailure() << "xdotool";
        if (!field.isEmpty() && !xdotool(display, { "type", "--delay", "30", field }))
            return ::testing::AssertionFailure() << "xdotool";
    }
    // The HTTPS box, then Connect.
    if (!xdotool(display, { "key", "--delay", "80", "Tab", "Tab", "space" }))
        return ::testing::AssertionFailure() << "xdotool";
    return ::testing::AssertionSuccess();
}

// Waits for the API of hux to answer the device list with the expected status.
QByteArray waitForApi(int port, const QByteArray& status)
{
    QByteArray devices;
    QDeadlineTimer up = hux_test::scaledDeadline(60000);
    while (!devices.startsWith(status) && !up.hasExpired()) {
        devices = curlPost(port, "/api/deviceList", QByteArray());
        if (!devices.startsWith(status))
            QThread::msleep(500);
    }
    return devices;
}

// The element tree of a status reply without its free-space figures.
QString withoutFreeSpace(const QString& xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return QString();
    for (const char* moving : { "freeBytes", "freePercent" }) {
        const QDomElement e = document.documentElement().firstChildElement(QLatin1String(moving));
        if (!e.isNull())
            document.documentElement().removeChild(e);
    }
    return document.toString(-1);
}

} // namespace


TEST(HuxWirebenchRoad, ArchiveStatusInXmlAndJsonTheHardwareNotifiesAndClose)
{
    for (const char* tool : { "Xvfb", "openbox", "xdotool", "xclip", "curl", "import" })
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    enableHttpApi(hux.path(), port);
    // Hux's administrator tip, shown after Wirebench's window took the keyboard, kept every key typed there.
    withoutAdministratorTip(hux.settingsPath());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load", 60000)) << hux.texts().join("\n").toStdString();

    const QByteArray devices = waitForApi(port, "HTTP/1.1 200");
    ASSERT_TRUE(devices.contains("object=\"hux\"")) << devices.constData();
    const QByteArray schema = bodyOf(curlPost(port, "/api/schema?device=hux", QByteArray()));
    const QString statusObject = QStringLiteral("object.archive.local.status");
    ASSERT_TRUE(schema.contains(statusObject.toUtf8())) << schema.constData();
    // The local archive's status answers once its thread has started (the storage library beside hux).
    const QString statusUri = QStringLiteral("/api/ArchiveGetStatus?device=hux&object=") + statusObject;
    {
        QByteArray answer;
        QDeadlineTimer started = hux_test::scaledDeadline(60000);
        while (!answer.startsWith("HTTP/1.1 200") && !started.hasExpired()) {
            answer = curlPost(port, statusUri, "{}", nullptr, "application/json");
            if (!answer.startsWith("HTTP/1.1 200"))
                QThread::msleep(300);
        }
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.constData();
    }
    // A storage path of 64 MiB, as an administrator adds one: the archive is created and opened.
    const QString data = folder.filePath(QStringLiteral("rec"));
    ASSERT_TRUE(QDir().mkpath(data));
    const QString storageUri = QStringLiteral("/api/%1?device=hux&object=object.archive.local.storage");
    for (const auto& [command, body] : { std::pair<QString, QJsonObject> { "ArchiveAddPath", { { "path", data } } },
             std::pair<QString, QJsonObject> { "ArchiveSetPathSize", { { "path", data }, { "sizeMb", 64 } } } }) {
        const QByteArray answer = curlPost(port, storageUri.arg(command),
            QJsonDocument(body).toJson(QJsonDocument::Compact), nullptr, "application/json");
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << command.toStdString() << answer.constData();
    }
    {
        QJsonObject state;
        QDeadlineTimer opened = hux_test::scaledDeadline(60000);
        while (!(state.value("isOpen").toBool() && !state.value("isBusy").toBool()) && !opened.hasExpired()) {
            state = QJsonDocument::fromJson(bodyOf(curlPost(port, statusUri, "{}", nullptr, "application/json"))).object();
            QThread::msleep(200);
        }
        ASSERT_TRUE(state.value("isOpen").toBool()) << QJsonDocument(state).toJson().toStdString();
        ASSERT_FALSE(state.value("path").toString().isEmpty());
    }

    QProcess wirebench;
    wirebench.setProcessEnvironment(toolEnvironment(display, hux.path()));
    wirebench.setProcessChannelMode(QProcess::MergedChannels);
    wirebench.setStandardOutputFile(folder.filePath("wirebench.log"));
    wirebench.start(QStringLiteral(WIREBENCH_BINARY), QStringList());
    ASSERT_TRUE(wirebench.waitForStarted(10000));
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS", folder.path() + QStringLiteral("/shots"));
    QDir().mkpath(keep);
    auto log = [&] {
        QFile f(folder.filePath("wirebench.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().right(4000).toStdString() : std::string();
    };
    ASSERT_TRUE(waitForWindow(display, kTitle, 60000)) << log();
    ASSERT_TRUE(activateWindow(display, kTitle));

    ASSERT_TRUE(typeConnection(display, hux.path(), port));
    ASSERT_TRUE(waitForWindow(display, QStringLiteral("^Http$"), 60000)) << (openbox.screenshot().save(keep + "/connect.png"), log());
    openbox.screenshot().save(keep + "/connected.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(waitForWindowGone(display, QStringLiteral("^Http$")));
    ASSERT_TRUE(activateWindow(display, kTitle));

    // The device selector has the focus after Connect's button: the first device is "hux".
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Down" }));
    // The object selector: its entries searched by the typed title (the status object has none).
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab" }));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", objectTitle(schema, statusObject) }));
    // The tab bar, then the command list, searched by the typed name.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab" }));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", "ArchiveGetStatus" }));
    // JSON box, Send command, Clear, then the URI field: as the window built it.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab", "Tab", "Tab" }));
    const QString uri = focusedText(display, hux.path());
    EXPECT_EQ(uri, statusUri) << (openbox.screenshot().save(keep + "/uri.png"), "");
    // Back to Send command and press it.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "shift+Tab", "shift+Tab", "space" }));
    // From Send command on: Clear, the URI, the request, the code and the reply box.
    const QString request = tabOnAfterSend(display, hux.path(), 3, requestOf(QStringLiteral("ArchiveGetStatus")));
    EXPECT_TRUE(request.contains(QStringLiteral("ArchiveGetStatus"))) << request.toStdString();
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab" }));
    const QString code = focusedText(display, hux.path());
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab" }));
    const QString reply = focusedText(display, hux.path());
    openbox.screenshot().save(keep + "/reply.png");
    const QByteArray anchor = curlPost(port, statusUri, request.toUtf8());
    ASSERT_TRUE(anchor.startsWith("HTTP/1.1 200")) << anchor.constData();
    EXPECT_EQ(code.trimmed(), QStringLiteral("200")) << log();
    // The engine's status text: the same element tree curl gets for the same body.
    // The free space of the shared disk moves between the two requests.
    EXPECT_EQ(withoutFreeSpace(reply), withoutFreeSpace(QString::fromUtf8(bodyOf(anchor))))
        << reply.toStdString() << "\nanchor:\n"
        << bodyOf(anchor).constData();
    EXPECT_TRUE(reply.contains(QStringLiteral("ArchiveGetStatusRes"))) << reply.toStdString();
    {
        QDomDocument shownReply;
        ASSERT_TRUE(shownReply.setContent(reply)) << reply.toStdString();
        EXPECT_FALSE(shownReply.documentElement().firstChildElement(QStringLiteral("status")).text().isEmpty())
            << reply.toStdString();
        EXPECT_EQ(shownReply.documentElement().firstChildElement(QStringLiteral("isOpen")).text(), QStringLiteral("true"))
            << reply.toStdString();
        // The archive's own folder in the profile's settings.
        EXPECT_EQ(shownReply.documentElement().firstChildElement(QStringLiteral("path")).text(),
            hux.path() + QStringLiteral("/settings/core/local/local/archive"))
            << reply.toStdString();
    }

    // JSON on (six fields back from the reply box): the template becomes an indented JSON object.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "150", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
                                     "shift+Tab", "shift+Tab", "space" }));
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab", "Tab", "Tab" }));
    const QString jsonRequest = focusedText(display, hux.path());
    QJsonParseError parsed;
    const QJsonDocument requestDocument = QJsonDocument::fromJson(jsonRequest.toUtf8(), &parsed);
    EXPECT_EQ(parsed.error, QJsonParseError::NoError) << jsonRequest.toStdString();
    EXPECT_TRUE(requestDocument.isObject()) << jsonRequest.toStdString();
    EXPECT_EQ(jsonRequest.trimmed(), QString::fromUtf8(requestDocument.toJson(QJsonDocument::Indented)).trimmed());
    openbox.screenshot().save(keep + "/json-template.png");
    // Send command (three fields back) in JSON; the reply is JSON, the same object curl gets.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "shift+Tab", "shift+Tab", "shift+Tab", "space" }));
    const QString jsonCode = tabOnAfterSend(display, hux.path(), 4, isReplyCode);
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab" }));
    const QString jsonReply = focusedText(display, hux.path());
    openbox.screenshot().save(keep + "/json-reply.png");
    EXPECT_EQ(jsonCode.trimmed(), QStringLiteral("200"));
    const QJsonDocument replyDocument = QJsonDocument::fromJson(jsonReply.toUtf8(), &parsed);
    EXPECT_EQ(parsed.error, QJsonParseError::NoError) << jsonReply.toStdString();
    ASSERT_TRUE(replyDocument.isObject()) << jsonReply.toStdString();
    EXPECT_EQ(jsonReply.trimmed(), QString::fromUtf8(replyDocument.toJson(QJsonDocument::Indented)).trimmed());
    const QByteArray jsonAnchor = curlPost(port, statusUri, jsonRequest.toUtf8(), nullptr, "application/json");
    ASSERT_TRUE(jsonAnchor.startsWith("HTTP/1.1 200")) << jsonAnchor.constData();
    EXPECT_FALSE(replyDocument.object().value(QStringLiteral("status")).toString().isEmpty()) << jsonReply.toStdString();
    QJsonObject jsonShown = replyDocument.object();
    QJsonObject jsonExpected = QJsonDocument::fromJson(bodyOf(jsonAnchor)).object();
    for (const char* moving : { "freeBytes", "freePercent" }) {
        jsonShown.remove(QLatin1String(moving));
        jsonExpected.remove(QLatin1String(moving));
    }
    EXPECT_EQ(jsonShown, jsonExpected)
        << jsonReply.toStdString() << "\nanchor:\n"
        << bodyOf(jsonAnchor).constData();

    // Connect again with JSON on (eleven fields back from the reply box): the device list and the
    // schema are still asked for in XML, so the connection succeeds; what the old connection
    // showed is gone, the device chosen, the URI and the reply.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "150", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
                                     "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
                                     "shift+Tab", "space" }));
    ASSERT_TRUE(waitForWindow(display, QStringLiteral("^Http$"), 60000))
        << (openbox.screenshot().save(keep + "/json-reconnect.png"), log());
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(waitForWindowGone(display, QStringLiteral("^Http$")));
    ASSERT_TRUE(activateWindow(display, kTitle));
    // From Connect: the device selector, then seven fields on, the URI; three more, the reply.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab" }));
    EXPECT_EQ(focusedTextOrNothing(display, hux.path()), QString())
        << (openbox.screenshot().save(keep + "/json-uri.png"), "");
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab", "Tab" }));
    EXPECT_EQ(focusedTextOrNothing(display, hux.path()), QString()) << "the old reply";
    // The device again (ten fields back) and the status object; then on to the reply box.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "150", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
                                     "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
                                     "Down", "Tab" }));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", objectTitle(schema, statusObject) }));
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab" }));
    EXPECT_EQ(focusedText(display, hux.path()), statusUri) << (openbox.screenshot().save(keep + "/json-uri2.png"), "");
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab", "Tab" }));

    // The hardware object (nine fields back from the reply box: the object selector), then the
    // "Notifies" tab and its URI.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "150", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
                                     "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab" }));
    ASSERT_TRUE(xdotool(display,
        { "type", "--delay", "20", objectTitle(schema, QStringLiteral("object.hardware")).section(QLatin1Char(' '), 0, 0) }));
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Right", "Tab" }));
    const QString monitorUri = focusedText(display, hux.path());
    EXPECT_EQ(monitorUri, QStringLiteral("/api/monitor?device=hux&object=object.hardware"))
        << (openbox.screenshot().save(keep + "/notifies.png"), "");
    // Monitor, then the stream's box; curl adds a camera, whose list notification the box shows.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "space", "Tab" }));
    const QJsonObject none { { "uri", "" }, { "port", 0 }, { "transport", 0 } };
    const QJsonObject config { { "address", "127.0.0.1" }, { "login", "" }, { "password", "" },
        { "stream1", QJsonObject { { "uri", "/none" }, { "port", freePort() }, { "transport", 1 } } },
        { "stream2", none }, { "stream3", none }, { "enabled", false }, { "checkVisibility", false },
        { "debugTrace", false }, { "keepAlive", 0 }, { "keepAliveCmd", 0 }, { "videoDumpFile", "" } };
    const QByteArray addBody = QJsonDocument(QJsonObject { { "config", config } }).toJson(QJsonDocument::Compact);
    QString shown;
    QString added;
    // The stream may not have reached the server at the first camera: a later one is shown then.
    // A HardwareListNotify part carries its data record, "HardwareListData", with the camera and "add".
    const QString part = QStringLiteral("<HardwareListData>\n    <hardwareId>%1</hardwareId>\n    <operation>add</operation>");
    for (int attempt = 0; attempt < 3 && (added.isEmpty() || !shown.contains(part.arg(added))); ++attempt) {
        const QByteArray answer = curlPost(port, QStringLiteral("/api/RtspAddCamera?device=hux&object=object.rtsp.camera"),
            addBody, nullptr, "application/json");
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.constData();
        added = QJsonDocument::fromJson(bodyOf(answer)).object().value("hardwareId").toString();
        shown = focusedTextOnce(display, hux.path(),
            [&](const QString& t) { return t.contains(part.arg(added)); },
            10000);
    }
    openbox.screenshot().save(keep + "/monitor.png");
    EXPECT_FALSE(added.isEmpty());
    EXPECT_TRUE(shown.contains(part.arg(added))) << shown.toStdString();
    // The multipart framing as received: the boundary and each part's own head.
    EXPECT_TRUE(shown.contains(QStringLiteral("--msgBoundary"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Content-type: application/xml; charset=utf-8"))) << shown.toStdString();

    // Closing the window ends the program with 0.
    ASSERT_TRUE(activateWindow(display, kTitle));
    ASSERT_TRUE(xdotool(display, { "key", "alt+F4" }));
    ASSERT_TRUE(wirebench.waitForFinished(30000)) << log();
    EXPECT_EQ(wirebench.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(wirebench.exitCode(), 0) << log();
    hux.signal(SIGTERM);
    hux.finish();
}

// Without anonymous access every request is challenged; Qt offers the typed login again until the
// same one was refused twice, then the window says "authorization failed !" once and shows 401.
TEST(HuxWirebenchRoad, AWrongPasswordIsRefusedWith401)
{
    for (const char* tool : { "Xvfb", "openbox", "xdotool", "xclip", "curl", "import" })
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    enableHttpApi(hux.path(), port);
    withoutAdministratorTip(hux.settingsPath());
    {
        QSettings http(hux.path() + "/settings/core/HttpConfig.ini", QSettings::IniFormat);
        http.setValue("HttpConfig/httpAllowAnonymous", false);
    }
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load", 60000)) << hux.texts().join("\n").toStdString();
    const QByteArray challenge = waitForApi(port, "HTTP/1.1 401");
    ASSERT_TRUE(challenge.startsWith("HTTP/1.1 401")) << challenge.constData();
    EXPECT_TRUE(challenge.contains("WWW-Authenticate: Basic realm=\"Http\"")) << challenge.constData();
    const QString channelUri = QStringLiteral("/api/HardwareChannelList?device=hux&object=object.hardware");
    const QByteArray refused = curlPost(port, channelUri, QByteArray(), nullptr, "application/xml; charset=utf-8",
        QStringLiteral("admin:wrong-password"));
    EXPECT_TRUE(refused.startsWith("HTTP/1.1 401")) << refused.constData();

    QProcess wirebench;
    wirebench.setProcessEnvironment(toolEnvironment(display, hux.path()));
    wirebench.setProcessChannelMode(QProcess::MergedChannels);
    wirebench.setStandardOutputFile(folder.filePath("wirebench.log"));
    wirebench.start(QStringLiteral(WIREBENCH_BINARY), QStringList());
    ASSERT_TRUE(wirebench.waitForStarted(10000));
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS", folder.path() + QStringLiteral("/shots"));
    QDir().mkpath(keep);
    auto log = [&] {
        QFile f(folder.filePath("wirebench.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().right(4000).toStdString() : std::string();
    };
    ASSERT_TRUE(waitForWindow(display, kTitle, 60000)) << log();
    ASSERT_TRUE(activateWindow(display, kTitle));

    // Connect with a wrong password: one "Error" box ("authorization failed !", on the screenshot: on
    // X11 ctrl+C copies nothing from a Qt 5 message box, so the road reads its title), no device list.
    ASSERT_TRUE(typeConnection(display, hux.path(), port, QStringLiteral("admin"), QStringLiteral("wrong-password")));
    ASSERT_TRUE(waitForWindow(display, QStringLiteral("^Error$"), 90000)) << (openbox.screenshot().save(keep + "/connect.png"), log());
    openbox.screenshot().save(keep + "/refused.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(waitForWindowGone(display, QStringLiteral("^Error$")));
    EXPECT_FALSE(windowShown(display, QStringLiteral("^Http$")));
    ASSERT_TRUE(activateWindow(display, kTitle));

    // A command typed by hand on the refused connection: the box again, and the code box 401.
    // From Connect: device, object, tab bar, then the command list.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab", "Tab", "Tab" }));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", "HardwareChannelList" }));
    // JSON box, Send command, Clear, then the URI field, empty without a device.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab", "Tab", "Tab" }));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", channelUri }));
    EXPECT_EQ(focusedText(display, hux.path()), channelUri);
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "shift+Tab", "shift+Tab", "space" }));
    ASSERT_TRUE(waitForWindow(display, QStringLiteral("^Error$"), 90000)) << (openbox.screenshot().save(keep + "/send.png"), log());
    openbox.screenshot().save(keep + "/refused-send.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(waitForWindowGone(display, QStringLiteral("^Error$")));
    // No second box for the same request.
    EXPECT_FALSE(windowShown(display, QStringLiteral("^Error$")));
    ASSERT_TRUE(activateWindow(display, kTitle));
    // From Send command: Clear, the URI, the request, then the code box.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab", "Tab", "Tab" }));
    const QString code = focusedText(display, hux.path());
    openbox.screenshot().save(keep + "/code401.png");
    EXPECT_EQ(code.trimmed(), QStringLiteral("401")) << log();

    ASSERT_TRUE(activateWindow(display, kTitle));
    ASSERT_TRUE(xdotool(display, { "key", "alt+F4" }));
    ASSERT_TRUE(wirebench.waitForFinished(30000)) << log();
    EXPECT_EQ(wirebench.exitCode(), 0) << log();
    hux.signal(SIGTERM);
    hux.finish();
}

TEST(HuxWirebenchRoad, ConnectPickTheHardwareObjectSendAndClose)
{
    for (const char* tool : { "Xvfb", "openbox", "xdotool", "xclip", "curl", "import" })
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const int port = freePort();
    ASSERT_GT(port, 0);
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    enableHttpApi(hux.path(), port);
    withoutAdministratorTip(hux.settingsPath());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load", 60000)) << hux.texts().join("\n").toStdString();

    // The hardware object of hux's own device, once the API answers.
    const QString statusUri = QStringLiteral("/api/HardwareChannelList?device=hux&object=object.hardware");
    QByteArray devices;
    QDeadlineTimer up = hux_test::scaledDeadline(60000);
    while (!devices.startsWith("HTTP/1.1 200") && !up.hasExpired()) {
        devices = curlPost(port, "/api/deviceList", QByteArray());
        if (!devices.startsWith("HTTP/1.1 200"))
            QThread::msleep(500);
    }
    ASSERT_TRUE(devices.contains("object=\"hux\"")) << devices.constData();
    // The status object's title in hux's schema: what the object selector lists.
    QByteArray schema = curlPost(port, "/api/schema?device=hux", QByteArray());
    schema = schema.mid(schema.indexOf("\r\n\r\n") + 4);
    QDomDocument schemaDocument;
    ASSERT_TRUE(schemaDocument.setContent(schema)) << schema.constData();
    QString statusTitle = QStringLiteral("object.hardware");
    const QDomNodeList configItems = schemaDocument.elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < configItems.size(); ++i) {
        const QDomElement e = configItems.at(i).toElement();
        if (e.attribute(QStringLiteral("object")) == QLatin1String("object.hardware")
            && !e.attribute(QStringLiteral("name")).isEmpty())
            statusTitle = e.attribute(QStringLiteral("name"));
    }

    QProcess wirebench;
    wirebench.setProcessEnvironment(toolEnvironment(display, hux.path()));
    wirebench.setProcessChannelMode(QProcess::MergedChannels);
    wirebench.setStandardOutputFile(folder.filePath("wirebench.log"));
    wirebench.start(QStringLiteral(WIREBENCH_BINARY), QStringList());
    ASSERT_TRUE(wirebench.waitForStarted(10000));
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    auto log = [&] {
        QFile f(folder.filePath("wirebench.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().right(4000).toStdString() : std::string();
    };
    ASSERT_TRUE(waitForWindow(display, kTitle, 60000)) << log();
    ASSERT_TRUE(activateWindow(display, kTitle));

    ASSERT_TRUE(typeConnection(display, hux.path(), port));
    ASSERT_TRUE(waitForWindow(display, QStringLiteral("^Http$"), 60000)) << (openbox.screenshot().save(keep + "/connect.png"), log());
    openbox.screenshot().save(keep + "/connected.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(waitForWindowGone(display, QStringLiteral("^Http$")));
    ASSERT_TRUE(activateWindow(display, kTitle));

    // The device selector has the focus after Connect's button: the first device is "hux".
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Down" }));
    // The object selector: its entries searched by the typed title.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab" }));
    // Its first word only: a space would open the list.
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", statusTitle.section(QLatin1Char(' '), 0, 0) }));
    // The tab bar, then the command list, searched by the typed name.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab" }));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", "HardwareChannelList" }));
    // JSON box, then Send command.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab" }));
    // The URI field, two fields on (Clear between): as the window built it.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab" }));
    const QString uri = focusedText(display, hux.path());
    EXPECT_EQ(uri, statusUri) << (openbox.screenshot().save(keep + "/uri.png"), "");
    // Back to Send command and press it.
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "shift+Tab", "shift+Tab", "space" }));
    // From Send command on: Clear, the URI, the request, the code and the reply box.
    const QString request
        = tabOnAfterSend(display, hux.path(), 3, requestOf(QStringLiteral("HardwareChannelListReq")));
    EXPECT_TRUE(request.contains(QStringLiteral("HardwareChannelListReq"))) << request.toStdString();
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab" }));
    const QString code = focusedText(display, hux.path());
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab" }));
    const QString reply = focusedText(display, hux.path());
    openbox.screenshot().save(keep + "/reply.png");
    QByteArray anchor = curlPost(port, statusUri, request.toUtf8());
    ASSERT_TRUE(anchor.startsWith("HTTP/1.1 200")) << anchor.constData();
    anchor = anchor.mid(anchor.indexOf("\r\n\r\n") + 4);
    EXPECT_EQ(code.trimmed(), QStringLiteral("200")) << log();
    EXPECT_EQ(canonical(reply), canonical(QString::fromUtf8(anchor))) << reply.toStdString() << "\nanchor:\n"
                                                                      << anchor.constData();
    EXPECT_TRUE(reply.contains(QStringLiteral("HardwareChannelListRes"))) << reply.toStdString();

    // Closing the window ends the program with 0.
    ASSERT_TRUE(activateWindow(display, kTitle));
    ASSERT_TRUE(xdotool(display, { "key", "alt+F4" }));
    ASSERT_TRUE(wirebench.waitForFinished(30000)) << log();
    EXPECT_EQ(wirebench.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(wirebench.exitCode(), 0) << log();
    hux.signal(SIGTERM);
    hux.finish();
}
