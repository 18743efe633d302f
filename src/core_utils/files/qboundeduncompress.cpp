#include "files/qboundeduncompress.h"

#include <QtCore/QtEndian>

#include <zlib.h>

bool qBoundedUncompress(const QByteArray& record, qint64 maxSize, QByteArray* out)
{
    if (!out)
        return false;
    out->clear();
    if (record.size() < 4)
        return false;
    const qint64 declared = qFromBigEndian<quint32>(record.constData());
    // qCompress writes empty content as the bare header.
    if (declared == 0)
        return record.size() == 4;
    if (declared < 0 || declared > maxSize || declared > qint64(INT_MAX) - 1)
        return false;

    QByteArray buffer(int(declared), Qt::Uninitialized);
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(record.constData() + 4));
    stream.avail_in = uInt(record.size() - 4);
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = uInt(declared);
    int rc = inflate(&stream, Z_FINISH);
    // Z_STREAM_END with every declared byte produced is the only good ending; a stream that still
    // has output when the buffer is full claims less than it holds.
    const bool ok = rc == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    if (!ok)
        return false;
    *out = buffer;
    return true;
}
