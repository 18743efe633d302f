#include "qtronvelstoredsearch.h"

#include "qbinio.h"

namespace QTronvelStoredSearch {

QByteArray encode(const QTronvelBrowseDatabaseReq& request)
{
    QBinIoWriter writer(binSize(request));
    if (!qBinWrite(writer, request))
        return QByteArray();
    return writer.bytes();
}

namespace {

// One list whole or not at all; the reader bounds its count by the bytes left.
template <class L> bool readList(QBinIoReader& reader, L* out)
{
    L list;
    if (!qBinReadField(reader, list))
        return false;
    *out = list;
    return true;
}

} // namespace

QTronvelBrowseDatabaseReq decode(const QByteArray& bytes)
{
    QTronvelBrowseDatabaseReq request;
    QBinIoReader reader(bytes);
    qint64 time = 0;
    if (!reader.read(time))
        return request;
    request.time1 = time;
    if (!reader.read(time))
        return request;
    request.time2 = time;
    if (readList(reader, &request.values) && readList(reader, &request.decimals))
        readList(reader, &request.operations);
    return request;
}

} // namespace QTronvelStoredSearch
