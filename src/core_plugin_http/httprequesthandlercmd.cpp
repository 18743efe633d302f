#include "httprequesthandlercmd.h"

#include "httprequest.h"
#include "httpresponse.h"
#include "ifapp.h"
#include "interfaces/ifcmdline.h"
#include "ifiomanager.h"
#include "ifnotify.h"
#include "interfaces/ifobjectproxy.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qmsgorigin.h"
#include "qresponsesecrets.h"
#include "qxmlio.h"
#include "texts/qstringhelpers.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

HttpRequestHandlerCmd::~HttpRequestHandlerCmd()
{
    m_timer.stop();
    // No queued completion may reach this handler once it is gone.
    m_callback.disconnectAll();
    if (m_command && !m_command->isFinished())
        m_command->cancel();
    m_command.reset();
    m_message.reset();
}

int HttpRequestHandlerCmd::httpStatus(int commandStatus, QByteArray* reason)
{
    int code = 500;
    QByteArray text = "Internal server error";
    switch (commandStatus) {
    case IfCmdBase::Success:
        code = 200;
        text = "OK";
        break;
    case IfCmdBase::Failed:
    case IfCmdBase::InvalidArgument:
        code = 400;
        text = "Bad request";
        break;
    case IfCmdBase::PermissionDenied:
        code = 403;
        text = "Forbidden";
        break;
    case IfCmdBase::Timeout:
        code = 408;
        text = "Request timeout";
        break;
    case IfCmdBase::Unrecognized:
    case IfCmdBase::NotSupported:
        code = 501;
        text = "Not implemented";
        break;
    default:
        break;
    }
    if (reason)
        *reason = text;
    return code;
}

void HttpRequestHandlerCmd::handleRequest(HttpRequest* request, HttpResponse* response)
{
    m_response = response;
    setNoCacheHeaders(response, true);
    if (request->getMethod() != "POST") {
        answer(405, "Method not allowed");
        return;
    }
    executeRequest(request, response, m_user.get());
}

bool HttpRequestHandlerCmd::attachOrigin(
    IfMsgBase* message, const HttpRequest& request, IfUnknownObject* user)
{
    // Without a user the installation allowed anonymous access from this machine: the message stays
    // a local one.
    if (!user)
        return true;
    QPeerUser peer;
    if (!QPeerUser::make(user, &peer))
        return false;
    return qStampFromPeer(message, peer, request.peerAddress().toString());
}

namespace {

QString fieldProblem(const QJsonObject& expected, const QJsonObject& given, const QString& prefix)
{
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QString path = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        const auto found = given.constFind(it.key());
        if (found == given.constEnd())
            return QStringLiteral("Missing field \"%1\"").arg(path);
        if (found.value().type() != it.value().type())
            return QStringLiteral("Wrong type of field \"%1\"").arg(path);
        if (it.value().isObject()) {
            const QString inner = fieldProblem(it.value().toObject(), found.value().toObject(), path);
            if (!inner.isEmpty())
                return inner;
        }
    }
    return QString();
}

} // namespace

QString HttpRequestHandlerCmd::jsonFieldProblem(const QJsonObject& expected, const QJsonObject& given)
{
    return fieldProblem(expected, given, QString());
}

namespace {

char firstNonBlank(const QByteArray& body)
{
    for (char c : body) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return c;
    }
    return 0;
}

// Where and why the XML reader stopped: the parser's own error, or the element it did not expect.
QString xmlProblem(const QXmlStreamReader& stream, const QByteArray& body, const QString& name)
{
    if (firstNonBlank(body) == 0)
        return QStringLiteral("The body is empty: %1 is sent as a JSON object or an XML document").arg(name);
    const QString where = QStringLiteral("line %1, column %2 (offset %3)")
                              .arg(stream.lineNumber())
                              .arg(stream.columnNumber())
                              .arg(stream.characterOffset());
    // The parser's reason may quote the body (an encoding's name): its start is enough.
    constexpr int MostReasonChars = 300;
    if (stream.hasError())
        return QStringLiteral("Malformed XML body at %1: %2")
            .arg(where, QStringHelpers::boundedText(stream.errorString(), MostReasonChars));
    const QString element = HttpRequestHandlerBase::shownText(stream.name().toString());
    if (stream.isStartElement())
        return QStringLiteral("Unexpected XML element <%1> at %2").arg(element, where);
    if (stream.isEndElement())
        return QStringLiteral("Unexpected end of XML element </%1> at %2").arg(element, where);
    return QStringLiteral("The XML body does not read as %1 at %2").arg(name, where);
}

} // namespace

QString HttpRequestHandlerCmd::shownName(const HttpRequest& request)
{
    const QByteArray name = apiName(request);
    return shownText(QString::fromLatin1(name.constData(), name.size()));
}

template <class M, class FromJson, class FromXml>
bool HttpRequestHandlerCmd::readBody(
    const HttpRequest& request, M* message, const QJsonValue& expected, FromJson fromJson, FromXml fromXml)
{
    const QByteArray body = request.getBody();
    const QString name = shownName(request);
    const char first = firstNonBlank(body);
    bool jsonObject = false;
    QJsonObject given;
    QString jsonProblem;
    if (m_jsonMode) {
        QString repeated;
        QJsonParseError error {};
        if (hasDuplicateJsonKeys(body, &repeated)) {
            jsonProblem = QStringLiteral("The JSON body repeats the key \"%1\"").arg(shownText(repeated));
        } else {
            const QJsonDocument document = QJsonDocument::fromJson(body, &error);
            if (error.error != QJsonParseError::NoError)
                jsonProblem = QStringLiteral("Malformed JSON body at offset %1: %2")
                                  .arg(error.offset)
                                  .arg(error.errorString());
            else if (!document.isObject())
                jsonProblem = QStringLiteral("The JSON body is no object");
            jsonObject = document.isObject();
            given = document.object();
            if (jsonObject && fromJson(message, QJsonValue(given)))
                return true;
        }
    }
    QXmlStreamReader stream(body);
    QXmlIoReader reader(&stream, m_app->frameAllocator());
    if (fromXml(message, reader))
        return true;
    // The reason is the reader's the body was meant for: JSON when asked for and the body is no
    // XML document.
    if (jsonObject) {
        m_bodyProblem = jsonFieldProblem(expected.toObject(), given);
        if (m_bodyProblem.isEmpty())
            m_bodyProblem = QStringLiteral("The JSON body does not read as %1").arg(name);
    } else if (m_jsonMode && first != '<' && first != 0 && !jsonProblem.isEmpty()) {
        m_bodyProblem = jsonProblem;
    } else {
        m_bodyProblem = xmlProblem(stream, body, name);
        if (!m_jsonMode && (first == '{' || first == '['))
            m_bodyProblem += QStringLiteral(
                " (a JSON body is read only when the Accept header asks for application/json)");
    }
    return false;
}

bool HttpRequestHandlerCmd::createCommand(const HttpRequest& request, QIfPtr<IfCmd>* command)
{
    command->reset();
    const QByteArray name = apiName(request);
    IfCmd* created = nullptr;
    // The registry reads the name as a C string: one with a NUL would stand for its first part.
    if (name.isEmpty() || name.contains('\0') || !m_app->ioManager()
        || !m_app->ioManager()->create(name.constData(), &created) || !created)
        return false;
    m_nameKnown = true;
    const QIfPtr<IfCmd> held = QIfPtr<IfCmd>::adopt(created);
    const bool ok = readBody(
        request, held.get(), held->requestToJson(),
        [](IfCmd* c, const QJsonValue& v) { return c->requestFromJson(v); },
        [](IfCmd* c, QXmlIoReader& r) { return c->readRequestXml(r); });
    if (ok)
        *command = held;
    return ok;
}

bool HttpRequestHandlerCmd::createMessage(const HttpRequest& request, QIfPtr<IfMsg>* message)
{
    message->reset();
    const QByteArray name = apiName(request);
    IfMsg* created = nullptr;
    if (name.isEmpty() || name.contains('\0') || !m_app->ioManager()
        || !m_app->ioManager()->create(name.constData(), &created) || !created)
        return false;
    m_nameKnown = true;
    const QIfPtr<IfMsg> held = QIfPtr<IfMsg>::adopt(created);
    const bool ok = readBody(
        request, held.get(), held->dataToJson(),
        [](IfMsg* m, const QJsonValue& v) { return m->dataFromJson(v); },
        [](IfMsg* m, QXmlIoReader& r) { return m->readDataXml(r); });
    if (ok)
        *message = held;
    return ok;
}

void HttpRequestHandlerCmd::executeRequest(
    HttpRequest* request, HttpResponse* response, IfUnknownObject* user)
{
    m_response = response;
    if (refuseNumbers(*request, response, { "number", "arch" }))
        return;
    QIfPtr<IfObjectProxy> object;
    if (!findRequestObject(*request, &object)) {
        answer(404, "Not found");
        return;
    }
    m_jsonMode = acceptsJson(*request);

    QIfPtr<IfCmd> command;
    if (createCommand(*request, &command)) {
        if (!attachOrigin(command.get(), *request, user)) {
            answer(403, "Forbidden");
            return;
        }
        m_command = command;
        if (!m_callback.connectEmpty(
                m_command->notifier(), this, &HttpRequestHandlerCmd::onCommandFinished)) {
            m_command.reset();
            answer(500, "Internal server error");
            return;
        }
        int timeout = DefaultCommandTimeoutMsec;
        if (m_app->cmdLine()) {
            bool ok = false;
            const int configured
                = m_app->cmdLine()->value(QStringLiteral("httpServer.commandTimeout"), timeout).toInt(&ok);
            if (ok && configured > 0)
                timeout = configured;
        }
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &HttpRequestHandlerCmd::onTimeout);
        m_timer.start(timeout);
        object->send(m_command.get());
        return;
    }

    QIfPtr<IfMsg> message;
    if (createMessage(*request, &message)) {
        if (!attachOrigin(message.get(), *request, user)) {
            answer(403, "Forbidden");
            return;
        }
        m_message = message;
        object->send(m_message.get());
        m_message.reset();
        answer(200, "OK");
        return;
    }
    // Every refusal says why: the name no message is registered under, or where the body fails.
    const QString name = shownName(*request);
    const QString problem
        = m_nameKnown ? m_bodyProblem : QStringLiteral("No command or notification named \"%1\"").arg(name);
    refuse(m_response, 400, "Bad request", problem, QStringLiteral("%1 refused: %2").arg(name, problem));
    finish();
}

void HttpRequestHandlerCmd::onTimeout()
{
    if (!m_command || m_command->isFinished())
        return;
    logInfo(QStringLiteral("Command timeout"));
    // Completes the command (the provider's later result is refused) and runs onCommandFinished.
    m_command->setError(IfCmdBase::Timeout);
}

void HttpRequestHandlerCmd::onCommandFinished()
{
    if (!m_command || !m_command->isFinished())
        return;
    m_timer.stop();
    logInfo(QStringLiteral("Command finished"));
    if (m_response) {
        QByteArray reason;
        const int code = httpStatus(m_command->state(), &reason);
        m_response->setStatus(code, reason);
        if (code == 200) {
            QByteArray body;
            if (m_jsonMode) {
                // The body is JSON, and its type says so.
                m_response->setHeader("Content-Type", "application/json");
                // No stored password leaves through the API, whoever asks.
                body = qResponseJsonBody(*m_command);
            } else if (qHideResponsePasswords(m_command.get())) {
                QXmlStreamWriter stream(&body);
                stream.setAutoFormatting(false);
                QXmlIoWriter writer(&stream);
                m_command->writeResponseXml(writer);
            } else {
                m_response->setStatus(500, "Internal server error");
            }
            m_response->write(body, true);
        } else {
            // A failure that says why (a refused camera address) tells the client too; one without
            // a line keeps its empty body.
            // A peer's id in the line (a NUL, a line break) is shown escaped.
            const QString text = QStringHelpers::escapedControls(m_command->errorText());
            if (!text.isEmpty()) {
                m_response->setHeader("Content-Type", "text/plain; charset=utf-8");
                m_response->write(text.toUtf8() + "\r\n", true);
            }
        }
    }
    m_callback.disconnect(m_command->notifier());
    m_command.reset();
    finish();
}
