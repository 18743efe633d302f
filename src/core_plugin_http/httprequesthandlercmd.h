#pragma once

#include "httprequesthandlerbase.h"
#include "ifmsg.h"

#include <QtCore/QJsonObject>
#include <QtCore/QTimer>

// POST /api/<name>: creates the command or notification registered under the name, reads the body
// as JSON (when "Accept" asks for it) or XML, hands it to the addressed object and answers a command
// with its response once it completes. A command that does not complete within the time limit
// ("httpServer.commandTimeout", default 60000 ms) ends with status 6. A JSON answer is sent as
// "application/json". Every 400 has a text/plain line saying why, which also goes to the log: a name
// no message is registered under, a malformed body (where the parser stopped and why), a JSON body
// that lacks a field of the message or gives it in another JSON type (that field). A command that
// fails with a line (errorText) has it, control characters escaped, as the answer's text/plain body.
class HttpRequestHandlerCmd : public HttpRequestHandlerBase
{
    Q_OBJECT

public:
    static constexpr int DefaultCommandTimeoutMsec = 60000;

    // The first field (dotted path for nested records) of expected, a message's JSON form, that
    // given lacks or holds as another JSON type, as a line for the client; empty when none.
    static QString jsonFieldProblem(const QJsonObject& expected, const QJsonObject& given);

    using HttpRequestHandlerBase::HttpRequestHandlerBase;
    ~HttpRequestHandlerCmd() override;

    void handleRequest(HttpRequest* request, HttpResponse* response) override;

    // The HTTP status and reason of a final command status.
    static int httpStatus(int commandStatus, QByteArray* reason);

private:
    void executeRequest(HttpRequest* request, HttpResponse* response, IfUnknownObject* user);
    bool createCommand(const HttpRequest& request, QIfPtr<IfCmd>* command);
    bool createMessage(const HttpRequest& request, QIfPtr<IfMsg>* message);
    // The body through the JSON reader (JSON mode only) and else the XML reader of the message;
    // expected is the message's JSON form before reading, to name what a refused JSON body lacks.
    template <class M, class FromJson, class FromXml>
    bool readBody(const HttpRequest& request, M* message, const QJsonValue& expected, FromJson fromJson,
        FromXml fromXml);
    bool attachOrigin(IfMsgBase* message, const HttpRequest& request, IfUnknownObject* user);
    // The path's name as the client sent it, a NUL in it too (QString::fromLatin1 of a byte array
    // stops there), as shownText shows it.
    static QString shownName(const HttpRequest& request);
    void onCommandFinished();
    void onTimeout();

    QIfPtr<IfCmd> m_command;
    QIfPtr<IfMsg> m_message;
    bool m_jsonMode = false;
    // Why the body was refused: where the JSON or XML parser stopped and why, or the field a JSON
    // body lacks.
    QString m_bodyProblem;
    // A command or notification is registered under the path's name.
    bool m_nameKnown = false;
    QTimer m_timer;
};
