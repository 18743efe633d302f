// The Wirebench road: the real wirebench on the desk of the real hux (openbox under Xvfb), driven by
// the keyboard through xdotool. It connects to hux's HTTP API, picks the device "hux", its hardware
// object and HardwareChannelList, sends it, and reads the reply and code boxes as the
// user sees them (ctrl+A ctrl+C, xclip); curl posts the same body as the anchor. Closing the window
// ends the program with 0.

#include "huxdesktop.h"
#include "huxtestkit.h"

#include <QtCore/QRegularExpression>
#include <QtXml/QDomDocument>

namespace {

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

const QString kTitle = QStringLiteral("Http API Test");

bool windowShown(const QString& display, const QString& title)
{
    QByteArray out;
    return xdotool(display, { "search", "--onlyvisible", "--name", title }, &out) && !out.trimmed().isEmpty();
}

bool waitForWindow(const QString& display, const QString& title, int msec)
{
    QDeadlineTimer deadline(msec);
    while (!windowShown(display, title)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// The window shown and given the keyboard; a window just mapped may refuse activation a moment.
bool activate(const QString& display, const QString& title)
{
    QDeadlineTimer deadline(20000);
    while (!xdotool(display, { "search", "--sync", "--onlyvisible", "--name", title, "windowactivate", "--sync" })) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    return true;
}

bool waitForWindowGone(const QString& display, const QString& title, int msec = 30000)
{
    QDeadlineTimer deadline(msec);
    while (windowShown(display, title)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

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
    QDeadlineTimer deadline(5000);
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

QByteArray curlPost(int port, const QString& pathAndQuery, const QByteArray& body, int* exitCode = nullptr)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), { "-s", "-i", "--max-time", "10", "--data-binary", QString::fromUtf8(body), "-H",
                                           "Accept: application/xml; charset=utf-8",
                                           QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery) });
    const bool finished = curl.waitForFinished(20000);
    if (exitCode)
        *exitCode = finished ? curl.exitCode() : -1;
    if (!finished || curl.exitCode() != 0)
        return {};
    // The head, then the body.
    return curl.readAllStandardOutput();
}

// The element tree of an XML text without its layout, for comparing answers.
QString canonical(const QString& xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return QString();
    return document.toString(-1);
}

} // namespace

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
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load", 60000)) << hux.texts().join("\n").toStdString();

    // The hardware object of hux's own device, once the API answers.
    const QString statusUri = QStringLiteral("/api/HardwareChannelList?device=hux&object=object.hardware");
    QByteArray devices;
    QDeadlineTimer up(60000);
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
    ASSERT_TRUE(activate(display, kTitle));

    // Host (typed until the field holds it), port, then four fields on to Connect.
    QDeadlineTimer typed(20000);
    do {
        ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "30", "127.0.0.1" }));
    } while (focusedText(display, hux.path()) != QLatin1String("127.0.0.1") && !typed.hasExpired());
    ASSERT_TRUE(xdotool(display, { "key", "Tab", "ctrl+a", "type", "--delay", "30", QString::number(port) }));
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "80", "Tab", "Tab", "Tab", "Tab", "space" }));
    ASSERT_TRUE(waitForWindow(display, QStringLiteral("^Http$"), 30000)) << (openbox.screenshot().save(keep + "/connect.png"), log());
    openbox.screenshot().save(keep + "/connected.png");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(waitForWindowGone(display, QStringLiteral("^Http$")));
    ASSERT_TRUE(activate(display, kTitle));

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
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Tab", "Tab", "Tab" }));
    const QString request = focusedText(display, hux.path());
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
    ASSERT_TRUE(activate(display, kTitle));
    ASSERT_TRUE(xdotool(display, { "key", "alt+F4" }));
    ASSERT_TRUE(wirebench.waitForFinished(30000)) << log();
    EXPECT_EQ(wirebench.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(wirebench.exitCode(), 0) << log();
    hux.signal(SIGTERM);
    hux.finish();
}
