#include "qdoorsearches.h"

#include "qbinio.h"

#include <QtCore/QCoreApplication>

namespace QDoorSearches {

namespace {

// A list whole or not at all: a count beyond what the bytes can hold is damage, not a long list.
bool readInts(QBinIoReader& reader, QList<qint32>* out, bool* tooLong)
{
    qint32 count = 0;
    if (!reader.read(count) || count < 0 || qint64(count) * 4 > reader.remaining())
        return false;
    if (count > MaxDoors)
        *tooLong = true;
    QList<qint32> values;
    values.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        qint32 v = 0;
        if (!reader.read(v))
            return false;
        values << v;
    }
    *out = values;
    return true;
}

bool readTexts(QBinIoReader& reader, QStringList* out, bool* tooLong)
{
    qint32 count = 0;
    if (!reader.read(count) || count < 0 || qint64(count) * 4 > reader.remaining())
        return false;
    if (count > MaxDoors)
        *tooLong = true;
    QStringList values;
    for (qint32 i = 0; i < count; ++i) {
        QString v;
        if (!reader.read(v))
            return false;
        values << v;
    }
    *out = values;
    return true;
}

QDoorEventQueryReq decode(const QByteArray& bytes, bool* tooLong)
{
    QDoorEventQueryReq request;
    QBinIoReader reader(bytes);
    qint64 wide = 0;
    qint32 narrow = 0;
    bool flag = false;
    QString text;
    if (!reader.read(wide))
        return request;
    request.time1 = wide;
    if (!reader.read(wide))
        return request;
    request.time2 = wide;
    if (!readInts(reader, &request.doorNumbers, tooLong) || !reader.read(wide))
        return request;
    request.userId = wide;
    if (!reader.read(text))
        return request;
    request.cardNo = text;
    if (!reader.read(narrow))
        return request;
    request.direction = narrow;
    if (!reader.read(narrow))
        return request;
    request.type = narrow;
    if (!reader.read(narrow))
        return request;
    request.state = narrow;
    if (!reader.read(flag))
        return request;
    request.desc = flag;
    if (!reader.read(narrow))
        return request;
    request.limit = narrow;
    readTexts(reader, &request.doorDevices, tooLong);
    return request;
}

QDoorEventQueryReq preset(int type, int state)
{
    QDoorEventQueryReq request;
    request.type = type;
    request.state = state;
    return request;
}

QString tr(const char* text) { return QCoreApplication::translate("QDoorEventBrowser", text); }

} // namespace

QByteArray encode(const QDoorEventQueryReq& request) { return QBinIoWriter::toBytes(request); }

QDoorEventQueryReq decode(const QByteArray& bytes)
{
    bool tooLong = false;
    return decode(bytes, &tooLong);
}

Stored read(const QVariant& names, const QVariant& requests)
{
    Stored stored;
    const QStringList nameList = names.toStringList();
    const QVariantList requestList = requests.toList();
    stored.unequal = nameList.size() != requestList.size();
    const int count = qMin(nameList.size(), requestList.size());
    if (count > MaxSearches) {
        stored.warnings << QStringLiteral("door searches: %1 stored searches, more than %2; none taken")
                               .arg(count)
                               .arg(MaxSearches);
        return stored;
    }
    for (int i = 0; i < count; ++i) {
        const QString& name = nameList.at(i);
        if (name.size() > MaxNameLength) {
            stored.warnings << QStringLiteral("door searches: search %1 has a name of %2 characters; skipped")
                                   .arg(i)
                                   .arg(name.size());
            continue;
        }
        bool tooLong = false;
        const QDoorEventQueryReq request = decode(requestList.at(i).toByteArray(), &tooLong);
        if (tooLong) {
            stored.warnings << QStringLiteral("door searches: search %1 lists more than %2 doors; skipped")
                                   .arg(i)
                                   .arg(MaxDoors);
            continue;
        }
        stored.searches << qMakePair(name, request);
    }
    return stored;
}

QList<QPair<QString, QDoorEventQueryReq>> defaults()
{
    return { { tr("All events"), preset(-1, -1) }, { tr("Door open too long"), preset(3, 12) },
        { tr("Door forced open"), preset(3, 11) }, { tr("Access denied"), preset(2, 43) },
        { tr("Access granted"), preset(2, 40) } };
}

} // namespace QDoorSearches
