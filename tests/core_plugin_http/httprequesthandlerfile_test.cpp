#include "httprequesthandlertestfixture.h"

#include "httprequesthandlerfile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>

namespace {

class HttpFiles : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        setAllowAnonymous(true);
        root = dir.filePath(QStringLiteral("http"));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub")));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/withindex")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("httpx"))));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("outside"))));
        write(root + QStringLiteral("/index.htm"), "<html>index</html>");
        write(root + QStringLiteral("/page.html"), "<html>page</html>");
        write(root + QStringLiteral("/pic.jpg"), "JPEG");
        write(root + QStringLiteral("/pic.JPG"), "JPEG");
        write(root + QStringLiteral("/noext"), "x");
        write(root + QStringLiteral("/empty.css"), "");
        write(root + QStringLiteral("/sub/a.js"), "var a;");
        write(root + QStringLiteral("/withindex/index.htm"), "<html>folder</html>");
        write(root + QStringLiteral("/Page.HTML"), "<html>upper</html>");
        write(dir.filePath(QStringLiteral("httpx/secret.htm")), "secret");
        write(dir.filePath(QStringLiteral("outside/secret.htm")), "secret");
        ASSERT_TRUE(QFile::link(
            dir.filePath(QStringLiteral("outside/secret.htm")), root + QStringLiteral("/link.htm")));
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), root + QStringLiteral("/linkdir")));
        ASSERT_TRUE(QFile::link(root + QStringLiteral("/page.html"), root + QStringLiteral("/inside.html")));
        HttpRequestHandlerFile::setDocumentRoot(root);
    }
    void TearDown() override
    {
        HttpApiTest::TearDown();
        HttpRequestHandlerFile::setDocumentRoot(QString());
    }
    static void write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    QString root;
};

TEST_F(HttpFiles, FilesAreServedFromInsideTheDocumentRootOnly)
{
    startServer(false, true);
    const struct
    {
        const char* path;
        int status;
        QByteArray type;
        QByteArray body;
    } cases[] = {
        { "/", 200, "text/html", "<html>index</html>" },
        { "/index.htm", 200, "text/html", "<html>index</html>" },
        { "/page.html", 200, "text/html", "<html>page</html>" },
        { "/pic.jpg", 200, "image/jpeg", "JPEG" },
        { "/sub/a.js", 200, "application/javascript", "var a;" },
        { "/empty.css", 200, "text/css", "" },
        { "/inside.html", 200, "text/html", "<html>page</html>" },
        { "/p%61ge.html", 200, "text/html", "<html>page</html>" },
        // Suffixes are compared without letter case; a folder is served by its index page.
        { "/pic.JPG", 200, "image/jpeg", "JPEG" },
        { "/Page.HTML", 200, "text/html", "<html>upper</html>" },
        { "/withindex", 200, "text/html", "<html>folder</html>" },
        { "/withindex/", 200, "text/html", "<html>folder</html>" },
        { "/noext", 406, {}, {} },
        { "/sub", 406, {}, {} },
        { "/missing.htm", 404, {}, {} },
        // Climbing out, plainly, encoded, into a sibling whose name starts with "http", or by link.
        { "/../httpx/secret.htm", 403, {}, {} },
        { "/sub/../../outside/secret.htm", 403, {}, {} },
        { "/%2e%2e/httpx/secret.htm", 403, {}, {} },
        { "/sub/%2E%2E/index.htm", 403, {}, {} },
        { "/.%2e/outside/secret.htm", 403, {}, {} },
        { "/sub%2f..%2f..%2foutside/secret.htm", 403, {}, {} },
        { "/link.htm", 403, {}, {} },
        { "/linkdir/secret.htm", 403, {}, {} },
        // Not an API path (no trailing slash), so a file.
        { "/api", 404, {}, {} },
    };
    for (const auto& c : cases) {
        const HttpReply reply = curl({ QStringLiteral("--path-as-is") }, QString::fromLatin1(c.path));
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_EQ(reply.header("Content-type"), c.type) << c.path;
        EXPECT_EQ(reply.body, c.body) << c.path;
        EXPECT_EQ(reply.header("Content-Length"), QByteArray::number(c.body.size())) << c.path;
    }
}

TEST_F(HttpFiles, OnlyGetIsServedAndApiPathsNeedTheApiSwitch)
{
    startServer(false, true);
    HttpReply reply = curl({ QStringLiteral("-X"), QStringLiteral("POST") }, QStringLiteral("/index.htm"));
    EXPECT_EQ(reply.status, 405);
    EXPECT_TRUE(reply.body.isEmpty());
    reply = curl({}, QStringLiteral("/api/deviceList"));
    EXPECT_EQ(reply.status, 403);
}

TEST_F(HttpFiles, ALargeFileIsStreamedWhole)
{
    QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (char& c : data)
        c = char(QRandomGenerator::global()->generate() & 0xff);
    write(root + QStringLiteral("/big.zip"), data);
    startServer(false, true);
    for (const QStringList& args : { QStringList(), QStringList { QStringLiteral("--http1.0") } }) {
        const HttpReply reply = curl(args, QStringLiteral("/big.zip"));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.header("Content-Length"), QByteArray::number(data.size()));
        EXPECT_EQ(reply.header("Content-type"), QByteArray("application/zip"));
        EXPECT_TRUE(reply.body == data) << reply.body.size();
    }
    // The announced length is kept exactly: the kept-alive connection serves the next request.
    QProcess process;
    process.start(QStringLiteral("curl"),
        { QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
            QStringLiteral("/dev/null"), QStringLiteral("-w"),
            QStringLiteral("%{http_code} %{num_connects}\\n"), url(QStringLiteral("/big.zip")),
            url(QStringLiteral("/index.htm")) });
    ASSERT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("200 1\n200 0\n"));

    // A client that leaves in the middle of a file ends the stream cleanly; the server goes on.
    auto socket = openStream("GET /big.zip HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(socket);
    QByteArray received;
    ASSERT_TRUE(readUntil(socket.get(), &received, [](const QByteArray& r) { return r.size() > 100000; }));
    socket->abort();
    EXPECT_EQ(curl({}, QStringLiteral("/index.htm")).status, 200);
}

} // namespace
