// The hardware manager's device web view on the real web engine: the device's page behind HTTP Basic
// authentication, answered with the device record's login; the password stays out of the address
// line and the log, and a redirect to another server or an address typed there gets no credentials.
#include "browsertestkit.h"
#include "hardwareguikit.h"
#include "qbrowserhost.h"
#include "web/qhardwarewebview.h"

#include "callbacks/qobjectproxyobserver.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

namespace {

// A device page of one colour that needs "Basic" with the given login; the second page is free.
// With a redirect address, "/" answers 302 to it. Every request is reported with the Authorization
// header it carried ("-" for none).
class AuthPageServer
{
public:
    AuthPageServer(const QString& user, const QString& password, const QString& redirect = QString())
    {
        QFile script(m_dir.filePath("serve.py"));
        script.open(QIODevice::WriteOnly);
        script.write(R"(import base64, http.server, sys
want = "Basic " + base64.b64encode((sys.argv[1] + ":" + sys.argv[2]).encode()).decode()
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        print("request %s %s" % (self.path, self.headers.get("Authorization", "-")), flush=True)
        if self.path == "/" and len(sys.argv) > 3:
            self.send_response(302)
            self.send_header("Location", sys.argv[3])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path != "/free.html" and self.headers.get("Authorization") != want:
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="device"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        colour = "#00ff00" if self.path != "/free.html" else "#0000ff"
        body = ("<!DOCTYPE html><html><body style='margin:0;background:%s'></body></html>" % colour).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
print("port %d" % s.server_port, flush=True)
s.serve_forever()
)");
        script.close();
        QStringList arguments { script.fileName(), user, password };
        if (!redirect.isEmpty())
            arguments << redirect;
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray out;
        QDeadlineTimer deadline(20000);
        while (!out.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            out += m_process.readAll();
        }
        const int end = out.indexOf('\n');
        m_port = out.left(end).trimmed().mid(5).toInt();
        m_requests = out.mid(end + 1);
    }
    ~AuthPageServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    int port() const { return m_port; }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
    }
    // "request <path> <Authorization>" lines so far.
    QList<QByteArray> requests()
    {
        m_requests += m_process.readAll();
        QList<QByteArray> lines = m_requests.split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QByteArray m_requests;
};

// The device object: answers HardwareGetDevice with its record.
class DeviceObject
{
public:
    DeviceObject(IfTaskQueue* queue)
        : m_observer(queue, QStringLiteral("hux"), 0)
    {
        m_observer.registerHandler(this, &DeviceObject::getDevice);
    }
    ~DeviceObject() { m_observer.disconnect(); }
    bool connect(IfObjectManager* objects, const QString& name) { return m_observer.connectEx(objects, name); }
    QHardwareDeviceData device;

private:
    void getDevice(int, IfHardwareGetDevice* cmd)
    {
        cmd->res().device = device;
        cmd->setResult(true);
    }
    QObjectProxyObserver m_observer;
};

QStringList g_log;
void keepLog(QtMsgType, const QMessageLogContext&, const QString& text) { g_log << text; }

} // namespace

TEST(HardwareWebViewTest, TheDeviceUrlHasItsPortAndNoUserInformation)
{
    QHardwareDeviceData d;
    d.address = QStringLiteral("10.0.0.5");
    d.login = QStringLiteral("admin");
    d.password = QStringLiteral("s3cret");
    EXPECT_EQ(QHardwareWebView::deviceUrl(d).port(), 80);
    EXPECT_TRUE(QHardwareWebView::deviceUrl(d).userInfo().isEmpty());
    d.httpPort = 8080;
    EXPECT_EQ(QHardwareWebView::deviceUrl(d).toString(), "http://10.0.0.5:8080/");
}

TEST(HardwareWebViewTest, AMissingModuleShowsTheErrorText)
{
    const QString kept = QBrowserHost::libraryPath();
    QBrowserHost::setLibraryPath(QStringLiteral("/nonexistent/hux_webbrowser.so"));
    HardwareGuiKit kit;
    QHardwareWebView view(&kit.hux, "HardwareWebView.object.device", nullptr, nullptr, QContextData(), nullptr);
    view.browserBack(); // no control yet: nothing happens
    view.showCameraWebsite(QString());
    QBrowserHost::setLibraryPath(kept);
    EXPECT_EQ(view.webLabel()->text(), "Error creating Web control !");
    EXPECT_EQ(view.control(), nullptr);
}

TEST(HardwareWebViewTest, ThePageLoadsAfterItsChallengeAndThePasswordIsShownNowhere)
{
    const QString password = QStringLiteral("s3cret-Pw");
    AuthPageServer server(QStringLiteral("admin"), password);
    ASSERT_GT(server.port(), 0);
    HardwareGuiKit kit;
    kit.start(4); // the hardware family in the registry
    DeviceObject device(&kit.main);
    device.device.address = QStringLiteral("127.0.0.1");
    device.device.httpPort = server.port();
    device.device.login = QStringLiteral("admin");
    device.device.password = password;
    ASSERT_TRUE(device.connect(&kit.objects, QStringLiteral("object.device")));

    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&keepLog);
    QHardwareWebView view(&kit.hux, "HardwareWebView.object.device", nullptr, nullptr, QContextData(), nullptr);
    view.resize(764, 622);
    view.show();
    view.showCameraWebsite(QString());
    ASSERT_NE(view.control(), nullptr);
    const QString expected = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    ASSERT_TRUE(waitUntil([&] { return view.addressEdit()->text() == expected; }, 20000))
        << qPrintable(view.addressEdit()->text()) << " " << qPrintable(view.control()->dynamicCall("LocationURL()").toString())
        << " " << qPrintable(g_log.join("\n"));
    EXPECT_TRUE(waitUntil([&] { return screenColourAt(view.control()) == QColor(Qt::green); }));
    EXPECT_FALSE(view.backButton()->isEnabled());
    EXPECT_FALSE(view.forwardButton()->isEnabled());

    // Return in the address line navigates; back then follows the control's history.
    const QString free = QStringLiteral("http://127.0.0.1:%1/free.html").arg(server.port());
    view.addressEdit()->setText(free);
    QTest::keyClick(view.addressEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view.addressEdit()->text() == free; }));
    EXPECT_TRUE(waitUntil([&] { return view.backButton()->isEnabled(); }));
    EXPECT_TRUE(waitUntil([&] { return screenColourAt(view.control()) == QColor(Qt::blue); }));
    view.grab().save(QDir::temp().filePath("hardwarewebview.png"));
    qInstallMessageHandler(previous);

    EXPECT_FALSE(view.addressEdit()->text().contains(password));
    for (const QString& line : g_log)
        EXPECT_FALSE(line.contains(password)) << qPrintable(line);
}

// The device answers with a redirect to a second server (another port: another origin), which asks
// for Basic: it gets no credentials, and neither does an address the user types there afterwards.
TEST(HardwareWebViewTest, ARedirectOrATypedAddressElsewhereGetsNoCredentials)
{
    const QString password = QStringLiteral("s3cret-Pw");
    AuthPageServer other(QStringLiteral("admin"), password);
    ASSERT_GT(other.port(), 0);
    AuthPageServer server(QStringLiteral("admin"), password, other.url("/"));
    ASSERT_GT(server.port(), 0);
    HardwareGuiKit kit;
    kit.start(4);
    DeviceObject device(&kit.main);
    device.device.address = QStringLiteral("127.0.0.1");
    device.device.httpPort = server.port();
    device.device.login = QStringLiteral("admin");
    device.device.password = password;
    ASSERT_TRUE(device.connect(&kit.objects, QStringLiteral("object.device")));

    QHardwareWebView view(&kit.hux, "HardwareWebView.object.device", nullptr, nullptr, QContextData(), nullptr);
    view.resize(764, 622);
    view.show();
    view.showCameraWebsite(QString());
    ASSERT_NE(view.control(), nullptr);
    // The engine's own view inside the control: its loads end after the challenge was answered.
    QObject* engine = view.control()->findChild<QObject*>(QStringLiteral("webEngineView"));
    ASSERT_NE(engine, nullptr);
    QSignalSpy finished(engine, SIGNAL(loadFinished(bool)));
    const auto asked = [&](const QByteArray& path) {
        for (const QByteArray& line : other.requests())
            if (line.startsWith("request " + path + " "))
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return asked("/") && finished.count() > 0; }, 20000))
        << server.requests().join('\n').constData();
    // The refused challenge ended in the page's refusal; then the user types an address there.
    view.addressEdit()->setText(other.url("/setup.html"));
    QTest::keyClick(view.addressEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return asked("/setup.html"); }, 20000));
    for (const QByteArray& line : other.requests())
        EXPECT_TRUE(line.endsWith(" -")) << line.constData();
    for (const QByteArray& line : server.requests())
        EXPECT_TRUE(line.endsWith(" -")) << "the device asked for nothing: " << line.constData();
}
