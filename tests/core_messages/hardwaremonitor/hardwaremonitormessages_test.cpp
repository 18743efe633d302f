// The hardware monitor family: registration in table order, every record through the three
// encodings, the binary sizes, an empty value list in each form, a SetLimits body cut at and inside
// a field, the XML reader's lenient numbers and strict bools, the JSON type checks, and negative
// values and unknown sensor types carried unchanged.

#include "hardwaremonitor/qhardwaremonitormessages.h"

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
    void set(qint32& v) { v = 13 * seed++; }
    void set(qint64& v) { v = -(qint64(1) << 40) - seed++; }
    void set(bool& v) { v = (seed++ % 2) == 1; }
    void set(QString& v) { v = QString::fromUtf8("CPU %1 \xc3\xa9<&>").arg(seed++); }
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
} kTypes[] = {
    { "HardwareMonitorGetLimits", "{35E6BA06-77E3-48B8-B26C-DEDFA60923F1}" },
    { "HardwareMonitorSetLimits", "{DF3290E4-1D66-42F7-8622-61FA79C097F1}" },
    { "HardwareMonitorGetSensorValues", "{A78F3D33-676D-4F85-8C37-E888B8EA7753}" },
};

class HardwareMonitorMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerHardwareMonitorMessages(&m_manager);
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

TEST_F(HardwareMonitorMessages, ThreeCommandsInTableOrderAndNewOnesHoldZeros)
{
    MessageTestKit::RecordingManager recording;
    registerHardwareMonitorMessages(&recording);
    ASSERT_EQ(recording.entries.size(), std::size(kTypes));
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        EXPECT_EQ(recording.entries[i].name, kTypes[i].name);
        EXPECT_EQ(recording.entries[i].iid, QGuid(kTypes[i].iid));
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(QGuid(kTypes[i].iid), &byId));
        EXPECT_STREQ(byId->name(), kTypes[i].name);
        byId->release();
    }
    QIfPtr<IfHardwareMonitorGetLimits> get = make<IfHardwareMonitorGetLimits>();
    ASSERT_TRUE(get);
    EXPECT_EQ(get->res().timeInterval, 0);
    EXPECT_EQ(get->res().limits.minFreeSpace, 0);
    QIfPtr<IfHardwareMonitorGetSensorValues> values = make<IfHardwareMonitorGetSensorValues>();
    ASSERT_TRUE(values);
    EXPECT_TRUE(values->res().values.isEmpty());
}

TEST_F(HardwareMonitorMessages, EveryRecordRoundTripsAndEmptyRecordsAreEmpty)
{
    roundTrip(filled<QHardwareMonitorLimits>());
    roundTrip(filled<QHardwareMonitorSensorValue>());
    roundTrip(filled<QHardwareMonitorGetLimitsRes>());
    roundTrip(filled<QHardwareMonitorSetLimitsReq>());
    roundTrip(filled<QHardwareMonitorGetSensorValuesRes>());
    for (const QJsonObject& empty : { toJson(QHardwareMonitorGetLimitsReq()), toJson(QHardwareMonitorSetLimitsRes()),
             toJson(QHardwareMonitorGetSensorValuesReq()) })
        EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(toXml(QHardwareMonitorSetLimitsRes()), "<HardwareMonitorSetLimitsRes/>");
}

TEST_F(HardwareMonitorMessages, BinarySizesAndAReplyWithoutValuesInEachForm)
{
    EXPECT_EQ(binSize(QHardwareMonitorLimits()), 20);
    EXPECT_EQ(QBinIoWriter::toBytes(filled<QHardwareMonitorGetLimitsRes>()).size(), 24);
    EXPECT_EQ(QBinIoWriter::toBytes(QHardwareMonitorSetLimitsReq()).size(), 24);
    QHardwareMonitorSensorValue value;
    value.sourceName = QStringLiteral("CPU 1");
    EXPECT_EQ(QBinIoWriter::toBytes(value).size(), 31);

    QHardwareMonitorGetSensorValuesRes none;
    EXPECT_EQ(QBinIoWriter::toBytes(none), MessageTestKit::LeBytes().i32(0).b);
    const QByteArray xml = toXml(none);
    EXPECT_TRUE(xml.contains("<values/>") || xml.contains("<values></values>")) << xml.constData();
    EXPECT_EQ(QJsonDocument(toJson(none)).toJson(QJsonDocument::Compact), "{\"values\":[]}");
    QHardwareMonitorGetSensorValuesRes back;
    back.values.append(value);
    ASSERT_TRUE(fromXml(xml, back));
    EXPECT_TRUE(back.values.isEmpty());
    back.values.append(value);
    ASSERT_TRUE(fromJson(toJson(none), back));
    EXPECT_TRUE(back.values.isEmpty());
    QJsonObject notArray { { "values", QJsonObject() } };
    EXPECT_FALSE(fromJson(notArray, back));
    QJsonObject partial { { "values", QJsonArray { QJsonObject { { "hardwareType", 1 } } } } };
    EXPECT_FALSE(fromJson(partial, back)) << "an incomplete sensor object";
}

TEST_F(HardwareMonitorMessages, SetLimitsBodiesOfFourAndSixBytes)
{
    QIfPtr<IfHardwareMonitorSetLimits> four = make<IfHardwareMonitorSetLimits>();
    ASSERT_TRUE(four);
    const QByteArray fourBytes = MessageTestKit::LeBytes().i32(30).b;
    QBinIoReader atField(fourBytes);
    ASSERT_TRUE(four->readRequest(atField));
    EXPECT_EQ(four->req().timeInterval, 30);
    EXPECT_EQ(four->req().limits.hddMaxTemp, 0);
    EXPECT_EQ(four->req().limits.minFreeSpace, 0);
    QIfPtr<IfHardwareMonitorSetLimits> six = make<IfHardwareMonitorSetLimits>();
    const QByteArray sixBytes = fourBytes + QByteArray(2, '\x05');
    QBinIoReader inField(sixBytes);
    EXPECT_FALSE(six->readRequest(inField));

    // A value list cut inside its second item keeps the first and appends no half item.
    QHardwareMonitorGetSensorValuesRes two;
    two.values = { filled<QHardwareMonitorSensorValue>(), filled<QHardwareMonitorSensorValue>() };
    QByteArray bytes = QBinIoWriter::toBytes(two);
    bytes.chop(3);
    QIfPtr<IfHardwareMonitorGetSensorValues> cut = make<IfHardwareMonitorGetSensorValues>();
    QBinIoReader reader(bytes);
    EXPECT_FALSE(cut->readResponse(reader));
    EXPECT_EQ(cut->res().values.size(), 1);
}

TEST_F(HardwareMonitorMessages, XmlLenientNumbersStrictAlarmJsonTypesAndUnusualValues)
{
    QHardwareMonitorGetLimitsRes limits;
    limits.limits.hddMaxTemp = 60;
    limits.limits.cpuMaxTemp = 80;
    QByteArray xml = toXml(limits);
    xml.replace("<hddMaxTemp>60</hddMaxTemp>", "<hddMaxTemp>sixty</hddMaxTemp>");
    QHardwareMonitorGetLimitsRes read;
    ASSERT_TRUE(fromXml(xml, read)) << xml.constData();
    EXPECT_EQ(read.limits.hddMaxTemp, 0);
    EXPECT_EQ(read.limits.cpuMaxTemp, 80);
    QJsonObject json = toJson(limits);
    QJsonObject inner = json["limits"].toObject();
    inner["hddMaxTemp"] = "60";
    json["limits"] = inner;
    EXPECT_FALSE(fromJson(json, read)) << "hddMaxTemp as a string";

    QHardwareMonitorSensorValue alarm;
    alarm.alarm = true;
    for (const char* spelling : { "TRUE", "True", "1" }) {
        SCOPED_TRACE(spelling);
        QByteArray text = toXml(alarm);
        text.replace("<alarm>true</alarm>", QByteArray("<alarm>") + spelling + "</alarm>");
        QHardwareMonitorSensorValue back;
        ASSERT_TRUE(fromXml(text, back)) << text.constData();
        EXPECT_FALSE(back.alarm);
    }

    QHardwareMonitorSensorValue odd;
    odd.sensorType = 7;
    odd.hardwareType = -2;
    odd.value = -4550;
    odd.sourceName = QStringLiteral("odd");
    QHardwareMonitorGetSensorValuesRes list;
    list.values = { odd };
    roundTrip(list);
    QHardwareMonitorGetSensorValuesRes viaXml;
    ASSERT_TRUE(fromXml(toXml(list, true), viaXml));
    ASSERT_EQ(viaXml.values.size(), 1);
    EXPECT_EQ(viaXml.values[0].value, -4550);
    EXPECT_EQ(viaXml.values[0].sensorType, 7);
    const QByteArray qualified = toXml(list, true);
    EXPECT_TRUE(qualified.startsWith("<hardware_monitor_messages:HardwareMonitorGetSensorValuesRes")) << qualified.constData();
    EXPECT_TRUE(qualified.contains("xmlns:hardware_monitor_messages="));
}
