// Hostile stored searches of the door event browser: "requestNames" and "requests" as values of any
// type and length through the loader, and any bytes as one stored search. The loader takes at most
// min(names, requests) searches (none past the list cap), never a name past its cap nor door lists
// past theirs, and every taken search writes and reads back the same.

#include "events/qdoorsearches.h"
#include "recordfuzz.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>

RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

bool sameRequest(const QDoorEventQueryReq& a, const QDoorEventQueryReq& b)
{
    return a.time1 == b.time1 && a.time2 == b.time2 && a.doorNumbers == b.doorNumbers && a.userId == b.userId
        && a.cardNo == b.cardNo && a.direction == b.direction && a.type == b.type && a.state == b.state
        && a.desc == b.desc && a.limit == b.limit && a.doorDevices == b.doorDevices;
}

// A value of a type the first byte picks, its contents from the bytes that follow; a list takes
// one element per step, and a repeat kind makes long lists from few bytes.
QVariant takeValue(const QByteArray& bytes, int& at, int depth = 0)
{
    if (at >= bytes.size())
        return QVariant();
    const quint8 kind = quint8(bytes.at(at++));
    const int length = at < bytes.size() ? quint8(bytes.at(at++)) : 0;
    const QByteArray chunk = bytes.mid(at, length);
    at += chunk.size();
    switch (kind % 8) {
    case 0:
        return chunk;
    case 1:
        return QString::fromUtf8(chunk);
    case 2:
        return QStringList(QString::fromUtf8(chunk).split(QLatin1Char(',')));
    case 3:
        return chunk.size();
    case 4:
    case 5: {
        QVariantList list;
        for (int i = 0; i < length && at < bytes.size() && depth < 3; ++i)
            list << takeValue(bytes, at, depth + 1);
        return list;
    }
    case 6: {
        // Many copies of one chunk, sized about the loader's caps: a count from a few to just past
        // the list cap, names of a few characters to just past the name cap. Only the outer lists
        // reach the loader, so a nested repeat is its chunk alone (repeats nested in lists once
        // built gigabytes before the loader saw them).
        if (depth > 0)
            return chunk;
        const int copies = length < 128 ? length : QDoorSearches::MaxSearches - 64 + (length - 128);
        QString name = QString::fromUtf8(chunk);
        if (kind & 0x20 && !name.isEmpty()) {
            const int wanted = QDoorSearches::MaxNameLength - 1 + (kind >> 6);
            name = name.repeated(wanted / name.size() + 1).left(wanted);
        }
        QStringList names;
        QVariantList arrays;
        for (int i = 0; i < copies; ++i) {
            names << name;
            arrays << chunk;
        }
        return kind & 0x10 ? QVariant(names) : QVariant(arrays);
    }
    default:
        return QVariant();
    }
}

void storedSearches(const QByteArray& bytes)
{
    int at = 0;
    const QVariant names = takeValue(bytes, at);
    const QVariant requests = takeValue(bytes, at);
    const QDoorSearches::Stored stored = QDoorSearches::read(names, requests);
    const int pairs = qMin(names.toStringList().size(), requests.toList().size());
    RecordFuzz::check(stored.searches.size() <= pairs);
    RecordFuzz::check(stored.searches.size() <= QDoorSearches::MaxSearches);
    RecordFuzz::check(stored.unequal == (names.toStringList().size() != requests.toList().size()));
    RecordFuzz::check(stored.searches.size() + stored.warnings.size() == pairs || pairs > QDoorSearches::MaxSearches);
    for (const auto& entry : stored.searches) {
        RecordFuzz::check(entry.first.size() <= QDoorSearches::MaxNameLength);
        RecordFuzz::check(entry.second.doorNumbers.size() <= QDoorSearches::MaxDoors);
        RecordFuzz::check(entry.second.doorDevices.size() <= QDoorSearches::MaxDoors);
        RecordFuzz::check(sameRequest(QDoorSearches::decode(QDoorSearches::encode(entry.second)), entry.second));
    }
}

void oneSearch(const QByteArray& bytes)
{
    const QDoorEventQueryReq raw = QDoorSearches::decode(bytes);
    const QByteArray again = QDoorSearches::encode(raw);
    RecordFuzz::check(!again.isEmpty());
    RecordFuzz::check(sameRequest(QDoorSearches::decode(again), raw));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (data[0] & 1)
        oneSearch(bytes);
    else
        storedSearches(bytes);
    return 0;
}
