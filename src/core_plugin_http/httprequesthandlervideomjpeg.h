#pragma once

#include "httprequesthandlerbase.h"
#include "interfaces/ifvideochannelservice.h"
#include "qframeresizer.h"

class IfFrame;
class IfMediaObject;
class IfVideoStream;

// /api/mjpeg: the decoded pictures of one stream, scaled to the wanted size when needed, stretched
// from video range to the JPEG's full range and encoded as JPEG, as a never-ending multipart
// response that browsers and ffmpeg read. Pictures that find the socket congested are dropped.
class HttpRequestHandlerVideoMjpeg : public HttpRequestHandlerBase
{
    Q_OBJECT

public:
    static constexpr qint64 CongestionLimit = 102400;

    using HttpRequestHandlerBase::HttpRequestHandlerBase;
    ~HttpRequestHandlerVideoMjpeg() override;

    void handleRequest(HttpRequest* request, HttpResponse* response) override;
    bool matchesRequestedSize(IfFrame* frame) const;
    int partsWritten() const { return m_partsWritten; }

private:
    void onRawFrame(IfFrame* frame, int context);
    void writeJpegPart(IfFrame* jpeg);
    void release();

    QIfPtr<IfVideoChannel> m_channel;
    IfMediaObject* m_encoder = nullptr;
    int m_stream = 0;
    int m_width = 0;
    int m_height = 0;
    QFrameResizer m_resizer;
    IfVideoStream* m_activeStream = nullptr;
    int m_partsWritten = 0;
};
