#pragma once

// One HTTP/1.1 request, read step by step from a connection's socket.
//
// What request handlers may rely on: a handler only ever sees a request whose state() is `complete`;
// all getters are then stable for the handler's lifetime (the connection keeps the request until the
// handler has emitted requestFinished). Header names are matched without regard to ASCII letter case,
// parameter names exactly; a name given several times answers the value added last (getParameters /
// getHeaders give all of them, in arrival order). getPath() is percent-decoded and has lost its query.
// Query parameters, "application/x-www-form-urlencoded" bodies (and bodies without Content-Type) and
// multipart form values all land in the parameters; a multipart file field is a parameter (field name
// = file name) plus an uploaded file, rewound and readable, owned by the request. getBody() holds a
// body that is not multipart. Everything runs on the connection's thread; no locking.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMultiMap>
#include <QtCore/QPair>
#include <QtNetwork/QHostAddress>

#include <memory>

class HttpClientLog;
class IfApp;
class QIODevice;
class QTemporaryFile;

class HttpRequest
{
public:
    enum State { readingRequestLine, readingHeaders, readingBody, complete, aborted };

    // Fixed limits: request line, headers, a plain body and multipart form values together; a
    // multipart body (which goes to a temporary file, never to memory as a whole).
    static constexpr int SizeLimit = 16000;
    static constexpr int MultipartLimit = 1000000;
    static constexpr int MultipartChunk = 65536;
    static constexpr int MaxUploadedFiles = 64;

    HttpRequest(int number, IfApp* app);
    virtual ~HttpRequest();

    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // One parsing step on the bytes the device holds. Never reads past the end of this request, so
    // bytes of a next request stay in the device. A call in the state `complete` is a failed check.
    void consume(QIODevice* socket);
    State state() const { return m_status; }
    // Once aborted: the status to answer with (400, 411, 413, 431, 501 or 505) and its reason text.
    int errorStatus() const { return m_errorStatus; }
    QByteArray errorReason() const;

    int number() const { return m_number; }

    QByteArray getMethod() const { return m_method; }
    QByteArray getPath() const;
    // The path as it arrived, without the query and not decoded.
    QByteArray getRawPath() const { return m_path; }
    QByteArray getVersion() const { return m_version; }
    QByteArray getBody() const { return m_body; }
    QByteArray getHeader(const QByteArray& name) const;
    QList<QByteArray> getHeaders(const QByteArray& name) const;
    // Every header, names as received, in ascending byte order of the names.
    QMultiMap<QByteArray, QByteArray> getHeaderMap() const;
    QByteArray getParameter(const QByteArray& name) const;
    QList<QByteArray> getParameters(const QByteArray& name) const;
    bool hasParameter(const QByteArray& name) const { return m_parameters.contains(name); }
    QMultiMap<QByteArray, QByteArray> getParameterMap() const { return m_parameters; }
    // Null when the field carried no file. The file stays owned by the request.
    QTemporaryFile* getUploadedFile(const QByteArray& fieldName) const;
    QList<QByteArray> uploadedFieldNames() const;

    // Set by the connection from its socket.
    void setPeer(const QHostAddress& address, quint16 port);
    QHostAddress peerAddress() const { return m_peerAddress; }
    quint16 peerPort() const { return m_peerPort; }
    // What counts the log lines of the request and its handler to the peer (null: none counts).
    void setClientLog(std::shared_ptr<HttpClientLog> log) { m_clientLog = std::move(log); }
    const std::shared_ptr<HttpClientLog>& clientLog() const { return m_clientLog; }
    void setSecure(bool secure) { m_secure = secure; }
    // The connection is TLS.
    bool isSecure() const { return m_secure; }

    // Information entry with the source "Http%1 req".
    void log(const QString& text) const;

    static QByteArray percentDecode(const QByteArray& text);

private:
    void readRequestLine(QIODevice* socket);
    void readHeader(QIODevice* socket);
    void endOfHeaders();
    void readBody(QIODevice* socket);
    void readMultipartBody(QIODevice* socket);
    bool takeLine(QIODevice* socket, QByteArray* line);
    void decodeParameters();
    void parseMultipart();
    void abort(int status, const QString& text);
    void addHeader(const QByteArray& name, const QByteArray& value);

    // In arrival order, names as received; lookups scan it (the whole header is at most SizeLimit).
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QMultiMap<QByteArray, QByteArray> m_parameters;
    QMap<QByteArray, std::shared_ptr<QTemporaryFile>> m_uploadedFiles;
    QByteArray m_body;
    QByteArray m_method;
    QByteArray m_path;
    QByteArray m_version;
    State m_status = readingRequestLine;
    int m_sizeLimit = SizeLimit;
    int m_multipartLimit = MultipartLimit;
    int m_receivedSize = 0;
    int m_expectedBodySize = 0;
    QByteArray m_lastHeaderName;
    QByteArray m_boundary;
    std::unique_ptr<QTemporaryFile> m_multipartFile;
    qint64 m_multipartReceived = 0;
    int m_fileParts = 0;
    bool m_tooManyFiles = false;
    IfApp* m_app;
    int m_number;
    // A line that has not completely arrived yet.
    QByteArray m_partialLine;
    int m_errorStatus = 0;
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    std::shared_ptr<HttpClientLog> m_clientLog;
    bool m_secure = false;
};
