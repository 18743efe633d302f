#include "httprequesthandlermsg.h"

#include "httprequest.h"
#include "httpresponse.h"
#include "ifmsg.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qmsgorigin.h"
#include "qxmlio.h"

#include <QtCore/QXmlStreamWriter>

HttpRequestHandlerMsg::~HttpRequestHandlerMsg()
{
    m_callback.disconnectAll();
    m_object.reset();
}

void HttpRequestHandlerMsg::handleRequest(HttpRequest* request, HttpResponse* response)
{
    setNoCacheHeaders(response, true);
    startMonitor(request, response, m_user.get());
}

void HttpRequestHandlerMsg::startMonitor(HttpRequest* request, HttpResponse* response, IfUnknownObject* user)
{
    Q_UNUSED(user)
    m_response = response;
    m_object.reset();
    if (refuseNumbers(*request, response, { "number", "arch" }))
        return;
    QIfPtr<IfObjectProxy> object;
    if (!findRequestObject(*request, &object)) {
        answer(404, "Not found");
        return;
    }
    m_object = object;
    m_message = QString::fromUtf8(apiName(*request));
    if (!m_callback.connect(m_object->messageNotify(), this, &HttpRequestHandlerMsg::onMessage)) {
        answer(500, "Internal server error");
        return;
    }
    response->setHeader("Content-Type", "multipart/x-mixed-replace; boundary=msgBoundary");
    response->setStatus(200, "OK");
    response->setStreamMode(true);
    response->write("\r\n", false);
    m_partsWritten = 0;
}

void HttpRequestHandlerMsg::onMessage(IfUnknownObject* sender)
{
    const QIfPtr<IfMsg> message = QIfPtr<IfUnknownObject>(sender).query<IfMsg>();
    if (!message || !m_response || m_response->hasSentLastPart())
        return;
    const QString name = QString::fromLatin1(message->name());
    if (m_message != QLatin1String("monitor") && m_message != name)
        return;
    logInfo(QStringLiteral("Message %1").arg(name));

    QIfPtr<IfMsg> shown = message;
    if (m_user) {
        QPeerUser peer;
        IfMsg* filtered = nullptr;
        if (!QPeerUser::make(m_user.get(), &peer) || !qApplyFilterForPeer(message.get(), peer, &filtered)
            || !filtered) {
            QIfPtr<IfMsg>::adopt(filtered);
            logInfo(QStringLiteral("Message not autorized for this client !"));
            return;
        }
        shown = QIfPtr<IfMsg>::adopt(filtered);
    }

    if (m_response->bytesToWrite() > CongestionLimit) {
        Q_ASSERTL(m_response->bytesToWrite() <= CongestionLimit);
        logInfo(QStringLiteral("Message buffer overflow !"));
        return;
    }

    QByteArray xml;
    {
        QXmlStreamWriter stream(&xml);
        stream.setAutoFormatting(true);
        QXmlIoWriter writer(&stream);
        shown->writeDataXml(writer);
    }
    xml = xml.trimmed();
    QByteArray part;
    if (m_partsWritten == 0)
        part += "--msgBoundary\r\n";
    part += "Content-type: application/xml; charset=utf-8\r\n";
    part += "Content-length: " + QByteArray::number(xml.size());
    part += "\r\n\r\n";
    part += xml;
    part += "\r\n--msgBoundary\r\n";
    m_response->write(part, false);
    ++m_partsWritten;
}
