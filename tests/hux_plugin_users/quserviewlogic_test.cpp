// The decisions of the users views without widgets: names from a view name, filters, group ids,
// the user form's checks and the record it becomes, weeks, addresses and the access modes.

#include "quserviewlogic.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>

using namespace QUserViewLogic;

TEST(UserViewLogic, NamesFromTheViewName)
{
    const struct
    {
        const char* view;
        const char* object;
        const char* device;
    } rows[] = {
        { "UserManagerView.object.users.manager..centralServer", "object.users.manager..centralServer",
            "centralServer" },
        { "UserManagerView.object.users", "object.users", "UserManagerView.object.users" },
        { "UserManagerView", "", "UserManagerView" },
        { "UserRescuePasswordView.a..b..c", "a..b..c", "c" },
    };
    for (const auto& r : rows) {
        EXPECT_EQ(objectName(r.view), QString(r.object)) << r.view;
        EXPECT_EQ(deviceSection(r.view), QString(r.device)) << r.view;
    }
}

TEST(UserViewLogic, FiltersGroupIdsAndTypeTexts)
{
    EXPECT_TRUE(rowMatches("", "x", "y"));
    EXPECT_TRUE(rowMatches("an", "anna", ""));
    EXPECT_TRUE(rowMatches("an", "bob", "analyst"));
    EXPECT_FALSE(rowMatches("an", "Anna", "")) << "the filter is case-sensitive";
    EXPECT_FALSE(rowMatches("an", "joanna", "a banana")) << "only prefixes count";

    EXPECT_EQ(nextGroupId({}), 1);
    EXPECT_EQ(nextGroupId({ 7, 3 }), 8);
    EXPECT_EQ(nextGroupId({ 3, 7 }), 8);

    EXPECT_EQ(authTypeText(0), "Password");
    EXPECT_EQ(authTypeText(1), "ActiveDirectory");
    EXPECT_EQ(authTypeText(2), "Any");
    EXPECT_EQ(authTypeText(5), "?");
    EXPECT_EQ(authTypeText(-1), "?");
}

namespace {

UserForm validNewUser()
{
    UserForm form;
    form.login = "anna";
    form.password = "secret";
    form.confirmation = "secret";
    form.hasGroup = true;
    form.groupId = 3;
    return form;
}

} // namespace

TEST(UserViewLogic, TheSixChecksInTheirOrder)
{
    const QString forbidden = forbiddenLoginCharacters();
    ASSERT_EQ(forbidden.size(), 16);
    EXPECT_EQ(forbidden, QStringLiteral("/\\[]\":;|<>+=,?*%"));
    const QString listed = QStringLiteral("User name cannot contain following characters: `%1`!").arg(forbidden);

    struct Row
    {
        const char* what;
        std::function<void(UserForm&)> edit;
        QString warning;
    };
    const Row rows[] = {
        { "valid", [](UserForm&) {}, QString() },
        { "space passes", [](UserForm& f) { f.login = "anna maria"; }, QString() },
        { "empty login", [](UserForm& f) { f.login.clear(); }, "User name cannot be empty!" },
        { "comma", [](UserForm& f) { f.login = "a,b"; }, listed },
        { "percent", [](UserForm& f) { f.login = "50%"; }, listed },
        { "empty password", [](UserForm& f) { f.password.clear(); f.confirmation.clear(); }, "Password cannot be empty!" },
        { "mismatch", [](UserForm& f) { f.confirmation = "Secret"; }, "Passwords must match!" },
        { "no group", [](UserForm& f) { f.hasGroup = false; }, "Please select user group!" },
        { "group before domain", [](UserForm& f) { f.hasGroup = false; f.type = 1; }, "Please select user group!" },
        { "domain without sid", [](UserForm& f) { f.type = 2; },
            "Invalid ActiveDirectory user. Please select correct ActiveDirectory user!" },
        { "AD hides the password", [](UserForm& f) { f.type = 1; f.password.clear(); f.sid = "S-1"; }, QString() },
        { "login taken", [](UserForm& f) { f.login = "bob"; }, "A user with the login `bob` already exists!" },
        { "existing keeps password",
            [](UserForm& f) { f.existing = true; f.login = "bob"; f.password.clear(); f.confirmation.clear(); },
            QString() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        UserForm form = validNewUser();
        row.edit(form);
        EXPECT_EQ(checkUserForm(form, { "bob" }), row.warning);
    }
}

TEST(UserViewLogic, TheRecordTheFormBecomes)
{
    UserForm form = validNewUser();
    form.details[1] = "anna@example.org";
    form.details[4] = "Org";
    form.addresses = QStringList { "192.168.1.10" };
    form.description = "desk";
    QUserData user = toUser(form);
    EXPECT_EQ(user.login, "anna");
    EXPECT_EQ(user.passwordMd5,
        QString::fromLatin1(QCryptographicHash::hash("secret", QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(user.passwordMd5, "5ebe2294ecd0e0f08eab7690d2a6ee69");
    EXPECT_EQ(user.groupId, 3);
    EXPECT_EQ(user.timeAccess.size(), 672);
    EXPECT_EQ(user.timeAccess.count(true), 672) << "a new user may work the whole week";
    EXPECT_EQ(user.ipList, (QList<qint32> { -1062731510 }));
    ASSERT_EQ(user.data.size(), 2) << "only non-empty details";
    EXPECT_EQ(user.data[0].id, "email");
    EXPECT_EQ(user.data[1].id, "organization");
    EXPECT_TRUE(user.sid.isEmpty());
    EXPECT_TRUE(user.domain.isEmpty());

    // No password typed: the digest read with the user goes back.
    form.password.clear();
    form.storedDigest = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(toUser(form).passwordMd5, form.storedDigest);
    // ActiveDirectory: no digest, even with a password typed; domain and SID travel.
    form.type = 1;
    form.password = "typed before";
    form.sid = "S-1-5";
    form.domain = "CORP";
    user = toUser(form);
    EXPECT_TRUE(user.passwordMd5.isEmpty());
    EXPECT_EQ(user.sid, "S-1-5");
    EXPECT_EQ(user.domain, "CORP");
    form.type = 2;
    EXPECT_EQ(toUser(form).passwordMd5, hashPassword("typed before"));

    // The form as a loaded user fills it; details from the first entry of each id.
    QUserData loaded;
    loaded.groupId = 7;
    loaded.passwordMd5 = "d";
    loaded.data = { { "phone", "1" }, { "phone", "2" } };
    loaded.ipList = { qint32(0xC0A8010Au), 0 };
    UserForm shown;
    fromUser(loaded, shown);
    EXPECT_EQ(shown.groupId, 7);
    EXPECT_EQ(shown.storedDigest, "d");
    EXPECT_EQ(shown.details[2], "1");
    EXPECT_EQ(shown.addresses, (QStringList { "192.168.1.10", "0.0.0.0" }));
    EXPECT_EQ(shown.week.count(true), 672) << "an empty week allows everything";
}

TEST(UserViewLogic, WeeksAndAddresses)
{
    bool wrong = true;
    EXPECT_EQ(weekFromAccess({}, &wrong).count(true), 672);
    EXPECT_FALSE(wrong);
    const QBitArray shortWeek = weekFromAccess({ true, false, true }, &wrong);
    EXPECT_TRUE(wrong);
    EXPECT_EQ(shortWeek.size(), 672);
    EXPECT_EQ(shortWeek.count(true), 2);
    EXPECT_TRUE(shortWeek.testBit(2));
    QList<bool> longWeek;
    for (int i = 0; i < 700; ++i)
        longWeek.append(i == 130 || i == 690);
    const QBitArray cut = weekFromAccess(longWeek, &wrong);
    EXPECT_TRUE(wrong);
    EXPECT_EQ(cut.count(true), 1);
    EXPECT_TRUE(cut.testBit(130)) << "Tuesday 08:30";
    EXPECT_EQ(accessFromWeek(cut).size(), 672);

    qint32 address = 0;
    ASSERT_TRUE(parseIpv4("192.168.1.10", &address));
    EXPECT_EQ(address, -1062731510);
    EXPECT_EQ(ipv4Text(address), "192.168.1.10");
    ASSERT_TRUE(parseIpv4("0.0.0.0", &address));
    EXPECT_EQ(address, 0);
    for (const char* bad : { "", "1", "1.2.3", "1.2.3.256", "a.b.c.d", "0x7f.0.0.1", "1.2.3.4.5", "1..2.3", "-1.2.3.4" })
        EXPECT_FALSE(parseIpv4(bad, &address)) << bad;
}

TEST(UserViewLogic, RightsAndAccessModes)
{
    const auto items = defaultRightItems({ "video", "ptz", "audio", "extra" }, { "Live", "PTZ", "Sound" });
    ASSERT_EQ(items.size(), 5) << "cut to the shorter list";
    EXPECT_EQ(items[0].first, "video");
    EXPECT_EQ(items[1], qMakePair(QStringLiteral("video.arch"), QStringLiteral("Archive video")));
    EXPECT_EQ(items[2].first, "ptz");
    EXPECT_EQ(items[3].first, "audio");
    EXPECT_EQ(items[4], qMakePair(QStringLiteral("audio.arch"), QStringLiteral("Archive sound")));

    bool duplicates = true;
    EXPECT_EQ(typeRights({ "video", "input", "audio" }, &duplicates),
        (QStringList { "audio", "audio.arch", "input", "video", "video.arch" }));
    EXPECT_FALSE(duplicates);
    EXPECT_EQ(typeRights({ "video", "video.arch" }, &duplicates), (QStringList { "video", "video.arch" }));
    EXPECT_TRUE(duplicates);

    // Channels 0 and 2 with only the second checked.
    EXPECT_EQ(maskFromItems({ { 0, false }, { 2, true } }), (QList<bool> { false, false, true }));
    EXPECT_EQ(maskFromItems({}), QList<bool>());

    const DeviceModes central = deviceModes("centralServer", 5);
    EXPECT_FALSE(central.defaultShown);
    EXPECT_TRUE(central.customShown);
    const DeviceModes passive = deviceModes("dvr2", 1);
    EXPECT_FALSE(passive.customShown);
    EXPECT_TRUE(passive.defaultIsUser);
    const DeviceModes active = deviceModes("dvr1", 0);
    EXPECT_TRUE(active.defaultShown && active.customShown && !active.defaultIsUser);
    EXPECT_TRUE(deviceModes("subdevice.cam.dvr2", 1).customShown);

    QUserDeviceData entry;
    EXPECT_EQ(shownMode(nullptr, active), AccessMode::Default);
    EXPECT_EQ(shownMode(nullptr, central), AccessMode::Custom) << "the central server has no Default";
    EXPECT_EQ(shownMode(&entry, central), AccessMode::Custom);
    entry.defaultRights = false;
    EXPECT_EQ(shownMode(&entry, active), AccessMode::Custom);
    EXPECT_EQ(shownMode(&entry, passive), AccessMode::Default) << "shown as User";
    entry.admin = true;
    EXPECT_EQ(shownMode(&entry, passive), AccessMode::Admin);
}
