#pragma once

#include "httphandler.h"
#include "ifunknown.h"
#include "callbacks/qcorecallback.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <initializer_list>
#include <memory>

class HttpClientLog;
class IfApp;
class IfAudioChannel;
class IfObjectProxy;
class IfTaskScheduler;
class IfUserEx;
class IfVideoChannel;
class HttpRequest;
class HttpResponse;
class QHostAddress;

// The common part of every API request handler: Basic authentication against the "UserManager"
// plugin (fail closed: without one only an installation that allows anonymous access is served),
// the query parameters that address engine objects and channels, the no-cache headers and the
// end-of-request signal. Every subscription goes through the callback holder, which queues onto the
// connection's scheduler, so all handler code runs on the HTTP server thread.
class HttpRequestHandlerBase : public HttpHandler
{
    Q_OBJECT

public:
    HttpRequestHandlerBase(int number, const QString& deviceId, QObject* parent, IfApp* app,
        IfTaskScheduler* scheduler, const QHttpConfigData& config);
    ~HttpRequestHandlerBase() override;

    void serve(HttpRequest* request, HttpResponse* response) override;
    virtual void handleRequest(HttpRequest* request, HttpResponse* response) = 0;

    // The authenticated user; null for an anonymous request from this machine.
    IfUnknownObject* user() const { return m_user.get(); }

    QString requestDevice(const HttpRequest& request) const;
    // Empty when the parameters address nothing.
    QString requestObjectName(const HttpRequest& request) const;
    // Also an object of this engine registered under the bare "object" name, when the request names
    // this device (or none) and no channel number.
    bool findRequestObject(const HttpRequest& request, QIfPtr<IfObjectProxy>* proxy) const;
    // Empty when the user (when given) may not use the channel.
    QString requestChannelName(const HttpRequest& request, IfUnknownObject* user) const;
    bool findVideoChannel(const HttpRequest& request, QIfPtr<IfVideoChannel>* channel) const;
    bool findAudioChannel(const HttpRequest& request, QIfPtr<IfAudioChannel>* channel) const;

    static void setNoCacheHeaders(HttpResponse* response, bool xml);
    // The "Accept" header asks for JSON (compared case-sensitively).
    static bool acceptsJson(const HttpRequest& request);
    // Qt's JSON parser leaks on objects with repeated keys; such bodies never reach it.
    static bool hasDuplicateJsonKeys(const QByteArray& json, QString* key = nullptr);
    // A peer's text as a line of an answer or the log: control characters escaped, at most 100
    // characters (whole ones).
    static QString shownText(const QString& text);
    // The setting "httpAllowAnonymous" of the group "HttpConfig" (false when absent).
    static bool allowsAnonymous(IfApp* app);
    // The user an anonymous request (anonymous access allowed, no user manager) runs as: none, so
    // local rights, from a loopback peer (127.0.0.0/8, ::1, also IPv4-mapped); from any other peer
    // a user without rights or administrator flag.
    static void anonymousUser(const QHostAddress& peer, QIfPtr<IfUnknownObject>* user);
    static bool isLoopback(const QHostAddress& address);
    // The warning of an API open to anonymous clients, naming where it listens (empty: everywhere).
    static QString anonymousWarning(const QString& interfaceAddr);
    // A decimal number; false for an absent or malformed text.
    static bool toNumber(const QByteArray& text, int* value);

    // The warnings given once per process (open API, Basic over plain HTTP) may be given again.
    static void resetOnceWarnings();

    // The device of the local microphone: its audio is served to administrators only.
    static constexpr const char* LocalAudioDevice = "localAudio";

protected:
    // Ends a request that has been answered completely; once only.
    void finish();
    // Sets the status and finishes; the connection adds the empty body.
    void answer(int code, const QByteArray& text);
    // A refusal that says why: the status with the line (and CRLF) as its text/plain body, also
    // logged as a warning (as logged when given). Nothing is written when the answer has begun;
    // the caller finishes.
    void refuse(HttpResponse* response, int code, const QByteArray& text, const QString& line,
        const QString& logged = QString()) const;
    void logInfo(const QString& text) const;
    void logWarning(const QString& text) const;
    // Why a number the request gives is not one ("channel is not a number"): the first of the named
    // parameters that is there, not empty and not a decimal number; empty when they all read.
    static QString numberProblem(const HttpRequest& request, std::initializer_list<const char*> names);
    // Answers 400 with numberProblem and finishes; false (nothing done) when the numbers read.
    bool refuseNumbers(
        const HttpRequest& request, HttpResponse* response, std::initializer_list<const char*> names);
    // The part of the path after "/api/".
    static QByteArray apiName(const HttpRequest& request);
    bool authenticateRequest(const HttpRequest& request, QIfPtr<IfUnknownObject>* user);

    IfApp* m_app;
    const int m_number;
    const QString m_deviceId;
    QCoreCallback m_callback;
    HttpResponse* m_response = nullptr;
    QIfPtr<IfUnknownObject> m_user;
    // The request's peer address, which the log counts this handler's lines to.
    QString m_client;
    std::shared_ptr<HttpClientLog> m_clientLog;

private:
    template <class I> bool findChannel(const HttpRequest& request, QIfPtr<I>* channel) const;

    bool m_finished = false;
    const QString m_interface;
};
