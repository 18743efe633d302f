// Throughput of the HTTP server core, driven by wrk, next to nginx serving the same file in the same
// run. Two paths: a small answer built in memory (the size of a short command reply) and a static
// file read from disk for every request. Needs wrk and nginx on the PATH; prints one line per case.
//
//   http_bench [seconds] [connections]

#include "httphandler.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "qhttpserver.h"
#include "qhttpserverstate.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <cstdio>

namespace {

QString g_filePath;

class BenchHandler : public HttpHandler
{
public:
    using HttpHandler::HttpHandler;

    void serve(HttpRequest* request, HttpResponse* response) override
    {
        if (request->getPath() == "/cmd") {
            response->setHeader("Content-Type", "application/xml; charset=utf-8");
            response->write("<TestPingResponse><echoed>42</echoed></TestPingResponse>", true);
        } else {
            QFile file(g_filePath);
            if (!file.open(QIODevice::ReadOnly)) {
                response->setStatus(404, "Not found");
                response->write(QByteArray(), true);
            } else {
                response->setHeader("Content-type", "text/html");
                response->write(file.readAll(), true);
            }
        }
        emit requestFinished();
    }
};

HttpHandler* benchFactory(const HttpHandlerContext& context, const HttpRequest&)
{
    return new BenchHandler(context.parent);
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString wrk(const QString& url, int seconds, int connections)
{
    QProcess process;
    process.start("wrk", { "-t2", QString("-c%1").arg(connections), QString("-d%1s").arg(seconds), url });
    process.waitForFinished((seconds + 30) * 1000);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QRegularExpression rps("Requests/sec:\\s*([0-9.]+)");
    const QRegularExpression latency("Latency\\s+([0-9.]+\\w+)");
    const QString r = rps.match(out).captured(1);
    const QString l = latency.match(out).captured(1);
    if (r.isEmpty())
        return "wrk failed: " + out.simplified();
    return QString("%1 req/s, mean latency %2").arg(r, l);
}

bool waitForPort(quint16 port)
{
    for (int i = 0; i < 100; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(100))
            return true;
        QThread::msleep(50); // a refused connection returns at once
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QString(argv[1]).toInt() : 5;
    const int connections = argc > 2 ? QString(argv[2]).toInt() : 32;
    if (QStandardPaths::findExecutable("wrk").isEmpty()) {
        std::fprintf(stderr, "wrk is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    g_filePath = dir.filePath("index.html");
    QFile file(g_filePath);
    file.open(QIODevice::WriteOnly);
    for (int i = 0; i < 100; ++i)
        file.write("<p>0123456789 abcdefghijklmnopqrstuvwxyz 0123456789 abcdefghijklmnopqrstuvwxyz</p>\n");
    file.close();

    QHttpConfigData config;
    config.interfaceAddr = "127.0.0.1";
    config.port = freePort();
    config.isEnabled = config.api = config.www = true;
    QHttpServerState state;
    QHttpServer server(nullptr, config, "hux", state, benchFactory);
    server.start();
    if (!server.waitUntilListening()) {
        std::fprintf(stderr, "server did not start: %s\n", qPrintable(state.state2()));
        return 1;
    }
    const QString base = QString("http://127.0.0.1:%1").arg(server.boundPort());
    std::printf("file size: %lld bytes, %d connections, %d s per case\n", QFile(g_filePath).size(),
        connections, seconds);
    std::printf("hux small reply  : %s\n", qPrintable(wrk(base + "/cmd", seconds, connections)));
    std::printf("hux static file  : %s\n", qPrintable(wrk(base + "/index.html", seconds, connections)));
    server.stop();

    const QString nginx = QStandardPaths::findExecutable("nginx", { "/usr/sbin", "/usr/local/sbin" });
    if (nginx.isEmpty()) {
        std::printf("nginx static file: nginx not installed\n");
        return 0;
    }
    const quint16 nginxPort = freePort();
    QFile conf(dir.filePath("nginx.conf"));
    conf.open(QIODevice::WriteOnly);
    QTextStream(&conf) << "daemon off;\nmaster_process off;\nworker_processes 1;\nerror_log stderr;\n"
                       << "pid " << dir.filePath("nginx.pid") << ";\nevents {}\nhttp {\n access_log off;\n"
                       << " client_body_temp_path " << dir.path() << ";\n"
                       << " server {\n  listen 127.0.0.1:" << nginxPort << ";\n  root " << dir.path()
                       << ";\n }\n}\n";
    conf.close();
    QProcess nginxProcess;
    nginxProcess.start(nginx, { "-p", dir.path(), "-c", conf.fileName() });
    if (!nginxProcess.waitForStarted(5000) || !waitForPort(nginxPort)) {
        std::printf(
            "nginx static file: nginx did not start: %s\n", nginxProcess.readAllStandardError().constData());
        return 0;
    }
    std::printf("nginx static file: %s\n",
        qPrintable(wrk(QString("http://127.0.0.1:%1/index.html").arg(nginxPort), seconds, connections)));
    nginxProcess.terminate();
    nginxProcess.waitForFinished(5000);
    return 0;
}
