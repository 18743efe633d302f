#include "httprequest.h"

#include "httpclientlog.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "qassert.h"
#include "texts/qstringhelpers.h"

#include <QtCore/QDir>
#include <QtCore/QIODevice>
#include <QtCore/QTemporaryFile>
#include <QtCore/QtDebug>

#include <algorithm>
#include <cctype>

namespace {

QString tempTemplate() { return QDir::tempPath() + "/httprequest-XXXXXX"; }

// Text between mark and the next double quote; empty when either is missing.
QByteArray quotedAfter(const QByteArray& line, const QByteArray& mark, bool* found)
{
    *found = false;
    const int start = line.indexOf(mark);
    if (start < 0)
        return QByteArray();
    const int from = start + mark.size();
    const int end = line.indexOf('"', from);
    if (end < 0)
        return QByteArray();
    *found = true;
    return line.mid(from, end - from);
}

bool isDigits(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// "HTTP/" followed by one digit, a dot and one digit.
bool isVersion(const QByteArray& text)
{
    return text.size() == 8 && text.startsWith("HTTP/") && std::isdigit(uchar(text.at(5)))
        && text.at(6) == '.' && std::isdigit(uchar(text.at(7)));
}

// A CR or NUL left in a line once its line break is taken off.
bool hasBareControl(const QByteArray& line) { return line.contains('\r') || line.contains('\0'); }

} // namespace

HttpRequest::HttpRequest(int number, IfApp* app)
    : m_app(app)
    , m_number(number)
{
}

HttpRequest::~HttpRequest()
{
    for (const auto& file : qAsConst(m_uploadedFiles))
        file->close();
    // QTemporaryFile removes its file on destruction.
}

QByteArray HttpRequest::errorReason() const
{
    switch (m_errorStatus) {
    case 400:
        return "Bad Request";
    case 411:
        return "Length Required";
    case 413:
        return "entity too large";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return QByteArray();
    }
}

void HttpRequest::consume(QIODevice* socket)
{
    if (!Q_ASSERTL(m_status != complete) || m_status == aborted || !socket)
        return;
    switch (m_status) {
    case readingRequestLine:
        readRequestLine(socket);
        break;
    case readingHeaders:
        readHeader(socket);
        break;
    case readingBody:
        readBody(socket);
        break;
    default:
        break;
    }
    if (m_status != aborted && m_receivedSize > m_sizeLimit) {
        const bool inHead = m_status == readingRequestLine || m_status == readingHeaders;
        abort(inHead ? 431 : 413, "HttpRequest: received too many bytes");
    }
    if (m_status == complete)
        decodeParameters();
}

bool HttpRequest::takeLine(QIODevice* socket, QByteArray* line)
{
    // The whole line, line break included, has to fit into what is left of the budget.
    const int budget = m_sizeLimit - m_receivedSize;
    const qint64 room = qint64(budget) - m_partialLine.size();
    if (room <= 0) {
        abort(431, "HttpRequest: received too many bytes");
        return false;
    }
    // Up to the line feed and at most room bytes (the char* form keeps one byte for its zero).
    QByteArray chunk(int(room) + 1, Qt::Uninitialized);
    const qint64 n = socket->readLine(chunk.data(), room + 1);
    if (n <= 0)
        return false;
    m_partialLine.append(chunk.constData(), int(n));
    if (m_partialLine.endsWith('\n')) {
        *line = m_partialLine;
        m_partialLine.clear();
        return true;
    }
    if (m_partialLine.size() >= budget)
        abort(431, "HttpRequest: received too many bytes");
    return false;
}

void HttpRequest::readRequestLine(QIODevice* socket)
{
    QByteArray line;
    if (!takeLine(socket, &line))
        return;
    line = line.trimmed();
    m_receivedSize += line.size();
    if (line.isEmpty())
        return;
    // The line as it came, a NUL in it too, bytes that are not UTF-8 written "\xHH".
    log(QStringHelpers::wireText(line));
    // A bare CR ends the line for some readers and not for others; a NUL ends a C string: either
    // would let a proxy and this server read different requests.
    if (hasBareControl(line)) {
        abort(400, "HttpRequest: received broken HTTP request, CR or NUL in the first line");
        return;
    }
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || !isVersion(parts.at(2))) {
        abort(400, "HttpRequest: received broken HTTP request, invalid first line");
        return;
    }
    // Only HTTP/1.x is spoken here; another major version would read our answers wrongly.
    if (parts.at(2).at(5) != '1') {
        abort(505, "HttpRequest: unsupported HTTP version");
        return;
    }
    m_method = parts.at(0);
    m_path = parts.at(1);
    m_version = parts.at(2);
    m_status = readingHeaders;
}

void HttpRequest::addHeader(const QByteArray& name, const QByteArray& value)
{
    m_headers.append(qMakePair(name, value));
}

void HttpRequest::readHeader(QIODevice* socket)
{
    QByteArray line;
    if (!takeLine(socket, &line))
        return;
    line = line.trimmed();
    m_receivedSize += line.size();
    if (hasBareControl(line)) {
        abort(400, "HttpRequest: received broken HTTP request, CR or NUL in a header line");
        return;
    }
    const int colon = line.indexOf(':');
    if (colon > 0) {
        const QByteArray name = line.left(colon);
        m_lastHeaderName = name;
        addHeader(name, line.mid(colon + 1).trimmed());
    } else if (!line.isEmpty()) {
        // A continuation of the previous header line.
        if (!m_lastHeaderName.isEmpty() && !getHeaders(m_lastHeaderName).isEmpty())
            addHeader(m_lastHeaderName, getHeader(m_lastHeaderName) + ' ' + line);
    } else {
        endOfHeaders();
    }
}

void HttpRequest::endOfHeaders()
{
    const QByteArray transferEncoding = getHeader("Transfer-Encoding").trimmed().toLower();
    if (!transferEncoding.isEmpty() && transferEncoding != "identity") {
        // Bodies must announce their length; chunked uploads are not taken.
        if (transferEncoding.contains("chunked"))
            abort(411, "HttpRequest: chunked request body is not supported");
        else
            abort(501, "HttpRequest: unsupported transfer encoding");
        return;
    }

    const QByteArray contentType = getHeader("Content-Type");
    if (contentType.startsWith("multipart/form-data")) {
        const int at = contentType.indexOf("boundary=");
        if (at >= 0) {
            m_boundary = contentType.mid(at + 9);
            if (m_boundary.size() >= 2 && m_boundary.startsWith('"') && m_boundary.endsWith('"'))
                m_boundary = m_boundary.mid(1, m_boundary.size() - 2);
        }
    }

    qint64 length = 0;
    bool haveLength = false;
    for (const QByteArray& value : getHeaders("Content-Length")) {
        const QByteArray text = value.trimmed();
        if (text.isEmpty())
            continue;
        // Garbage, a sign, or two different lengths would let the body end where a proxy in front
        // of us does not think it ends.
        if (!isDigits(text) || text.size() > 18) {
            abort(text.size() > 18 && isDigits(text) ? 413 : 400, "HttpRequest: invalid Content-Length");
            return;
        }
        const qint64 parsed = text.toLongLong();
        if (haveLength && parsed != length) {
            abort(400, "HttpRequest: conflicting Content-Length");
            return;
        }
        length = parsed;
        haveLength = true;
    }

    if (length == 0) {
        m_status = complete;
        return;
    }
    if (m_boundary.isEmpty()) {
        if (m_receivedSize + length > m_sizeLimit) {
            abort(413, "HttpRequest: expected body is too large");
            return;
        }
    } else if (length > m_multipartLimit) {
        abort(413, "HttpRequest: expected multipart body is too large");
        return;
    }
    m_expectedBodySize = int(length);
    m_status = readingBody;
}

void HttpRequest::readBody(QIODevice* socket)
{
    if (!Q_ASSERTL(m_expectedBodySize != 0))
        return;
    if (!m_boundary.isEmpty()) {
        readMultipartBody(socket);
        return;
    }
    const QByteArray data = socket->read(m_expectedBodySize - m_body.size());
    m_receivedSize += data.size();
    m_body += data;
    if (m_body.size() >= m_expectedBodySize)
        m_status = complete;
}

void HttpRequest::readMultipartBody(QIODevice* socket)
{
    if (!m_multipartFile) {
        m_multipartFile.reset(new QTemporaryFile(tempTemplate()));
        if (!m_multipartFile->open())
            qCritical("HttpRequest: Error writing temp file for multipart body");
    }
    const QByteArray data
        = socket->read(qMin<qint64>(m_expectedBodySize - m_multipartReceived, MultipartChunk));
    if (data.isEmpty())
        return;
    if (m_multipartFile->write(data) != data.size())
        qCritical("HttpRequest: Error writing temp file for multipart body");
    // Counted as it arrives, so that a failing file cannot keep the body from ending.
    m_multipartReceived += data.size();
    if (m_multipartReceived > m_multipartLimit) {
        abort(413, "HttpRequest: received too many multipart bytes");
        return;
    }
    if (m_multipartReceived >= m_expectedBodySize) {
        if (!m_multipartFile->flush() || m_multipartFile->error() != QFileDevice::NoError)
            qCritical("HttpRequest: Error writing temp file for multipart body");
        parseMultipart();
        m_multipartFile->close();
        m_multipartFile.reset();
        if (m_tooManyFiles) {
            m_uploadedFiles.clear();
            abort(413, "HttpRequest: too many uploaded files");
            return;
        }
        m_status = complete;
    }
}

void HttpRequest::parseMultipart()
{
    qDebug("HttpRequest: parsing multipart temp file");
    QTemporaryFile* file = m_multipartFile.get();
    file->seek(0);
    const QByteArray boundaryLine = "--" + m_boundary;
    const QByteArray closing = m_boundary + "--";
    bool finished = false;
    while (!finished && file->error() == QFileDevice::NoError && !file->atEnd()) {
        QByteArray fieldName;
        QByteArray fileName;
        while (file->error() == QFileDevice::NoError && !file->atEnd()) {
            const QByteArray line = file->readLine(MultipartChunk - 1).trimmed();
            if (line.isEmpty())
                break;
            if (line.startsWith("Content-Disposition:")) {
                if (line.contains("form-data")) {
                    bool found = false;
                    const QByteArray name = quotedAfter(line, " name=\"", &found);
                    if (found)
                        fieldName = name;
                    const QByteArray fname = quotedAfter(line, " filename=\"", &found);
                    if (found)
                        fileName = fname;
                } else {
                    qDebug("HttpRequest: ignoring unsupported content part %s", line.constData());
                }
            }
        }

        std::shared_ptr<QTemporaryFile> upload;
        QByteArray value;
        while (file->error() == QFileDevice::NoError && !file->atEnd()) {
            const QByteArray line = file->readLine(MultipartChunk - 1);
            if (line.startsWith(boundaryLine)) {
                if (fileName.isEmpty() && !fieldName.isEmpty()) {
                    value.chop(2);
                    m_parameters.insert(fieldName, value);
                    qDebug("HttpRequest: set parameter %s=%s", fieldName.constData(), value.constData());
                } else if (!fileName.isEmpty() && !fieldName.isEmpty() && upload) {
                    upload->resize(qMax<qint64>(0, upload->size() - 2));
                    upload->flush();
                    upload->seek(0);
                    m_parameters.insert(fieldName, fileName);
                    qDebug("HttpRequest: set parameter %s=%s", fieldName.constData(), fileName.constData());
                    m_uploadedFiles.insert(fieldName, upload);
                    qDebug("HttpRequest: uploaded file size is %i", int(upload->size()));
                }
                if (line.contains(closing))
                    finished = true;
                break;
            }
            if (fieldName.isEmpty())
                continue;
            if (fileName.isEmpty()) {
                m_receivedSize += line.size();
                value += line;
                // Form values are bounded by the request budget; stop collecting past it.
                if (m_receivedSize > m_sizeLimit)
                    return;
            } else {
                if (!upload) {
                    // Every file field holds an open temporary file until the request ends.
                    if (++m_fileParts > MaxUploadedFiles) {
                        m_tooManyFiles = true;
                        return;
                    }
                    upload = std::make_shared<QTemporaryFile>(tempTemplate());
                    if (!upload->open())
                        qCritical(
                            "HttpRequest: error writing temp file, %s", qPrintable(upload->errorString()));
                }
                if (upload->write(line) != line.size())
                    qCritical("HttpRequest: error writing temp file, %s", qPrintable(upload->errorString()));
            }
        }
    }
    if (file->error() != QFileDevice::NoError)
        qCritical("HttpRequest: cannot read temp file, %s", qPrintable(file->errorString()));
}

void HttpRequest::decodeParameters()
{
    const int question = m_path.indexOf('?');
    QByteArray query;
    if (question >= 0) {
        query = m_path.mid(question + 1);
        m_path = m_path.left(question);
    }
    const QByteArray contentType = getHeader("Content-Type");
    if (!m_body.isEmpty()
        && (contentType.isEmpty() || contentType.startsWith("application/x-www-form-urlencoded"))) {
        if (!query.isEmpty())
            query += '&';
        query += m_body;
    }
    for (const QByteArray& part : query.split('&')) {
        if (part.isEmpty())
            continue;
        const int equals = part.indexOf('=');
        if (equals < 0) {
            m_parameters.insert(percentDecode(part), QByteArray());
            continue;
        }
        m_parameters.insert(
            percentDecode(part.left(equals).trimmed()), percentDecode(part.mid(equals + 1).trimmed()));
    }
}

QByteArray HttpRequest::percentDecode(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '+') {
            out += ' ';
            continue;
        }
        if (c == '%' && i + 2 < text.size() && isxdigit(uchar(text.at(i + 1)))
            && isxdigit(uchar(text.at(i + 2)))) {
            out += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

QByteArray HttpRequest::getPath() const { return percentDecode(m_path); }

QByteArray HttpRequest::getHeader(const QByteArray& name) const
{
    for (int i = m_headers.size() - 1; i >= 0; --i) {
        if (qstricmp(m_headers.at(i).first.constData(), name.constData()) == 0)
            return m_headers.at(i).second;
    }
    return QByteArray();
}

QList<QByteArray> HttpRequest::getHeaders(const QByteArray& name) const
{
    QList<QByteArray> values;
    for (const auto& header : m_headers) {
        if (qstricmp(header.first.constData(), name.constData()) == 0)
            values.append(header.second);
    }
    return values;
}

QMultiMap<QByteArray, QByteArray> HttpRequest::getHeaderMap() const
{
    QMultiMap<QByteArray, QByteArray> map;
    for (const auto& header : m_headers)
        map.insert(header.first, header.second);
    return map;
}

QByteArray HttpRequest::getParameter(const QByteArray& name) const { return m_parameters.value(name); }

QList<QByteArray> HttpRequest::getParameters(const QByteArray& name) const
{
    QList<QByteArray> values = m_parameters.values(name);
    std::reverse(values.begin(), values.end());
    return values;
}

QTemporaryFile* HttpRequest::getUploadedFile(const QByteArray& fieldName) const
{
    const auto it = m_uploadedFiles.constFind(fieldName);
    return it == m_uploadedFiles.constEnd() ? nullptr : it.value().get();
}

QList<QByteArray> HttpRequest::uploadedFieldNames() const { return m_uploadedFiles.keys(); }

void HttpRequest::setPeer(const QHostAddress& address, quint16 port)
{
    m_peerAddress = address;
    m_peerPort = port;
}

void HttpRequest::abort(int status, const QString& text)
{
    log(text);
    m_errorStatus = status;
    m_status = aborted;
}

void HttpRequest::log(const QString& text) const
{
    if (m_app) {
        HttpClientLog::info(
            m_clientLog.get(), m_app->log(), m_peerAddress.toString(), text, QString("Http%1 req").arg(m_number), "Core");
    }
}
