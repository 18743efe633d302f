#include "qvideoparser.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"
#include "texts/qtimestamp.h"
#include "qvideoparserobserver.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/macros.h>
}

#include <algorithm>
#include <cstring>

namespace {

// The parser and decoder entry points the parsers use, in one table so that every call site reads
// the same way.
struct LibAv
{
    decltype(&::av_parser_init) parserInit = &::av_parser_init;
    decltype(&::av_parser_parse2) parserParse = &::av_parser_parse2;
    decltype(&::av_parser_close) parserClose = &::av_parser_close;
    decltype(&::avcodec_find_decoder) findDecoder = &::avcodec_find_decoder;
    decltype(&::avcodec_alloc_context3) allocContext = &::avcodec_alloc_context3;
    decltype(&::avcodec_open2) open = &::avcodec_open2;
    decltype(&::avcodec_free_context) freeContext = &::avcodec_free_context;
    decltype(&::avcodec_send_packet) sendPacket = &::avcodec_send_packet;
    decltype(&::avcodec_receive_frame) receiveFrame = &::avcodec_receive_frame;
    decltype(&::avcodec_flush_buffers) flushBuffers = &::avcodec_flush_buffers;
    decltype(&::av_packet_alloc) packetAlloc = &::av_packet_alloc;
    decltype(&::av_packet_free) packetFree = &::av_packet_free;
    decltype(&::av_frame_alloc) frameAlloc = &::av_frame_alloc;
    decltype(&::av_frame_free) frameFree = &::av_frame_free;
    bool ok = true;

    static const LibAv& get()
    {
        static const LibAv lib;
        return lib;
    }
};

constexpr unsigned char StartCode[3] = { 0, 0, 1 };
constexpr int BufferSlack = AV_INPUT_BUFFER_PADDING_SIZE;
// A chain of outputs without consumed input ends here; FFmpeg's parsers drain their own buffer long
// before, so this only stops a parser that would spin.
constexpr int MaxIdleOutputs = 64;

int ffmpegCodecId(int codec)
{
    switch (codec) {
    case IfFrame::VideoMPEG4:
        return AV_CODEC_ID_MPEG4;
    case IfFrame::VideoMjpeg:
        return AV_CODEC_ID_MJPEG;
    case IfFrame::VideoH263:
        return AV_CODEC_ID_H263;
    case IfFrame::VideoH264:
        return AV_CODEC_ID_H264;
    case IfFrame::VideoH265:
        return AV_CODEC_ID_HEVC;
    default:
        return AV_CODEC_ID_NONE;
    }
}

int pictureType(int ffmpegType)
{
    switch (ffmpegType) {
    case AV_PICTURE_TYPE_I:
        return 1;
    case AV_PICTURE_TYPE_P:
        return 2;
    case AV_PICTURE_TYPE_B:
        return 3;
    default:
        return 0;
    }
}

// Length of the start code at data (3 or 4), or 0.
int startCodeAt(const unsigned char* data, int size)
{
    if (size >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1)
        return 3;
    if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1)
        return 4;
    return 0;
}

} // namespace

void QVideoParser::Buffer::append(const unsigned char* data, int size)
{
    m_bytes.resize(size_t(m_size) + size_t(size) + BufferSlack);
    std::memcpy(m_bytes.data() + m_size, data, size_t(size));
    m_size += size;
    std::fill(m_bytes.begin() + m_size, m_bytes.end(), 0);
}

void QVideoParser::Buffer::removeFront(int n)
{
    n = std::min(std::max(n, 0), m_size);
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + n);
    m_size -= n;
}

void QVideoParser::Buffer::removeRange(int start, int n)
{
    start = std::min(std::max(start, 0), m_size);
    n = std::min(std::max(n, 0), m_size - start);
    m_bytes.erase(m_bytes.begin() + start, m_bytes.begin() + start + n);
    m_size -= n;
}

void QVideoParser::Buffer::clear()
{
    m_bytes.clear();
    m_size = 0;
}

QVideoParser::QVideoParser(
    QVideoParserObserver* observer, IfFrameAllocator* allocator, int deviceChannel, int codec)
    : m_observer(observer)
    , m_allocator(allocator)
    , m_deviceChannel(deviceChannel)
    , m_mediaCodec(codec)
{
    open();
}

QVideoParser::~QVideoParser() { close(); }

void QVideoParser::open()
{
    const LibAv& lib = LibAv::get();
    const int id = ffmpegCodecId(m_mediaCodec);
    m_parserCtx = lib.ok && id != AV_CODEC_ID_NONE ? lib.parserInit(id) : nullptr;
    if (!Q_ASSERTL(m_parserCtx))
        return;
    m_codec = lib.findDecoder(AVCodecID(id));
    if (!Q_ASSERTL(m_codec))
        return;
    m_codecCtx = lib.allocContext(m_codec);
    if (!Q_ASSERTL(m_codecCtx))
        return;
    // Only H.263 needs real decoding (its picture type); the others are decoded for their size alone.
    if (m_mediaCodec != IfFrame::VideoH263)
        m_codecCtx->skip_frame = AVDISCARD_ALL;
    m_codecCtx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    m_codecCtx->flags2 |= AV_CODEC_FLAG2_FAST;
    const auto avcodec_open2 = lib.open;
    if (!Q_VERIFYL(avcodec_open2(m_codecCtx, m_codec, 0) == 0))
        lib.freeContext(&m_codecCtx);
}

void QVideoParser::close()
{
    const LibAv& lib = LibAv::get();
    if (m_parserCtx)
        lib.parserClose(m_parserCtx);
    m_parserCtx = nullptr;
    if (m_unitParserCtx)
        lib.parserClose(m_unitParserCtx);
    m_unitParserCtx = nullptr;
    if (m_codecCtx)
        lib.freeContext(&m_codecCtx);
    m_codecCtx = nullptr;
    m_codec = nullptr;
}

void QVideoParser::reset()
{
    m_unitsTold = false;
    m_buffPos = 0;
    m_buffer.clear();
    close();
    open();
    m_sps.clear();
    m_pps.clear();
    m_vps.clear();
    m_width = 0;
    m_height = 0;
    m_interlacedFrame = Fields();
}

bool QVideoParser::isH26x() const
{
    return m_mediaCodec == IfFrame::VideoH264 || m_mediaCodec == IfFrame::VideoH265;
}

int QVideoParser::nalType(unsigned char b) const
{
    return m_mediaCodec == IfFrame::VideoH265 ? (b >> 1) & 0x3F : b & 0x1F;
}

bool QVideoParser::beginsWithFirstSet(const char* data, int size) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const int sc = startCodeAt(bytes, size);
    if (!sc || sc >= size)
        return false;
    return nalType(bytes[sc]) == (m_mediaCodec == IfFrame::VideoH265 ? 32 : 7);
}

bool QVideoParser::setsComplete() const
{
    return !m_sps.isEmpty() && !m_pps.isEmpty() && (m_mediaCodec != IfFrame::VideoH265 || !m_vps.isEmpty());
}

QByteArray QVideoParser::cachedSets() const
{
    return (m_mediaCodec == IfFrame::VideoH265 ? m_vps : QByteArray()) + m_sps + m_pps;
}

void QVideoParser::scanParameterSets(const unsigned char* data, int size)
{
    if (size < 4 || !startCodeAt(data, size)) {
        // A bare NAL unit: the start code goes in front of it in the working bytes.
        m_buffer.append(StartCode, 3);
        treatUnit(data, size);
        return;
    }
    int unit = -1;
    int i = 0;
    while (i + 3 <= size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (unit >= 0) {
                // A zero before 00 00 01 belongs to a four-byte start code.
                const int end = i > unit && data[i - 1] == 0 ? i - 1 : i;
                treatUnit(data + unit, end - unit);
            }
            unit = i + 3;
            i += 3;
        } else {
            ++i;
        }
    }
    if (unit >= 0 && unit < size)
        treatUnit(data + unit, size - unit);
}

void QVideoParser::treatUnit(const unsigned char* unit, int size)
{
    if (size <= 0)
        return;
    const int type = nalType(unit[0]);
    const bool h265 = m_mediaCodec == IfFrame::VideoH265;
    const QByteArray candidate = QByteArray(reinterpret_cast<const char*>(StartCode), 3)
        + QByteArray(reinterpret_cast<const char*>(unit), size);
    if (type == (h265 ? 33 : 7)) {
        if (candidate != m_sps) {
            m_sps = candidate;
            m_width = 0;
            m_height = 0;
        }
    } else if (type == (h265 ? 34 : 8)) {
        m_pps = candidate;
    } else if (h265 && type == 32) {
        m_vps = candidate;
    }
}

bool QVideoParser::parse(const unsigned char* data, int size, qint64 time)
{
    if (!Q_ASSERTL(m_buffer.size() <= BUFFER_MAX_SIZE)) {
        reset();
        return false;
    }
    if (!m_parserCtx || !m_codecCtx || !data || size <= 0)
        return false;
    if (isH26x())
        scanParameterSets(data, size);
    m_buffer.append(data, size);
    // Once the source tells where pictures end, it alone cuts them: FFmpeg's cutting splits some
    // whole pictures (intra pictures of several slices) into pieces.
    if (m_unitsTold)
        return false;

    bool produced = false;
    int idle = 0;
    while (!m_buffer.isEmpty()) {
        const int before = m_buffPos;
        if (!parseStep(time))
            break;
        produced = true;
        idle = m_buffPos == before ? idle + 1 : 0;
        if (idle >= MaxIdleOutputs)
            break;
    }
    return produced;
}

bool QVideoParser::parseStep(qint64 time)
{
    const int inSize = m_buffer.size() - m_buffPos;
    if (!Q_ASSERTL(inSize >= 0)) {
        m_buffPos = m_buffer.size();
        return false;
    }
    // An empty input would tell FFmpeg the stream has ended and cut a picture still arriving.
    if (inSize == 0)
        return false;

    const LibAv& lib = LibAv::get();
    uint8_t* out = nullptr;
    int outSize = 0;
    const int used = lib.parserParse(m_parserCtx, m_codecCtx, &out, &outSize, m_buffer.data() + m_buffPos,
        inSize, time ? time : AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    m_buffPos += std::max(used, 0);
    if (!Q_ASSERTL(m_buffPos <= m_buffer.size()))
        m_buffPos = m_buffer.size();
    if (!out || outSize <= 0)
        return false;

    if (m_parserCtx->picture_structure == AV_PICTURE_STRUCTURE_TOP_FIELD) {
        addField(out, outSize, true);
    } else if (m_parserCtx->picture_structure == AV_PICTURE_STRUCTURE_BOTTOM_FIELD) {
        addField(out, outSize, false);
    } else {
        deliverPicture(out, outSize);
        consume(outSize);
    }
    return true;
}

void QVideoParser::consume(int n)
{
    m_buffer.removeFront(n);
    m_buffPos -= n;
    if (!Q_ASSERTL(m_buffPos >= 0))
        m_buffPos = 0;
}

qint64 QVideoParser::parserTime() const
{
    return output()->pts != AV_NOPTS_VALUE ? output()->pts : QTimestamp::now();
}

int QVideoParser::parserType() const { return pictureType(output()->pict_type); }

bool QVideoParser::endOfUnit(qint64 time)
{
    if (!m_parserCtx || !m_codecCtx)
        return false;
    // The front of the buffer holds a pending field, then the bytes of the picture not cut yet
    // (held back by the stream parser the first time, then simply kept).
    if (m_unitsTold)
        m_buffPos = m_buffer.size();
    const int held = m_interlacedFrame.top.size() + m_interlacedFrame.bottom.size();
    const int start = std::min(held, m_buffPos);
    const int size = m_buffPos - start;
    if (size <= 0)
        return false;
    const LibAv& lib = LibAv::get();
    const int id = ffmpegCodecId(m_mediaCodec);
    if (!m_unitParserCtx) {
        m_unitParserCtx = lib.parserInit(id);
        if (!m_unitParserCtx)
            return false;
        m_unitParserCtx->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    }
    uint8_t* out = nullptr;
    int outSize = 0;
    lib.parserParse(m_unitParserCtx, m_codecCtx, &out, &outSize, m_buffer.data() + start, size,
        time ? time : AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (!m_unitsTold) {
        // The stream parser held these bytes back; it is not asked again.
        m_unitsTold = true;
        lib.parserClose(m_parserCtx);
        m_parserCtx = lib.parserInit(id);
        if (!Q_ASSERTL(m_parserCtx))
            return false;
    }
    if (!out || outSize <= 0) {
        consumeRange(start, size);
        return false;
    }
    m_outCtx = m_unitParserCtx;
    if (m_unitParserCtx->picture_structure == AV_PICTURE_STRUCTURE_TOP_FIELD
        || m_unitParserCtx->picture_structure == AV_PICTURE_STRUCTURE_BOTTOM_FIELD) {
        // The field keeps its bytes in place, as the stream parser's fields do.
        addField(out, outSize, m_unitParserCtx->picture_structure == AV_PICTURE_STRUCTURE_TOP_FIELD);
    } else {
        deliverPicture(out, outSize);
        consumeRange(start, size);
    }
    m_outCtx = nullptr;
    return true;
}

void QVideoParser::consumeRange(int start, int size)
{
    if (start == 0) {
        consume(size);
        return;
    }
    m_buffer.removeRange(start, size);
    m_buffPos -= size;
    if (!Q_ASSERTL(m_buffPos >= 0))
        m_buffPos = 0;
}

void QVideoParser::addField(const unsigned char* data, int size, bool top)
{
    Fields& f = m_interlacedFrame;
    (top ? f.top : f.bottom) = QByteArray(reinterpret_cast<const char*>(data), size);
    if (!f.type) {
        f.type = quint8(parserType());
        f.time = parserTime();
    }
    if (f.top.isEmpty() || f.bottom.isEmpty())
        return;
    const int n = f.top.size() + f.bottom.size();
    deliverFields();
    consume(n);
    m_interlacedFrame = Fields();
}

void QVideoParser::deliverPicture(const unsigned char* data, int size)
{
    const int type = parserType();
    const qint64 time = parserTime();
    QByteArray prefix;
    int frameSize = size;
    if (type == 1 && isH26x()
        && !(size > 5 && beginsWithFirstSet(reinterpret_cast<const char*>(data), size))) {
        prefix = setsComplete() ? cachedSets() : QByteArray();
        frameSize = prefix.isEmpty() ? 0 : prefix.size() + size;
        // An intra picture without its parameter sets cannot be decoded.
        if (!Q_ASSERTL(frameSize > 0))
            return;
    }
    IfFrame* frame = nullptr;
    if (!m_allocator || !m_allocator->allocate(frameSize, &frame) || !frame)
        return;
    if (!frame->data() || !frame->meta() || !frame->setSize(frameSize)) {
        frame->release();
        return;
    }
    std::memcpy(frame->data(), prefix.constData(), size_t(prefix.size()));
    std::memcpy(frame->data() + prefix.size(), data, size_t(size));
    finish(frame, type, time);
}

void QVideoParser::deliverFields()
{
    const Fields& f = m_interlacedFrame;
    QByteArray joined;
    if (f.type != 1 || !isH26x()) {
        joined = f.top + f.bottom;
    } else if (beginsWithFirstSet(f.top.constData(), f.top.size())) {
        joined = f.top + f.bottom;
    } else if (f.bottom.size() > 5 && beginsWithFirstSet(f.bottom.constData(), f.bottom.size())) {
        joined = f.bottom + f.top;
    } else if (setsComplete()) {
        joined = cachedSets() + f.top + f.bottom;
    } else {
        // With only some of the sets cached the pair goes out alone, as with none: a partial set of
        // parameters would not make it decodable either.
        joined = f.top + f.bottom;
    }
    const int frameSize = joined.size();
    if (!Q_ASSERTL(frameSize > 0))
        return;
    IfFrame* frame = nullptr;
    if (!m_allocator || !m_allocator->allocate(frameSize, &frame) || !frame)
        return;
    if (!frame->data() || !frame->meta() || !frame->setSize(frameSize)) {
        frame->release();
        return;
    }
    std::memcpy(frame->data(), joined.constData(), size_t(frameSize));
    finish(frame, f.type, f.time);
}

void QVideoParser::finish(IfFrame* frame, int type, qint64 time)
{
    IfFrameMeta* meta = frame->meta();
    meta->setFrameType(type);
    meta->setTime(time);
    meta->setDeviceChannel(m_deviceChannel);
    meta->setCodec(m_mediaCodec);
    meta->setFlags(meta->flags() | IfFrameMeta::Parsed);
    if (output()->coded_width > 0 && output()->coded_height > 0) {
        m_width = output()->coded_width;
        m_height = output()->coded_height;
    } else if (type == 1) {
        const int decodedType = decodeOnce(frame);
        m_width = m_codecCtx->coded_width;
        m_height = m_codecCtx->coded_height;
        if (m_mediaCodec == IfFrame::VideoH263)
            meta->setFrameType(decodedType);
    }
    meta->setCx(m_width);
    meta->setCy(m_height);
    if (m_width > 0 && m_height > 0 && m_observer)
        m_observer->videoFrame(frame);
    frame->release();
}

int QVideoParser::decodeOnce(IfFrame* frame)
{
    const LibAv& lib = LibAv::get();
    AVPacket* packet = lib.packetAlloc();
    AVFrame* picture = lib.frameAlloc();
    int type = 0;
    if (packet && picture) {
        // The frame's buffer carries zeroed padding behind its data, as the decoders require.
        packet->data = frame->data();
        packet->size = frame->size();
        lib.sendPacket(m_codecCtx, packet);
        if (lib.receiveFrame(m_codecCtx, picture) == 0) {
            type = pictureType(picture->pict_type);
        } else {
            // Drain to the end of stream, then flush, so that the decoder takes the next packet afresh.
            lib.sendPacket(m_codecCtx, nullptr);
            for (int i = 0; i < 64 && lib.receiveFrame(m_codecCtx, picture) == 0; ++i) {
                if (i == 0)
                    type = pictureType(picture->pict_type);
            }
            lib.flushBuffers(m_codecCtx);
        }
    }
    lib.packetFree(&packet);
    lib.frameFree(&picture);
    return type;
}
