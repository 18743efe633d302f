#pragma once

// The hook between the connection and the request handlers.
//
// What request handlers may rely on: for every complete request the connection calls the factory once
// with a fresh context (request number, device identifier, the connection as Qt parent, application,
// the connection's task scheduler on the server thread, the configuration). A null handler answers
// 403 "Forbidden". Otherwise the connection connects requestFinished to itself (direct), calls serve()
// once with the request and a fresh response, and on requestFinished writes an empty last part if
// none was sent and deletes the handler (deferred, so emitting from inside a handler is safe; do
// nothing after emitting). The request and the response outlive the handler. Bytes of a next request
// wait in the socket until then. An exception out of serve() answers 500 "Internal server error" when
// no header went out yet, and the connection is closed cleanly in any case. When the client
// disconnects first, the handler is deleted without requestFinished. Everything runs on the server
// thread.

#include "http/qhttpmessages.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

class IfApp;
class IfTaskScheduler;
class HttpRequest;
class HttpResponse;

struct HttpHandlerContext
{
    int number = 0;
    QString deviceId;
    QObject* parent = nullptr;
    IfApp* app = nullptr;
    IfTaskScheduler* scheduler = nullptr;
    QHttpConfigData config;
};

class HttpHandler : public QObject
{
    Q_OBJECT

public:
    explicit HttpHandler(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    virtual void serve(HttpRequest* request, HttpResponse* response) = 0;

signals:
    void requestFinished();
};

// Picks and creates the handler for a complete request, or answers null.
using HttpHandlerFactory = std::function<HttpHandler*(const HttpHandlerContext&, const HttpRequest&)>;

// The path table of the API: defined with the request handlers.
HttpHandler* createRequestHandler(const HttpHandlerContext& context, const HttpRequest& request);
