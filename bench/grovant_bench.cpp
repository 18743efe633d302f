// Throughput of the layout HTTP server answering its index page ("/hux4", the page beside the
// program), driven by wrk, next to nginx serving the same file in the same run. The server runs as
// in the program: its plugin's own thread, switched on in the local settings. Each server is driven
// twice: with wrk asking for kept connections ("Connection: keep-alive", which the layout server
// honours only when asked) and with one request per connection. Needs wrk and nginx; prints one line
// per server and way.
//
//   grovant_bench [seconds] [connections]

#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "qhuxplugingrovant.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString wrk(const QString& url, int seconds, int connections, bool keepAlive)
{
    QProcess process;
    process.start("wrk",
        { "-t2", QString("-c%1").arg(connections), QString("-d%1s").arg(seconds), "-H",
            keepAlive ? "Connection: keep-alive" : "Connection: close", url });
    process.waitForFinished((seconds + 30) * 1000);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QRegularExpression rps("Requests/sec:\\s*([0-9.]+)");
    const QRegularExpression latency("Latency\\s+([0-9.]+\\w+)");
    const QRegularExpression errors("(Socket errors:[^\\n]*|Non-2xx[^\\n]*)");
    const QString r = rps.match(out).captured(1);
    if (r.isEmpty())
        return "wrk failed: " + out.simplified();
    return QString("%1 req/s, mean latency %2 %3")
        .arg(r, latency.match(out).captured(1), errors.match(out).captured(1));
}

bool waitForPort(quint16 port)
{
    for (int i = 0; i < 100; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(100))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString(argv[1]).toInt() : 5;
    const int connections = argc > 2 ? QString(argv[2]).toInt() : 32;
    if (QStandardPaths::findExecutable("wrk").isEmpty()) {
        std::fprintf(stderr, "wrk is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString page = dir.filePath("index.htm");
    if (!QFile::copy(QStringLiteral(INDEX_PAGE), page)) {
        std::fprintf(stderr, "no index page at %s\n", INDEX_PAGE);
        return 1;
    }
    QSettingsLocal::setDirectory(dir.path());
    QSettingsManager settings;
    settings.init(dir.path());
    const quint16 port = freePort();
    {
        std::unique_ptr<LocalSettingsInterface> group(settings.localSettings(QStringLiteral("grovant")));
        group->setValue(QStringLiteral("enabled"), true);
        group->setValue(QStringLiteral("httpPort"), port);
    }
    FakeApp core;
    FakeDeviceManager devices;
    core.setDevices(&devices);
    QCoreTaskScheduler2 gui;
    // Only what the server's start needs; the bench switches the connection itself.
    FakeHux root;
    root.coreApp = &core;
    root.settingsManager = &settings;
    root.guiScheduler = &gui;
    QHuxPluginGrovant plugin;
    plugin.setPageFile(page);
    plugin.initialize(QString(), &root);
    plugin.onConnectionStateChanged(true);
    if (!plugin.isListening() || !waitForPort(port)) {
        std::fprintf(stderr, "the layout server did not start\n");
        return 1;
    }
    std::printf("index page: %lld bytes, %d connections, %d s per server\n", QFile(page).size(), connections,
        seconds);
    for (const bool keepAlive : { true, false })
        std::printf("layout server /hux4, %s: %s\n", keepAlive ? "keep-alive   " : "no keep-alive",
            qPrintable(wrk(QString("http://127.0.0.1:%1/hux4").arg(port), seconds, connections, keepAlive)));
    plugin.exit();

    const QString nginx = QStandardPaths::findExecutable("nginx", { "/usr/sbin", "/usr/local/sbin" });
    if (nginx.isEmpty()) {
        std::printf("nginx /index.htm: nginx not installed\n");
        return 0;
    }
    // nginx as it ships (keep-alive: many requests per connection) and with keep-alive off, one
    // request per connection.
    for (const bool keepAlive : { true, false }) {
        const quint16 nginxPort = freePort();
        QFile conf(dir.filePath("nginx.conf"));
        conf.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream(&conf) << "daemon off;\nmaster_process off;\nworker_processes 1;\nerror_log stderr;\n"
                           << "pid " << dir.filePath("nginx.pid")
                           << ";\nevents {}\nhttp {\n access_log off;\n"
                           << (keepAlive ? "" : " keepalive_timeout 0;\n") << " client_body_temp_path "
                           << dir.path() << ";\n"
                           << " server {\n  listen 127.0.0.1:" << nginxPort << ";\n  root " << dir.path()
                           << ";\n }\n}\n";
        conf.close();
        QProcess nginxProcess;
        nginxProcess.start(nginx, { "-p", dir.path(), "-c", conf.fileName() });
        const char* label = keepAlive ? "nginx /index.htm, keep-alive   " : "nginx /index.htm, no keep-alive";
        if (!nginxProcess.waitForStarted(5000) || !waitForPort(nginxPort)) {
            std::printf(
                "%s: nginx did not start: %s\n", label, nginxProcess.readAllStandardError().constData());
            return 0;
        }
        std::printf("%s: %s\n", label,
            qPrintable(wrk(
                QString("http://127.0.0.1:%1/index.htm").arg(nginxPort), seconds, connections, keepAlive)));
        nginxProcess.terminate();
        nginxProcess.waitForFinished(5000);
    }
    return 0;
}
