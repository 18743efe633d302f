#include "archive/qarchivemessages.h"

#include "fakeapp.h"

#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QStandardPaths>

// The local-archive family: its 17 types in table order, each record's three forms and sizes.

TEST(ArchiveMessagesRegistration, RowsInTableOrder)
{
    MessageTestKit::RecordingManager manager;
    registerArchiveMessages(&manager);
    registerArchiveMessages(nullptr);
    struct Row
    {
        const char* name;
        const char* iid;
        bool command;
    };
    const Row rows[] = {
        { "ArchiveNotifyChannelListChanged", "{E087313B-21D2-4FDC-B61B-997E9D4BBE91}", false },
        { "ArchiveRecordStartMsg", "{E4EB51FD-9275-4CB0-B2F1-D23B9915EE3A}", false },
        { "ArchiveAddChannel", "{477879B5-F6D9-423E-876C-A0426FD43409}", true },
        { "ArchiveDelChannel", "{E93D285A-966A-47EF-8331-F1065FE02156}", true },
        { "ArchiveGetChannel", "{FAA2F40D-D904-43B2-BD8E-E707148BA75D}", true },
        { "ArchiveGetChannelList", "{A08AF329-6CBB-423C-84FC-E6F27B5E7575}", true },
        { "ArchiveGetStatus", "{647F6D3D-8B54-4321-8489-57DAC0230F46}", true },
        { "ArchiveGetConfig", "{41FC608B-F519-4748-A293-0E3F9A28E289}", true },
        { "ArchiveOpen", "{6CE9746B-9DF6-4747-992D-6C0F3B94E5CA}", true },
        { "ArchiveCancelOperation", "{FEE32037-EE29-45D5-BA97-2DD6DA55E97D}", true },
        { "ArchiveAddPath", "{ABF334AE-43CD-49D5-80E3-4F872F002019}", true },
        { "ArchiveDelPath", "{C52465E9-A79D-43F8-B38B-8158B8BDED37}", true },
        { "ArchiveSetPathSize", "{5B26713C-4F09-4D9C-945E-CF7A902A17AE}", true },
        { "ArchiveCheck", "{54419EE9-3C80-471E-BDBC-5678B7E8142B}", true },
        { "SetSchedulerArchiveRecordAction", "{06050B08-1BEE-4378-A5C9-2425C3F2F9C3}", true },
        { "GetSchedulerArchiveRecordAction", "{A90107C7-95A0-4FD3-AB70-3ADBBCEA4E96}", true },
        { "ArchiveRecordStart", "{76BF2844-A6D0-404E-8089-2E6FE7E467E5}", true },
    };
    ASSERT_EQ(manager.entries.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(manager.entries[i].name, rows[i].name);
        EXPECT_EQ(manager.entries[i].iid, QGuid(rows[i].iid));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(manager.entries[i].allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), rows[i].name);
        EXPECT_EQ(object->isCommand(), rows[i].command);
        void* self = nullptr;
        EXPECT_TRUE(object->queryInterface(QGuid(rows[i].iid), &self));
        if (self)
            static_cast<IfMsgBase*>(msg)->release();
    }

    FakeApp app;
    QIoManager real;
    real.init(&app);
    registerArchiveMessages(&real);
    registerArchiveMessages(&real);
    EXPECT_EQ(real.names().size(), 17);
    IfSetSchedulerArchiveRecordAction* set = nullptr;
    ASSERT_TRUE(real.create(&set));
    EXPECT_EQ(set->auditFlags(), 0);
    set->release();
    // By registry name: the object answers its row's identifier.
    IfMsgBase* byName = nullptr;
    ASSERT_TRUE(real.create("ArchiveCheck", &byName));
    void* check = nullptr;
    EXPECT_TRUE(byName->queryInterface(QGuid("{54419EE9-3C80-471E-BDBC-5678B7E8142B}"), &check));
    static_cast<IfArchiveCheck*>(check)->release();
    byName->release();
    // A fresh status command: empty texts, flags false, numbers 0.
    IfArchiveGetStatus* status = nullptr;
    ASSERT_TRUE(real.create(&status));
    const QArchiveGetStatusRes& res = status->res();
    EXPECT_TRUE(res.status.isEmpty());
    EXPECT_TRUE(res.path.isEmpty());
    EXPECT_FALSE(res.isBusy || res.isOpen || res.isReadOnly || res.isRecOk);
    EXPECT_EQ(res.time1 | res.time2 | res.archiveSize | res.freeBytes | res.freePercent, 0);
    status->release();
    // A new configuration command starts with a cleared response.
    IfArchiveGetConfig* config = nullptr;
    ASSERT_TRUE(real.create(&config));
    EXPECT_TRUE(config->res().masterPath.isEmpty() && config->res().locationPaths.isEmpty()
        && config->res().pathSizesMb.isEmpty());
    config->release();
    real.exit();
}

// Golden bytes from tests/core_messages/kols/golden.py.
TEST(ArchiveMessages, BinarySizesAndBytes)
{
    QArchiveRecordData data;
    data.record.id = "a.1";
    data.record.time = 30;
    data.record.mode = 1;
    data.record.ignoreLimits = true;
    QSetSchedulerArchiveRecordActionReq set;
    set.taskId = "t1";
    set.actionId = "a.2";
    set.channelId = "video.dvr.0";
    set.time = -5;
    set.mode = 2;
    set.ignoreLimits = true;
    QGetSchedulerArchiveRecordActionReq getReq;
    getReq.taskId = "t1";
    getReq.actionId = "a.2";
    QGetSchedulerArchiveRecordActionRes getRes;
    getRes.channelId = "ch";
    getRes.time = qint64(1) << 40;
    getRes.mode = 7;
    struct Case
    {
        const char* what;
        QByteArray written;
        qint64 size;
        int expected;
        const char* hex;
    };
    const Case cases[] = {
        { "record data", QBinIoWriter::toBytes(data), binSize(data), 17 + 2 * 3,
            "0300000061002e0031001e000000000000000100000001" },
        { "set request", QBinIoWriter::toBytes(set), binSize(set), 25 + 2 * (2 + 3 + 11),
            "02000000740031000300000061002e0032000b00000076006900640065006f002e006400760072002e003000fbffffffffffff"
            "ff0200000001" },
        { "get request", QBinIoWriter::toBytes(getReq), binSize(getReq), 8 + 2 * (2 + 3),
            "02000000740031000300000061002e003200" },
        { "get response", QBinIoWriter::toBytes(getRes), binSize(getRes), 17 + 2 * 2,
            "020000006300680000000000000100000700000000" },
        { "empty record data", QBinIoWriter::toBytes(QArchiveRecordData()), binSize(QArchiveRecordData()), 17,
            nullptr },
        { "empty set response", QBinIoWriter::toBytes(QSetSchedulerArchiveRecordActionRes()),
            binSize(QSetSchedulerArchiveRecordActionRes()), 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.size, c.expected);
        ASSERT_EQ(c.written.size(), c.expected);
        EXPECT_EQ(c.written.toHex(), c.hex ? QByteArray(c.hex) : QByteArray(c.expected, '\0').toHex());
    }
    QArchiveRecordData back;
    ASSERT_TRUE(MessageTestKit::fromBinary(QBinIoWriter::toBytes(data), back));
    EXPECT_EQ(toJson(back), toJson(data));
    // A body ending inside time is refused; one ending after the id is accepted.
    QArchiveRecordData shortBody;
    EXPECT_FALSE(MessageTestKit::fromBinary(QBinIoWriter::toBytes(data).left(14), shortBody));
    QArchiveRecordData idOnly;
    ASSERT_TRUE(MessageTestKit::fromBinary(QBinIoWriter::toBytes(data).left(10), idOnly));
    EXPECT_EQ(idOnly.record.id, "a.1");
    EXPECT_EQ(idOnly.record.time, 0);
}

TEST(ArchiveMessages, JsonNestsTheRecordAndKeepsItsKeys)
{
    QArchiveRecordData data;
    data.record.id = "a.1";
    const QJsonObject json = toJson(data);
    EXPECT_EQ(json.keys(), QStringList { "record" });
    EXPECT_EQ(json.value("record").toObject().keys(),
        (QStringList { "id", "ignoreLimits", "mode", "time" })); // QJsonObject sorts its keys
    // "channelId" in the scheduler records, "id" in the recording request.
    QGetSchedulerArchiveRecordActionRes res;
    EXPECT_FALSE(fromJson(QJsonObject { { "id", "x" }, { "time", 1 }, { "mode", 1 }, { "ignoreLimits", true } }, res));
    EXPECT_TRUE(fromJson(
        QJsonObject { { "channelId", "x" }, { "time", 1 }, { "mode", 2.9 }, { "ignoreLimits", true } }, res));
    EXPECT_EQ(res.mode, 2);
    EXPECT_FALSE(fromJson(
        QJsonObject { { "channelId", "x" }, { "time", 1 }, { "mode", "2" }, { "ignoreLimits", true } }, res));
    if (QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "jq not installed";
    EXPECT_EQ(MessageTestKit::jqValue(json, ".record.id"), QJsonValue("a.1"));
    EXPECT_EQ(MessageTestKit::jqValue(json, "."), QJsonValue(json));
}

TEST(ArchiveMessages, XmlRootsAndNestedRecord)
{
    QArchiveRecordData data;
    data.record.id = "a";
    data.record.time = 12;
    const QByteArray plain = MessageTestKit::toXml(data);
    EXPECT_EQ(plain,
        "<ArchiveRecordData><record><id>a</id><time>12</time><mode>0</mode><ignoreLimits>false</ignoreLimits>"
        "</record></ArchiveRecordData>");
    const QByteArray qualified = MessageTestKit::toXml(data, true);
    EXPECT_TRUE(qualified.startsWith("<archive_messages:ArchiveRecordData xmlns:base=")) << qualified.constData();
    EXPECT_TRUE(qualified.contains("<archive_messages:record>"));
    QArchiveRecordData back;
    ASSERT_TRUE(MessageTestKit::fromXml(qualified, back));
    EXPECT_EQ(toJson(back), toJson(data));
    // time letters read as 0; "channelId" against "id".
    QGetSchedulerArchiveRecordActionRes res;
    res.time = 9;
    EXPECT_TRUE(MessageTestKit::fromXml("<GetSchedulerArchiveRecordActionRes><channelId>c</channelId><time>ab</time>"
                                        "<mode>1</mode><ignoreLimits>TRUE</ignoreLimits>"
                                        "</GetSchedulerArchiveRecordActionRes>",
        res));
    EXPECT_EQ(res.time, 0);
    EXPECT_FALSE(res.ignoreLimits);
    EXPECT_FALSE(MessageTestKit::fromXml("<GetSchedulerArchiveRecordActionRes><id>c</id><time>1</time>"
                                         "<mode>1</mode><ignoreLimits>true</ignoreLimits>"
                                         "</GetSchedulerArchiveRecordActionRes>",
        res));
    QSetSchedulerArchiveRecordActionReq set;
    QByteArray setText = MessageTestKit::toXml(set);
    EXPECT_TRUE(setText.startsWith("<SetSchedulerArchiveRecordActionReq>"));
    EXPECT_FALSE(MessageTestKit::fromXml(setText.replace("</ignoreLimits>", "</ignoreLimits><x/>"), set));
    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint not installed";
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint({ plain, qualified,
        MessageTestKit::toXml(QGetSchedulerArchiveRecordActionReq(), true),
        MessageTestKit::toXml(QGetSchedulerArchiveRecordActionRes(), true),
        MessageTestKit::toXml(QSetSchedulerArchiveRecordActionReq(), true),
        MessageTestKit::toXml(QSetSchedulerArchiveRecordActionRes(), true) });
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
}
