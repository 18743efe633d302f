#include "qkolsconnectionutils.h"

#include "interfaces/ifcmdline.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qassert.h"
#include "channels/qframemetadatablock.h"
#include "qkolsutils.h"
#include "texts/qtimestamp.h"

#include <QtCore/QTextCodec>

#include <cstring>

using namespace kols;

namespace {

// A text frame's text starts at data byte 4 and spans at most 100 bytes, the last read as zero.
QByteArray frameText(const char* data, qint64 size)
{
    char text[100] = {};
    if (size > 4)
        std::memcpy(text, data + 4, size_t(qMin<qint64>(size - 4, 99)));
    text[99] = 0;
    return QByteArray(text);
}

} // namespace

QKolsFrameConverter::QKolsFrameConverter(IfFrameAllocator* allocator)
    : m_allocator(allocator)
    , m_cache(allocator)
    , m_codec(QTextCodec::codecForName("Windows-1250"))
{
}

bool QKolsFrameConverter::frameFromHeader(
    const QKolsFrameHeader& header, const char* data, qint64 dataSize, IfFrame** out)
{
    if (!out || !m_allocator)
        return false;
    // Sizes come from the peer: never negative, metadata within the data, the data within what came.
    const qint64 total = header.total;
    const qint64 metaSize = header.metaSize;
    if (total < 0 || metaSize < 0 || metaSize > total || total > dataSize || (total > 0 && !data))
        return false;
    const qint64 payload = total - metaSize;
    if (isJfif(data, payload) || findJfifAfterPrefix(data, payload))
        return false;

    IfFrame* frame = nullptr;
    if (header.flags & QKolsFrameHeader::Text) {
        if (!m_allocator->allocateText(&frame, textFromRecord(frameText(data, payload), m_codec)) || !frame)
            return false;
    } else {
        if (payload <= 8)
            return false;
        const quint32 code = qFromLittleEndian<quint32>(data);
        int codec = 0;
        int cx = 0;
        int cy = 0;
        if (!decodeVideoFormatCode(code, codec, cx, cy))
            return false;
        const qint64 pictureSize = payload - 8;
        if (pictureSize > INT_MAX || !m_allocator->allocate(int(pictureSize), &frame) || !frame)
            return false;
        IfFrameMeta* meta = frame->meta();
        if (!frame->data() || frame->capacity() < pictureSize || !meta) {
            frame->release();
            return false;
        }
        frame->setSize(int(pictureSize));
        meta->setCodec(codec);
        meta->setCx(cx);
        meta->setCy(cy);
        meta->setFlags(int(qFromLittleEndian<quint32>(data + 4) >> 24));
        if (header.flags & QKolsFrameHeader::Key)
            meta->setFrameType(1);
        else if (header.flags & QKolsFrameHeader::Delta)
            meta->setFrameType(2);
        std::memcpy(frame->data(), data + 8, size_t(pictureSize));
    }
    if (IfFrameMeta* meta = frame->meta()) {
        meta->setDeviceChannel(header.camera);
        meta->setTime(QTimestamp::fromWindowsTime(header.time));
        meta->setRecord((header.flags & QKolsFrameHeader::Mark) != 0);
        if (metaSize > 0)
            metaFromBytesCached(&m_cache, meta, QByteArray::fromRawData(data + payload, int(metaSize)));
    }
    *out = frame;
    return true;
}

bool QKolsFrameConverter::frameFromReadReply(
    const QKolsReadReply& reply, const char* data, qint64 dataSize, IfFrame** out)
{
    if (!out || !m_allocator)
        return false;
    if (reply.camera == QKolsReadReply::AudioCamera) {
        Q_ASSERTL(reply.dwMetaSize == 0);
        const qint64 size = reply.dataSize;
        if (size <= 0 || size > dataSize || size > INT_MAX || !data)
            return false;
        IfFrame* frame = nullptr;
        if (!m_allocator->allocate(int(size), &frame) || !frame)
            return false;
        IfFrameMeta* meta = frame->meta();
        if (!frame->data() || frame->capacity() < size || !meta) {
            frame->release();
            return false;
        }
        frame->setSize(int(size));
        meta->setCodec(IfFrame::MetaData);
        meta->setTime(QTimestamp::fromWindowsTime(reply.time));
        meta->setDeviceChannel(QKolsReadReply::AudioCamera);
        if (reply.frameType >= 1 && reply.frameType <= 3)
            meta->setFrameType(reply.frameType);
        std::memcpy(frame->data(), data, size_t(size));
        *out = frame;
        return true;
    }
    QKolsFrameHeader header;
    header.time = reply.time;
    header.reserved = qint16(reply.reserved);
    header.metaSize = reply.dwMetaSize;
    header.camera = quint8(reply.camera & 0xff);
    header.total = reply.dataSize;
    header.flags = reply.frameType == 1 ? QKolsFrameHeader::Key
        : reply.frameType == 2          ? QKolsFrameHeader::Delta
        : reply.frameType == 3          ? QKolsFrameHeader::Text
                                        : 0;
    return frameFromHeader(header, data, dataSize, out);
}

bool audioFromBlock(const char* block, qint64 size, IfFrameAllocator* allocator, IfFrame* frames[32])
{
    if (!block || size < QKolsAudioBlockHeader::Size || !frames)
        return false;
    const QKolsAudioBlockHeader h = QKolsAudioBlockHeader::read(block, size);
    if (h.count == 0 || h.count > 32)
        return false;
    const qint64 time = QTimestamp::fromWindowsTime(h.time);
    qint64 position = QKolsAudioBlockHeader::Size;
    qint64 remaining = size;
    for (int i = 0; i < h.count; ++i) {
        const int c = h.entryChannel[i];
        const qint64 s = h.entrySize[i];
        if (c > 31 || !(h.channelMask & (1u << c)) || h.rate[c] == 0 || h.samples[c] == 0)
            continue;
        if (s > remaining) {
            remaining -= s;
            continue;
        }
        // Never read past the block, whatever the header's sizes claim.
        const qint64 available = qMax<qint64>(0, qMin<qint64>(s, size - position));
        const char* entry = block + position;
        const char* samples = entry;
        qint64 sampleBytes = available;
        if (s >= 4) {
            const quint16 format = available >= 4 ? qFromLittleEndian<quint16>(entry + 2) : 0;
            if (format != 2) {
                position += s;
                remaining -= s;
                continue;
            }
            samples = entry + 4;
            sampleBytes = available - 4;
        }
        IfFrame* frame = nullptr;
        if (!allocator || !allocator->allocateAudio(&frame, h.samples[c], h.rate[c]) || !frame) {
            position += s;
            remaining -= s;
            continue;
        }
        if (frames[c])
            frames[c]->release();
        frames[c] = frame;
        if (unsigned char* d = frame->data()) {
            const qint64 room = frame->size();
            std::memset(d, 0, size_t(room));
            if (sampleBytes > 0)
                std::memcpy(d, samples, size_t(qMin(room, sampleBytes)));
        }
        if (IfFrameMeta* meta = frame->meta())
            meta->setTime(time);
        position += s;
        remaining -= s;
    }
    return true;
}

QString textFromRecord(const QByteArray& bytes, QTextCodec* codec)
{
    const int end = bytes.indexOf('\0');
    const QByteArray text = end < 0 ? bytes : bytes.left(end);
    if (!codec)
        codec = QTextCodec::codecForName("ISO-8859-1");
    return QTextCodec::codecForUtfText(text, codec)->toUnicode(text);
}

QTextCodec* kolsTextCodec(IfCmdLine* options)
{
    const QString name = options
        ? options->value(QStringLiteral("kols.textCodec"), QStringLiteral("Windows-1250")).toString()
        : QStringLiteral("Windows-1250");
    if (QTextCodec* codec = QTextCodec::codecForName(name.toLatin1()))
        return codec;
    return QTextCodec::codecForName("ISO-8859-1");
}

bool expandRuns(const QVector<qint32>& runs, QVector<qint32>& values, int maxValues)
{
    const int n = runs.size();
    int k = 0;
    while (k < n) {
        const qint32 h = runs.at(k);
        if (h < 0) {
            if (k + 1 >= n)
                break;
            const qint64 count = qint64(quint32(h) & 0x7fffffffu);
            if (values.size() + count > maxValues)
                return false;
            values.insert(values.size(), int(count), runs.at(k + 1));
            k += 2;
        } else {
            const int take = int(qMin<qint64>(h, n - k - 1));
            if (values.size() + qint64(take) > maxValues)
                return false;
            for (int j = 0; j < take; ++j)
                values.append(runs.at(k + 1 + j));
            const qint64 next = qint64(k) + 1 + h;
            if (next >= n)
                break;
            k = int(next);
        }
    }
    return true;
}
