#include "testmessages.h"

#include "qbinio.h"
#include "qioallocator.h"
#include "qxmlio.h"

#include <QtCore/QJsonArray>

// Hand-written record forms of the test family. JSON: one key per field.

qint64 binSize(const QTestPingReq& r) { return 4 + 4 + 2 * qint64(r.text.size()); }
qint64 binSize(const QTestPingRes&) { return 8; }
qint64 binSize(const QTestEmptyReq&) { return 0; }
qint64 binSize(const QTestEmptyRes&) { return 0; }
qint64 binSize(const QTestNotifyData& r) { return 4 + 4 + 2 * qint64(r.text.size()); }

QJsonObject toJson(const QTestPingReq& r) { return QJsonObject { { "value", r.value }, { "text", r.text } }; }
QJsonObject toJson(const QTestPingRes& r) { return QJsonObject { { "echoed", double(r.echoed) } }; }
QJsonObject toJson(const QTestEmptyReq&) { return QJsonObject(); }
QJsonObject toJson(const QTestEmptyRes&) { return QJsonObject(); }
QJsonObject toJson(const QTestNotifyData& r)
{
    return QJsonObject { { "code", r.code }, { "text", r.text } };
}

bool fromJson(const QJsonValue& v, QTestPingReq& r)
{
    if (!v.isObject())
        return false;
    const QJsonObject o = v.toObject();
    if (!o.value("value").isDouble())
        return false;
    r.value = qint32(o.value("value").toDouble());
    if (!o.value("text").isString())
        return false;
    r.text = o.value("text").toString();
    return true;
}
bool fromJson(const QJsonValue& v, QTestPingRes& r)
{
    if (!v.isObject() || !v.toObject().value("echoed").isDouble())
        return false;
    r.echoed = qint64(v.toObject().value("echoed").toDouble());
    return true;
}
bool fromJson(const QJsonValue&, QTestEmptyReq&) { return true; }
bool fromJson(const QJsonValue&, QTestEmptyRes&) { return true; }
bool fromJson(const QJsonValue& v, QTestNotifyData& r)
{
    if (!v.isObject())
        return false;
    const QJsonObject o = v.toObject();
    if (!o.value("code").isDouble())
        return false;
    r.code = qint32(o.value("code").toDouble());
    if (!o.value("text").isString())
        return false;
    r.text = o.value("text").toString();
    return true;
}

// Binary: fields in order; a read accepts input that ends where a field begins (the rest keep
// their values). XML: one element named after the record, one child per field.

bool qBinWrite(QBinIoWriter& w, const QTestPingReq& r) { return w.write(r.value) && w.write(r.text); }
bool qBinWrite(QBinIoWriter& w, const QTestPingRes& r) { return w.write(r.echoed); }
bool qBinWrite(QBinIoWriter&, const QTestEmptyReq&) { return true; }
bool qBinWrite(QBinIoWriter&, const QTestEmptyRes&) { return true; }
bool qBinWrite(QBinIoWriter& w, const QTestNotifyData& r) { return w.write(r.code) && w.write(r.text); }

bool qBinRead(QBinIoReader& r, QTestPingReq& v)
{
    return r.atEnd() || (r.read(v.value) && (r.atEnd() || r.read(v.text)));
}
bool qBinRead(QBinIoReader& r, QTestPingRes& v) { return r.atEnd() || r.read(v.echoed); }
bool qBinRead(QBinIoReader&, QTestEmptyReq&) { return true; }
bool qBinRead(QBinIoReader&, QTestEmptyRes&) { return true; }
bool qBinRead(QBinIoReader& r, QTestNotifyData& v)
{
    return r.atEnd() || (r.read(v.code) && (r.atEnd() || r.read(v.text)));
}

namespace {
const char* const Family = "test_messages";

bool readEmpty(QXmlIoReader& r, const char* name)
{
    return r.readStartElement(name) && r.readEndElement(name);
}
} // namespace

void qXmlWrite(QXmlIoWriter& w, const QTestPingReq& r)
{
    const QString previous = w.beginRecord(Family, "TestPingReq");
    w.write("value", r.value);
    w.write("text", r.text);
    w.endRecord(previous);
}
void qXmlWrite(QXmlIoWriter& w, const QTestPingRes& r)
{
    const QString previous = w.beginRecord(Family, "TestPingRes");
    w.write("echoed", r.echoed);
    w.endRecord(previous);
}
void qXmlWrite(QXmlIoWriter& w, const QTestEmptyReq&) { w.endRecord(w.beginRecord(Family, "TestEmptyReq")); }
void qXmlWrite(QXmlIoWriter& w, const QTestEmptyRes&) { w.endRecord(w.beginRecord(Family, "TestEmptyRes")); }
void qXmlWrite(QXmlIoWriter& w, const QTestNotifyData& r)
{
    const QString previous = w.beginRecord(Family, "TestNotifyData");
    w.write("code", r.code);
    w.write("text", r.text);
    w.endRecord(previous);
}

bool qXmlRead(QXmlIoReader& r, QTestPingReq& v)
{
    return r.readStartElement("TestPingReq") && r.read("value", v.value) && r.read("text", v.text)
        && r.readEndElement("TestPingReq");
}
bool qXmlRead(QXmlIoReader& r, QTestPingRes& v)
{
    return r.readStartElement("TestPingRes") && r.read("echoed", v.echoed) && r.readEndElement("TestPingRes");
}
bool qXmlRead(QXmlIoReader& r, QTestEmptyReq&) { return readEmpty(r, "TestEmptyReq"); }
bool qXmlRead(QXmlIoReader& r, QTestEmptyRes&) { return readEmpty(r, "TestEmptyRes"); }
bool qXmlRead(QXmlIoReader& r, QTestNotifyData& v)
{
    return r.readStartElement("TestNotifyData") && r.read("code", v.code) && r.read("text", v.text)
        && r.readEndElement("TestNotifyData");
}

void registerSupportTestMessages(IfIoManager* manager)
{
    qRegisterMessages<QTestPing, QTestEmpty, QTestAudit, QTestNotify>(manager);
}
