// The network administration family: registration in table order with the Set commands' mark,
// every record through the three encodings, the binary sizes, an empty adapter list in each form,
// the XML reader's lenient numbers and strict bools, the JSON reader's type checks, the SetDNS
// record names and a SetTime body cut at and inside a field.

#include "networkadapters/qnetworkadaptersmessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <iterator>

namespace {

using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;
    void set(qint32& v) { v = -7 * seed++; }
    void set(bool& v) { v = (seed++ % 2) == 1; }
    void set(QString& v) { v = QString::fromUtf8("n%1 \xc3\xa9<&>10.0.0.1").arg(seed++); }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

template <class R> void roundTrip(const R& in)
{
    const QJsonObject expected = toJson(in);
    const QByteArray bytes = QBinIoWriter::toBytes(in);
    EXPECT_EQ(bytes.size(), binSize(in));
    R out;
    ASSERT_TRUE(fromBinary(bytes, out));
    EXPECT_EQ(toJson(out), expected);
    for (bool qualified : { false, true }) {
        R x;
        ASSERT_TRUE(fromXml(toXml(in, qualified), x)) << toXml(in, qualified).constData();
        EXPECT_EQ(toJson(x), expected);
    }
    R j;
    ASSERT_TRUE(fromJson(QJsonValue(QJsonDocument::fromJson(QJsonDocument(expected).toJson()).object()), j));
    EXPECT_EQ(toJson(j), expected);
}

const struct
{
    const char* name;
    const char* iid;
    int mark;
} kTypes[] = {
    { "NetworkGetConfiguration", "{2C4B502C-F6CC-4D96-801B-2E97A2061FF5}", 0 },
    { "NetworkSetConfiguration", "{BED51168-5FB4-4B8B-8F55-6693C9B77EFC}", 1 },
    { "NetworkSetDNS", "{175D0300-32B2-4DD7-BD35-3BC326DF6C2D}", 1 },
    { "NetworkGetDate", "{8D8A7197-2A91-4298-8DD4-4C141CA133F1}", 0 },
    { "NetworkGetTime", "{F5E7EB98-0B2E-43B0-9F8E-4DC63387B760}", 0 },
    { "NetworkSetDate", "{3B3BB349-1A27-49E4-A89F-E03B264EB743}", 1 },
    { "NetworkSetTime", "{351AC093-E2DB-49C3-ADDE-A27FDF7B1CE4}", 1 },
    { "NetworkGetNTPServers", "{B9D392B0-F590-4B40-B08F-2EC2A4B5974D}", 0 },
    { "NetworkSetNTPServers", "{A1DB455C-5019-409F-B7BA-F197F0F0667F}", 1 },
};

class NetworkAdaptersMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerNetworkAdaptersMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }
    template <class I> QIfPtr<I> make()
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(&out));
        return QIfPtr<I>::adopt(out);
    }
    FakeApp m_app;
    QIoManager m_manager;
};

} // namespace

TEST_F(NetworkAdaptersMessages, NineCommandsInTableOrderWithTheSetCommandsMarked)
{
    MessageTestKit::RecordingManager recording;
    registerNetworkAdaptersMessages(&recording);
    ASSERT_EQ(recording.entries.size(), std::size(kTypes));
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        EXPECT_EQ(recording.entries[i].name, kTypes[i].name);
        EXPECT_EQ(recording.entries[i].iid, QGuid(kTypes[i].iid));
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(QGuid(kTypes[i].iid), &byId));
        EXPECT_STREQ(byId->name(), kTypes[i].name);
        EXPECT_EQ(byId->auditFlags(), kTypes[i].mark);
        byId->release();
    }
    QIfPtr<IfNetworkGetConfiguration> get = make<IfNetworkGetConfiguration>();
    ASSERT_TRUE(get);
    EXPECT_TRUE(get->res().AdaptersList.isEmpty());
    EXPECT_EQ(get->res().state1, "");
    QIfPtr<IfNetworkGetDate> date = make<IfNetworkGetDate>();
    ASSERT_TRUE(date);
    EXPECT_EQ(date->res().date.yy, 0);
    EXPECT_EQ(date->res().date.type, "");
}

TEST_F(NetworkAdaptersMessages, EveryRecordRoundTripsAndEmptyRecordsAreEmpty)
{
    roundTrip(filled<QNetworkAdapter>());
    roundTrip(filled<QNetworkDate>());
    roundTrip(filled<QNetworkTime>());
    roundTrip(filled<QNetworkGetConfigurationResponse>());
    roundTrip(filled<QNetworkSetConfigurationRequest>());
    roundTrip(filled<QNetworkSetNetworkAdapterRequest>());
    roundTrip(filled<QNetworkSetNetworkAdapterResponse>());
    roundTrip(filled<QNetworkGetDateResponse>());
    roundTrip(filled<QNetworkGetTimeResponse>());
    roundTrip(filled<QNetworkSetDateRequest>());
    roundTrip(filled<QNetworkSetTimeRequest>());
    roundTrip(filled<QNetworkGetNTPServersResponse>());
    roundTrip(filled<QNetworkSetNTPServersRequest>());
    for (const QJsonObject& empty : { toJson(QNetworkGetConfigurationRequest()), toJson(QNetworkSetConfigurationResponse()),
             toJson(QNetworkGetDateRequest()), toJson(QNetworkGetTimeRequest()), toJson(QNetworkSetDateResponse()),
             toJson(QNetworkSetTimeResponse()), toJson(QNetworkGetNTPServersRequest()),
             toJson(QNetworkSetNTPServersResponse()) })
        EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(QBinIoWriter::toBytes(QNetworkSetTimeResponse()).size(), 0);
    EXPECT_EQ(toXml(QNetworkSetDateResponse()), "<NetworkSetDateResponse/>");
}

TEST_F(NetworkAdaptersMessages, BinarySizesAndAReplyWithoutAdaptersInEachForm)
{
    EXPECT_EQ(QBinIoWriter::toBytes(QNetworkTime()).size(), 16);
    EXPECT_EQ(binSize(filled<QNetworkTime>()), 16);
    QNetworkAdapter adapter;
    adapter.ip = QStringLiteral("10.0.0.1");
    EXPECT_EQ(QBinIoWriter::toBytes(adapter).size(), 42);
    QNetworkDate date;
    date.type = QStringLiteral("abc");
    EXPECT_EQ(QBinIoWriter::toBytes(date).size(), 26);
    QNetworkSetNetworkAdapterRequest dns;
    dns.field = QStringLiteral("dns1");
    EXPECT_EQ(QBinIoWriter::toBytes(dns).size(), 30 + 8);

    QNetworkGetConfigurationResponse none;
    none.state1 = QStringLiteral("up");
    none.state2 = QStringLiteral("x");
    EXPECT_EQ(QBinIoWriter::toBytes(none),
        MessageTestKit::LeBytes().i32(0).str(QStringLiteral("up")).str(QStringLiteral("x")).b);
    const QByteArray xml = toXml(none);
    EXPECT_TRUE(xml.contains("<AdaptersList/>") || xml.contains("<AdaptersList></AdaptersList>")) << xml.constData();
    QNetworkGetConfigurationResponse back;
    back.AdaptersList.append(adapter);
    ASSERT_TRUE(fromXml(xml, back));
    EXPECT_TRUE(back.AdaptersList.isEmpty());
    EXPECT_EQ(toJson(none).value("AdaptersList"), QJsonValue(QJsonArray()));
    back.AdaptersList.append(adapter);
    ASSERT_TRUE(fromJson(toJson(none), back));
    EXPECT_TRUE(back.AdaptersList.isEmpty());
    // A count of zero or less in binary gives an empty list, too.
    back.AdaptersList.append(adapter);
    ASSERT_TRUE(fromBinary(MessageTestKit::LeBytes().i32(-3).str("").str("").b, back));
    EXPECT_TRUE(back.AdaptersList.isEmpty());
}

TEST_F(NetworkAdaptersMessages, XmlNumbersAreLenientBoolsStrictAndSetDnsKeepsItsRecordNames)
{
    QNetworkDate date;
    date.dd = 5;
    date.mm = 7;
    QByteArray xml = toXml(date);
    xml.replace("<dd>5</dd>", "<dd>x</dd>");
    QNetworkDate read;
    ASSERT_TRUE(fromXml(xml, read)) << xml.constData();
    EXPECT_EQ(read.dd, 0);
    EXPECT_EQ(read.mm, 7);
    QJsonObject json = toJson(date);
    json["dd"] = "5";
    EXPECT_FALSE(fromJson(json, read)) << "dd as a string";
    json = toJson(date);
    json.remove("type");
    EXPECT_FALSE(fromJson(json, read)) << "no type";

    QNetworkAdapter adapter;
    adapter.dhcp = true;
    adapter.dhcpdns = true;
    for (const char* spelling : { "TRUE", "1", "True" }) {
        SCOPED_TRACE(spelling);
        QByteArray text = toXml(adapter);
        text.replace("<dhcp>true</dhcp>", QByteArray("<dhcp>") + spelling + "</dhcp>");
        QNetworkAdapter back;
        ASSERT_TRUE(fromXml(text, back)) << text.constData();
        EXPECT_FALSE(back.dhcp);
        EXPECT_TRUE(back.dhcpdns);
    }
    // Any non-zero bool byte reads as true.
    QNetworkAdapter bin;
    ASSERT_TRUE(fromBinary(MessageTestKit::LeBytes().str("").str("").str("").str("").str("").str("").b + "\x07\x00", bin));
    EXPECT_TRUE(bin.dhcp);
    EXPECT_FALSE(bin.dhcpdns);

    QNetworkSetNetworkAdapterRequest dns;
    dns.field = QStringLiteral("dns2");
    const QByteArray plain = toXml(dns);
    EXPECT_TRUE(plain.startsWith("<NetworkSetNetworkAdapterRequest>")) << plain.constData();
    const QByteArray qualified = toXml(dns, true);
    EXPECT_TRUE(qualified.startsWith("<network_adapters_messages:NetworkSetNetworkAdapterRequest")) << qualified.constData();
    const int base = qualified.indexOf("xmlns:base=");
    const int common = qualified.indexOf("xmlns:common=");
    const int family = qualified.indexOf("xmlns:network_adapters_messages=");
    EXPECT_GT(base, 0);
    EXPECT_GT(common, base);
    EXPECT_GT(family, common) << qualified.constData();
    EXPECT_TRUE(toXml(QNetworkSetNetworkAdapterResponse()).startsWith("<NetworkSetNetworkAdapterResponse"));
}

TEST_F(NetworkAdaptersMessages, SetTimeBodiesOfZeroEightAndTenBytes)
{
    QIfPtr<IfNetworkSetTime> empty = make<IfNetworkSetTime>();
    ASSERT_TRUE(empty);
    const QByteArray nothing;
    QBinIoReader none(nothing);
    ASSERT_TRUE(empty->readRequest(none));
    EXPECT_EQ(empty->req().time.id, 0);
    EXPECT_EQ(empty->req().time.hh, 0);
    EXPECT_EQ(empty->req().time.ss, 0);

    const QByteArray eight = MessageTestKit::LeBytes().i32(3).i32(14).b;
    QIfPtr<IfNetworkSetTime> two = make<IfNetworkSetTime>();
    QBinIoReader atField(eight);
    ASSERT_TRUE(two->readRequest(atField));
    EXPECT_EQ(two->req().time.id, 3);
    EXPECT_EQ(two->req().time.hh, 14);
    EXPECT_EQ(two->req().time.mm, 0);
    EXPECT_EQ(two->req().time.ss, 0);

    const QByteArray ten = eight + QByteArray(2, '\x01');
    QIfPtr<IfNetworkSetTime> cut = make<IfNetworkSetTime>();
    QBinIoReader inField(ten);
    EXPECT_FALSE(cut->readRequest(inField)) << "two bytes into mm";
    EXPECT_EQ(cut->req().time.hh, 14) << "the fields read so far stay";
}
