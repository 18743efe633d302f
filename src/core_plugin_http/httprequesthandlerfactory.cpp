#include "httprequesthandlerfactory.h"

#include "httprequest.h"
#include "httprequesthandleraudio.h"
#include "httprequesthandlercmd.h"
#include "httprequesthandlerfile.h"
#include "httprequesthandlermsg.h"
#include "httprequesthandlerschema.h"
#include "httprequesthandlervideo.h"
#include "httprequesthandlervideomjpeg.h"

HttpRequestHandlerFactory::Kind HttpRequestHandlerFactory::kind(
    const QByteArray& path, const QByteArray& method, bool api, bool www)
{
    if (!path.startsWith("/api/"))
        return www ? File : None;
    if (!api)
        return None;
    if (path == "/api/schema" || path == "/api/deviceList" || path == "/api/commandList"
        || path == "/api/channels")
        return Schema;
    if (path == "/api/monitor")
        return Msg;
    if (path == "/api/video")
        return Video;
    if (path == "/api/mjpeg")
        return VideoMjpeg;
    if (path == "/api/audio")
        return Audio;
    if (method == "POST")
        return Cmd;
    if (method == "GET")
        return Msg;
    return None;
}

namespace {

template <class T> HttpHandler* make(const HttpHandlerContext& c)
{
    return new T(c.number, c.deviceId, c.parent, c.app, c.scheduler, c.config);
}

} // namespace

HttpHandler* createRequestHandler(const HttpHandlerContext& context, const HttpRequest& request)
{
    if (!context.app || !context.scheduler)
        return nullptr;
    switch (HttpRequestHandlerFactory::kind(
        request.getPath(), request.getMethod(), context.config.api, context.config.www)) {
    case HttpRequestHandlerFactory::File:
        return make<HttpRequestHandlerFile>(context);
    case HttpRequestHandlerFactory::Schema:
        return make<HttpRequestHandlerSchema>(context);
    case HttpRequestHandlerFactory::Msg:
        return make<HttpRequestHandlerMsg>(context);
    case HttpRequestHandlerFactory::Video:
        return make<HttpRequestHandlerVideo>(context);
    case HttpRequestHandlerFactory::VideoMjpeg:
        return make<HttpRequestHandlerVideoMjpeg>(context);
    case HttpRequestHandlerFactory::Audio:
        return make<HttpRequestHandlerAudio>(context);
    case HttpRequestHandlerFactory::Cmd:
        return make<HttpRequestHandlerCmd>(context);
    case HttpRequestHandlerFactory::None:
        break;
    }
    return nullptr;
}
