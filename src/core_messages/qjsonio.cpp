#include "qjsonio.h"

#include <cmath>
#include <limits>

namespace {
// Truncation toward zero, clamped to the target's range so that no conversion is undefined.
template <class T> T truncated(double d)
{
    constexpr double lowest = double(std::numeric_limits<T>::min());
    // 2^31 and 2^63 are exact doubles; the largest value of T is one less.
    constexpr double beyond = -lowest;
    const double t = std::trunc(d);
    if (std::isnan(t))
        return 0;
    if (t >= beyond)
        return std::numeric_limits<T>::max();
    if (t <= lowest)
        return std::numeric_limits<T>::min();
    return T(t);
}
} // namespace

QJsonValue toJson(const QByteArray& value) { return QJsonValue(QString::fromLatin1(value.toBase64())); }

QJsonValue toJson(const QPair<QString, QString>& entry)
{
    return QJsonArray { toJson(entry.first), toJson(entry.second) };
}

QJsonValue toJson(const QMap<QString, QString>& map)
{
    QJsonArray array;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        array.append(QJsonArray { toJson(it.key()), toJson(it.value()) });
    return array;
}

bool fromJson(const QJsonValue& json, qint32& value)
{
    if (!json.isDouble())
        return false;
    value = truncated<qint32>(json.toDouble());
    return true;
}

bool fromJson(const QJsonValue& json, qint64& value)
{
    if (!json.isDouble())
        return false;
    value = truncated<qint64>(json.toDouble());
    return true;
}

bool fromJson(const QJsonValue& json, bool& value)
{
    if (!json.isBool())
        return false;
    value = json.toBool();
    return true;
}

bool fromJson(const QJsonValue& json, QString& value)
{
    if (!json.isString())
        return false;
    value = json.toString();
    return true;
}

bool fromJson(const QJsonValue& json, QByteArray& value)
{
    if (!json.isString())
        return false;
    value = QByteArray::fromBase64(json.toString().toLatin1());
    return true;
}

bool fromJson(const QJsonValue& json, QPair<QString, QString>& entry)
{
    // An element that is not an array counts as an empty one.
    const QJsonArray pair = json.toArray();
    if (pair.size() != 2 || !pair.at(0).isString() || !pair.at(1).isString())
        return false;
    entry.first = pair.at(0).toString();
    entry.second = pair.at(1).toString();
    return true;
}

bool fromJson(const QJsonValue& json, QMap<QString, QString>& map)
{
    if (!json.isArray())
        return false;
    const QJsonArray array = json.toArray();
    map.clear();
    for (const QJsonValue& element : array) {
        QPair<QString, QString> entry;
        if (!fromJson(element, entry))
            return false;
        map.insert(entry.first, entry.second);
    }
    return true;
}
