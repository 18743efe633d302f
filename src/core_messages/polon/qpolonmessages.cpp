#include "qpolonmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordtolerant.h"

#include <QtCore/QJsonArray>
#include <QtCore/QXmlStreamWriter>

#include <type_traits>

// The maps of this family (module key or serial port or address to a panel or a state):
//   binary: int32 count, then per entry in key order the key and the value inline;
//   XML:    a container of "item" elements, each with "key" and "value" (never prefixed); a panel's
//           fields go inside "value" with the prefix, a state is the text of "value";
//   JSON:   an array of [key, value] pairs in key order.
// Readers empty the map first, insert an entry only once it is read whole, and let a repeated key
// replace the earlier value. Declared before the records so that their field visitors find them.
namespace {

template <class K> QString keyText(const K& key)
{
    if constexpr (std::is_same_v<K, QString>)
        return key;
    else
        return QString::number(key);
}

} // namespace

template <class K, class V> qint64 binSize(const QMap<K, V>& map)
{
    qint64 size = 4;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        size += binSize(it.key()) + binSize(it.value());
    return size;
}

template <class K, class V> bool qBinWrite(QBinIoWriter& w, const QMap<K, V>& map)
{
    if (!w.write(qint32(map.size())))
        return false;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!qBinWrite(w, it.key()) || !qBinWrite(w, it.value()))
            return false;
    return true;
}

// Every entry takes at least its key's 4 bytes, so a hostile count ends with the input.
template <class K, class V> bool qBinReadField(QBinIoReader& r, QMap<K, V>& map)
{
    qint32 count = 0;
    if (!r.readCount(count))
        return false;
    map.clear();
    for (qint32 i = 0; i < count; ++i) {
        K key {};
        V value {};
        if (!qBinReadField(r, key) || !qBinReadField(r, value))
            return false;
        map.insert(key, std::move(value));
    }
    return true;
}

template <class K, class V>
void qXmlWriteField(QXmlIoWriter& w, const char* name, const QMap<K, V>& map, const char* item = "item")
{
    w.writeStartElement(name);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        w.writeStartElement(item);
        w.stream()->writeTextElement(QStringLiteral("key"), keyText(it.key()));
        if constexpr (std::is_same_v<V, bool>) {
            w.stream()->writeTextElement(QStringLiteral("value"), it.value() ? QStringLiteral("true") : QStringLiteral("false"));
        } else {
            w.stream()->writeStartElement(QStringLiteral("value"));
            QRecordCodec::XmlWrite v { w };
            QRecordCodec::fieldsOf(it.value()).fields(v);
            w.stream()->writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
}

template <class K, class V>
bool qXmlReadField(QXmlIoReader& r, const char* name, QMap<K, V>& map, const char* item = "item")
{
    if (!r.readStartElement(name))
        return false;
    map.clear();
    while (r.readStartElement(item)) {
        K key {};
        V value {};
        if (!qXmlReadField(r, "key", key))
            return false;
        bool ok = false;
        if constexpr (std::is_same_v<V, bool>)
            ok = qXmlReadField(r, "value", value);
        else
            ok = r.readStartElement("value") && qXmlReadBody(r, "value", value);
        if (!ok || !QRecordCodec::skipToEnd(r, item))
            return false;
        map.insert(key, std::move(value));
    }
    return r.isEndElement(name);
}

template <class K, class V> QJsonValue toJson(const QMap<K, V>& map)
{
    QJsonArray array;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        array.append(QJsonArray { QJsonValue(toJson(it.key())), QJsonValue(toJson(it.value())) });
    return array;
}

template <class K, class V> bool fromJson(const QJsonValue& json, QMap<K, V>& map)
{
    if (!json.isArray())
        return false;
    const QJsonArray array = json.toArray();
    map.clear();
    for (const QJsonValue& element : array) {
        if (!element.isArray())
            return false;
        const QJsonArray pair = element.toArray();
        K key {};
        V value {};
        if (pair.size() != 2 || !fromJson(pair.at(0), key) || !fromJson(pair.at(1), value))
            return false;
        map.insert(key, std::move(value));
    }
    return true;
}

Q_RECORD_FAMILY("polon_messages")

Q_DEFINE_RECORD_TOLERANT(QPolonModule4000)
Q_DEFINE_RECORD_TOLERANT(QPolonModule6000)
Q_DEFINE_RECORD_TOLERANT(QPolonGetModulesReq)
Q_DEFINE_RECORD_TOLERANT(QPolonGetModulesRes)
Q_DEFINE_RECORD_TOLERANT(QPolonSetModulesReq)
Q_DEFINE_RECORD_TOLERANT(QPolonSetModulesRes)
Q_DEFINE_RECORD_TOLERANT(QPolonGetConnectionStatesReq)
Q_DEFINE_RECORD_TOLERANT(QPolonGetConnectionStatesRes)
Q_DEFINE_RECORD_TOLERANT(QPolonGetConnectionStateReq)
Q_DEFINE_RECORD_TOLERANT(QPolonGetConnectionStateRes)
Q_DEFINE_RECORD_TOLERANT(QPolonGetConfigurationReq)
Q_DEFINE_RECORD_TOLERANT(QPolonGetConfigurationRes)
Q_DEFINE_RECORD_TOLERANT(QPolonSetConfigurationReq)
Q_DEFINE_RECORD_TOLERANT(QPolonSetConfigurationRes)
Q_DEFINE_RECORD_TOLERANT(QPolonSetControlPanelStateReq)
Q_DEFINE_RECORD_TOLERANT(QPolonSetControlPanelStateRes)

Q_DEFINE_CMD(PolonGetModules, 0)
Q_DEFINE_CMD(PolonSetModules, 1)
Q_DEFINE_CMD(PolonGetConnectionStates, 0)
Q_DEFINE_CMD(PolonGetConnectionState, 0)
Q_DEFINE_CMD(PolonGetConfiguration, 0)
Q_DEFINE_CMD(PolonSetConfiguration, 1)
Q_DEFINE_CMD(PolonSetControlPanelState, 0)

void registerPolonMessages(IfIoManager* manager)
{
    qRegisterMessages<QPolonSetModules, QPolonGetModules, QPolonSetConfiguration, QPolonGetConfiguration,
        QPolonGetConnectionStates, QPolonGetConnectionState, QPolonSetControlPanelState>(manager);
}
