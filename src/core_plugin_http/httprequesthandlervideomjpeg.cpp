#include "httprequesthandlervideomjpeg.h"

#include "httprequest.h"
#include "httprequesthandlervideo.h"
#include "httpresponse.h"
#include "ifapp.h"
#include "ifframe.h"
#include "ifmediacodecfactory.h"
#include "ifmediaobject.h"
#include "ifvideochannelservice.h"
#include "ifvideostream.h"
#include "qcorecallbackqueued.h"

#include <algorithm>

static constexpr int CallbackMaxDelayMsec = 100;

HttpRequestHandlerVideoMjpeg::~HttpRequestHandlerVideoMjpeg()
{
    m_callback.disconnectAll();
    release();
    if (m_encoder)
        m_encoder->destroy();
    m_encoder = nullptr;
}

void HttpRequestHandlerVideoMjpeg::release()
{
    if (m_activeStream)
        m_activeStream->rawRelease(this);
    m_activeStream = nullptr;
    m_channel.reset();
}

void HttpRequestHandlerVideoMjpeg::handleRequest(HttpRequest* request, HttpResponse* response)
{
    setNoCacheHeaders(response, true);
    if (!m_encoder && m_app && m_app->codecs())
        m_encoder = m_app->codecs()->createEncoder(IfFrame::VideoMjpeg, nullptr);
    release();
    m_response = response;
    QIfPtr<IfVideoChannel> channel;
    if (!findVideoChannel(*request, &channel)) {
        answer(404, "Not found");
        return;
    }
    m_stream = 0;
    toNumber(request->getParameter("stream"), &m_stream);
    m_width = HttpRequestHandlerVideo::sizeParameter(*request, "width");
    m_height = HttpRequestHandlerVideo::sizeParameter(*request, "height");
    IfVideoStream* stream
        = m_stream >= 0 && m_stream < channel->streamCount() ? channel->stream(m_stream) : nullptr;
    if (!stream) {
        m_stream = 0;
        answer(400, "Bad request");
        return;
    }
    if (!m_encoder) {
        logInfo(QStringLiteral("No JPEG encoder"));
        answer(500, "Internal server error");
        return;
    }
    m_channel = channel;
    qHttpStartMediaStream(response, "multipart/x-mixed-replace; boundary=videoBoundary");
    // 0 means "any size": it must not make the camera deliver its largest picture to everybody.
    if (stream->rawActivate(this, m_width, m_height))
        m_activeStream = stream;
    IfFrame* last = nullptr;
    if (stream->lastRawFrame(&last) && last) {
        const QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(last);
        onRawFrame(held.get(), 0);
    }
    m_callback.connectFrame(
        stream->rawNotifier(), this, &HttpRequestHandlerVideoMjpeg::onRawFrame, 0, CallbackMaxDelayMsec);
}

bool HttpRequestHandlerVideoMjpeg::matchesRequestedSize(IfFrame* frame) const
{
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    if (!meta)
        return false;
    return (m_width == 0 || m_width == meta->cx()) && (m_height == 0 || m_height == meta->cy());
}

void HttpRequestHandlerVideoMjpeg::onRawFrame(IfFrame* frame, int)
{
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    if (!meta || meta->codec() != IfFrame::RawVideo || !m_encoder || !m_response
        || m_response->hasSentLastPart())
        return;
    if (m_response->bytesToWrite() >= CongestionLimit)
        return;
    QIfPtr<IfFrame> picture;
    if (matchesRequestedSize(frame)) {
        picture.reset(frame);
    } else {
        IfFrame* scaled = nullptr;
        if (m_width < 2 || m_height < 2
            || !m_resizer.scaleFrame(frame, m_app->frameAllocator(), &scaled, m_width, m_height, false)) {
            QIfPtr<IfFrame>::adopt(scaled);
            return;
        }
        picture = QIfPtr<IfFrame>::adopt(scaled);
    }
    if (!picture)
        return;
    IfFrame* encoded = nullptr;
    const bool ok = m_encoder->process(picture.get(), &encoded);
    const QIfPtr<IfFrame> jpeg = QIfPtr<IfFrame>::adopt(encoded);
    if (ok && jpeg)
        writeJpegPart(jpeg.get());
}

void HttpRequestHandlerVideoMjpeg::writeJpegPart(IfFrame* jpeg)
{
    const int size = std::max(0, jpeg->size());
    QByteArray part;
    part.reserve(size + 96);
    part += "--videoBoundary\r\n";
    part += "Content-type: image/jpeg\r\n";
    part += "Content-length: " + QByteArray::number(size);
    part += "\r\n\r\n";
    if (size > 0 && jpeg->data())
        part.append(reinterpret_cast<const char*>(jpeg->data()), size);
    part += "\r\n";
    m_response->write(part, false);
    ++m_partsWritten;
}
