#include "quserex.h"

#include "assertcapture.h"

#include <gtest/gtest.h>

namespace {

QUserTypeRights typeRights(const QString& type, const QList<bool>& mask) { return QUserTypeRights { type, mask }; }

QUserDeviceData entry(const QString& device, bool defaultRights, bool admin, const QList<QUserTypeRights>& types = {})
{
    QUserDeviceData d;
    d.device = device;
    d.defaultRights = defaultRights;
    d.admin = admin;
    d.types = types;
    return d;
}

QIfPtr<QUserEx> makeUser(const QUserData& user, const QUserGroupData& group, QUserClock clock = QUserClock())
{
    QUserEx* out = nullptr;
    EXPECT_TRUE(createUser(user, group, &out, std::move(clock)));
    return QIfPtr<QUserEx>::adopt(out);
}

QUserData userNamed(const QString& login)
{
    QUserData u;
    u.login = login;
    u.passwordMd5 = "5f4dcc3b5aa765d61d8327deb882cf99";
    return u;
}

} // namespace

TEST(UserRights, EdgeCases)
{
    QUserGroupData group;
    group.defaultRights = QStringList { "video", "DvrConfirmAlarm" };
    group.devices = {
        entry("srv1", false, false,
            { typeRights("video", { false, true }), typeRights("ptz", { false, false }),
                typeRights("audio", { true }), typeRights("audio", { false, false, true }) }),
        entry("srv2", true, false, { typeRights("input", { true }) }),
        entry("subdevice.cam.srv1", false, false, { typeRights("video", { true }) }),
        entry("subdevice.cam.other", false, true),
    };
    auto user = makeUser(userNamed("ann"), group);

    struct Case
    {
        const char* device;
        const char* right;
        int channel;
        bool expected;
    };
    const Case cases[] = {
        { "srv1", "video", 1, true }, { "srv1", "video", 0, false }, { "srv1", "video", 2, false },
        { "srv1", "video", -1, true }, { "srv1", "ptz", -1, false }, // a mask without a set bit is absent
        { "srv1", "audio", 2, true }, { "srv1", "audio", 0, false }, // the later entry replaced
        { "srv2", "video", 7, true }, { "srv2", "DvrConfirmAlarm", -1, true },
        { "srv2", "input", 0, false }, // default rights ignore the entry's types
        { "unknown", "video", -1, false }, { "subdevice.cam.srv1", "video", 0, true },
        { "subdevice.cam.other", "video", 0, false }, // parent not listed: no access, admin ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(user->hasRight(c.device, c.right, c.channel), c.expected)
            << c.device << " " << c.right << " " << c.channel;
    EXPECT_TRUE(user->hasAccess("srv1"));
    EXPECT_FALSE(user->hasAccess("unknown"));
    EXPECT_FALSE(user->hasAccess("subdevice.cam.other"));
    EXPECT_FALSE(user->isAdmin("subdevice.cam.other"));
    EXPECT_TRUE(user->hasRightByIndex("srv1", 0, 1));
    EXPECT_FALSE(user->hasRightByIndex("srv1", 4, -1));
    EXPECT_TRUE(user->hasRightByIndex("srv2", 0, 3));
    EXPECT_FALSE(user->hasRightByIndex("srv2", 2, 0));
    EXPECT_EQ(user->group()->device("srv1")->rights(), (QStringList { "audio", "video" }));
    EXPECT_EQ(user->rights("srv1"), (QStringList { "audio", "video" }));
    EXPECT_EQ(user->group()->device("srv2")->rights(), (QStringList { "DvrConfirmAlarm", "video" }));
    EXPECT_FALSE(user->group()->device("srv2")->deviceData().types.isEmpty()); // as received
    EXPECT_TRUE(user->userInfo().passwordMd5.isEmpty());
    EXPECT_EQ(user->login(), "ann");
}

TEST(UserRights, CentralAdministratorAdministersEveryDevice)
{
    QUserGroupData group;
    group.devices = { entry("srv1", false, false), entry("centralServer", false, true),
        entry("subdevice.cam.nowhere", false, false) };
    auto user = makeUser(userNamed("root"), group);
    for (const char* device : { "srv1", "centralServer", "not-listed", "subdevice.cam.nowhere" }) {
        SCOPED_TRACE(device);
        EXPECT_TRUE(user->hasAccess(device));
        EXPECT_TRUE(user->isAdmin(device));
        EXPECT_TRUE(user->hasRight(device, "anything", 42));
        EXPECT_TRUE(user->hasRightByIndex(device, 5, 0));
    }
    {
        QAssertCapture capture;
        user->group()->device("srv1")->rights();
        EXPECT_TRUE(capture.contains("Q_ASSERTL(!m_admin)"));
    }
    // The entry's own flags stay as received.
    EXPECT_FALSE(user->group()->device("srv1")->deviceData().admin);
}

TEST(UserData, NamesAddressesAndArchiveLimit)
{
    QUserData record = userNamed("bob");
    record.data = { QUserAuxItem { "fullName", "Bob B" }, QUserAuxItem { "email", "a@b" },
        QUserAuxItem { "email", "c@d" } };
    record.ipList = { qint32(0xC0A8010Au), 0x0A000001 };
    QUserGroupData group;
    group.name = "ops";
    group.data = { QUserAuxItem { "archiveLimitMin", "90" } };
    auto user = makeUser(record, group);
    EXPECT_EQ(user->name(), "bob"); // no "name" item: the login
    EXPECT_EQ(user->value("name"), ""); // a data item only
    EXPECT_EQ(user->value("fullName"), "Bob B");
    EXPECT_EQ(user->fullName(), "Bob B");
    EXPECT_EQ(user->email(), "c@d");
    EXPECT_EQ(user->phone(), "");
    EXPECT_EQ(user->value("missing"), "");
    EXPECT_TRUE(user->isAddressAllowed("192.168.1.10"));
    EXPECT_TRUE(user->isAddressAllowed("10.0.0.1"));
    EXPECT_TRUE(user->isAddressAllowed(""));
    EXPECT_FALSE(user->isAddressAllowed("192.168.1.11"));
    EXPECT_EQ(user->group()->archiveLimitMin(), 90);
    EXPECT_EQ(user->group()->name(), "ops");
    {
        QUserData named = userNamed("bob");
        named.data = { QUserAuxItem { "name", "Bobby" } };
        auto u = makeUser(named, group);
        EXPECT_EQ(u->name(), "Bobby"); // the display name
        EXPECT_EQ(u->login(), "bob"); // what logins and logs take
    }

    QUserData open = userNamed("eve");
    for (const char* limit : { "", "ten", "12x" }) {
        QUserGroupData g;
        if (*limit)
            g.data = { QUserAuxItem { "archiveLimitMin", limit } };
        auto u = makeUser(open, g);
        EXPECT_EQ(u->group()->archiveLimitMin(), 0) << limit;
        EXPECT_TRUE(u->isAddressAllowed("1.2.3.4"));
    }
    EXPECT_EQ(QUserEx::dottedAddress(-1062731510), "192.168.1.10");
    QUserEx* none = nullptr;
    EXPECT_FALSE(createUser(open, QUserGroupData(), nullptr));
    EXPECT_EQ(none, nullptr);
}

TEST(UserTime, QuarterHoursOnAnInjectedClock)
{
    QDateTime now;
    QUserClock clock = [&now] { return now; };
    auto at = [&](int day, int hour, int minute) {
        // 2026-12-14 is a Monday.
        now = QDateTime(QDate(2026, 12, 13 + day), QTime(hour, minute));
    };

    QUserData record = userNamed("tim");
    auto always = makeUser(record, QUserGroupData(), clock);
    at(3, 12, 0);
    EXPECT_TRUE(always->isTimeAllowed()); // an empty list allows the whole week

    for (int i = 0; i < 672; ++i)
        record.timeAccess.append(false);
    record.timeAccess[0] = true;
    record.timeAccess[671] = true;
    record.timeAccess[130] = true; // Tuesday 08:30
    auto marked = makeUser(record, QUserGroupData(), clock);
    struct Case
    {
        int day, hour, minute;
        bool expected;
    };
    const Case cases[] = { { 1, 0, 14, true }, { 1, 0, 15, false }, { 7, 23, 59, true }, { 7, 23, 44, false },
        { 2, 8, 30, true }, { 2, 8, 44, true }, { 2, 8, 45, false }, { 2, 8, 29, false } };
    for (const Case& c : cases) {
        at(c.day, c.hour, c.minute);
        EXPECT_EQ(marked->isTimeAllowed(), c.expected) << c.day << " " << c.hour << ":" << c.minute;
    }

    // 600 flags: the first 600 from the list, the remaining 72 allowed, one warning.
    QUserData shortList = userNamed("sam");
    for (int i = 0; i < 600; ++i)
        shortList.timeAccess.append(false);
    QAssertCapture capture;
    auto partial = makeUser(shortList, QUserGroupData(), clock);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(timeMask.isEmpty() || timeMask.size() == array.size())"));
    EXPECT_EQ(capture.count(), 1);
    at(7, 5, 0); // index 6 * 96 + 20 = 596
    EXPECT_FALSE(partial->isTimeAllowed());
    at(7, 6, 0); // 600
    EXPECT_TRUE(partial->isTimeAllowed());
}
