#include "httprequesthandleraudio.h"

#include "httprequest.h"
#include "httprequesthandlervideo.h"
#include "httpresponse.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifframe.h"
#include "callbacks/qcorecallbackqueued.h"

#include <algorithm>

static constexpr int CallbackMaxDelayMsec = 100;

IfNotify* HttpRequestHandlerAudio::frameNotifier(IfAudioChannel* channel)
{
    return channel ? channel->encodedNotify() : nullptr;
}

HttpRequestHandlerAudio::~HttpRequestHandlerAudio()
{
    m_callback.disconnectAll();
    if (m_response)
        m_response->setDrainHandler({});
    release();
}

void HttpRequestHandlerAudio::release()
{
    if (m_channel && m_counted)
        m_channel->encRelease();
    m_counted = false;
    m_channel.reset();
    m_queue.clear();
    m_queuedBytes = 0;
}

void HttpRequestHandlerAudio::handleRequest(HttpRequest* request, HttpResponse* response)
{
    setNoCacheHeaders(response, true);
    startAudio(request, response);
}

void HttpRequestHandlerAudio::startAudio(HttpRequest* request, HttpResponse* response)
{
    release();
    m_response = response;
    if (refuseNumbers(*request, response, { "channel", "arch" }))
        return;
    QIfPtr<IfAudioChannel> channel;
    if (!findAudioChannel(*request, &channel)) {
        answer(404, "Not found");
        return;
    }
    IfNotify* frames = frameNotifier(channel.get());
    if (!frames) {
        answer(501, "Not implemented");
        return;
    }
    m_channel = channel;
    qHttpStartMediaStream(response, "multipart/x-mixed-replace; boundary=audioBoundary");
    response->setDrainHandler([this] { pump(); });
    m_callback.connectFrame(frames, this, &HttpRequestHandlerAudio::onAudioFrame, 0, CallbackMaxDelayMsec);
    m_counted = m_channel->encActivate();
}

QByteArray HttpRequestHandlerAudio::audioPart(IfFrame* frame)
{
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    if (!meta)
        return QByteArray();
    const int size = std::max(0, frame->size());
    QByteArray part;
    part.reserve(size + 160);
    part += "--audioBoundary\r\n";
    part += "Content-type: audio/L16\r\n";
    part += "Content-length: " + QByteArray::number(size);
    part += "\r\nX-frequency: " + QByteArray::number(meta->sampleRate());
    part += "\r\nX-samples: " + QByteArray::number(meta->samples());
    part += "\r\nX-timestamp: " + QByteArray::number(meta->time());
    part += "\r\n\r\n";
    if (size > 0 && frame->data())
        part.append(reinterpret_cast<const char*>(frame->data()), size);
    part += "\r\n";
    return part;
}

void HttpRequestHandlerAudio::onAudioFrame(IfFrame* frame, int)
{
    if (!frame || !m_response || m_response->hasSentLastPart())
        return;
    // Every audio frame stands alone: beyond the bounds the oldest backlog simply goes.
    if (m_queue.count() >= MaxQueuedFrames || m_queuedBytes + frame->size() > MaxQueuedBytes) {
        m_queue.clear();
        m_queuedBytes = 0;
    }
    const int before = m_queue.count();
    m_queue.push(frame);
    if (m_queue.count() <= before)
        m_queuedBytes = 0;
    m_queuedBytes += frame->size();
    pump();
}

void HttpRequestHandlerAudio::pump()
{
    while (m_response && !m_response->hasSentLastPart() && m_response->bytesToWrite() < CongestionLimit) {
        QIfPtr<IfFrame> frame;
        if (!m_queue.pop(frame.out()))
            break;
        m_queuedBytes = std::max<qint64>(0, m_queuedBytes - frame->size());
        const QByteArray part = audioPart(frame.get());
        if (!part.isEmpty())
            m_response->write(part, false);
    }
    if (m_queue.isEmpty())
        m_queuedBytes = 0;
}
