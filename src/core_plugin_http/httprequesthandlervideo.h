#pragma once

#include "httprequesthandlerbase.h"
#include "interfaces/ifvideochannelservice.h"
#include "channels/qframequeue.h"

class IfFrame;
class IfVideoStream;

// /api/video: the encoded frames of one stream of a video channel as a never-ending multipart
// response, each part described by "X-" headers. While the client reads slowly, frames wait in a
// bounded queue; parts go out again as the socket drains.
class HttpRequestHandlerVideo : public HttpRequestHandlerBase
{
    Q_OBJECT

public:
    // Bytes waiting in the socket below which a part may be written.
    static constexpr qint64 CongestionLimit = 102400;
    // What the handler's own queue may hold before it starts over at the next key frame.
    static constexpr int MaxQueuedFrames = 128;
    static constexpr qint64 MaxQueuedBytes = 8 * 1024 * 1024;

    using HttpRequestHandlerBase::HttpRequestHandlerBase;
    ~HttpRequestHandlerVideo() override;

    void handleRequest(HttpRequest* request, HttpResponse* response) override;

    // One part for the frame; empty for a frame of a codec the stream cannot label.
    static QByteArray videoPart(IfFrame* frame);
    // The query parameter as a decimal number; 0 when absent, malformed or negative.
    static int sizeParameter(const HttpRequest& request, const QByteArray& name);

private:
    void startVideo(HttpRequest* request, HttpResponse* response);
    void onVideoFrame(IfFrame* frame, int context);
    void pump();
    void release();

    int m_stream = 0;
    QFrameQueue m_queue;
    qint64 m_queuedBytes = 0;
    bool m_waitForKey = false;
    QIfPtr<IfVideoChannel> m_channel;
    IfVideoStream* m_activeStream = nullptr;
};

// The two multipart stream headers and the opening line shared by the media handlers.
void qHttpStartMediaStream(HttpResponse* response, const QByteArray& contentType);
