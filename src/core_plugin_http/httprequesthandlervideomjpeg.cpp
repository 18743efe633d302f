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

// A JPEG file holds BT.601 samples of full range (JFIF); a picture in another matrix or of limited
// range (as most decoded pictures are) is converted first, or every picture comes out washed out or
// in the wrong colours. Each output sample is a sum of table entries of the input samples, in 16.16
// fixed point; luma takes its block's chroma.
class JfifTables
{
public:
    // matrix and range as IfFrameMeta names them; an unnamed matrix is BT.601, an unnamed range
    // limited.
    JfifTables(int matrix, int range)
    {
        const bool full = range == IfFrameMeta::RangeFull;
        const double y0 = full ? 0 : 16;
        const double ys = full ? 255 : 219;
        const double cs = full ? 255 : 224;
        double kr = 0.299, kb = 0.114;
        switch (matrix) {
        case IfFrameMeta::MatrixBt709:
            kr = 0.2126, kb = 0.0722;
            break;
        case IfFrameMeta::MatrixFcc:
            kr = 0.30, kb = 0.11;
            break;
        case IfFrameMeta::MatrixSmpte240:
            kr = 0.212, kb = 0.087;
            break;
        case IfFrameMeta::MatrixBt2020:
            kr = 0.2627, kb = 0.0593;
            break;
        default:
            break;
        }
        m_identity = full && kr == 0.299 && kb == 0.114;
        // The output (Y, Cb, Cr less 128, in 0..255 steps) of a unit of normalised input luma, Pb
        // and Pr: through RGB from the picture's matrix into BT.601's.
        const auto convert = [kr, kb](double y, double pb, double pr, double out[3]) {
            const double r = y + 2 * (1 - kr) * pr;
            const double b = y + 2 * (1 - kb) * pb;
            const double g = (y - kr * r - kb * b) / (1 - kr - kb);
            const double y601 = 0.299 * r + 0.587 * g + 0.114 * b;
            out[0] = 255 * y601;
            out[1] = 255 * (b - y601) / (2 * (1 - 0.114));
            out[2] = 255 * (r - y601) / (2 * (1 - 0.299));
        };
        double fromY[3], fromPb[3], fromPr[3];
        convert(1, 0, 0, fromY);
        convert(0, 1, 0, fromPb);
        convert(0, 0, 1, fromPr);
        for (int v = 0; v < 256; ++v) {
            const double yn = (v - y0) / ys;
            const double cn = (v - 128) / cs;
            for (int o = 0; o < 3; ++o) {
                m_y[o][size_t(v)] = int(std::lround(65536 * fromY[o] * yn));
                m_cb[o][size_t(v)] = int(std::lround(65536 * fromPb[o] * cn));
                m_cr[o][size_t(v)] = int(std::lround(65536 * fromPr[o] * cn));
            }
        }
    }
    // The picture is already what a JPEG holds.
    bool identity() const { return m_identity; }
    uchar luma(uchar y, uchar cb, uchar cr) const
    {
        return clamp(m_y[0][y] + m_cb[0][cb] + m_cr[0][cr], 0);
    }
    uchar chroma(int which, uchar cb, uchar cr) const
    {
        return clamp(m_cb[size_t(which)][cb] + m_cr[size_t(which)][cr], 128);
    }

private:
    static uchar clamp(int sum, int offset)
    {
        return uchar(qBound(0, offset + ((sum + 0x8000) >> 16), 255));
    }

    bool m_identity = false;
    // [output component][input sample]
    std::array<std::array<int, 256>, 3> m_y {};
    std::array<std::array<int, 256>, 3> m_cb {};
    std::array<std::array<int, 256>, 3> m_cr {};
};

// The strides and offsets of a 4:2:0 frame's planes (chroma of ceil(w/2) x ceil(h/2)); false when a
// plane does not fit its buffer.
bool planesFit(IfFrame* frame, qint64 cx, qint64 cy, qint64 stride[3], qint64 offset[3])
{
    IfFrameRaw* raw = frame->raw();
    for (int plane = 0; plane < 3; ++plane) {
        const qint64 w = plane ? (cx + 1) / 2 : cx;
        const qint64 h = plane ? (cy + 1) / 2 : cy;
        stride[plane] = raw->stride(plane);
        offset[plane] = raw->offset(plane);
        if (stride[plane] < w || offset[plane] < 0 || offset[plane] + (h - 1) * stride[plane] + w > frame->size())
            return false;
    }
    return true;
}

// What a JPEG holds of a 4:2:0 picture: the picture itself when it already is, else a converted
// copy; null when the picture's planes do not fit its buffer.
QIfPtr<IfFrame> jfifPicture(IfFrame* picture, IfFrameAllocator* allocator)
{
    IfFrameMeta* meta = picture ? picture->meta() : nullptr;
    IfFrameRaw* raw = picture ? picture->raw() : nullptr;
    if (!meta || !raw || !picture->data() || !allocator)
        return QIfPtr<IfFrame>();
    const int cx = meta->cx();
    const int cy = meta->cy();
    if (cx <= 0 || cy <= 0)
        return QIfPtr<IfFrame>();
    qint64 stride[3], offset[3];
    if (!planesFit(picture, cx, cy, stride, offset))
        return QIfPtr<IfFrame>();
    const JfifTables tables(meta->colourMatrix(), meta->colourRange());
    if (tables.identity())
        return QIfPtr<IfFrame>(picture);
    IfFrame* made = nullptr;
    if (!allocator->allocateVideo(&made, cx, cy, 0) || !made)
        return QIfPtr<IfFrame>::adopt(made);
    const QIfPtr<IfFrame> out = QIfPtr<IfFrame>::adopt(made);
    IfFrameRaw* outRaw = out->raw();
    if (!outRaw || !out->meta())
        return QIfPtr<IfFrame>();
    qint64 outStride[3], outOffset[3];
    if (!planesFit(out.get(), cx, cy, outStride, outOffset))
        return QIfPtr<IfFrame>();
    const uchar* in = picture->data();
    uchar* to = out->data();
    for (qint64 y = 0; y < cy; ++y) {
        const uchar* lumaIn = in + offset[0] + y * stride[0];
        const uchar* cbIn = in + offset[1] + (y / 2) * stride[1];
        const uchar* crIn = in + offset[2] + (y / 2) * stride[2];
        uchar* lumaOut = to + outOffset[0] + y * outStride[0];
        for (qint64 x = 0; x < cx; ++x)
            lumaOut[x] = tables.luma(lumaIn[x], cbIn[x / 2], crIn[x / 2]);
    }
    for (qint64 y = 0; y < (cy + 1) / 2; ++y) {
        const uchar* cbIn = in + offset[1] + y * stride[1];
        const uchar* crIn = in + offset[2] + y * stride[2];
        uchar* cbOut = to + outOffset[1] + y * outStride[1];
        uchar* crOut = to + outOffset[2] + y * outStride[2];
        for (qint64 x = 0; x < (cx + 1) / 2; ++x) {
            cbOut[x] = tables.chroma(1, cbIn[x], crIn[x]);
            crOut[x] = tables.chroma(2, cbIn[x], crIn[x]);
        }
    }
    // The copy keeps the picture's time and attributes; the plane table is its own buffer's, and
    // its colours are now a JPEG's.
    out->meta()->copy(meta);
    out->meta()->setColourMatrix(IfFrameMeta::MatrixBt601);
    out->meta()->setColourRange(IfFrameMeta::RangeFull);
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
    if (refuseNumbers(*request, response, { "channel", "arch", "stream", "width", "height" }))
        return;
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
        refuse(m_response, 400, "Bad request",
            QStringLiteral("No stream %1 on the channel: it has %2 (numbered from 0)")
                .arg(m_stream)
                .arg(channel->streamCount()));
        m_stream = 0;
        finish();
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
    const QIfPtr<IfFrame> full = jfifPicture(picture.get(), m_app->frameAllocator());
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
