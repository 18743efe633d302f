// The central settings store's family: registration in table order, every record through the three
// encodings, the binary sizes, the data-file record of a file's bytes and the table by name.

#include "systemsettings/qsystemsettingsmessages.h"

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
    void set(qint64& v) { v = (qint64(1) << 41) + 5 * seed++; }
    void set(QString& v) { v = QString::fromUtf8("s%1 \xc3\xa9<&>.ini").arg(seed++); }
    void set(QByteArray& v) { v = QByteArray("\x00\x01<&>\xff", 6) + QByteArray::number(seed++); }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

template <class R> void roundTrip(const R& in)
{
    SCOPED_TRACE(toXml(in).constData());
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
    const QJsonDocument parsed = QJsonDocument::fromJson(QJsonDocument(expected).toJson());
    ASSERT_TRUE(fromJson(QJsonValue(parsed.object()), j));
    EXPECT_EQ(toJson(j), expected);
}

const struct
{
    const char* name;
    const char* iid;
} kTypes[] = {
    { "SystemSettingsLoad", "{82E77A61-984E-47D6-B1B0-113A34F5A38F}" },
    { "SystemSettingsSave", "{DE01FEA3-ECC2-49D8-9E4A-62E373F81966}" },
    { "SystemSettingsGetDataFileList", "{EAC4BF28-E29A-4D56-9D4E-FD32C53DC1DD}" },
    { "SystemSettingsLoadDataFile", "{7059349A-213D-4DE3-8F1B-C8ED07892941}" },
    { "SystemSettingsSaveDataFile", "{BA00570F-14DE-4A35-9205-C83F6CB8CCB7}" },
    { "SystemSettingsDeleteDataFile", "{58A2DE73-D83F-49A0-B667-CFAED2D242E3}" },
};

} // namespace

TEST(SystemSettingsMessages, SixCommandsRegisteredInTableOrderAndCreatedByNameAndIdentifier)
{
    MessageTestKit::RecordingManager recording;
    registerSystemSettingsMessages(&recording);
    ASSERT_EQ(recording.entries.size(), std::size(kTypes));
    FakeApp app;
    QIoManager manager;
    manager.init(&app);
    registerSystemSettingsMessages(&manager);
    registerSystemSettingsMessages(&manager); // a second registration changes nothing
    EXPECT_EQ(manager.names().size(), int(std::size(kTypes)));
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        EXPECT_EQ(recording.entries[i].name, kTypes[i].name);
        EXPECT_EQ(recording.entries[i].iid, QGuid(kTypes[i].iid));
        IfMsgBase* byName = nullptr;
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(manager.create(kTypes[i].name, &byName));
        ASSERT_TRUE(manager.create(QGuid(kTypes[i].iid), &byId));
        EXPECT_TRUE(byName->isCommand());
        EXPECT_STREQ(byId->name(), kTypes[i].name);
        byName->release();
        byId->release();
    }
    manager.exit();
}

TEST(SystemSettingsMessages, EveryRecordRoundTripsInEachEncodingAlsoEmpty)
{
    roundTrip(filled<QSettingsFile>());
    roundTrip(filled<QDataFileInfo>());
    roundTrip(filled<QSystemSettingsData>());
    roundTrip(filled<QSystemSettingsLoadRes>());
    roundTrip(filled<QSystemSettingsSaveReq>());
    roundTrip(filled<QSystemSettingsGetDataFileListRes>());
    roundTrip(filled<QSystemSettingsLoadDataFileReq>());
    roundTrip(filled<QSystemSettingsLoadDataFileRes>());
    roundTrip(filled<QSystemSettingsSaveDataFileReq>());
    roundTrip(filled<QSystemSettingsDeleteDataFileReq>());
    // Empty lists are a valid answer: the store holds nothing.
    roundTrip(QSystemSettingsLoadRes());
    roundTrip(QSystemSettingsGetDataFileListRes());
    EXPECT_EQ(QBinIoWriter::toBytes(QSystemSettingsLoadRes()), MessageTestKit::LeBytes().i32(0).i32(0).b);
    for (const QJsonObject& empty : { toJson(QSystemSettingsLoadReq()), toJson(QSystemSettingsSaveRes()),
             toJson(QSystemSettingsGetDataFileListReq()), toJson(QSystemSettingsSaveDataFileRes()),
             toJson(QSystemSettingsDeleteDataFileRes()) })
        EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(QBinIoWriter::toBytes(QSystemSettingsSaveRes()).size(), 0);
}

TEST(SystemSettingsMessages, BinarySizesAndTheShapeOfEachEncoding)
{
    QSystemSettingsGetDataFileListRes list;
    list.files = { systemSettingsFileInfo(QStringLiteral("ab"), "x"), systemSettingsFileInfo(QStringLiteral("c"), "") };
    EXPECT_EQ(QBinIoWriter::toBytes(list).size(), 4 + 2 * 28 + 2 * 3);
    QSystemSettingsSaveDataFileReq save;
    save.name = QStringLiteral("map_background.jpg");
    save.data = QByteArray(100, 'p');
    EXPECT_EQ(QBinIoWriter::toBytes(save).size(), 8 + 2 * save.name.size() + 100);
    QDataFileInfo info;
    info.name = QStringLiteral("a");
    info.size = 1;
    info.lastModified = 2;
    info.checksum = 3;
    EXPECT_EQ(QBinIoWriter::toBytes(info), MessageTestKit::LeBytes().str("a").i64(1).i64(2).i64(3).b);

    QSystemSettingsLoadRes res;
    res.settings.coreSettings = { filled<QSettingsFile>() };
    const QByteArray xml = toXml(res, true);
    EXPECT_TRUE(xml.contains("<system_settings_messages:SystemSettingsLoadRes")) << xml.constData();
    EXPECT_TRUE(xml.contains("xmlns:system_settings_messages=")) << xml.constData();
    EXPECT_TRUE(xml.contains("<system_settings_messages:coreSettings><system_settings_messages:item>"))
        << xml.constData();
    const QJsonObject json = toJson(res);
    EXPECT_EQ(json["settings"].toObject()["coreSettings"].toArray().size(), 1);
    EXPECT_TRUE(json["settings"].toObject()["guiSettings"].toArray().isEmpty());

    // The 64-bit fields are numbers; a string in their place, or children out of order, is refused.
    QDataFileInfo back;
    EXPECT_TRUE(fromJson(QJsonObject { { "name", "a" }, { "size", 1 }, { "lastModified", 2 }, { "checksum", 3 } }, back));
    EXPECT_FALSE(fromJson(QJsonObject { { "name", "a" }, { "size", "1" }, { "lastModified", 2 }, { "checksum", 3 } }, back));
    EXPECT_FALSE(fromXml(QByteArray("<DataFileInfo><size>1</size><name>a</name><lastModified>2</lastModified>"
                                    "<checksum>3</checksum></DataFileInfo>"),
        back));
}

TEST(SystemSettingsMessages, DataFileRecordsOfBytesAndTheTableByName)
{
    const QDataFileInfo empty = systemSettingsFileInfo(QStringLiteral("empty.bin"), QByteArray());
    EXPECT_EQ(empty.size, 0);
    EXPECT_EQ(empty.checksum, 0);
    // CRC-16 of ISO 3309 (X.25), the check value of its catalogue entry.
    const QDataFileInfo check = systemSettingsFileInfo(QStringLiteral("check"), "123456789");
    EXPECT_EQ(check.size, 9);
    EXPECT_EQ(check.checksum, 0x906E);

    QDataFileInfo first = check;
    first.size = 1;
    const QList<QDataFileInfo> table = systemSettingsFilesByName({ first, empty, check });
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table[0].name, "check");
    EXPECT_EQ(table[0].size, 9) << "the later entry of one name wins";
    EXPECT_EQ(table[1].name, "empty.bin");
}

TEST(SystemSettingsMessages, SettingsFileDataIsTheQCompressForm)
{
    const QByteArray plain("[layouts]\nitem=1\n");
    QSettingsFile file;
    file.name = QStringLiteral("layouts.ini");
    file.data = qCompress(plain);
    // 4-byte big-endian length of the plain bytes, then a zlib stream (default level: 0x78 0x9C).
    ASSERT_GE(file.data.size(), 6);
    EXPECT_EQ(file.data.left(4), QByteArray::fromHex("00000011"));
    EXPECT_EQ(file.data.mid(4, 2), QByteArray::fromHex("789c"));
    QSettingsFile back;
    ASSERT_TRUE(fromBinary(QBinIoWriter::toBytes(file), back));
    EXPECT_EQ(qUncompress(back.data), plain);
}
