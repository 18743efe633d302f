#include "httprequesthandlervideomjpeg.h"

#include "httprequest.h"
#include "httprequesthandlervideo.h"
#include "httpresponse.h"
#include "ifapp.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "interfaces/ifmediacodecfactory.h"
#include "ifmediaobject.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "callbacks/qcorecallbackqueued.h"

#include <algorithm>
#include <cmath>

#include <array>

static constexpr int CallbackMaxDelayMsec = 100;

namespace {

// Decoded pictures carry video-range samples (luma 16..235, chroma 16..240); a JPEG file's samples
// are full range (JFIF), so they are stretched before encoding or every picture comes out washed out.
struct RangeTables
{
    std::array<unsigned char, 256> luma;
    std::array<unsigned char, 256> chroma;
    RangeTables()
    {
        for (int v = 0; v < 256; ++v) {
            luma[size_t(v)] = uchar(qBound(0, int(std::lround((v - 16) * 255.0 / 219.0)), 255));
            chroma[size_t(v)] = uchar(qBound(0, int(std::lround((v - 128) * 255.0 / 224.0 + 128.0)), 255));
        }
    }
};

// A full-range copy of a 4:2:0 picture; null when the picture's planes do not fit its buffer.
QIfPtr<IfFrame> fullRangeCopy(IfFrame* picture, IfFrameAllocator* allocator)
{
    static const RangeTables tables;
    IfFrameMeta* meta = picture ? picture->meta() : nullptr;
    IfFrameRaw* raw = picture ? picture->raw() : nullptr;
    if (!meta || !raw || !picture->data() || !allocator)
        return QIfPtr<IfFrame>();
    const int cx = meta->cx();
    const int cy = meta->cy();
    IfFrame* made = nullptr;
    if (cx <= 0 || cy <= 0 || !allocator->allocateVideo(&made, cx, cy, 0) || !made)
        return QIfPtr<IfFrame>::adopt(made);
    const QIfPtr<IfFrame> out = QIfPtr<IfFrame>::adopt(made);
    IfFrameRaw* outRaw = out->raw();
    if (!outRaw || !out->meta())
        return QIfPtr<IfFrame>();
    for (int plane = 0; plane < 3; ++plane) {
        const qint64 w = plane ? (cx + 1) / 2 : cx;
        const qint64 h = plane ? (cy + 1) / 2 : cy;
        const qint64 inStride = raw->stride(plane);
        const qint64 inOffset = raw->offset(plane);
        const qint64 outStride = outRaw->stride(plane);
        const qint64 outOffset = outRaw->offset(plane);
        if (inStride < w || inOffset < 0 || inOffset + (h - 1) * inStride + w > picture->size()
            || outStride < w || outOffset < 0 || outOffset + (h - 1) * outStride + w > out->size())
            return QIfPtr<IfFrame>();
        const std::array<unsigned char, 256>& table = plane ? tables.chroma : tables.luma;
        for (qint64 y = 0; y < h; ++y) {
            const unsigned char* from = picture->data() + inOffset + y * inStride;
            unsigned char* to = out->data() + outOffset + y * outStride;
            for (qint64 x = 0; x < w; ++x)
                to[x] = table[from[x]];
        }
    }
    // The copy keeps the picture's time and attributes; the plane table is its own buffer's.
    out->meta()->copy(meta);
    return out;
}

} // namespace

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
    const QIfPtr<IfFrame> full = fullRangeCopy(picture.get(), m_app->frameAllocator());
    if (!full)
        return;
    IfFrame* encoded = nullptr;
    const bool ok = m_encoder->process(full.get(), &encoded);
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
