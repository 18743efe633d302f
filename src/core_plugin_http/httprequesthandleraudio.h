#pragma once

#include "httprequesthandlerbase.h"
#include "interfaces/ifaudiochannelservice.h"
#include "channels/qframequeue.h"

class IfFrame;
class IfNotify;

// /api/audio: the frames of an audio channel as "audio/L16" parts of a never-ending multipart
// response. While the client reads slowly, frames wait in a bounded queue.
class HttpRequestHandlerAudio : public HttpRequestHandlerBase
{
    Q_OBJECT

public:
    static constexpr qint64 CongestionLimit = 51200;
    static constexpr int MaxQueuedFrames = 256;
    static constexpr qint64 MaxQueuedBytes = 2 * 1024 * 1024;

    using HttpRequestHandlerBase::HttpRequestHandlerBase;
    ~HttpRequestHandlerAudio() override;

    void handleRequest(HttpRequest* request, HttpResponse* response) override;

    static QByteArray audioPart(IfFrame* frame);
    // The notifier that hears every frame the channel's provider delivers; null when the channel
    // offers none.
    static IfNotify* frameNotifier(IfAudioChannel* channel);

private:
    void startAudio(HttpRequest* request, HttpResponse* response);
    void onAudioFrame(IfFrame* frame, int context);
    void pump();
    void release();

    QFrameQueue m_queue;
    qint64 m_queuedBytes = 0;
    QIfPtr<IfAudioChannel> m_channel;
    bool m_counted = false;
};
