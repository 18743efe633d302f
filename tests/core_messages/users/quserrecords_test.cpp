#include "users/quserrecords.h"

#include "messagetestkit.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>

TEST(UserRecords, SizesDefaultsAndAddresses)
{
    EXPECT_EQ(binSize(QUserData()), 44);
    EXPECT_EQ(binSize(QUserGroupData()), 41);
    EXPECT_EQ(binSize(QUserDeviceData()), 14);
    EXPECT_EQ(binSize(QUserTypeRights()), 8);
    EXPECT_EQ(binSize(QUserAuxItem()), 8);

    QUserData user;
    for (int i = 0; i < 672; ++i)
        user.timeAccess.append(i % 2 == 0);
    EXPECT_EQ(binSize(user), 44 + 672);
    QUserTypeRights rights;
    for (int i = 0; i < 672; ++i)
        rights.mask.append(true);
    EXPECT_EQ(QBinIoWriter::toBytes(rights).size(), 4 + 676); // the empty type, then 4 + 672 for the list

    // 192.168.1.10 travels as the int32 -1062731510.
    user.ipList = { qint32(0xC0A8010Au) };
    EXPECT_EQ(user.ipList[0], -1062731510);
    const QByteArray bytes = QBinIoWriter::toBytes(user);
    QUserData back;
    ASSERT_TRUE(MessageTestKit::fromBinary(bytes, back));
    EXPECT_EQ(quint32(back.ipList.value(0)), 0xC0A8010Au);
    EXPECT_EQ(back.timeAccess, user.timeAccess);

    QUserDeviceData device;
    EXPECT_TRUE(device.defaultRights);
    EXPECT_FALSE(device.admin);
    device.defaultRights = false;
    device.admin = true;
    device.clear();
    EXPECT_TRUE(device.defaultRights);
    EXPECT_FALSE(device.admin);
}

TEST(UserRecords, BinaryReadingStopsAtFieldsAndCounts)
{
    // A body that stops after the login is accepted; one that stops inside it is not.
    QUserData user;
    ASSERT_TRUE(MessageTestKit::fromBinary(MessageTestKit::LeBytes().str("ann"), user));
    EXPECT_EQ(user.login, "ann");
    EXPECT_TRUE(user.passwordMd5.isEmpty());
    QUserData cut;
    EXPECT_FALSE(MessageTestKit::fromBinary(MessageTestKit::LeBytes().i32(3).raw(QByteArray("a\0", 2)), cut));

    // A count of -1 is an empty list and the next field follows.
    QUserTypeRights rights;
    rights.mask = { true };
    const QByteArray body = MessageTestKit::LeBytes().str("video").i32(-1);
    ASSERT_TRUE(MessageTestKit::fromBinary(body, rights));
    EXPECT_TRUE(rights.mask.isEmpty());
    QUserDeviceData device;
    ASSERT_TRUE(MessageTestKit::fromBinary(
        MessageTestKit::LeBytes().str("hux").raw(QByteArray("\x00\x02", 2)).i32(-1).i32(0), device));
    EXPECT_FALSE(device.defaultRights);
    EXPECT_TRUE(device.admin); // a flag byte of 2 is true
}

TEST(UserRecords, EveryFormReadsBack)
{
    QUserGroupData group;
    group.id = (qint64(1) << 40) + 3;
    group.name = "operators";
    group.domainAuth = true;
    group.defaultRights = QStringList { "DvrConfirmAlarm" };
    QUserDeviceData device;
    device.device = "centralServer";
    device.defaultRights = false;
    device.types = { QUserTypeRights { "video", { true, false } } };
    device.data = { QUserAuxItem { "k", "v" } };
    group.devices = { device };
    group.data = { QUserAuxItem { "archiveLimitMin", "60" } };

    QUserGroupData fromBin;
    ASSERT_TRUE(MessageTestKit::fromBinary(QBinIoWriter::toBytes(group), fromBin));
    EXPECT_EQ(toJson(fromBin), toJson(group));
    for (bool qualified : { false, true }) {
        const QByteArray text = MessageTestKit::toXml(group, qualified);
        EXPECT_TRUE(text.contains(qualified ? "user_messages:UserGroupData" : "<UserGroupData>")) << text.constData();
        QUserGroupData fromXml;
        ASSERT_TRUE(MessageTestKit::fromXml(text, fromXml)) << text.constData();
        EXPECT_EQ(toJson(fromXml), toJson(group));
    }
    QUserGroupData fromJs;
    ASSERT_TRUE(fromJson(toJson(group), fromJs));
    EXPECT_EQ(toJson(fromJs).value("devices").toArray().at(0).toObject().value("types").toArray().size(), 1);
}
