#pragma once

#include "httprequesthandlerbase.h"
#include "interfaces/ifobjectproxy.h"

// /api/monitor (every notification) and GET /api/<name> (notifications of that name): streams the
// notifications of the addressed object as a never-ending multipart response of XML documents,
// filtered for the request's user. A client that lets too much pile up loses notifications.
class HttpRequestHandlerMsg : public HttpRequestHandlerBase
{
    Q_OBJECT

public:
    // Bytes waiting in the socket above which a notification is dropped.
    static constexpr qint64 CongestionLimit = 511999;

    using HttpRequestHandlerBase::HttpRequestHandlerBase;
    ~HttpRequestHandlerMsg() override;

    void handleRequest(HttpRequest* request, HttpResponse* response) override;
    int partsWritten() const { return m_partsWritten; }

private:
    void startMonitor(HttpRequest* request, HttpResponse* response, IfUnknownObject* user);
    void onMessage(IfUnknownObject* message);

    int m_partsWritten = 0;
    QString m_message;
    QIfPtr<IfObjectProxy> m_object;
};
