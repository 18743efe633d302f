#include "httprequesthandlervideo.h"

#include "httprequest.h"
#include "httpresponse.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"

#include <algorithm>

// How old the oldest frame of the callback's own queue may get while the server thread is busy.
static constexpr int CallbackMaxDelayMsec = 100;

void qHttpStartMediaStream(HttpResponse* response, const QByteArray& contentType)
{
    response->setHeader("Content-Type", contentType);
    response->setStatus(200, "OK");
    response->setStreamMode(true);
    response->write("\r\n", false);
}

HttpRequestHandlerVideo::~HttpRequestHandlerVideo()
{
    m_callback.disconnectAll();
    if (m_response)
        m_response->setDrainHandler({});
    release();
}

void HttpRequestHandlerVideo::release()
{
    if (m_activeStream)
        m_activeStream->encRelease(this);
    m_activeStream = nullptr;
    m_channel.reset();
    m_queue.clear();
    m_queuedBytes = 0;
}

int HttpRequestHandlerVideo::sizeParameter(const HttpRequest& request, const QByteArray& name)
{
    int value = 0;
    if (!toNumber(request.getParameter(name), &value) || value < 0)
        return 0;
    return value;
}

void HttpRequestHandlerVideo::handleRequest(HttpRequest* request, HttpResponse* response)
{
    setNoCacheHeaders(response, true);
    startVideo(request, response);
}

void HttpRequestHandlerVideo::startVideo(HttpRequest* request, HttpResponse* response)
{
    release();
    m_response = response;
    if (refuseNumbers(*request, response, { "channel", "arch", "stream", "width", "height" }))
        return;
    QIfPtr<IfVideoChannel> channel;
    if (!findVideoChannel(*request, &channel)) {
        answer(404, "Not found");
        return;
    }
    int stream = 0;
    toNumber(request->getParameter("stream"), &stream);
    IfVideoStream* videoStream
        = stream >= 0 && stream < channel->streamCount() ? channel->stream(stream) : nullptr;
    if (!videoStream) {
        refuse(m_response, 400, "Bad request",
            QStringLiteral("No stream %1 on the channel: it has %2 (numbered from 0)")
                .arg(stream)
                .arg(channel->streamCount()));
        m_stream = 0;
        finish();
        return;
    }
    m_channel = channel;
    m_stream = stream;
    // 0 means "any size": it must not make the camera deliver its largest picture to everybody.
    if (!videoStream->encActivate(
            this, sizeParameter(*request, "width"), sizeParameter(*request, "height"))) {
        m_channel.reset();
        answer(500, "Internal server error");
        return;
    }
    m_activeStream = videoStream;
    qHttpStartMediaStream(response, "multipart/x-mixed-replace; boundary=videoBoundary");
    response->setDrainHandler([this] { pump(); });
    m_callback.connectFrame(videoStream->encodedNotifier(), this, &HttpRequestHandlerVideo::onVideoFrame, 0,
        CallbackMaxDelayMsec);
}

QByteArray HttpRequestHandlerVideo::videoPart(IfFrame* frame)
{
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    if (!meta)
        return QByteArray();
    QByteArray type;
    switch (meta->codec()) {
    case IfFrame::VideoMPEG4:
        type = "video/mpeg4";
        break;
    case IfFrame::VideoMjpeg:
        type = "image/jpeg";
        break;
    case IfFrame::VideoH264:
        type = "video/h264";
        break;
    case IfFrame::VideoText:
        return QByteArray();
    default:
        Q_ASSERTL(!"codec without a part type");
        return QByteArray();
    }
    const int size = std::max(0, frame->size());
    QByteArray part;
    part.reserve(size + 256);
    part += "--videoBoundary\r\n";
    part += "Content-type: " + type + "\r\n";
    part += "Content-length: " + QByteArray::number(size);
    part += "\r\nX-type: " + QByteArray::number(meta->frameType() & 0xff);
    part += "\r\nX-width: " + QByteArray::number(meta->cx());
    part += "\r\nX-height: " + QByteArray::number(meta->cy());
    part += "\r\nX-timestamp: " + QByteArray::number(meta->time());
    part += "\r\nX-record: " + QByteArray::number(meta->record() ? 1 : 0);
    part += "\r\nX-flags: " + QByteArray::number(quint32(meta->flags()));
    part += "\r\n\r\n";
    if (size > 0 && frame->data())
        part.append(reinterpret_cast<const char*>(frame->data()), size);
    part += "\r\n";
    return part;
}

void HttpRequestHandlerVideo::onVideoFrame(IfFrame* frame, int)
{
    if (!frame || !m_response || m_response->hasSentLastPart())
        return;
    IfFrameMeta* meta = frame->meta();
    const bool key = meta && QFrameQueue::isSyncFrame(frame);
    if (m_waitForKey) {
        if (!key)
            return;
        m_waitForKey = false;
    }
    // A client that stops reading must not make the handler hold a growing backlog: beyond the
    // bounds the backlog goes and the stream resumes at the next key frame.
    if (m_queue.count() >= MaxQueuedFrames || m_queuedBytes + frame->size() > MaxQueuedBytes) {
        m_queue.clear();
        m_queuedBytes = 0;
        if (!key) {
            m_waitForKey = true;
            return;
        }
    }
    const int before = m_queue.count();
    m_queue.push(frame);
    if (m_queue.count() <= before)
        m_queuedBytes = 0; // the queue started over at this key frame
    m_queuedBytes += frame->size();
    pump();
}

void HttpRequestHandlerVideo::pump()
{
    while (m_response && !m_response->hasSentLastPart() && m_response->bytesToWrite() < CongestionLimit) {
        QIfPtr<IfFrame> frame;
        if (!m_queue.pop(frame.out()))
            break;
        m_queuedBytes = std::max<qint64>(0, m_queuedBytes - frame->size());
        const QByteArray part = videoPart(frame.get());
        if (!part.isEmpty())
            m_response->write(part, false);
    }
    if (m_queue.isEmpty())
        m_queuedBytes = 0;
}
