// The point-of-sale records: binary layouts against bytes built here from the field tables, the saved
// searches of the browser, short and hostile binary input, and the strict XML and JSON readers with
// the family's fixed arrays of records.

#include "pos/qposmessages.h"

#include "assertcapture.h"

#include "messagetestkit.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace {

using MessageTestKit::fromXml;
using MessageTestKit::toXml;

// Little-endian bytes written by hand, the way the layouts are described.
struct Le : MessageTestKit::LeBytesBase<Le>
{
    using LeBytesBase::LeBytesBase;

    // An empty event: the 196 bytes of a new QPosEventInfo.
    Le& newEvent()
    {
        i64(0).i32(0).i64(-1).i64(-1).i64(0).i64(0).i32(0).str("").str("");
        i64(0).i64(0).i64(0).i64(0).i64(0).str("").i64(0).i64(0).i64(0).str("").i64(-1);
        for (int k = 0; k < 4; ++k)
            i64(0);
        for (int k = 0; k < 4; ++k)
            str("");
        return str("").str("").str("");
    }
};

// The record writes exactly the expected bytes, sizes them right, and reads them back unchanged.
template <class T> void expectLayout(const T& record, const QByteArray& expected)
{
    const QByteArray written = QBinIoWriter::toBytes(record);
    EXPECT_EQ(written.toHex(), expected.toHex());
    EXPECT_EQ(binSize(record), expected.size());
    T back;
    QBinIoReader reader(expected);
    ASSERT_TRUE(reader.read(back));
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(QBinIoWriter::toBytes(back), expected.isEmpty() ? QByteArray() : expected);
}

template <class T> bool readBin(const QByteArray& bytes, T& record)
{
    QBinIoReader reader(bytes);
    return reader.read(record);
}

// The browser's saved search: a record cleared to its values after construction, the stored bytes
// read over it whatever the outcome.
QPosEventQueryRequest restoreSearch(const QByteArray& stored, QPosEventQueryRequest record)
{
    record.clear();
    QBinIoReader reader(stored);
    (void)reader.read(record);
    return record;
}

// A saved search with every filter set, built from the field table.
Le storedSearchUpToName()
{
    Le s;
    s.i64(200); // startAt
    s.i32(2).i64(1).i64(5); // posId
    s.i64(-1).i64(77).flag(true); // groupId, transactionId, transactionList
    s.i32(1).i64(12); // cashiers
    s.i64(1700000000000).i64(1700003600000); // time1, time2
    s.i32(2).i32(0).i32(3); // eventTypes
    s.i64(1000).i64(-1); // minPrice, maxPrice
    return s;
}

Le storedSearch()
{
    Le s = storedSearchUpToName();
    s.str("%milk%").i32(100); // name, maxEventCount
    s.str("quantity").str(">").i64(2000); // column1
    s.str("").str("").i64(-1); // column2
    s.str("4111").str("cardNo"); // column3, column3Name
    return s;
}

void expectFullSearch(const QPosEventQueryRequest& r)
{
    EXPECT_EQ(r.startAt, 200);
    EXPECT_EQ(r.posId, (QList<qint64> { 1, 5 }));
    EXPECT_EQ(r.groupId, -1);
    EXPECT_EQ(r.transactionId, 77);
    EXPECT_TRUE(r.transactionList);
    EXPECT_EQ(r.cashiers, QList<qint64> { 12 });
    EXPECT_EQ(r.time1, 1700000000000);
    EXPECT_EQ(r.time2, 1700003600000);
    EXPECT_EQ(r.eventTypes, (QList<qint32> { 0, 3 }));
    EXPECT_EQ(r.minPrice, 1000);
    EXPECT_EQ(r.maxPrice, -1);
}

} // namespace

TEST(PosRecordLayout, BytesFollowTheFieldTables)
{
    {
        SCOPED_TRACE("new QPosOverlayData, 120 bytes");
        Le e;
        e.i32(128).i32(0);
        for (int k = 0; k < 4; ++k)
            e.i32(0).i32(0).i32(0).i32(0).i32(0).i32(255).i32(0);
        ASSERT_EQ(e.b.size(), 120);
        expectLayout(QPosOverlayData(), e.b);
    }
    {
        SCOPED_TRACE("new QPosEventInfo, 196 bytes; the notification adds the two cameras");
        ASSERT_EQ(Le().newEvent().b.size(), 196);
        expectLayout(QPosEventInfo(), Le().newEvent().b);
        expectLayout(QPosEventNotifyData(), Le().newEvent().i32(-1).i32(-1).b);
    }
    {
        SCOPED_TRACE("a full QPosEventInfo");
        QPosEventInfo ev;
        ev.id = qint64(1) << 35;
        ev.posId = 3;
        ev.transactionId = 1001;
        ev.groupId = 55;
        ev.time = 1700000000123;
        ev.localTime = 1700003600123;
        ev.type = 2;
        ev.name = "Milk";
        ev.code = "590";
        ev.quantity = 2000;
        ev.unitPrice = 1250;
        ev.totalPrice = 2500;
        ev.discount = 100;
        ev.toPay = 2400;
        ev.paymentType = "cash";
        ev.payment = 5000;
        ev.change = 2600;
        ev.tax = 230;
        ev.cardNo = "4111";
        ev.cashier = 9;
        ev.value[0] = 1;
        ev.value[3] = -4;
        ev.data[1] = "d2";
        ev.textOSD = "Milk 2.50";
        ev.rawData = "RAW";
        ev.cashierName = QString::fromUtf8("J\xc3\xb3");
        Le e;
        e.i64(qint64(1) << 35).i32(3).i64(1001).i64(55).i64(1700000000123).i64(1700003600123).i32(2);
        e.str("Milk").str("590").i64(2000).i64(1250).i64(2500).i64(100).i64(2400).str("cash");
        e.i64(5000).i64(2600).i64(230).str("4111").i64(9);
        e.i64(1).i64(0).i64(0).i64(-4);
        e.str("").str("d2").str("").str("");
        e.str("Milk 2.50").str("RAW").str(QString::fromUtf8("J\xc3\xb3"));
        expectLayout(ev, e.b);
    }
    {
        SCOPED_TRACE("new QPosEventQueryRequest, 117 bytes; list entries add 8, 8 and 4");
        Le e;
        e.i64(0).i32(0).i64(-1).i64(-1).flag(false).i32(0).i64(0).i64(0).i32(0).i64(-1).i64(-1).str("").i32(
            0);
        e.str("").str("").i64(-1).str("").str("").i64(-1).str("").str("");
        ASSERT_EQ(e.b.size(), 117);
        expectLayout(QPosEventQueryRequest(), e.b);
        QPosEventQueryRequest q;
        q.posId = { 1 };
        q.cashiers = { 2 };
        q.eventTypes = { 3 };
        EXPECT_EQ(binSize(q), 117 + 8 + 8 + 4);
    }
    {
        SCOPED_TRACE("QPosGetNextEventsReq, always 24 bytes");
        QPosGetNextEventsReq r;
        r.time = 1700000000000;
        r.posId = 3;
        r.groupRange1 = 4;
        r.groupRange2 = 4;
        r.eventCount = 500;
        expectLayout(r, Le().i64(1700000000000).i32(3).i32(4).i32(4).i32(500).b);
        expectLayout(QPosGetNextEventsReq(), QByteArray(24, '\0'));
    }
    {
        SCOPED_TRACE("QPosDelRequest, 4 bytes");
        QPosDelRequest r;
        r.id = 999;
        expectLayout(r, Le().i32(999).b);
    }
    {
        SCOPED_TRACE("QPosCamOverlayInfo, 36 bytes");
        QPosCamOverlayInfo c;
        c.posId = 2;
        c.info[0] = { 7, 1 };
        for (int k = 1; k < 4; ++k)
            c.info[k] = { -1, -1 };
        expectLayout(c, Le().i32(2).i32(7).i32(1).i32(-1).i32(-1).i32(-1).i32(-1).i32(-1).i32(-1).b);
    }
    {
        SCOPED_TRACE("QPosEventTypeInfo, 23 one-byte flags");
        QPosEventTypeInfo t;
        t.supported = true;
        t.isCashier = true;
        t.isValue[1] = true;
        t.isData[3] = true;
        QByteArray e(23, '\0');
        e[0] = 1;
        e[14] = 1;
        e[16] = 1;
        e[22] = 1;
        expectLayout(t, e);
    }
    {
        SCOPED_TRACE("QPosCashierInfo, 24 bytes and the name");
        QPosCashierInfo c;
        c.id = qint64(1) << 33;
        c.name = "Ann";
        c.posId = 2;
        c.lastLogin = 1700000000000;
        expectLayout(c, Le().i64(qint64(1) << 33).str("Ann").i32(2).i64(1700000000000).b);
        EXPECT_EQ(binSize(c), 24 + 6);
    }
    {
        SCOPED_TRACE("QPosTerminalInfo in a list, 36 bytes and the six strings");
        QPosTerminalInfo t;
        t.id = 4;
        t.serialPort = "COM1";
        t.protocol = "Generic";
        t.description = "Till 5";
        t.lprCamera = 2;
        t.additionalPosId = "5";
        QPosGetListResponse list;
        list.pos = { t, QPosTerminalInfo() };
        Le e;
        e.i32(2);
        e.i32(4).str("COM1").str("Generic").str("Till 5").i32(2).i32(-1).str("5").str("").str("");
        e.i32(0).str("").str("").str("").i32(-1).i32(-1).str("").str("").str("");
        expectLayout(list, e.b);
        EXPECT_EQ(binSize(t), 36 + 2 * (4 + 7 + 6 + 1));
    }
    {
        SCOPED_TRACE("QPosSetLinkedEventEventReq: an int terminal, 16 bytes and the plate");
        QPosSetLinkedEventEventReq r;
        r.posId = 1;
        r.eventTime = 1700000000000;
        r.licenceNo = "WX123";
        expectLayout(r, Le().i32(1).i64(1700000000000).str("WX123").b);
        EXPECT_EQ(binSize(r), 16 + 10);
    }
    {
        SCOPED_TRACE("QPosAddProtocolResponse: 8 + 23 per event type and the errors");
        QPosAddProtocolResponse r;
        r.config.eventTypes = { QPosEventTypeInfo(), QPosEventTypeInfo() };
        r.config.eventTypes[1].supported = true;
        r.errors = "e";
        QByteArray types(46, '\0');
        types[23] = 1;
        Le e;
        e.i32(2);
        e.b.append(types);
        e.str("e");
        expectLayout(r, e.b);
        EXPECT_EQ(binSize(r), 8 + 23 * 2 + 2);
    }
    {
        SCOPED_TRACE("image records");
        expectLayout(QPosImageInfo(), Le().str("").str("").i64(0).b);
        QPosImageInfo info;
        info.name = "Milk";
        info.subdir = "products";
        info.size = qint64(5) << 32;
        expectLayout(info, Le().str("Milk").str("products").i64(qint64(5) << 32).b);
        expectLayout(QGetPosImageResponse(), QByteArray(4, '\0'));
        expectLayout(QAddPosImageRequest(), QByteArray(12, '\0'));
        QAddPosImageRequest add;
        add.name = "Ann";
        add.subdir = "cashiers";
        add.data = QByteArray("\xff\xd8\xff\xe0", 4);
        expectLayout(add, Le().str("Ann").str("cashiers").data(QByteArray("\xff\xd8\xff\xe0", 4)).b);
    }
    {
        SCOPED_TRACE("scheduler records: an int64 terminal");
        expectLayout(QGetPosSchedulerEventResponse(), QByteArray(44, '\0'));
        expectLayout(QSetPosSchedulerEventRequest(), QByteArray(36, '\0'));
        expectLayout(QGetPosSchedulerEventRequest(), QByteArray(12, '\0'));
        QSetPosSchedulerEventRequest s;
        s.taskId = "t";
        s.eventId = "e";
        s.deviceId = "d";
        s.posId = -1;
        s.eventType = -1;
        s.minPrice = 100;
        s.maxPrice = 0;
        s.name = "beer";
        expectLayout(s, Le().str("t").str("e").str("d").i64(-1).i32(-1).i32(100).i32(0).str("beer").b);
        QGetPosSchedulerEventResponse g;
        g.deviceNames = QStringList { "Server" };
        g.posId = qint64(1) << 32;
        g.infoPosEvents = QStringList { "Sale", "" };
        Le ge;
        ge.i32(1).str("Server").i32(0).str("").i64(qint64(1) << 32).i32(0).i32(0).i32(0).str("");
        ge.i32(0).i32(2).str("Sale").str("");
        expectLayout(g, ge.b);
    }
    {
        SCOPED_TRACE("QPackageScanReq with only the code set");
        QPackageScanReq p;
        p.id = "5901234123457";
        expectLayout(p, Le().str("5901234123457").i64(0).str("").b);
        expectLayout(QPackageScanReq(), QByteArray(16, '\0'));
    }
    {
        SCOPED_TRACE("columns, meta lines, parse buffer");
        QPosColumnNames c;
        c.valueNames[0] = "Litres";
        c.dataNames[3] = "Pump";
        expectLayout(c, Le().str("Litres").str("").str("").str("").str("").str("").str("").str("Pump").b);
        QPosMetaData m;
        m.posId = 2;
        m.lines = QStringList { "Milk 2.50", "" };
        expectLayout(m, Le().i32(2).i32(2).str("Milk 2.50").str("").b);
        QPosParseBufferRequest p;
        p.document = "<p/>";
        expectLayout(p, Le().str("<p/>").i32(0).b);
        QPosParsedEvent parsed;
        parsed.line = "L";
        parsed.pos = 10;
        parsed.size = 3;
        expectLayout(parsed, Le().newEvent().str("L").i32(10).i32(3).b);
    }
}

TEST(PosSavedSearch, StoredBytesRestoreIntoAClearedRecord)
{
    QPosEventQueryRequest dirty;
    dirty.startAt = 5;
    dirty.name = "old";
    dirty.column2 = { "tax", "<", 3 };
    dirty.maxEventCount = 20;

    {
        SCOPED_TRACE("a whole stored search");
        const QPosEventQueryRequest r = restoreSearch(storedSearch().b, dirty);
        expectFullSearch(r);
        EXPECT_EQ(r.name, "%milk%");
        EXPECT_EQ(r.maxEventCount, 100);
        EXPECT_EQ(r.column1.name, "quantity");
        EXPECT_EQ(r.column1.op, ">");
        EXPECT_EQ(r.column1.value, 2000);
        EXPECT_TRUE(r.column2.name.isEmpty());
        EXPECT_EQ(r.column2.value, -1);
        EXPECT_EQ(r.column3, "4111");
        EXPECT_EQ(r.column3Name, "cardNo");
        // Saving it again gives the stored bytes.
        EXPECT_EQ(QBinIoWriter::toBytes(r).toHex(), storedSearch().b.toHex());
    }
    {
        SCOPED_TRACE("a search stored without the column conditions");
        Le shorter = storedSearchUpToName();
        shorter.str("%milk%").i32(100);
        const QPosEventQueryRequest r = restoreSearch(shorter.b, dirty);
        expectFullSearch(r);
        EXPECT_EQ(r.maxEventCount, 100);
        EXPECT_TRUE(r.column2.name.isEmpty() && r.column2.op.isEmpty());
        EXPECT_EQ(r.column1.value, -1);
        EXPECT_EQ(r.column2.value, -1);
        EXPECT_TRUE(r.column3.isEmpty() && r.column3Name.isEmpty());
    }
    {
        SCOPED_TRACE("a search whose bytes end inside the name");
        Le cut = storedSearchUpToName();
        cut.i32(6).b.append("%\0m\0", 4);
        QPosEventQueryRequest r;
        QBinIoReader reader(cut.b);
        EXPECT_FALSE(reader.read(r));
        r = restoreSearch(cut.b, dirty);
        expectFullSearch(r);
        EXPECT_TRUE(r.name.isEmpty());
        EXPECT_EQ(r.maxEventCount, 0);
        EXPECT_EQ(r.column2.value, -1);
    }
    {
        SCOPED_TRACE("a negative list count stored as the terminals reads as no terminals");
        Le s;
        s.i64(0).i32(-1).i64(4).i64(-1).flag(false).i32(0).i64(0).i64(0).i32(0).i64(-1).i64(-1).str("x").i32(
            50);
        const QPosEventQueryRequest r = restoreSearch(s.b, dirty);
        EXPECT_TRUE(r.posId.isEmpty());
        EXPECT_EQ(r.groupId, 4);
        EXPECT_EQ(r.name, "x");
        EXPECT_EQ(r.maxEventCount, 50);
    }
    {
        SCOPED_TRACE("nothing stored");
        const QPosEventQueryRequest r = restoreSearch(QByteArray(), dirty);
        EXPECT_EQ(QBinIoWriter::toBytes(r), QBinIoWriter::toBytes(QPosEventQueryRequest()));
    }
}

TEST(PosRecordBinary, ShortInputKeepsDefaultsAndCutFieldsFail)
{
    const QByteArray event = Le().newEvent().b;
    {
        SCOPED_TRACE("a notification that ends right after its event");
        QPosEventNotifyData d;
        d.lprCamera = 1;
        QByteArray bytes = event;
        bytes[8] = 3; // posId
        ASSERT_TRUE(readBin(bytes, d));
        EXPECT_EQ(d.event.posId, 3);
        EXPECT_EQ(d.lprCamera, 1); // a read overwrites only what it finds
        QPosEventNotifyData fresh;
        ASSERT_TRUE(readBin(bytes, fresh));
        EXPECT_EQ(fresh.lprCamera, -1);
        EXPECT_EQ(fresh.auxCamera, -1);
        QPosEventNotifyData inside;
        EXPECT_FALSE(readBin(bytes + QByteArray("\x05\0", 2), inside));
    }
    {
        SCOPED_TRACE("a terminal that ends after its description");
        QPosSetRequest r;
        ASSERT_TRUE(readBin(Le().i32(7).str("COM2").str("P").str("D").b, r));
        EXPECT_EQ(r.posDevice.id, 7);
        EXPECT_EQ(r.posDevice.description, "D");
        EXPECT_EQ(r.posDevice.lprCamera, -1);
        EXPECT_EQ(r.posDevice.auxCamera, -1);
    }
    {
        SCOPED_TRACE("empty input into records with fields");
        QPosOverlayData o;
        QPosGetNextEventsRes n;
        QPosConfigResponse c;
        QGetPosSchedulerEventResponse g;
        EXPECT_TRUE(readBin(QByteArray(), o));
        EXPECT_TRUE(readBin(QByteArray(), n));
        EXPECT_TRUE(readBin(QByteArray(), c));
        EXPECT_TRUE(readBin(QByteArray(), g));
        EXPECT_EQ(o.transparency, 128);
        EXPECT_EQ(o.rects[3].color.g, 255);
    }
    {
        SCOPED_TRACE("overlays that end inside the fixed array");
        Le e;
        e.i32(200).i32(1).i32(10).i32(20).i32(30).i32(40).i32(1).i32(2).i32(3);
        QPosOverlayData o;
        ASSERT_TRUE(readBin(e.b, o)); // ends after the first rectangle
        EXPECT_EQ(o.transparency, 200);
        EXPECT_EQ(o.rects[0].height, 40);
        EXPECT_EQ(o.rects[0].color.b, 3);
        EXPECT_EQ(o.rects[1].color.g, 255);
        QPosOverlayData cut;
        EXPECT_FALSE(readBin(e.b + QByteArray("\x01\0", 2), cut));
    }
    {
        SCOPED_TRACE("a list count of 3 followed by two whole items, then by part of a third");
        Le e;
        e.i32(3).i32(1).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
        e.i32(2).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
        QPosGetCamOverlayResponse r;
        ASSERT_TRUE(readBin(e.b, r));
        ASSERT_EQ(r.list.size(), 2);
        EXPECT_EQ(r.list[1].posId, 2);
        QPosGetCamOverlayResponse part;
        EXPECT_FALSE(readBin(e.b + Le().i32(3).i32(9).b + QByteArray(2, '\0'), part));
        EXPECT_EQ(part.list.size(), 2);
    }
    {
        SCOPED_TRACE("a negative list count");
        QPosGetEventTypesResponse r;
        r.eventNames = QStringList { "old" };
        ASSERT_TRUE(readBin(Le().i32(-1).b, r));
        EXPECT_TRUE(r.eventNames.isEmpty());
        QPosEventQueryResponse q;
        ASSERT_TRUE(readBin(Le().i32(-5).str("err").i32(4).b, q));
        EXPECT_TRUE(q.events.isEmpty());
        EXPECT_EQ(q.error, "err");
        EXPECT_EQ(q.totalCount, 4);
    }
    {
        SCOPED_TRACE("a string count beyond the whole input");
        QAssertCapture capture;
        QPosMetaData m;
        const QByteArray bytes = Le().i32(1).i32(1).i32(1000).b + QByteArray(10, 'a');
        EXPECT_FALSE(readBin(bytes, m));
        EXPECT_TRUE(m.lines.isEmpty());
        EXPECT_GE(capture.count(), 1);
        QPosGetSerialPortsResponse s;
        EXPECT_FALSE(readBin(Le().i32(-1).b + QByteArray(4, 'x'), s));
    }
    {
        SCOPED_TRACE("a bool byte of 2 is true and written back as 1");
        QPosProtocolInfo p;
        ASSERT_TRUE(readBin(Le().str("P").b + QByteArray(1, '\x02'), p));
        EXPECT_TRUE(p.hasInternalDataSource);
        EXPECT_EQ(QBinIoWriter::toBytes(p).right(1), QByteArray(1, '\x01'));
    }
}

TEST(PosRecordXml, ElementsAndFixedArrays)
{
    {
        SCOPED_TRACE("four rectangles exactly");
        QPosOverlayData o;
        o.rects[1].x = 10;
        const QByteArray text = toXml(o);
        EXPECT_TRUE(text.startsWith("<PosOverlayData><transparency>128</transparency><maxLayout>0</maxLayout>"
                                    "<rects><item><x>0</x><y>0</y><width>0</width><height>0</height>"
                                    "<color><r>0</r><g>255</g><b>0</b></color></item><item><x>10</x>"))
            << text.constData();
        EXPECT_EQ(text.count("<item>"), 4);
        QPosOverlayData back;
        ASSERT_TRUE(fromXml(text, back));
        EXPECT_EQ(back.rects[1].x, 10);
        const QByteArray item = "<item><x>0</x><y>0</y><width>0</width><height>0</height>"
                                "<color><r>0</r><g>255</g><b>0</b></color></item>";
        QByteArray three = text;
        three.replace(three.indexOf(item), item.size(), "");
        QByteArray five = text;
        five.replace("</rects>", item + "</rects>");
        QPosOverlayData bad;
        EXPECT_FALSE(fromXml(three, bad));
        EXPECT_FALSE(fromXml(five, bad));
    }
    {
        SCOPED_TRACE("camera overlays: posId and four info items of camera and overlay");
        QPosSetCamOverlayRequest r;
        QPosCamOverlayInfo c;
        c.posId = 1;
        c.info[0] = { 4, 3 };
        r.list = { c };
        const QByteArray text = toXml(r);
        EXPECT_TRUE(text.contains("<list><item><posId>1</posId><info><item><camera>4</camera>"
                                  "<overlay>3</overlay></item>"))
            << text.constData();
        QByteArray three = text;
        three.replace("<item><camera>0</camera><overlay>0</overlay></item></info>", "</info>");
        QPosSetCamOverlayRequest back;
        EXPECT_FALSE(fromXml(three, back));
    }
    {
        SCOPED_TRACE("the three shapes of events");
        QPosConfigResponse config;
        config.events.eventTypes = { QPosEventTypeInfo() };
        EXPECT_TRUE(toXml(config).contains("<events><eventTypes><item><supported>false</supported>"));
        QPosEventQueryResponse query;
        query.events = { QPosEventInfo() };
        EXPECT_TRUE(
            toXml(query).contains("<events><item><id>0</id><posId>0</posId><transactionId>-1</transactionId>"));
        QPosParseBufferResponse parsed;
        parsed.events = { QPosParsedEvent() };
        EXPECT_TRUE(toXml(parsed).contains("<events><item><event><id>0</id>"));
        EXPECT_TRUE(toXml(parsed).contains("</event><line></line><pos>0</pos><size>0</size></item></events>"));
        QPosAddProtocolResponse added;
        added.config.eventTypes = { QPosEventTypeInfo() };
        const QByteArray a = toXml(added);
        EXPECT_TRUE(a.contains("<config><eventTypes><item><supported>"));
        EXPECT_TRUE(a.contains("</item></eventTypes></config><errors></errors></PosAddProtocolResponse>"));
        EXPECT_TRUE(a.contains("<isValue><item>false</item><item>false</item><item>false</item>"
                               "<item>false</item></isValue>"));
    }
    {
        SCOPED_TRACE("qualified: every element prefixed, namespaces on the root only");
        QPosSetRequest r;
        const QByteArray q = toXml(r, true);
        EXPECT_TRUE(q.startsWith("<pos_messages:PosSetRequest xmlns:base=")) << q.constData();
        EXPECT_TRUE(
            q.contains("/wsdl/pos_messages\"><pos_messages:posDevice><pos_messages:id>0</pos_messages:id>"));
        EXPECT_EQ(q.count("xmlns:"), 3);
        QPosSetRequest back;
        EXPECT_TRUE(fromXml(q, back));
    }
    {
        SCOPED_TRACE("roots are the record names, not the message names");
        QAddPosImageRequest image;
        image.name = "Milk";
        QByteArray text = toXml(image);
        EXPECT_TRUE(text.startsWith("<AddPosImageRequest><name>Milk</name><subdir></subdir><data></data>"));
        QAddPosImageRequest back;
        text.replace("AddPosImageRequest", "PosAddImage");
        EXPECT_FALSE(fromXml(text, back));
        EXPECT_TRUE(toXml(QPosGetProtocolRequest()).contains("<PosGetProtocolRequest><id></id>"));
        EXPECT_TRUE(
            toXml(QPosGetProtocolListResponse { { QPosProtocolInfo() } })
                .contains("<item><name></name><hasInternalDataSource>false</hasInternalDataSource></item>"));
    }
    {
        SCOPED_TRACE("only the exact text true is true; byte arrays in hex");
        QPosProtocolInfo p;
        QPosGetProtocolListResponse list;
        ASSERT_TRUE(fromXml("<PosGetProtocolListResponse><protocols><item><name>A</name>"
                            "<hasInternalDataSource>True</hasInternalDataSource></item><item><name>B</name>"
                            "<hasInternalDataSource>true</hasInternalDataSource></item></protocols>"
                            "</PosGetProtocolListResponse>",
            list));
        ASSERT_EQ(list.protocols.size(), 2);
        EXPECT_FALSE(list.protocols[0].hasInternalDataSource);
        EXPECT_TRUE(list.protocols[1].hasInternalDataSource);
        QPosParseBufferRequest buffer;
        buffer.buffer = QByteArray("\x0a\xff", 2);
        EXPECT_TRUE(toXml(buffer).contains("<buffer>0aff</buffer>"));
        QPosParseBufferRequest back;
        ASSERT_TRUE(
            fromXml("<PosParseBufferRequest><document/><buffer>0AFF</buffer></PosParseBufferRequest>", back));
        EXPECT_EQ(back.buffer, buffer.buffer);
        buffer.buffer.clear();
        const QByteArray empty = toXml(buffer);
        EXPECT_TRUE(empty.contains("<buffer></buffer>") || empty.contains("<buffer/>")) << empty.constData();
    }
    {
        SCOPED_TRACE("64-bit cashier ids and serial ports as escaped text");
        QPosCashiersQueryResponse c;
        c.cashiers = { { qint64(1) << 33, "Ann", 2, 1 } };
        const QByteArray text = toXml(c);
        EXPECT_TRUE(
            text.contains("<id>8589934592</id><name>Ann</name><posId>2</posId><lastLogin>1</lastLogin>"));
        QPosCashiersQueryResponse back;
        ASSERT_TRUE(fromXml(text, back));
        EXPECT_EQ(back.cashiers.value(0).id, qint64(1) << 33);
        QPosGetSerialPortsResponse ports;
        ports.xml = "<ports><port name=\"COM1\"/></ports>";
        const QByteArray p = toXml(ports);
        EXPECT_TRUE(p.contains("<xml>&lt;ports&gt;")) << p.constData();
        QPosGetSerialPortsResponse portsBack;
        ASSERT_TRUE(fromXml(p, portsBack));
        EXPECT_EQ(portsBack.xml, ports.xml);
    }
}

TEST(PosRecordJson, FixedArraysOfRecords)
{
    const QJsonObject rect { { "x", 1 }, { "y", 2 }, { "width", 3 }, { "height", 4 },
        { "color", QJsonObject { { "r", 5 }, { "g", 6 }, { "b", 7 } } } };
    {
        SCOPED_TRACE("three rectangles: refused with no rectangle changed");
        QPosOverlayData o;
        EXPECT_FALSE(fromJson(QJsonObject { { "transparency", 10 }, { "maxLayout", 2 },
                                  { "rects", QJsonArray { rect, rect, rect } } },
            o));
        EXPECT_EQ(o.transparency, 10);
        EXPECT_EQ(o.maxLayout, 2);
        for (const QPosOverlayRect& r : o.rects)
            EXPECT_EQ(toJson(r), toJson(QPosOverlayRect()));
    }
    {
        SCOPED_TRACE("the third rectangle without a colour");
        QJsonObject noColor = rect;
        noColor.remove("color");
        QPosOverlayData o;
        EXPECT_FALSE(fromJson(QJsonObject { { "transparency", 10 }, { "maxLayout", 2 },
                                  { "rects", QJsonArray { rect, rect, noColor, rect } } },
            o));
        EXPECT_EQ(toJson(o.rects[0]), rect);
        EXPECT_EQ(toJson(o.rects[1]), rect);
        EXPECT_EQ(o.rects[2].x, 1);
        EXPECT_EQ(o.rects[2].height, 4);
        EXPECT_EQ(o.rects[2].color.g, 255);
        EXPECT_EQ(toJson(o.rects[3]), toJson(QPosOverlayRect()));
    }
    {
        SCOPED_TRACE("a non-array and an element that is not an object");
        QPosOverlayData o;
        EXPECT_FALSE(fromJson(
            QJsonObject { { "transparency", 1 }, { "maxLayout", 0 }, { "rects", QJsonObject() } }, o));
        EXPECT_FALSE(fromJson(QJsonObject { { "transparency", 1 }, { "maxLayout", 0 },
                                  { "rects", QJsonArray { rect, rect, rect, 5 } } },
            o));
        EXPECT_EQ(toJson(o.rects[2]), rect);
        EXPECT_EQ(toJson(o.rects[3]), toJson(QPosOverlayRect()));
        ASSERT_TRUE(fromJson(QJsonObject { { "transparency", 1 }, { "maxLayout", 0 },
                                 { "rects", QJsonArray { rect, rect, rect, rect } } },
            o));
        EXPECT_EQ(toJson(o.rects[3]), rect);
    }
    {
        SCOPED_TRACE("camera overlay info whose last entry is a number");
        const QJsonObject entry { { "camera", 8 }, { "overlay", 2 } };
        QPosCamOverlayInfo c;
        EXPECT_FALSE(
            fromJson(QJsonObject { { "posId", 3 }, { "info", QJsonArray { entry, entry, entry, 1 } } }, c));
        EXPECT_EQ(c.posId, 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c.info[k].camera, 8);
        EXPECT_EQ(c.info[3].camera, 0);
        QPosGetCamOverlayResponse list;
        EXPECT_FALSE(fromJson(
            QJsonObject {
                { "list", QJsonArray { QJsonObject { { "posId", 3 }, { "info", QJsonArray { entry } } } } } },
            list));
        EXPECT_TRUE(list.list.isEmpty());
        ASSERT_TRUE(fromJson(QJsonObject { { "list",
                                 QJsonArray { QJsonObject { { "posId", 3 },
                                     { "info", QJsonArray { entry, entry, entry, entry } } } } } },
            list));
        ASSERT_EQ(list.list.size(), 1);
        EXPECT_EQ(list.list[0].info[3].overlay, 2);
    }
    {
        SCOPED_TRACE("a colour of 255.9 holds 255");
        QPosOverlayColor color;
        ASSERT_TRUE(fromJson(QJsonObject { { "r", 255.9 }, { "g", 0 }, { "b", -0.5 } }, color));
        EXPECT_EQ(color.r, 255);
        EXPECT_EQ(color.b, 0);
    }
}

TEST(PosRecordJson, ReadersStopAtTheFirstBadKey)
{
    const QJsonObject event = toJson(QPosEventInfo());
    {
        SCOPED_TRACE("an event without cashierName");
        QJsonObject e = toJson(QPosEventInfo());
        e["id"] = 4;
        e["rawData"] = "raw";
        e.remove("cashierName");
        QPosEventNotifyData d;
        d.lprCamera = 7;
        EXPECT_FALSE(fromJson(QJsonObject { { "event", e }, { "lprCamera", 1 }, { "auxCamera", 2 } }, d));
        EXPECT_EQ(d.event.id, 4);
        EXPECT_EQ(d.event.rawData, "raw");
        EXPECT_EQ(d.lprCamera, 7);
    }
    {
        SCOPED_TRACE("three values; three texts and a number");
        QJsonObject e = event;
        e["cashier"] = 12;
        e["value"] = QJsonArray { 1, 2, 3 };
        e["textOSD"] = "osd";
        QPosEventInfo ev;
        EXPECT_FALSE(fromJson(e, ev));
        EXPECT_EQ(ev.cashier, 12);
        EXPECT_EQ(ev.value[0], 0);
        EXPECT_TRUE(ev.textOSD.isEmpty());
        e["value"] = QJsonArray { 1, 2, 3, 4 };
        e["data"] = QJsonArray { "a", "b", "c", 4 };
        EXPECT_FALSE(fromJson(e, ev));
        EXPECT_EQ(ev.value[3], 4);
        EXPECT_EQ(ev.data[2], "c");
        EXPECT_TRUE(ev.data[3].isEmpty());
    }
    {
        SCOPED_TRACE("the second of three events without rawData");
        QJsonObject bad = event;
        bad.remove("rawData");
        QJsonObject first = event;
        first["id"] = 1;
        QPosEventQueryResponse r;
        r.error = "kept";
        r.totalCount = 9;
        EXPECT_FALSE(fromJson(QJsonObject { { "events", QJsonArray { first, bad, event } }, { "error", "" },
                                  { "totalCount", 3 } },
            r));
        ASSERT_EQ(r.events.size(), 1);
        EXPECT_EQ(r.events[0].id, 1);
        EXPECT_EQ(r.error, "kept");
        EXPECT_EQ(r.totalCount, 9);
        QPosParseBufferResponse p;
        EXPECT_FALSE(fromJson(
            QJsonObject { { "text", "t" },
                { "events",
                    QJsonArray {
                        QJsonObject { { "event", first }, { "line", "" }, { "pos", 0 }, { "size", 0 } },
                        QJsonObject { { "event", bad }, { "line", "" }, { "pos", 0 }, { "size", 0 } } } },
                { "config", QJsonObject { { "eventTypes", QJsonArray() } } }, { "errors", "" } },
            p));
        EXPECT_EQ(p.text, "t");
        EXPECT_EQ(p.events.size(), 1);
    }
    {
        SCOPED_TRACE("widths of posId");
        QJsonObject e = event;
        e["posId"] = 7.9;
        QPosEventInfo ev;
        ASSERT_TRUE(fromJson(e, ev));
        EXPECT_EQ(ev.posId, 7);
        QSetPosSchedulerEventRequest s;
        s.posId = qint64(1) << 32;
        QSetPosSchedulerEventRequest back;
        ASSERT_TRUE(fromJson(toJson(s), back));
        EXPECT_EQ(back.posId, qint64(1) << 32);
    }
    {
        SCOPED_TRACE("columns with three value names");
        QPosConfigResponse c;
        c.events.eventTypes = { QPosEventTypeInfo() };
        EXPECT_FALSE(fromJson(QJsonObject { { "eventNames", QJsonArray { "Sale" } },
                                  { "columns",
                                      QJsonObject { { "valueNames", QJsonArray { "a", "b", "c" } },
                                          { "dataNames", QJsonArray { "", "", "", "" } } } },
                                  { "events", QJsonObject { { "eventTypes", QJsonArray() } } } },
            c));
        EXPECT_EQ(c.eventNames, QStringList { "Sale" });
        EXPECT_EQ(c.events.eventTypes.size(), 1);
    }
    {
        SCOPED_TRACE("a package scan needs all three keys");
        QPackageScanReq p;
        EXPECT_FALSE(fromJson(QJsonObject { { "id", "590" } }, p));
        EXPECT_EQ(p.id, "590");
        EXPECT_TRUE(fromJson(QJsonObject { { "id", "590" }, { "time", 5 }, { "message", "" } }, p));
        EXPECT_FALSE(fromJson(QJsonObject { { "id", "590" }, { "time", "5" }, { "message", "" } }, p));
    }
    {
        SCOPED_TRACE("an empty condition and image bytes survive");
        QPosQueryCondition c;
        QPosQueryCondition back;
        back.value = 3;
        ASSERT_TRUE(fromJson(toJson(c), back));
        EXPECT_TRUE(back.name.isEmpty());
        EXPECT_EQ(back.value, -1);
        QGetPosImageResponse image;
        for (int i = 0; i < 256; ++i)
            image.data.append(char(i));
        QGetPosImageResponse imageBack;
        ASSERT_TRUE(fromJson(toJson(image), imageBack));
        EXPECT_EQ(imageBack.data, image.data);
        EXPECT_TRUE(fromJson(QJsonObject { { "data", "" } }, imageBack));
        EXPECT_TRUE(imageBack.data.isEmpty());
    }
}
