// The recorder's users object through the server connection against the fake Kols server: the
// server's schema names the object with its view, the device client mirrors it, KolsGetUsers
// crosses the command socket and comes back with the recorder's whole list, KolsSetUsers replaces
// it, and a failing or misaddressed request comes back with the recorder's status.

#include "fakekolsusers.h"
#include "kolsmirrorpeer.h"
#include "kolsusers/qkolsusersmessages.h"
#include "qbinio.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QKolsUser account(const QString& login, bool admin)
{
    QKolsUser u;
    u.login = login;
    u.password = QStringLiteral("pw ") + login;
    u.admin = admin;
    u.liveCamMask = admin ? -1 : 0x3;
    u.specialRightsMask = admin ? -1 : 0x10;
    u.timeAccess.fill(-1);
    u.timeAccess[20] = 0x7f;
    u.connectionLimit = 3600;
    u.ipCheck = !admin;
    u.ipAddressList = QStringList { QStringLiteral("10.1.1.") + login };
    u.checkPresence = { 30, 2, 10, true };
    return u;
}

class UsersPeer : public KolsMirrorPeer
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(connect(registerKolsUsersMessages, QStringLiteral("North DVR")));

        // The server's schema names its users object and the view that edits it.
        ASSERT_NO_FATAL_FAILURE(sendSchema(FakeKolsUsers::schema()));
        ASSERT_NO_FATAL_FAILURE(mirrorObject(FakeKolsUsers::objectName()));
    }
};

} // namespace

TEST_F(UsersPeer, TheRecordersListIsReadWholeAndReplacedWhole)
{
    EXPECT_EQ(mirrorName, QStringLiteral("object.users..kols.1"));
    // The schema's item carries the view that edits the object.
    EXPECT_TRUE(device->schema().contains(QStringLiteral("KolsUsersView"))) << device->schema().toStdString();

    ASSERT_TRUE(FakeKolsUsers::setUsers(fake, { account("admin", true), account("guard", false) }));
    QIfPtr<IfKolsGetUsers> get = make<IfKolsGetUsers>();
    ASSERT_EQ(run(get.get()), int(IfCmdBase::Success));
    ASSERT_EQ(get->res().users.size(), 2);
    EXPECT_EQ(QBinIoWriter::toBytes(get->res().users[0]), QBinIoWriter::toBytes(account("admin", true)));
    EXPECT_EQ(QBinIoWriter::toBytes(get->res().users[1]), QBinIoWriter::toBytes(account("guard", false)));

    // The whole list goes back in the recorder's order; the object keeps exactly what it got.
    QIfPtr<IfKolsSetUsers> set = make<IfKolsSetUsers>();
    QKolsUser night = account(QStringLiteral("n\u00f6cturn"), false);
    night.checkPresence = {};
    set->req().users = { get->res().users[1], night };
    ASSERT_EQ(run(set.get()), int(IfCmdBase::Success));
    const FakeKolsUsers::Snapshot kept = FakeKolsUsers::users(fake);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.sets, 1);
    ASSERT_EQ(kept.users.size(), 2);
    EXPECT_EQ(kept.users[0].login, QStringLiteral("guard"));
    EXPECT_EQ(QBinIoWriter::toBytes(kept.users[1]), QBinIoWriter::toBytes(night));
    QIfPtr<IfKolsGetUsers> again = make<IfKolsGetUsers>();
    ASSERT_EQ(run(again.get()), int(IfCmdBase::Success));
    EXPECT_EQ(again->res().users.size(), 2);

    // An empty list is a list too.
    QIfPtr<IfKolsSetUsers> none = make<IfKolsSetUsers>();
    ASSERT_EQ(run(none.get()), int(IfCmdBase::Success));
    QIfPtr<IfKolsGetUsers> empty = make<IfKolsGetUsers>();
    ASSERT_EQ(run(empty.get()), int(IfCmdBase::Success));
    EXPECT_TRUE(empty->res().users.isEmpty());
}

TEST_F(UsersPeer, ARefusedSetKeepsTheRecordersListAndItsStatusComesBack)
{
    ASSERT_TRUE(FakeKolsUsers::setUsers(fake, { account("admin", true) }, int(IfCmdBase::PermissionDenied)));
    QIfPtr<IfKolsSetUsers> set = make<IfKolsSetUsers>();
    set->req().users = { account("intruder", true) };
    EXPECT_EQ(run(set.get()), int(IfCmdBase::PermissionDenied));
    const FakeKolsUsers::Snapshot kept = FakeKolsUsers::users(fake);
    ASSERT_TRUE(kept.ok);
    ASSERT_EQ(kept.users.size(), 1);
    EXPECT_EQ(kept.users[0].login, QStringLiteral("admin"));
}
