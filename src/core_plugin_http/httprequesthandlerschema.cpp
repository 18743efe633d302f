#include "httprequesthandlerschema.h"

#include "httprequest.h"
#include "httpresponse.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifuserex.h"
#include "channels/qchannelinfo.h"

#include <QtCore/QBitArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtXml/QDomDocument>

void HttpRequestHandlerSchema::handleRequest(HttpRequest* request, HttpResponse* response)
{
    m_response = response;
    m_jsonMode = acceptsJson(*request);
    const QByteArray path = request->getPath();
    if (path == "/api/schema")
        sendSchema(request, response);
    else if (path == "/api/deviceList")
        sendDeviceList(request, response);
    else if (path == "/api/commandList")
        sendCommandList(request, response);
    else if (path == "/api/channels")
        sendChannels(request, response);
    else
        response->setStatus(404, "Not found");
    finish();
}

bool HttpRequestHandlerSchema::userMaySee(const QString& device) const
{
    if (!m_user)
        return true;
    const QIfPtr<IfUserEx> rights = m_user.query<IfUserEx>();
    return rights && rights->hasAccess(device);
}

bool HttpRequestHandlerSchema::userMayUse(const QString& device, const QString& type, int number) const
{
    if (!m_user)
        return true;
    const QIfPtr<IfUserEx> rights = m_user.query<IfUserEx>();
    return rights && rights->hasAccess(device) && rights->hasRight(device, type, number);
}

bool HttpRequestHandlerSchema::requestedDevice(const HttpRequest& request, QIfPtr<IfDeviceInfo>* device) const
{
    device->reset();
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    const QString id = requestDevice(request);
    // The manager makes a device for every identifier it is asked for: only the workstation's own
    // device and the devices that are online are answered.
    if (!devices || id.isEmpty() || id.contains(QLatin1String(".."))
        || (id != m_deviceId && !devices->isDeviceEnabled(id)))
        return false;
    if (!userMaySee(id))
        return false;
    IfDeviceInfo* found = nullptr;
    if (!devices->device(id, &found) || !found)
        return false;
    *device = QIfPtr<IfDeviceInfo>::adopt(found);
    return true;
}

void HttpRequestHandlerSchema::sendSchema(HttpRequest* request, HttpResponse* response)
{
    QIfPtr<IfDeviceInfo> device;
    if (!requestedDevice(*request, &device)) {
        response->setStatus(404, "Not found");
        return;
    }
    IfDeviceManager* devices = m_app->devices();
    QIfPtr<IfDeviceInfo> shown = device;
    QString schema = device->schema();
    if (m_user) {
        schema = devices->schemaForUser(device->id(), schema, m_user.get());
        IfDeviceInfo* detached = nullptr;
        if (schema.isEmpty() || !devices->createDetachedDevice(device->id(), &detached) || !detached) {
            response->setStatus(404, "Not found");
            return;
        }
        shown = QIfPtr<IfDeviceInfo>::adopt(detached);
        if (!shown->loadSchema(schema)) {
            response->setStatus(404, "Not found");
            return;
        }
    }
    if (m_jsonMode) {
        const QJsonDocument document(shown->toJson());
        const QByteArray answer = document.toJson(QJsonDocument::Compact);
        // The answer itself is the client's to read; a line of it per request would fill the log.
        logInfo(
            QStringLiteral("Schema of %1: %2 bytes of JSON").arg(shownText(shown->id())).arg(answer.size()));
        response->write(answer, true);
        return;
    }
    response->write(schema.toUtf8(), true);
}

QByteArray HttpRequestHandlerSchema::deviceListToJson(const QDomElement& root)
{
    QJsonArray array;
    for (QDomElement item = root.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item"))) {
        QJsonObject entry;
        entry.insert(QStringLiteral("id"), item.attribute(QStringLiteral("object")));
        entry.insert(QStringLiteral("text"), item.attribute(QStringLiteral("text")));
        array.append(entry);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void HttpRequestHandlerSchema::sendDeviceList(HttpRequest* request, HttpResponse* response)
{
    Q_UNUSED(request)
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("devices"));
    document.appendChild(root);
    if (m_app->devices())
        m_app->devices()->deviceList(QString(), root);
    if (m_user) {
        // Devices (and their sub-devices) the user may not use are not listed.
        QList<QDomElement> refused;
        for (QDomElement item = root.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
            if (!userMaySee(item.attribute(QStringLiteral("object")))) {
                refused.append(item);
                continue;
            }
            QList<QDomElement> refusedChildren;
            for (QDomElement child = item.firstChildElement(); !child.isNull();
                 child = child.nextSiblingElement()) {
                if (!userMaySee(child.attribute(QStringLiteral("object"))))
                    refusedChildren.append(child);
            }
            for (QDomElement& child : refusedChildren)
                item.removeChild(child);
        }
        for (QDomElement& item : refused)
            root.removeChild(item);
    }
    response->write(m_jsonMode ? deviceListToJson(root) : document.toByteArray(1), true);
}

void HttpRequestHandlerSchema::sendCommandList(HttpRequest* request, HttpResponse* response)
{
    if (!m_jsonMode && !request->getHeader("Accept").contains("*/*")) {
        refuse(response, 400, "Bad request",
            QStringLiteral(
                "The command list is sent as JSON: ask for it with \"Accept: application/json\" or \"*/*\""));
        return;
    }
    QJsonArray array;
    if (m_app->ioManager()) {
        for (const QByteArray& name : m_app->ioManager()->names())
            array.append(QString::fromLatin1(name));
    }
    response->write(QJsonDocument(array).toJson(QJsonDocument::Compact), true);
}

void HttpRequestHandlerSchema::sendChannels(HttpRequest* request, HttpResponse* response)
{
    const QString type = QString::fromUtf8(request->getParameter("type"));
    if (type.isEmpty()) {
        refuse(response, 400, "Bad request", QStringLiteral("The channel list needs its \"type\" parameter"));
        return;
    }
    QIfPtr<IfDeviceInfo> device;
    if (!requestedDevice(*request, &device)) {
        response->setStatus(404, "Not found");
        return;
    }
    const QString id = device->id();
    if (m_jsonMode) {
        QJsonArray array;
        const QBitArray mask = device->mask(type);
        for (int n = 0; n < mask.size(); ++n) {
            if (!mask.testBit(n) || !userMayUse(id, type, n))
                continue;
            QJsonObject entry;
            entry.insert(QStringLiteral("id"), device->channelObject(type, n));
            entry.insert(QStringLiteral("text"), m_app->devices()->channelName(id, type, n));
            entry.insert(QStringLiteral("number"), n);
            entry.insert(QStringLiteral("device"), id);
            array.append(entry);
        }
        response->write(QJsonDocument(array).toJson(QJsonDocument::Compact), true);
        return;
    }
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    root.setAttribute(QStringLiteral("text"), tr("Cameras"));
    root.setAttribute(QStringLiteral("icon"), QStringLiteral("folder"));
    document.appendChild(root);
    device->appendItems(type, root, 1, QString());
    if (m_user) {
        QList<QDomElement> refused;
        for (QDomElement item = root.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
            const QChannelInfo info(item.attribute(QStringLiteral("object")));
            if (!info.isValid() || !userMayUse(info.device, info.type, info.number))
                refused.append(item);
        }
        for (QDomElement& item : refused)
            root.removeChild(item);
    }
    response->write(document.toByteArray(1), true);
}
