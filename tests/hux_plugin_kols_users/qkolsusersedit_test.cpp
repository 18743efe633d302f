// What the user accounts view decides, without widgets: the form of an account, the account the form
// makes, which fields count as the operator's, and the checks of a new account.

#include "qbinio.h"
#include "qkolsusersedit.h"

#include <gtest/gtest.h>

using namespace QKolsUsersEdit;

namespace {

QKolsUser regular()
{
    QKolsUser u;
    u.login = "guard";
    u.password = "pw";
    u.liveCamMask = 0x5;
    u.archCamMask = 0x1;
    u.domeMask = int(0x80000001u);
    // Bits 26-31 carry no right; a recorder may still hold them.
    u.specialRightsMask = int(0xfc000003u);
    u.timeAccess.fill(0);
    u.timeAccess[0] = 0x1;
    u.timeAccess[20] = int(0x80000000u);
    u.connectionLimit = 120;
    u.ipAddressList = QStringList { "10.0.0.1" };
    u.checkPresence = { 60, 5, 15, false };
    return u;
}

} // namespace

TEST(KolsUsersEdit, TheWeekTablePacksCellByCell)
{
    std::array<qint32, QKolsUser::TimeWords> words {};
    words[0] = 0x1; // cell 0: Monday 00:00
    words[3] = 0x2; // cell 97: Tuesday 00:15
    words[20] = int(0x80000000u); // cell 671: Sunday 23:45
    const QBitArray week = unpackWeek(words);
    ASSERT_EQ(week.size(), 672);
    EXPECT_EQ(week.count(true), 3);
    EXPECT_TRUE(week.testBit(0));
    EXPECT_TRUE(week.testBit(96 + 1));
    EXPECT_TRUE(week.testBit(671));
    EXPECT_EQ(packWeek(week), words);
    std::array<qint32, QKolsUser::TimeWords> all;
    all.fill(-1);
    EXPECT_EQ(unpackWeek(all).count(true), 672);
    EXPECT_EQ(packWeek(unpackWeek(all)), all);
}

TEST(KolsUsersEdit, ShowingClampsWhatTheSpinBoxesCannotHold)
{
    struct Row
    {
        qint32 stored;
        bool checked;
        int shown;
    };
    for (const Row& row : { Row { 0, false, 0 }, Row { 1, true, 1 }, Row { 99999, true, 99999 },
             Row { 150000, true, 99999 }, Row { -5, false, 0 } }) {
        SCOPED_TRACE(row.stored);
        QKolsUser u = regular();
        u.connectionLimit = row.stored;
        u.archiveLimit = row.stored;
        const Form f = show(u);
        EXPECT_EQ(f.connectionLimited, row.checked);
        EXPECT_EQ(f.connectionLimit, row.shown);
        EXPECT_EQ(f.archiveLimited, row.checked);
        EXPECT_EQ(f.archiveLimit, row.shown);
        // Shown and not changed: sent as read.
        EXPECT_EQ(merge(u, f, f).connectionLimit, row.stored);
        // Saved the Part's way (the form alone) it would have been rewritten.
        EXPECT_EQ(save(u, f).connectionLimit, row.checked ? row.shown : 0);
    }
    QKolsUser presence = regular();
    presence.checkPresence = { 0, 0, 0, true };
    EXPECT_TRUE(show(presence).presence) << "a logout flag alone is a check";
    presence.checkPresence = {};
    EXPECT_FALSE(show(presence).presence);
}

TEST(KolsUsersEdit, OnlyTheFieldsTheOperatorChangedAreTaken)
{
    const QKolsUser read = regular();
    const Form shown = show(read);
    EXPECT_EQ(QBinIoWriter::toBytes(merge(read, shown, shown)), QBinIoWriter::toBytes(read))
        << "shown, not edited: as read, bits 26-31 included";

    // A regular user whose login was edited: the login, and the rights as the list shows them.
    Form now = shown;
    now.login = "night";
    QKolsUser out = merge(read, shown, now);
    EXPECT_EQ(out.login, "night");
    EXPECT_EQ(out.specialRightsMask, 0x3) << "bits 26-31 clear";
    EXPECT_EQ(out.connectionLimit, 120);
    EXPECT_EQ(out.domeMask, int(0x80000001u));

    // Turned into an administrator: all rights.
    now = shown;
    now.admin = true;
    out = merge(read, shown, now);
    EXPECT_TRUE(out.admin);
    EXPECT_EQ(out.specialRightsMask, -1);

    // An administrator with a mask of its own keeps it while shown; edited, it gets all bits.
    QKolsUser admin = regular();
    admin.admin = true;
    admin.specialRightsMask = 0x3ffffff;
    const Form adminShown = show(admin);
    EXPECT_EQ(merge(admin, adminShown, adminShown).specialRightsMask, 0x3ffffff);
    Form adminNow = adminShown;
    adminNow.autoLog = true;
    EXPECT_EQ(merge(admin, adminShown, adminNow).specialRightsMask, -1);

    // A limit above what the box holds stays unless the limit itself was edited.
    QKolsUser big = regular();
    big.connectionLimit = 150000;
    const Form bigShown = show(big);
    Form bigNow = bigShown;
    bigNow.ipCheck = true;
    EXPECT_EQ(merge(big, bigShown, bigNow).connectionLimit, 150000);
    bigNow.connectionLimit = 500;
    EXPECT_EQ(merge(big, bigShown, bigNow).connectionLimit, 500);
    bigNow.connectionLimited = false;
    EXPECT_EQ(merge(big, bigShown, bigNow).connectionLimit, 0);

    // Presence unchecked sends four zeros whatever the boxes hold.
    now = shown;
    now.presence = false;
    now.checkEvery = 40;
    out = merge(read, shown, now);
    EXPECT_EQ(out.checkPresence.alert | out.checkPresence.plus | out.checkPresence.timeBetween, 0);
    EXPECT_FALSE(out.checkPresence.logout);

    // Passwords that differ keep the stored one; equal ones replace it; two empty fields clear it.
    now = shown;
    now.password = "new";
    now.repeatPassword = "other";
    EXPECT_EQ(merge(read, shown, now).password, "pw");
    now.repeatPassword = "new";
    EXPECT_EQ(merge(read, shown, now).password, "new");
    now.password.clear();
    now.repeatPassword.clear();
    EXPECT_EQ(merge(read, shown, now).password, "");
    // An empty login field keeps the stored login.
    now = shown;
    now.login.clear();
    EXPECT_EQ(merge(read, shown, now).login, "guard");

    // A channel checked, a quarter-hour cleared.
    now = shown;
    now.masks[LiveCameras] |= 0x2;
    now.week.clearBit(0);
    out = merge(read, shown, now);
    EXPECT_EQ(out.liveCamMask, 0x7);
    EXPECT_EQ(out.timeAccess[0], 0);
    EXPECT_EQ(out.timeAccess[20], int(0x80000000u));
    EXPECT_EQ(out.archCamMask, 0x1);
}

TEST(KolsUsersEdit, NewAccountsAndTheirChecks)
{
    const QKolsUser n = newUser("op", "secret");
    EXPECT_EQ(n.login, "op");
    EXPECT_EQ(n.password, "secret");
    for (int l = 0; l < ChannelListCount; ++l)
        EXPECT_EQ(mask(n, l), -1) << l;
    EXPECT_EQ(n.specialRightsMask, 0);
    EXPECT_EQ(unpackWeek(n.timeAccess).count(true), 672);
    EXPECT_FALSE(n.admin || n.autoLog || n.ipCheck);
    EXPECT_EQ(n.connectionLimit | n.archiveLimit, 0);
    EXPECT_TRUE(n.ipAddressList.isEmpty());

    const QList<QKolsUser> users = { regular() };
    struct Row
    {
        QString login;
        const char* error;
    };
    for (const Row& row : { Row { QString(29, 'a'), "" }, Row { QString(30, 'a'), "Login name too long!" },
             Row { "two words", "Invalid login!" }, Row { "guard", "User with this login already exists!" },
             Row { "Guard", "" } }) {
        SCOPED_TRACE(row.login.toStdString());
        EXPECT_EQ(loginError(row.login, users), QString::fromLatin1(row.error));
    }
    for (const Row& row : { Row { QString(29, 'p'), "" }, Row { QString(30, 'p'), "Password too long!" },
             Row { "a b", "Invalid password!" }, Row { "", "" } }) {
        SCOPED_TRACE(row.login.toStdString());
        EXPECT_EQ(passwordError(row.login), QString::fromLatin1(row.error));
    }
}
