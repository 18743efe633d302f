#include "qtestmessages.h"

#include "general/qint32mapcodec.h"
#include "qassert.h"
#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

#include <QtCore/QJsonArray>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

Q_RECORD_FAMILY("test_messages")

// ---- The text-keyed map of QTestMapData ----
// binary: int32 count, then per entry in key order the key text and the child's fields;
// JSON: an array of [key string, child object]; XML: "item" elements holding "key" and "value"
// (neither prefixed), the child's fields inside "value". Readers empty the map before the count and
// let a repeated key replace the earlier value.

using QTestChildMap = QMap<QString, QTestNetSchemaChild>;

qint64 binSize(const QTestChildMap& map)
{
    qint64 size = 4;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        size += binSize(it.key()) + binSize(it.value());
    return size;
}

bool qBinWrite(QBinIoWriter& w, const QTestChildMap& map)
{
    if (!w.write(qint32(map.size())))
        return false;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!w.write(it.key()) || !qBinWrite(w, it.value()))
            return false;
    return true;
}

// Every entry takes at least its three counts, so a hostile count ends with the input.
bool qBinReadField(QBinIoReader& r, QTestChildMap& map)
{
    map.clear();
    qint32 count = 0;
    if (!r.readCount(count))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        QString key;
        QTestNetSchemaChild child;
        if (!r.read(key) || !qBinReadField(r, child))
            return false;
        map.insert(key, child);
    }
    return true;
}

void qXmlWriteField(QXmlIoWriter& w, const char* name, const QTestChildMap& map)
{
    w.writeStartElement(name);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        w.writeStartElement("item");
        w.stream()->writeTextElement(QStringLiteral("key"), it.key());
        w.stream()->writeStartElement(QStringLiteral("value"));
        QRecordCodec::XmlWrite v { w };
        QRecordCodec::fieldsOf(it.value()).fields(v);
        w.stream()->writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
}

bool qXmlReadField(QXmlIoReader& r, const char* name, QTestChildMap& map)
{
    if (!r.readStartElement(name))
        return false;
    map.clear();
    while (r.readStartElement("item")) {
        QString key;
        QTestNetSchemaChild child;
        if (!qXmlReadField(r, "key", key) || !r.readStartElement("value") || !qXmlReadBody(r, "value", child)
            || !r.readEndElement("item"))
            return false;
        map.insert(key, child);
    }
    return r.isEndElement(name);
}

QJsonValue toJson(const QTestChildMap& map)
{
    QJsonArray array;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        array.append(QJsonArray { QJsonValue(it.key()), QJsonValue(toJson(it.value())) });
    return array;
}

bool fromJson(const QJsonValue& json, QTestChildMap& map)
{
    map.clear();
    if (!json.isArray())
        return false;
    const QJsonArray array = json.toArray();
    for (const QJsonValue& element : array) {
        const QJsonArray pair = element.toArray();
        QString key;
        QTestNetSchemaChild child;
        if (!element.isArray() || pair.size() != 2 || !fromJson(pair.at(0), key) || !fromJson(pair.at(1), child))
            return false;
        map.insert(key, child);
    }
    return true;
}

// ---- The int32-keyed map of QTestAllData ----
// The forms of qint32mapcodec.h, except that the binary read empties the map before its count.

bool qBinReadField(QBinIoReader& r, QMap<qint32, QTestAllItem>& map)
{
    map.clear();
    qint32 count = 0;
    if (!r.readCount(count))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        qint32 key = 0;
        QTestAllItem item;
        if (!r.read(key) || !qBinReadField(r, item))
            return false;
        map.insert(key, item);
    }
    return true;
}

Q_DEFINE_RECORD(QTestMsgData)
Q_DEFINE_RECORD(QTestCmdReq)
Q_DEFINE_RECORD(QTestCmdRes)
Q_DEFINE_RECORD(QTestNetSchemaDataOld)
Q_DEFINE_RECORD(QTestNetSchemaChild)
Q_DEFINE_RECORD(QTestNetSchemaData)
Q_DEFINE_RECORD(QTestMapData)

// ---- QTestAllItem: binary and JSON only ----
// Its XML operations log the codec's failed assertion; a write puts out nothing, a read fails.

Q_DEFINE_RECORD_BIN(QTestAllItem)
Q_DEFINE_RECORD_JSON_WRITE(QTestAllItem)
Q_DEFINE_RECORD_JSON_READ(QTestAllItem)

void qXmlWrite(QXmlIoWriter&, const QTestAllItem&) { Q_ASSERTL(0); }
void qXmlWriteField(QXmlIoWriter&, const char*, const QTestAllItem&) { Q_ASSERTL(0); }
bool qXmlRead(QXmlIoReader&, QTestAllItem&) { return Q_ASSERTL(0); }
bool qXmlReadBody(QXmlIoReader&, const char*, QTestAllItem&) { return Q_ASSERTL(0); }

// ---- QTestAllData: binary and JSON from the field list, XML by hand ----
// The XML form holds what can be written without an item: the root, an empty "list", the map's
// keys and an empty "arrray"; each item left out is one failed-assertion warning.

Q_DEFINE_RECORD_BIN(QTestAllData)
Q_DEFINE_RECORD_JSON_WRITE(QTestAllData)
Q_DEFINE_RECORD_JSON_READ(QTestAllData)

namespace {
void writeAllDataFields(QXmlIoWriter& w, const QTestAllData& record)
{
    qXmlWriteField(w, "item", record.item);
    w.writeStartElement("list");
    for (const QTestAllItem& entry : record.list)
        qXmlWriteField(w, "item", entry);
    w.writeEndElement();
    w.writeStartElement("map");
    for (auto it = record.map.cbegin(); it != record.map.cend(); ++it) {
        w.writeStartElement("item");
        w.stream()->writeTextElement(QStringLiteral("key"), QString::number(it.key()));
        qXmlWriteField(w, "value", it.value());
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement("arrray");
    for (const QTestAllItem& entry : record.arrray)
        qXmlWriteField(w, "item", entry);
    w.writeEndElement();
}
} // namespace

void qXmlWriteField(QXmlIoWriter& w, const char* name, const QTestAllData& record)
{
    w.writeStartElement(name);
    writeAllDataFields(w, record);
    w.writeEndElement();
}

void qXmlWrite(QXmlIoWriter& w, const QTestAllData& record)
{
    const QString previous = w.beginRecord(qRecordFamily, "TestAllData");
    writeAllDataFields(w, record);
    w.endRecord(previous);
}

// Past the root nothing can be read: the first field is an item.
bool qXmlRead(QXmlIoReader& r, QTestAllData& record)
{
    return r.readStartElement("TestAllData") && qXmlReadBody(r, "TestAllData", record);
}

bool qXmlReadBody(QXmlIoReader& r, const char* name, QTestAllData& record)
{
    return qXmlReadBody(r, name, record.item);
}

Q_DEFINE_MSG(TestNetSchemaMsg)
Q_DEFINE_MSG(TestNetSchemaMsgOld)
Q_DEFINE_MSG(TestMapMsg)
Q_DEFINE_MSG(TestMsg)
Q_DEFINE_MSG(TestAllMsg)
Q_DEFINE_CMD(TestCmd, 0)

void registerTestMessages(IfIoManager* manager)
{
    qRegisterMessages<QTestNetSchemaMsg, QTestNetSchemaMsgOld, QTestMapMsg, QTestMsg, QTestAllMsg, QTestCmd>(
        manager);
}
