// A device's web server for the browser tests, served by Debian's python: pages of one colour behind
// HTTP Basic authentication with the given login ("/free.html" needs none), each request reported
// with the Authorization header it carried ("-" for none). With a redirect address "/" answers 302
// to it before any challenge; with a refusal address the challenge's page sends the browser there
// (a refresh), as a browser shows that page when it gives no login.
#pragma once

#include "childprocess.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

struct AuthPageOptions
{
    QString address = QStringLiteral("127.0.0.1");
    int port = 0; // 0: a free one
    QString redirect;
    QString refusalRefresh;
};

class AuthPageServer
{
public:
    AuthPageServer(const QString& user, const QString& password, const AuthPageOptions& options = {})
        : m_address(options.address)
    {
        QFile script(m_dir.filePath("serve.py"));
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write(R"(import base64, http.server, sys
address, port, user, password, redirect, refresh = sys.argv[1:7]
want = "Basic " + base64.b64encode((user + ":" + password).encode()).decode()
class H(http.server.BaseHTTPRequestHandler):
    def answer(self, code, headers=(), body=b""):
        self.send_response(code)
        for header in headers:
            self.send_header(*header)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        auth = self.headers.get("Authorization")
        print("request %s %s" % (self.path, auth or "-"), flush=True)
        if self.path == "/" and redirect:
            return self.answer(302, [("Location", redirect)])
        if self.path != "/free.html" and auth != want:
            body = b""
            if refresh:
                body = ("<!DOCTYPE html><html><head><meta http-equiv='refresh' content='0;url=%s'></head></html>"
                    % refresh).encode()
            return self.answer(401, [("WWW-Authenticate", 'Basic realm="device"'), ("Content-Type", "text/html")], body)
        colour = "#00ff00" if self.path != "/free.html" else "#0000ff"
        body = "<!DOCTYPE html><html><body style='margin:0;background:%s'></body></html>" % colour
        self.answer(200, [("Content-Type", "text/html")], body.encode())
    def log_message(self, *args):
        pass
s = http.server.HTTPServer((address, int(port)), H)
print("port %d" % s.server_port, flush=True)
s.serve_forever()
)");
        script.close();
        m_process.start(QStringLiteral("/usr/bin/python3"),
            { script.fileName(), options.address, QString::number(options.port), user, password, options.redirect,
                options.refusalRefresh });
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray out;
        QDeadlineTimer deadline(20000);
        while (!out.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            out += m_process.readAll();
        }
        const int end = out.indexOf('\n');
        if (end > 0 && out.startsWith("port "))
            m_port = out.left(end).mid(5).trimmed().toInt();
        m_requests = out.mid(end + 1);
    }
    ~AuthPageServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    AuthPageServer(const AuthPageServer&) = delete;
    AuthPageServer& operator=(const AuthPageServer&) = delete;

    // 0 when it did not start (the port taken, no python).
    int port() const { return m_port; }
    QString url(const char* path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(m_address).arg(m_port).arg(QLatin1String(path));
    }
    // "request <path> <Authorization>" lines so far; read here too, for callers without an event loop.
    QList<QByteArray> requests()
    {
        while (m_process.waitForReadyRead(20))
            m_requests += m_process.readAll();
        m_requests += m_process.readAll();
        QList<QByteArray> lines = m_requests.split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    // Whether a request for the path came.
    bool asked(const QByteArray& path)
    {
        for (const QByteArray& line : requests())
            if (line.startsWith("request " + path + " "))
                return true;
        return false;
    }

private:
    QString m_address;
    QTemporaryDir m_dir;
    ChildProcess m_process;
    int m_port = 0;
    QByteArray m_requests;
};
