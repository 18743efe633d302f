#pragma once

#include "httprequesthandlerbase.h"

#include <QtCore/QHash>

#include <memory>

class QFile;

// Static files from the folder "http" next to the program. Paths resolve inside that root only
// (".." segments, encoded dots and symbolic links leading out give 403), and files go out in pieces
// as the socket drains, never read whole.
class HttpRequestHandlerFile : public HttpRequestHandlerBase
{
    Q_OBJECT

public:
    // A piece is read when fewer bytes than this wait in the socket.
    static constexpr qint64 ChunkSize = 65536;

    HttpRequestHandlerFile(int number, const QString& deviceId, QObject* parent, IfApp* app,
        IfTaskScheduler* scheduler, const QHttpConfigData& config);
    ~HttpRequestHandlerFile() override;

    void handleRequest(HttpRequest* request, HttpResponse* response) override;

    // The application folder followed by "/http", cleaned; or the folder set for tests.
    static QString documentRoot();
    // An empty path returns to the default. For tests, which may not write next to the program.
    static void setDocumentRoot(const QString& path);
    QByteArray contentType(const QString& suffix) const { return m_types.value(suffix); }

private:
    void serveFile(HttpRequest* request, HttpResponse* response);
    void sendMore();

    QHash<QString, QByteArray> m_types;
    std::unique_ptr<QFile> m_file;
    qint64 m_left = 0;
};
