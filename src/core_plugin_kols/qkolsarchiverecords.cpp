#include "qkolsarchiverecords.h"

namespace kols {

QByteArray archiveStartRecord()
{
    return int32Record(1, 1);
}

QByteArray keepAliveRecord()
{
    return int32Record(0);
}

QByteArray seekRecord(qint64 recorderTime, quint32 channelMask, qint32 flags, qint32 requestId)
{
    QKolsBytes<24> r;
    r.put<qint64>(0, recorderTime);
    r.put<quint32>(8, channelMask);
    r.put<qint32>(12, flags);
    r.put<qint32>(16, requestId);
    return r.toByteArray();
}

QByteArray readRequestRecord(qint32 count, qint32 requestId)
{
    QKolsBytes<12> r;
    r.put<qint32>(0, count);
    r.put<qint32>(8, requestId);
    return r.toByteArray();
}

QByteArray pictureSizeRecord(qint32 channel, qint32 cx, qint32 cy)
{
    QKolsBytes<32> r;
    r.put<qint32>(0, channel);
    r.put<qint32>(8, cx);
    r.put<qint32>(12, cy);
    return r.toByteArray();
}

qint32 archiveSeekFlags(bool audio, qint32 readerFlags)
{
    return (audio ? 2 : 64) | (readerFlags & (0x1 | 0x20 | 0x8 | 0x10));
}

bool readSeekReply(const char* data, qint64 size, qint32* requestId)
{
    if (!data || size < 36)
        return false;
    if (requestId)
        *requestId = qFromLittleEndian<qint32>(data + 32);
    return true;
}

bool readTimeRange(const char* data, qint64 size, qint64* begin, qint64* end)
{
    if (!data || size < 20)
        return false;
    if (begin)
        *begin = qFromLittleEndian<qint64>(data + 4);
    if (end)
        *end = qFromLittleEndian<qint64>(data + 12);
    return true;
}

QKolsArchiveFrame::Result QKolsArchiveFrame::read(const char* data, qint64 size, QKolsArchiveFrame* out)
{
    if (!data || !out || size < QKolsReadReply::Size)
        return Ignored;
    const quint32 length = qFromLittleEndian<quint32>(data + 56);
    if (size < qint64(QKolsReadReply::Size) + qint64(length))
        return Ignored;
    out->reply = QKolsReadReply::read(data, size);
    out->payloadLength = length;
    out->payload = data + QKolsReadReply::Size;
    return length == 0 ? EndOfData : Data;
}

} // namespace kols
