// The manager's list of alarm-handling users goes through the user family by the command's name and
// its JSON form: here a stand-in of that command, registered under its name in the test's engine,
// and a users object of the central server that answers it.

#include "qdvralarmmanager.h"

#include "alarmstestkit.h"
#include "callbacks/qobjectproxyobserver.h"
#include "devices/qconfigiteminfo.h"
#include "qcmd.h"
#include "qioallocator.h"
#include "qmessageclass.h"
#include "qrecordcodec.h"

using namespace AlarmsTestKit;

// The records have linkage, as a family's own do: the codec's field-level forms, which this command
// does not use, are then no unused local functions.
namespace alarmhandlingusers_test {

struct UsersWithRightReq
{
    QString deviceId;
    QString right;
    qint32 item = 0;

    Q_DECLARE_RECORD(UsersWithRightReq)
    template <class V> void fields(V& v) { v("deviceId", deviceId), v("right", right), v("item", item); }
};

struct UsersWithRightRes
{
    QStringList users;

    Q_DECLARE_RECORD(UsersWithRightRes)
    template <class V> void fields(V& v) { v("users", users); }
};

Q_RECORD_FAMILY("user_messages")
Q_DEFINE_RECORD(UsersWithRightReq)
Q_DEFINE_RECORD(UsersWithRightRes)

} // namespace alarmhandlingusers_test

using namespace alarmhandlingusers_test;

namespace {

Q_DECLARE_CMD(
    UserGetUsersWithRight, "{5B0C2E0A-7F1D-4C11-9E55-0B7A2D6C9E11}", UsersWithRightReq, UsersWithRightRes)
Q_DEFINE_CMD(UserGetUsersWithRight, 0)

class UsersObject
{
public:
    explicit UsersObject(IfTaskQueue* queue)
        : observer(queue, QStringLiteral("centralServer"))
    {
        observer.registerHandler<IfUserGetUsersWithRight>(this, &UsersObject::onUsers);
    }
    void onUsers(int, IfUserGetUsersWithRight* cmd)
    {
        asked = cmd->req();
        cmd->res().users = QStringList { QStringLiteral("anna"), QStringLiteral("piotr") };
        cmd->setResult(true);
    }
    UsersWithRightReq asked;
    QObjectProxyObserver observer;
};

class UsersTest : public Fixture
{
};

} // namespace

TEST_F(UsersTest, TheUsersWithTheHandlingRightComeFromTheCentralServersUserManager)
{
    QDvrAlarmManager manager(&hux, objectName());
    EXPECT_TRUE(manager.alarmHandlingUsers(nullptr).isEmpty()) << "no user family: nothing sent";

    qRegisterMessages<QUserGetUsersWithRight>(app->ioManager());
    UsersObject users(app->mainThread());
    ASSERT_TRUE(users.observer.connectEx(app->objects(),
        QConfigItemInfo(QStringLiteral("object.users.manager"), QStringLiteral("centralServer")).name()));
    EXPECT_EQ(manager.alarmHandlingUsers(nullptr), (QStringList { "anna", "piotr" }));
    EXPECT_EQ(users.asked.deviceId, QStringLiteral("centralServer"));
    EXPECT_EQ(users.asked.right, QStringLiteral("AlarmHandling"));
    EXPECT_EQ(users.asked.item, -1);
    users.observer.disconnect();
}
