#include "httprequesthandlerfile.h"

#include "httprequest.h"
#include "httpresponse.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <mutex>

namespace {

std::mutex s_rootMutex;
QString s_root;

// "." or ".." as a path segment, in the decoded or the raw path; dots in file names are fine.
bool hasDotSegment(const QByteArray& path)
{
    for (const QByteArray& segment : path.split('/')) {
        if (segment == "." || segment == "..")
            return true;
    }
    return false;
}

} // namespace

HttpRequestHandlerFile::HttpRequestHandlerFile(int number, const QString& deviceId, QObject* parent,
    IfApp* app, IfTaskScheduler* scheduler, const QHttpConfigData& config)
    : HttpRequestHandlerBase(number, deviceId, parent, app, scheduler, config)
{
    m_types.insert(QStringLiteral("jpg"), "image/jpeg");
    m_types.insert(QStringLiteral("gif"), "image/gif");
    m_types.insert(QStringLiteral("png"), "image/png");
    // "text/htm" is no media type browsers know.
    m_types.insert(QStringLiteral("htm"), "text/html");
    m_types.insert(QStringLiteral("html"), "text/html");
    m_types.insert(QStringLiteral("class"), "application/java");
    m_types.insert(QStringLiteral("jar"), "application/java-archive");
    m_types.insert(QStringLiteral("zip"), "application/zip");
    m_types.insert(QStringLiteral("css"), "text/css");
    m_types.insert(QStringLiteral("js"), "application/javascript");
    m_types.insert(QStringLiteral("cab"), "application/vnd.ms-cab-compressed");
    m_types.insert(QStringLiteral("exe"), "application/x-msdownload");
}

HttpRequestHandlerFile::~HttpRequestHandlerFile()
{
    if (m_response)
        m_response->setDrainHandler({});
}

QString HttpRequestHandlerFile::documentRoot()
{
    {
        std::lock_guard<std::mutex> lock(s_rootMutex);
        if (!s_root.isEmpty())
            return s_root;
    }
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/http"));
}

void HttpRequestHandlerFile::setDocumentRoot(const QString& path)
{
    std::lock_guard<std::mutex> lock(s_rootMutex);
    s_root = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

void HttpRequestHandlerFile::handleRequest(HttpRequest* request, HttpResponse* response)
{
    m_response = response;
    if (request->getMethod() != "GET") {
        answer(405, "Method not allowed");
        return;
    }
    serveFile(request, response);
}

void HttpRequestHandlerFile::serveFile(HttpRequest* request, HttpResponse* response)
{
    QByteArray path = request->getPath();
    if (path == "/")
        path = "/index.htm";
    const QByteArray raw = request->getRawPath().toLower();
    // Climbing out is refused before any cleaning could hide it, in decoded and encoded forms.
    if (hasDotSegment(path) || path.contains('\\') || path.contains('\0') || raw.contains("%2e")
        || raw.contains("%2f") || raw.contains("%5c")) {
        answer(403, "Forbidden");
        return;
    }
    const QString root = documentRoot();
    const QString full = QDir::cleanPath(root + QString::fromUtf8(path));
    if (!full.startsWith(root + QLatin1Char('/'))) {
        answer(403, "Forbidden");
        return;
    }
    QFileInfo info(full);
    if (!info.exists()) {
        answer(404, "Not found");
        return;
    }
    // A folder is served by its index page, as the root is.
    if (info.isDir()) {
        const QFileInfo index(full + QStringLiteral("/index.htm"));
        if (index.exists())
            info = index;
    }
    // A symbolic link may point anywhere: the target must lie inside the root as well.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    if (canonicalRoot.isEmpty() || !canonical.startsWith(canonicalRoot + QLatin1Char('/'))) {
        answer(403, "Forbidden");
        return;
    }
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // "PIC.JPG" is the same kind of file as "pic.jpg".
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (info.isDir() || !m_types.contains(suffix)) {
        answer(406, "Not acceptable");
        return;
    }
    m_file.reset(new QFile(canonical));
    if (!m_file->open(QIODevice::ReadOnly)) {
        m_file.reset();
        answer(500, "Internal server error");
        return;
    }
    m_left = m_file->size();
    response->setHeader("Content-type", m_types.value(suffix));
    response->setHeader("Content-Length", QByteArray::number(m_left));
    response->setStatus(200, "OK");
    if (m_left == 0) {
        response->write(QByteArray(), true);
        m_file.reset();
        finish();
        return;
    }
    response->setDrainHandler([this] { sendMore(); });
    sendMore();
}

// Runs from the response's drain handler too, which therefore stays set until the handler goes (it
// must not be replaced from inside its own call); without a file it does nothing.
void HttpRequestHandlerFile::sendMore()
{
    if (!m_file || !m_response)
        return;
    while (m_left > 0 && m_response->bytesToWrite() < ChunkSize) {
        const QByteArray piece = m_file->read(std::min(ChunkSize, m_left));
        if (piece.isEmpty()) {
            // The file shrank or failed under us: the announced length cannot be kept, the client
            // sees a short body.
            logInfo(QStringLiteral("Reading %1 failed: %2").arg(m_file->fileName(), m_file->errorString()));
            m_file.reset();
            m_response->write(QByteArray(), true);
            finish();
            return;
        }
        m_left -= piece.size();
        m_response->write(piece, m_left == 0);
    }
    if (m_left == 0) {
        m_file.reset();
        finish();
    }
}
