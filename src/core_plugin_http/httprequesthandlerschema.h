#pragma once

#include "httprequesthandlerbase.h"

class IfDeviceInfo;
class QDomElement;

// /api/schema, /api/deviceList, /api/commandList and /api/channels: the installation as API clients
// see it, in JSON or XML, cut to what the request's user may see.
class HttpRequestHandlerSchema : public HttpRequestHandlerBase
{
    Q_OBJECT

public:
    using HttpRequestHandlerBase::HttpRequestHandlerBase;

    void handleRequest(HttpRequest* request, HttpResponse* response) override;

    // The "item" children of the root as [{"id", "text"}], in document order.
    static QByteArray deviceListToJson(const QDomElement& root);

private:
    void sendSchema(HttpRequest* request, HttpResponse* response);
    void sendDeviceList(HttpRequest* request, HttpResponse* response);
    void sendCommandList(HttpRequest* request, HttpResponse* response);
    void sendChannels(HttpRequest* request, HttpResponse* response);
    // The device the manager holds under the "device" parameter; false for an unknown one, and for
    // a device the user may not use.
    bool requestedDevice(const HttpRequest& request, QIfPtr<IfDeviceInfo>* device) const;
    bool userMaySee(const QString& device) const;
    bool userMayUse(const QString& device, const QString& type, int number) const;

    bool m_jsonMode = false;
};
