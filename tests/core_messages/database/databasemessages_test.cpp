// The database family: its 13 commands in catalogue order with their names, identifiers and fresh
// records; every record in its binary, JSON and XML forms at its byte count; the body rules of the
// binary form and the strict JSON and XML readers.

#include "database/qdatabasemessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

namespace {

struct DbFill : MessageTestKit::FillBase<DbFill>
{
    using FillBase<DbFill>::set;
    void set(QString& s) { s = QStringLiteral("d%1\u00e9").arg(seed++); }
    void set(qint32& v) { v = -7 * seed++; }
    void set(qint64& v) { v = (qint64(seed++) << 41) + 3; }
    void set(bool& b) { b = true; }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, DbFill>(); }

struct Forms
{
    QByteArray binary;
    QByteArray xml;
    QByteArray qualified;
};

// Every form reads back to the same record (compared through its binary form).
template <class T> Forms roundTrip(const T& record)
{
    Forms f;
    f.binary = QBinIoWriter::toBytes(record);
    EXPECT_EQ(f.binary.size(), binSize(record));
    f.xml = MessageTestKit::toXml(record);
    f.qualified = MessageTestKit::toXml(record, true);
    T fromBinary, fromJsonValue, fromXml, fromQualified;
    EXPECT_TRUE(MessageTestKit::fromBinary(f.binary, fromBinary));
    EXPECT_TRUE(fromJson(toJson(record), fromJsonValue));
    EXPECT_TRUE(MessageTestKit::fromXml(f.xml, fromXml)) << f.xml.constData();
    EXPECT_TRUE(MessageTestKit::fromXml(f.qualified, fromQualified)) << f.qualified.constData();
    for (const T* back : { &fromBinary, &fromJsonValue, &fromXml, &fromQualified })
        EXPECT_EQ(QBinIoWriter::toBytes(*back), f.binary);
    return f;
}

qint64 t(const QString& s) { return 2 * s.size(); }

struct CatalogueRow
{
    const char* name;
    const char* iid;
};

const CatalogueRow catalogue[] = {
    { "DbSetDatabase", "{BD1B654C-511B-4706-B846-44C3FA6B94A5}" },
    { "DbGetDatabase", "{00B17DF7-305C-4567-87C7-8F3043D98D8E}" },
    { "DbGetStatus", "{5830D4B1-E5BB-41B0-A6D7-B82F3262BF05}" },
    { "DbGetPluginList", "{B3F2BAAF-EADC-43B9-825B-BE6B610BB5D5}" },
    { "DbStartClean", "{4289C077-0500-4F54-BB61-8C9BBC082CF8}" },
    { "DbScheduleClean", "{D2A31067-C840-45B8-8110-8F62AB5596B4}" },
    { "DbGetCleanupConfig", "{181E9BEA-8C71-4479-A42C-3437BCF14E7E}" },
    { "DbStartBackup", "{7B18E976-2803-4263-B921-DC371222A564}" },
    { "DbCancelBackup", "{693EB7D6-6587-46BF-A60E-4E5DAE56C3A4}" },
    { "DbGetBackupState", "{8B666514-03CD-432D-90B5-4D654E700EC7}" },
    { "DbSetBackupDatabase", "{4192807B-ECA3-4967-BF4A-348C2CC1849D}" },
    { "DbGetBackupDatabase", "{EEA377B7-945A-4EFF-98AB-1A9772CD9776}" },
    { "DbConvertAccessDatabase", "{BB2F5802-69B6-4E28-98FA-33D807458FD3}" },
};

QByteArray hex(const QByteArray& b) { return b.toHex(' '); }

} // namespace

TEST(DatabaseMessagesRegistration, CatalogueOrderNamesAndIdentifiers)
{
    MessageTestKit::RecordingManager recording;
    registerDatabaseMessages(&recording);
    ASSERT_EQ(recording.entries.size(), std::size(catalogue));
    for (size_t i = 0; i < std::size(catalogue); ++i) {
        SCOPED_TRACE(catalogue[i].name);
        EXPECT_EQ(recording.entries[i].name, catalogue[i].name);
        EXPECT_EQ(recording.entries[i].iid, QGuid(catalogue[i].iid));
    }
    // The mixed-endian layout: the first group's bytes come low first.
    EXPECT_EQ(QGuid(catalogue[3].iid).toBytes().left(4), QByteArray::fromHex("afbaf2b3"));

    FakeApp app;
    QIoManager real;
    real.init(&app);
    registerDatabaseMessages(&real);
    registerDatabaseMessages(&real);
    EXPECT_EQ(real.names().size(), 13);
    for (const CatalogueRow& row : catalogue) {
        SCOPED_TRACE(row.name);
        IfMsgBase* byName = nullptr;
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(real.create(row.name, &byName));
        ASSERT_TRUE(real.create(QGuid(row.iid), &byId));
        auto a = QIfPtr<IfMsgBase>::adopt(byName);
        auto b = QIfPtr<IfMsgBase>::adopt(byId);
        EXPECT_STREQ(a->name(), row.name);
        EXPECT_STREQ(b->name(), row.name);
        EXPECT_EQ(*a->interfaceId(), QGuid(row.iid));
        EXPECT_TRUE(a->isCommand());
        EXPECT_EQ(a->auditFlags(), 0);
        for (const CatalogueRow& other : catalogue) {
            void* self = nullptr;
            const bool found = a->queryInterface(QGuid(other.iid), &self);
            EXPECT_EQ(found, &other == &row) << other.name;
            if (found)
                static_cast<IfMsgBase*>(self)->release();
        }
    }

    // Fresh commands hold their defaults: empty strings, port 0, type 0.
    IfDbSetDatabase* set = nullptr;
    ASSERT_TRUE(real.create(&set));
    EXPECT_EQ(hex(QBinIoWriter::toBytes(set->req())), hex(QByteArray(28, '\0')));
    EXPECT_FALSE(set->res().result);
    set->release();
    IfDbConvertAccessDatabase* convert = nullptr;
    ASSERT_TRUE(real.create(&convert));
    EXPECT_TRUE(convert->req().path.isEmpty());
    EXPECT_EQ(convert->res().itemCount, 0);
    convert->release();
    real.exit();
}

TEST(DatabaseMessages, EveryRecordRoundTripsAtItsSize)
{
    struct SizeRow
    {
        const char* record;
        Forms forms;
        qint64 expected;
    };
    const auto config = filled<QDatabaseConfig>();
    const qint64 configStrings
        = t(config.name) + t(config.host) + t(config.user) + t(config.password) + t(config.options);
    const auto plugins = filled<QGetPluginsResponse>();
    qint64 pluginBytes = 4;
    for (const QDatabasePluginInfo& p : plugins.pluginList)
        pluginBytes += 8 + t(p.name) + t(p.description);
    const auto backup = filled<QStartBackupRequest>();
    qint64 backupBytes = 21;
    for (const QString& n : backup.pluginList)
        backupBytes += 4 + t(n);
    const auto state = filled<QGetBackupStateResponse>();
    const SizeRow rows[] = {
        { "QDatabaseConfig", roundTrip(config), 24 + configStrings },
        { "QDatabasePluginInfo", roundTrip(filled<QDatabasePluginInfo>()),
            8 + t(filled<QDatabasePluginInfo>().name) + t(filled<QDatabasePluginInfo>().description) },
        { "QSetDatabaseRequest", roundTrip(filled<QSetDatabaseRequest>()), 28 + configStrings },
        { "QSetDatabaseResponse", roundTrip(filled<QSetDatabaseResponse>()),
            5 + t(filled<QSetDatabaseResponse>().errorString) },
        { "QGetDatabaseRequest", roundTrip(QGetDatabaseRequest()), 0 },
        { "QGetDatabaseResponse", roundTrip(filled<QGetDatabaseResponse>()), 29 + configStrings },
        { "QGetStatusRequest", roundTrip(QGetStatusRequest()), 0 },
        { "QGetStatusResponse", roundTrip(filled<QGetStatusResponse>()),
            5 + t(filled<QGetStatusResponse>().errorString) },
        { "QGetPluginsRequest", roundTrip(QGetPluginsRequest()), 0 },
        { "QGetPluginsResponse", roundTrip(plugins), pluginBytes },
        { "QStartCleanRequest", roundTrip(filled<QStartCleanRequest>()), 8 },
        { "QStartCleanResponse", roundTrip(filled<QStartCleanResponse>()),
            4 + t(filled<QStartCleanResponse>().errorString) },
        { "QScheduleCleanRequest", roundTrip(filled<QScheduleCleanRequest>()), 12 },
        { "QScheduleCleanResponse", roundTrip(QScheduleCleanResponse()), 0 },
        { "QGetCleanupConfigReq", roundTrip(QGetCleanupConfigReq()), 0 },
        { "QGetCleanupConfigRes", roundTrip(filled<QGetCleanupConfigRes>()), 12 },
        { "QStartBackupRequest", roundTrip(backup), backupBytes },
        { "QStartBackupResponse", roundTrip(filled<QStartBackupResponse>()),
            4 + t(filled<QStartBackupResponse>().errorString) },
        { "QCancelBackupRequest", roundTrip(QCancelBackupRequest()), 0 },
        { "QCancelBackupResponse", roundTrip(QCancelBackupResponse()), 0 },
        { "QGetBackupStateRequest", roundTrip(QGetBackupStateRequest()), 0 },
        { "QGetBackupStateResponse", roundTrip(state), 9 + t(state.message) },
        { "QSetBackupDatabaseRequest", roundTrip(filled<QSetBackupDatabaseRequest>()), 28 + configStrings },
        { "QSetBackupDatabaseResponse", roundTrip(QSetBackupDatabaseResponse()), 0 },
        { "QGetBackupDatabaseRequest", roundTrip(QGetBackupDatabaseRequest()), 0 },
        { "QGetBackupDatabaseResponse", roundTrip(filled<QGetBackupDatabaseResponse>()), 29 + configStrings },
        { "QConvertAccessDatabaseRequest", roundTrip(filled<QConvertAccessDatabaseRequest>()),
            4 + t(filled<QConvertAccessDatabaseRequest>().path) },
        { "QConvertAccessDatabaseResponse", roundTrip(filled<QConvertAccessDatabaseResponse>()), 4 },
    };
    ASSERT_GE(plugins.pluginList.size(), 2);
    ASSERT_GE(backup.pluginList.size(), 2);
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.record);
        EXPECT_EQ(row.forms.binary.size(), row.expected);
        const QByteArray root = QByteArray(row.record).mid(1);
        EXPECT_TRUE(row.forms.xml.startsWith("<" + root + ">") || row.forms.xml == "<" + root + "/>")
            << row.forms.xml.constData();
        EXPECT_TRUE(row.forms.qualified.startsWith("<database_messages:" + root + " xmlns:base=\"http"))
            << row.forms.qualified.constData();
    }
}

TEST(DatabaseMessages, BinaryFormsSpelledOut)
{
    QScheduleCleanRequest schedule;
    schedule.days = 7;
    schedule.hour = 23;
    schedule.minute = 50;
    EXPECT_EQ(hex(QBinIoWriter::toBytes(schedule)), "07 00 00 00 17 00 00 00 32 00 00 00");

    EXPECT_EQ(QBinIoWriter::toBytes(QStartCleanRequest()), QByteArray(8, '\0'));
    QStartBackupRequest backup;
    backup.cleanup = true;
    EXPECT_EQ(hex(QBinIoWriter::toBytes(backup)), hex(QByteArray("\x01") + QByteArray(20, '\0')));

    QDatabaseConfig config { "ev", "h", "u", "pw", 1433, "" };
    QSetDatabaseRequest set { config, 0 };
    EXPECT_EQ(hex(QBinIoWriter::toBytes(set)),
        hex(MessageTestKit::LeBytes().str("ev").str("h").str("u").str("pw").i32(1433).str("").i32(0).b));
    QGetPluginsResponse plugins;
    plugins.pluginList = { { "DvrStorageDatabase", "DVR Database" } };
    EXPECT_EQ(hex(QBinIoWriter::toBytes(plugins)),
        hex(MessageTestKit::LeBytes().i32(1).str("DvrStorageDatabase").str("DVR Database").b));

    // The writer fails on a buffer that is one byte short.
    QByteArray shortBuffer(11, '\0');
    QBinIoWriter writer(shortBuffer.data(), shortBuffer.data() + shortBuffer.size());
    EXPECT_FALSE(writer.write(schedule));
}

TEST(DatabaseMessages, BinaryBodiesEndAtFieldsNotInsideThem)
{
    struct Body
    {
        const char* what;
        QByteArray bytes;
        bool ok;
    };
    // GetStatusResponse: openAndReady, then errorString.
    const Body status[] = {
        { "empty", QByteArray(), true },
        { "flag only", QByteArray("\x01", 1), true },
        { "inside the count", QByteArray("\x01\x05\x00", 3), false },
        { "count without its characters", MessageTestKit::LeBytes().flag(true).i32(2).b, false },
        { "count beyond the body", MessageTestKit::LeBytes().flag(true).i32(100).b, false },
        { "half a character", MessageTestKit::LeBytes().flag(true).i32(1).b + 'x', false },
        { "whole", MessageTestKit::LeBytes().flag(false).str("closed").b, true },
    };
    for (const Body& body : status) {
        SCOPED_TRACE(body.what);
        QGetStatusResponse read;
        EXPECT_EQ(MessageTestKit::fromBinary(body.bytes, read), body.ok);
        if (body.ok && body.bytes.size() == 1) {
            EXPECT_TRUE(read.openAndReady);
            EXPECT_TRUE(read.errorString.isEmpty());
        }
    }
    QStartCleanRequest empty;
    ASSERT_TRUE(MessageTestKit::fromBinary(QByteArray(), empty));
    EXPECT_EQ(empty.to, 0);
    QStartBackupRequest emptyBackup;
    ASSERT_TRUE(MessageTestKit::fromBinary(QByteArray(), emptyBackup));
    EXPECT_EQ(QBinIoWriter::toBytes(emptyBackup), QBinIoWriter::toBytes(QStartBackupRequest()));
    QStartCleanRequest halfTo;
    EXPECT_FALSE(MessageTestKit::fromBinary(QByteArray(5, '\1'), halfTo));

    // The same rule through a command's own request reader.
    FakeApp app;
    QIoManager manager;
    manager.init(&app);
    registerDatabaseMessages(&manager);
    IfDbGetStatus* cmd = nullptr;
    ASSERT_TRUE(manager.create(&cmd));
    {
        // The reader does not own its bytes.
        const QByteArray flagOnly("\x01", 1);
        const QByteArray insideCount("\x01\x05\x00", 3);
        QBinIoReader ok(flagOnly);
        EXPECT_TRUE(cmd->readResponse(ok));
        EXPECT_TRUE(cmd->res().openAndReady);
        QBinIoReader bad(insideCount);
        EXPECT_FALSE(cmd->readResponse(bad));
    }
    cmd->release();
    manager.exit();

    // A list cut in its third entry is refused, keeps two, and replaces what was there; a body that
    // ends after a whole field is taken.
    QGetPluginsResponse plugins;
    plugins.pluginList = { { "old", "" } };
    const QByteArray cut
        = MessageTestKit::LeBytes().i32(3).str("a").str("A").str("b").str("B").i32(4).raw("c").b;
    EXPECT_FALSE(MessageTestKit::fromBinary(cut, plugins));
    ASSERT_EQ(plugins.pluginList.size(), 2);
    EXPECT_EQ(plugins.pluginList[1].description, "B");
    QGetBackupStateResponse upToMessage;
    upToMessage.progress = 9;
    EXPECT_TRUE(MessageTestKit::fromBinary(MessageTestKit::LeBytes().flag(true).str("done").b, upToMessage));
    EXPECT_EQ(upToMessage.message, "done");
    EXPECT_EQ(upToMessage.progress, 9);
    QGetPluginsResponse negative;
    negative.pluginList = { { "old", "" } };
    EXPECT_TRUE(MessageTestKit::fromBinary(MessageTestKit::LeBytes().i32(-1).b, negative));
    EXPECT_TRUE(negative.pluginList.isEmpty());

    // A field-less record ignores whatever bytes follow.
    QCancelBackupRequest none;
    const QByteArray junkBytes("\xff\xff\xff", 3);
    QBinIoReader junk(junkBytes);
    EXPECT_TRUE(junk.read(none));
}

TEST(DatabaseMessages, JsonReadersAreStrict)
{
    QScheduleCleanRequest schedule;
    EXPECT_FALSE(fromJson(QJsonObject { { "days", "7" }, { "hour", 23 }, { "minute", 50 } }, schedule));
    ASSERT_TRUE(fromJson(
        QJsonObject { { "days", 7.9 }, { "hour", 23 }, { "minute", 50 }, { "extra", 1 } }, schedule));
    EXPECT_EQ(schedule.days, 7);
    EXPECT_EQ(schedule.minute, 50);

    // A missing key keeps what came before it; the nested info is an object of its own.
    QSetDatabaseRequest set;
    QJsonObject json = toJson(QSetDatabaseRequest { QDatabaseConfig { "n", "h", "u", "p", 1, "" }, 1 });
    EXPECT_EQ(json.value("info").toObject().value("port").toInt(), 1);
    QJsonObject noType = json;
    noType.remove("type");
    EXPECT_FALSE(fromJson(noType, set));
    EXPECT_EQ(set.info.host, "h");
    QJsonObject badInfo = json;
    badInfo.insert("info", QJsonObject { { "name", "x" } });
    EXPECT_FALSE(fromJson(badInfo, set));
    QSetDatabaseResponse result;
    EXPECT_FALSE(fromJson(QJsonObject { { "result", 1 }, { "errorString", "" } }, result));

    // The plugin list: an object in place of the array fails untouched; the third entry failing keeps two.
    QGetPluginsResponse plugins;
    plugins.pluginList = { { "old", "" } };
    EXPECT_FALSE(fromJson(QJsonObject { { "pluginList", QJsonObject() } }, plugins));
    ASSERT_EQ(plugins.pluginList.size(), 1);
    const QJsonObject entry { { "name", "a" }, { "description", "A" } };
    const QJsonObject noDescription { { "name", "c" } };
    EXPECT_FALSE(fromJson(
        QJsonObject { { "pluginList", QJsonArray { entry, entry, noDescription, entry } } }, plugins));
    EXPECT_EQ(plugins.pluginList.size(), 2);
    QStartBackupRequest backup;
    EXPECT_FALSE(fromJson(QJsonObject { { "cleanup", true }, { "from", 0 }, { "to", 1 },
                              { "pluginList", QJsonArray { "a", 2 } } },
        backup));
    EXPECT_EQ(backup.pluginList, QStringList { "a" });

    QCancelBackupRequest fieldless;
    EXPECT_TRUE(fromJson(QJsonValue("text"), fieldless));
    EXPECT_EQ(toJson(fieldless), QJsonObject());
    QStartCleanRequest clean;
    clean.to = 1735430400123;
    QStartCleanRequest back;
    ASSERT_TRUE(fromJson(toJson(clean), back));
    EXPECT_EQ(back.to, 1735430400123);
}

TEST(DatabaseMessages, XmlReadersKeepOrderAndValues)
{
    QSetDatabaseResponse result;
    ASSERT_TRUE(MessageTestKit::fromXml(
        "<SetDatabaseResponse><result>1</result><errorString/></SetDatabaseResponse>", result));
    EXPECT_FALSE(result.result);
    ASSERT_TRUE(MessageTestKit::fromXml(
        "<SetDatabaseResponse><result>true</result><errorString>x</errorString></SetDatabaseResponse>",
        result));
    EXPECT_TRUE(result.result);

    const QByteArray cancel = MessageTestKit::toXml(QCancelBackupRequest(), true);
    EXPECT_TRUE(cancel.startsWith("<database_messages:CancelBackupRequest xmlns:base=\""))
        << cancel.constData();
    EXPECT_TRUE(cancel.endsWith("/wsdl/database_messages\"/>")) << cancel.constData();
    EXPECT_EQ(cancel.count("xmlns:"), 3);
    EXPECT_LT(cancel.indexOf("xmlns:common"), cancel.indexOf("xmlns:database_messages"));

    QSetBackupDatabaseRequest set { QDatabaseConfig { "n", "h", "u", "p", 5, "" }, 0 };
    const QByteArray plain = MessageTestKit::toXml(set);
    EXPECT_TRUE(plain.startsWith("<SetBackupDatabaseRequest><info><name>n</name><host>h</host>"))
        << plain.constData();
    const QByteArray qualified = MessageTestKit::toXml(set, true);
    EXPECT_TRUE(
        qualified.contains("<database_messages:info><database_messages:name>n</database_messages:name>"))
        << qualified.constData();
    // The same fields under the other root fail.
    QSetDatabaseRequest other;
    EXPECT_FALSE(MessageTestKit::fromXml(plain, other));

    QGetPluginsResponse plugins;
    plugins.pluginList = { { "a", "A" }, { "b", "B" }, { "c", "C" } };
    const QByteArray list = MessageTestKit::toXml(plugins);
    EXPECT_TRUE(list.contains("<pluginList><item><name>a</name><description>A</description></item>"))
        << list.constData();
    struct Edit
    {
        const char* what;
        QByteArray from;
        QByteArray to;
        bool ok;
        int kept;
    };
    const Edit edits[] = {
        { "unchanged", "", "", true, 3 },
        { "third misspelt", "<name>c</name>", "<nome>c</nome>", false, 2 },
        { "order", "<name>b</name><description>B</description>", "<description>B</description><name>b</name>",
            false, 1 },
        { "extra child", "</pluginList>", "</pluginList><x/>", false, 3 },
        { "comment", "<pluginList>", "<!-- c --><pluginList>", true, 3 },
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        QByteArray text = list;
        if (!e.from.isEmpty()) {
            ASSERT_TRUE(text.contains(e.from));
            text.replace(e.from, e.to);
        }
        QGetPluginsResponse read;
        EXPECT_EQ(MessageTestKit::fromXml(text, read), e.ok) << text.constData();
        EXPECT_EQ(read.pluginList.size(), e.kept);
    }

    QScheduleCleanRequest schedule;
    ASSERT_TRUE(MessageTestKit::fromXml(
        "<ScheduleCleanRequest><days>x</days><hour>23</hour><minute>50</minute></ScheduleCleanRequest>",
        schedule));
    EXPECT_EQ(schedule.days, 0);
    EXPECT_EQ(schedule.hour, 23);
    QCancelBackupResponse none;
    EXPECT_TRUE(MessageTestKit::fromXml("<CancelBackupResponse/>", none));
    EXPECT_FALSE(MessageTestKit::fromXml("<CancelBackupResponse><x/></CancelBackupResponse>", none));
    EXPECT_FALSE(MessageTestKit::fromXml("<CancelBackupRequest/>", none));
    QStartCleanRequest big;
    big.to = (qint64(1) << 53) + 1;
    QStartCleanRequest bigBack;
    ASSERT_TRUE(MessageTestKit::fromXml(MessageTestKit::toXml(big), bigBack));
    EXPECT_EQ(bigBack.to, big.to);
}
