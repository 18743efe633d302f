#include "qposstoredsearches.h"

#include "qbinio.h"

namespace {

// Reads field after field, each only when it is there whole; the first that is not ends the reading.
struct PartialReader
{
    QBinIoReader& reader;
    bool ok = true;
    template <class T> PartialReader& operator()(const char*, T& field)
    {
        if (!ok)
            return *this;
        T value {};
        if (qBinReadField(reader, value))
            field = value;
        else
            ok = false;
        return *this;
    }
};

} // namespace

QPosStoredSearches::QPosStoredSearches()
    : QStoredSearches<QPosEventQueryRequest>(&encode, &decode)
{
}

QByteArray QPosStoredSearches::encode(const QPosEventQueryRequest& request)
{
    return QBinIoWriter::toBytes(request);
}

QPosEventQueryRequest QPosStoredSearches::decode(const QByteArray& bytes)
{
    QPosEventQueryRequest request = cleared();
    QBinIoReader reader(bytes);
    PartialReader visitor { reader };
    request.fields(visitor);
    return request;
}
