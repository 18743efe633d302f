// The remote-settings family: registration order and creation, the three forms of every record,
// and the family's edge cases (the 01 00 00 00 00 form, JSON kinds and truncation, XML booleans and
// hexadecimal contents, lists of different lengths, short binary payloads).

#include "remotesettings/qremotesettingsmessages.h"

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

using MessageTestKit::LeBytes;
using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

struct TypeRow
{
    const char* name;
    const char* iid;
};

const TypeRow kTypes[] = {
    { "RemoteSettingsGetConfig", "{65293619-EA72-4AA3-B356-49C306759D63}" },
    { "RemoteSettingsSetConfig", "{353A019F-BF48-4B4A-AD74-28BAF1F22BEE}" },
    { "RemoteSettingsGetFileList", "{CF3BA45B-BCCF-4125-B0AE-7E3508939CCD}" },
    { "RemoteSettingsGetFile", "{DA0ED5F5-51B9-4380-809B-41BC674C54E1}" },
    { "RemoteSettingsSaveFileCmd", "{F10F54A1-1661-4BFC-8BFC-8C9B81DDFDD6}" },
};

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

QRemoteSettingsFileInfo info(qint32 size, qint64 date, const QString& dir) { return { size, date, dir }; }

QSaveFileRequest saveRequest()
{
    QSaveFileRequest r;
    r.fileId = QStringLiteral("cfg/a.ini");
    r.fileInfo = info(3, 1600000000123, QStringLiteral("cfg"));
    r.contents = QByteArray("\x00\xff\x10", 3);
    return r;
}

} // namespace

TEST(RemoteSettingsMessages, FiveCommandsRegisteredInTableOrderAndCreatedByNameAndIdentifier)
{
    MessageTestKit::RecordingManager recording;
    registerRemoteSettingsMessages(&recording);
    registerRemoteSettingsMessages(nullptr);
    ASSERT_EQ(recording.entries.size(), std::size(kTypes));
    FakeApp app;
    QIoManager manager;
    manager.init(&app);
    registerRemoteSettingsMessages(&manager);
    registerRemoteSettingsMessages(&manager);
    EXPECT_EQ(manager.names().size(), int(std::size(kTypes)));
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        EXPECT_EQ(recording.entries[i].name, kTypes[i].name);
        EXPECT_EQ(recording.entries[i].iid, QGuid(kTypes[i].iid));
        IfMsgBase* a = nullptr;
        ASSERT_TRUE(manager.create(kTypes[i].name, &a));
        auto created = QIfPtr<IfMsgBase>::adopt(a);
        EXPECT_STREQ(created->name(), kTypes[i].name);
        EXPECT_TRUE(created->isCommand());
        EXPECT_EQ(*created->interfaceId(), QGuid(kTypes[i].iid));
    }
    manager.exit();
}

TEST(RemoteSettingsMessages, EveryRecordRoundTripsWithItsSize)
{
    QRemoteSettingsGetConfigRes config { true, QStringLiteral("/etc/hux") };
    roundTrip(config);
    EXPECT_EQ(binSize(config), 5 + 2 * 8);
    roundTrip(QRemoteSettingsSetConfigReq { false, QStringLiteral("x") });
    QRemoteSettingsGetFileListResponse list;
    list.nameList = QStringList { QStringLiteral("a.ini"), QStringLiteral("b.ini"), QStringLiteral("c") };
    list.infoList = { info(1, 2, QStringLiteral("d")) };
    roundTrip(list);
    EXPECT_EQ(binSize(list), 4 + (4 + 10) + (4 + 10) + (4 + 2) + 4 + (16 + 2));
    roundTrip(QRemoteSettingsGetFileRequest { QStringLiteral("id") });
    roundTrip(QRemoteSettingsGetFileResponse { QStringLiteral("dir"), QByteArray("\x01\x02", 2) });
    EXPECT_EQ(binSize(QRemoteSettingsGetFileResponse { QStringLiteral("dir"), QByteArray(5, 'x') }), 8 + 6 + 5);
    roundTrip(saveRequest());
    EXPECT_EQ(binSize(saveRequest()), 24 + 2 * 9 + 2 * 3 + 3);
    roundTrip(QRemoteSettingsGetConfigReq());
    roundTrip(QSaveFileResponse());
    roundTrip(QRemoteSettingsSetConfigRes());
    roundTrip(QRemoteSettingsGetFileListRequest());
}

TEST(RemoteSettingsMessages, BinaryEdgeCases)
{
    EXPECT_EQ(QBinIoWriter::toBytes(QRemoteSettingsGetConfigRes { true, QString() }), QByteArray("\x01\x00\x00\x00\x00", 5));
    EXPECT_EQ(QBinIoWriter::toBytes(saveRequest()),
        LeBytes().str("cfg/a.ini").i32(3).i64(1600000000123).str("cfg").data(QByteArray("\x00\xff\x10", 3)).b);

    // A file list that ends right after its names: success, the info list as it was.
    QRemoteSettingsGetFileListResponse names;
    EXPECT_TRUE(fromBinary(LeBytes().i32(2).str("a").str("b").b, names));
    EXPECT_EQ(names.nameList, QStringList({ "a", "b" }));
    EXPECT_TRUE(names.infoList.isEmpty());

    // A save request cut inside its contents fails, at every cut from the first byte to the last.
    const QByteArray whole = QBinIoWriter::toBytes(saveRequest());
    for (int cut = whole.size() - 3 + 1; cut < whole.size(); ++cut) {
        QSaveFileRequest r;
        EXPECT_FALSE(fromBinary(whole.left(cut), r)) << cut;
    }
}

TEST(RemoteSettingsMessages, JsonEdgeCases)
{
    EXPECT_EQ(toJson(QRemoteSettingsGetConfigRes { true, QString() }),
        QJsonObject({ { "enabled", true }, { "path", "" } }));
    QRemoteSettingsGetConfigRes res;
    EXPECT_FALSE(fromJson(QJsonObject { { "enabled", 1 }, { "path", "" } }, res));
    EXPECT_FALSE(fromJson(QJsonObject { { "enabled", true } }, res)) << "missing path";

    QRemoteSettingsFileInfo fi;
    ASSERT_TRUE(fromJson(QJsonObject { { "size", 12.9 }, { "date", -3.7 }, { "dir", "d" } }, fi));
    EXPECT_EQ(fi.size, 12);
    EXPECT_EQ(fi.date, -3);

    // The same two bytes travel as Base64 in JSON and as hexadecimal in XML.
    QRemoteSettingsGetFileResponse bytes { QString(), QByteArray("\x00\xff", 2) };
    EXPECT_EQ(toJson(bytes).value("contents").toString(), QStringLiteral("AP8="));
    EXPECT_TRUE(toXml(bytes).contains("<contents>00ff</contents>"));

    for (const QJsonValue& any : { QJsonValue(QJsonArray()), QJsonValue("s"), QJsonValue() }) {
        QRemoteSettingsGetConfigReq a;
        QSaveFileResponse b;
        EXPECT_TRUE(fromJson(any, a));
        EXPECT_TRUE(fromJson(any, b));
    }

    // Lists of different lengths, and a bad info entry keeps those before it.
    QRemoteSettingsGetFileListResponse list;
    ASSERT_TRUE(fromJson(QJsonObject { { "nameList", QJsonArray { "a" } },
                             { "infoList", QJsonArray { toJson(info(1, 1, "x")), toJson(info(2, 2, "y")) } } },
        list));
    EXPECT_EQ(list.nameList.size(), 1);
    EXPECT_EQ(list.infoList.size(), 2);
    EXPECT_FALSE(fromJson(QJsonObject { { "nameList", QJsonArray { "a" } },
                              { "infoList", QJsonArray { toJson(info(1, 1, "x")), QJsonObject { { "size", "2" } } } } },
        list));
    EXPECT_EQ(list.infoList.size(), 1);
}

TEST(RemoteSettingsMessages, XmlEdgeCases)
{
    struct Case
    {
        const char* enabled;
        bool expected;
    };
    for (const Case& c : { Case { "true", true }, Case { "True", false }, Case { "1", false }, Case { "", false } }) {
        SCOPED_TRACE(c.enabled);
        QRemoteSettingsSetConfigReq r;
        ASSERT_TRUE(fromXml(QByteArray("<RemoteSettingsSetConfigReq><enabled>") + c.enabled
                + "</enabled><path>p</path></RemoteSettingsSetConfigReq>",
            r));
        EXPECT_EQ(r.enabled, c.expected);
    }
    QRemoteSettingsGetFileResponse file;
    ASSERT_TRUE(fromXml("<RemoteSettingsGetFileResponse><dir/><contents>00ff</contents></RemoteSettingsGetFileResponse>", file));
    EXPECT_EQ(file.contents, QByteArray("\x00\xff", 2));
    QSaveFileRequest save;
    ASSERT_TRUE(fromXml("<SaveFileRequest><fileId>f</fileId><fileInfo><size>x</size><date>12</date><dir>d</dir>"
                        "</fileInfo><contents>41</contents></SaveFileRequest>",
        save));
    EXPECT_EQ(save.fileInfo.size, 0) << "text that is no number reads 0";
    EXPECT_EQ(save.fileInfo.date, 12);
    EXPECT_EQ(save.contents, "A");

    // Roots without "RemoteSettings" for the save pair; order and the list items are strict.
    EXPECT_TRUE(toXml(QSaveFileResponse()).startsWith("<SaveFileResponse"));
    EXPECT_TRUE(toXml(QRemoteSettingsGetConfigReq(), true).startsWith("<remote_settings_messages:RemoteSettingsGetConfigReq"));
    EXPECT_TRUE(toXml(QRemoteSettingsGetConfigReq(), true).contains("/wsdl/remote_settings_messages\""));
    QRemoteSettingsGetFileListResponse list;
    EXPECT_FALSE(fromXml("<RemoteSettingsGetFileListResponse><infoList/><nameList/></RemoteSettingsGetFileListResponse>", list));
    EXPECT_FALSE(fromXml("<RemoteSettingsGetFileListResponse><nameList><name>a</name></nameList><infoList/>"
                         "</RemoteSettingsGetFileListResponse>",
        list));
    EXPECT_FALSE(fromXml("<RemoteSettingsGetConfigRes><enabled>true</enabled><path>p</path></RemoteSettingsGetConfigRes>",
        *std::make_unique<QRemoteSettingsSetConfigReq>())) << "another root";
}

TEST(RemoteSettingsMessages, BodiesAreReadByXmllintAndJq)
{
    QRemoteSettingsGetFileListResponse list;
    list.nameList = QStringList { QStringLiteral("a&b") };
    list.infoList = { info(1, 2, QStringLiteral("<d>")) };
    const MessageTestKit::ToolResult lint
        = MessageTestKit::runXmllint({ toXml(list), toXml(list, true), toXml(saveRequest(), true) });
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    EXPECT_EQ(MessageTestKit::jqValue(toJson(saveRequest()), ".fileInfo.date"), QJsonValue(1600000000123.0));
}
