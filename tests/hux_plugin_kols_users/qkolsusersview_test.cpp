// The user accounts view in its host dialog, on the workstation engine with the fake users object of
// a recording server: the list read on opening, the form, what Apply sends, the add dialog's checks,
// removal, a failed Set and a view without its object.

#include "../hux_plugin_dvrs/dvrguikit.h"
#include "dialogs/qviewhostdialog.h"
#include "fakekolsusersobject.h"
#include "interfaces/apploginterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "messageboxcloser.h"
#include "qbinio.h"
#include "qhuxpluginkolsusers.h"
#include "qhuxutils.h"
#include "qkolsusersview.h"
#include "widgets/qtimetablewidget.h"

#include <QtCore/QtEndian>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

using namespace QKolsUsersEdit;

namespace {

const QString Object = QStringLiteral("object.users..kols.001");

class Lines : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class UsersHux : public DvrGuiHux
{
public:
    AppLogInterface* log() override { return &logLines; }
    Lines logLines;
};

QKolsUser adminUser()
{
    QKolsUser u;
    u.login = "admin";
    u.password = "adm1n";
    u.admin = true;
    u.liveCamMask = u.archCamMask = u.liveSoundMask = u.archSoundMask = -1;
    u.outputMask = u.inputMask = u.domeMask = -1;
    u.specialRightsMask = 0x3ffffff; // not all bits: kept while only shown
    u.timeAccess.fill(-1);
    return u;
}

QKolsUser guardUser()
{
    QKolsUser u;
    u.login = "guard";
    u.password = "g4ard";
    u.liveCamMask = 0x5;
    u.specialRightsMask = int(0xfc000001u);
    u.timeAccess.fill(0x0f0f0f0f);
    u.connectionLimit = 150000;
    u.archiveLimit = -3;
    u.ipCheck = true;
    u.ipAddressList = QStringList { "10.0.0.9" };
    u.checkPresence = { 90, 3, 20, false };
    return u;
}

QByteArray bytes(const QKolsUser& u) { return QBinIoWriter::toBytes(u); }

class UsersViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hux.coreApp = &client.app;
        client.start();
        ASSERT_TRUE(plugin.initialize(QString(), &hux));
        users.reset(new FakeKolsUsersObject(&client.app, client.network->scheduler(), Object));
        users->setUsers({ adminUser(), guardUser() });
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(client.app.devices()->device("kols.001", &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(
            "<device name=\"North\"><types><type id=\"video\" name=\"Video\" liveMask=\"101\">"
            "<item number=\"0\" name=\"Gate\"/><item number=\"2\" name=\"Yard\"/></type>"
            "<type id=\"input\" name=\"Inputs\" liveMask=\"1\"><item number=\"0\" name=\"Door\"/>"
            "</type></types></device>"));
        QKolsUsersView::setPrompt([this](QWidget*, const QString& title, const QString& label,
                                      QLineEdit::EchoMode echo, QString& text) {
            prompts << title + "|" + label + "|" + (echo == QLineEdit::Password ? "masked" : "plain");
            if (answers.isEmpty())
                return false;
            text = answers.takeFirst();
            return true;
        });
    }
    void TearDown() override
    {
        QKolsUsersView::setPrompt(nullptr);
        users.reset();
        plugin.exit();
    }
    std::unique_ptr<QViewHostDialog> open(const QString& object = Object)
    {
        auto host = std::make_unique<QViewHostDialog>("KolsUsersView." + object, "Users", &hux);
        view = qobject_cast<QKolsUsersView*>(host->view());
        return host;
    }
    QList<QKolsUser> lastSent() const
    {
        const QList<QList<QKolsUser>> sets = users->sets();
        return sets.isEmpty() ? QList<QKolsUser>() : sets.last();
    }

    ClientEngine client;
    UsersHux hux;
    QHuxPluginKolsUsers plugin;
    ScriptedHooks hooks;
    BoxCloser boxes;
    std::unique_ptr<FakeKolsUsersObject> users;
    QKolsUsersView* view = nullptr;
    QStringList answers;
    QStringList prompts;
};

} // namespace

TEST_F(UsersViewTest, ReadsTheListShowsTheFirstAndSendsShownAccountsAsRead)
{
    ASSERT_TRUE(users->bind());
    auto host = open();
    ASSERT_TRUE(view);
    EXPECT_TRUE(host->property("applyButton").toBool());
    EXPECT_EQ(users->gets(), 1);
    EXPECT_TRUE(view->tabWidget()->isEnabled());
    EXPECT_TRUE(view->addUserButton()->isEnabled());
    ASSERT_EQ(view->usersWidget()->topLevelItemCount(), 2);
    EXPECT_EQ(view->usersWidget()->topLevelItem(1)->text(0), "guard");
    EXPECT_EQ(view->loginEdit()->text(), "admin");
    EXPECT_EQ(view->passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(view->repeatPasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(view->adminButton()->isChecked());
    EXPECT_TRUE(view->specialRightsWidget()->isHidden());
    EXPECT_FALSE(view->specialRightsLabel()->isHidden());
    EXPECT_EQ(view->specialRightsWidget()->count(), 26);

    // Every list has 32 entries named after the recorder's channels.
    for (int l = 0; l < ChannelListCount; ++l)
        EXPECT_EQ(view->channelList(l)->count(), 32) << l;
    EXPECT_EQ(view->channelList(LiveCameras)->item(0)->text(), "C1 Gate");
    EXPECT_EQ(view->channelList(LiveCameras)->item(1)->text(), "C2 ");
    EXPECT_EQ(view->channelList(LiveCameras)->item(2)->text(), "C3 Yard");
    EXPECT_EQ(view->channelList(Inputs)->item(0)->text(), "IN1 Door");
    EXPECT_EQ(view->channelList(Outputs)->item(31)->text(), "OUT32 ");
    EXPECT_EQ(view->channelList(LiveSounds)->item(4)->text(), "S5 ");

    // The guard: a limit above the box's range shows as 99999, a negative one unchecked.
    view->usersWidget()->setCurrentItem(view->usersWidget()->topLevelItem(1));
    EXPECT_EQ(view->loginEdit()->text(), "guard");
    EXPECT_TRUE(view->connectionTimeLimitBox()->isChecked());
    EXPECT_EQ(view->connectionTimeSpinBox()->value(), 99999);
    EXPECT_TRUE(view->connectionTimeSpinBox()->isEnabled());
    EXPECT_FALSE(view->archBrowsingCheckBox()->isChecked());
    EXPECT_FALSE(view->archBrowsingSpinBox()->isEnabled());
    EXPECT_FALSE(view->specialRightsWidget()->isHidden());
    EXPECT_EQ(view->specialRightsWidget()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(view->specialRightsWidget()->item(1)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(view->checkingPresenceBox()->isChecked());
    EXPECT_EQ(view->checkEverySpinBox()->value(), 20);
    EXPECT_EQ(view->alertAfterSpinBox()->value(), 90);
    EXPECT_EQ(view->timeTableWidget()->timeTable().count(true), 21 * 16);
    ASSERT_EQ(view->ipAddressesWidget()->topLevelItemCount(), 1);
    EXPECT_EQ(view->channelList(LiveCameras)->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(view->channelList(LiveCameras)->item(1)->checkState(), Qt::Unchecked);

    // Both shown, nothing changed: Apply sends both exactly as read.
    emit host->apply();
    ASSERT_EQ(users->sets().size(), 1);
    ASSERT_EQ(lastSent().size(), 2);
    EXPECT_EQ(bytes(lastSent()[0]), bytes(adminUser()));
    EXPECT_EQ(bytes(lastSent()[1]), bytes(guardUser()));

    // The guard edited: a camera more; the rights lose bits 26-31, the limits stay as read.
    view->channelList(LiveCameras)->item(1)->setCheckState(Qt::Checked);
    emit host->apply();
    ASSERT_EQ(lastSent().size(), 2);
    const QKolsUser guard = lastSent()[1];
    EXPECT_EQ(guard.liveCamMask, 0x7);
    EXPECT_EQ(guard.specialRightsMask, 0x1);
    EXPECT_EQ(guard.connectionLimit, 150000);
    EXPECT_EQ(guard.archiveLimit, -3);
    EXPECT_EQ(guard.password, "g4ard");
    EXPECT_EQ(bytes(lastSent()[0]), bytes(adminUser()));

    // The administrator edited: all rights. Presence switched off on the guard: four zeros.
    view->usersWidget()->setCurrentItem(view->usersWidget()->topLevelItem(0));
    view->autoLoginBox()->setChecked(true);
    view->usersWidget()->setCurrentItem(view->usersWidget()->topLevelItem(1));
    view->checkingPresenceBox()->setChecked(false);
    EXPECT_FALSE(view->checkEverySpinBox()->isEnabled());
    emit host->apply();
    EXPECT_EQ(lastSent()[0].specialRightsMask, -1);
    EXPECT_TRUE(lastSent()[0].autoLog);
    const QKolsCheckPresence off = lastSent()[1].checkPresence;
    EXPECT_EQ(off.alert | off.plus | off.timeBetween, 0);
    EXPECT_FALSE(off.logout);

    // Passwords that differ keep the stored one and show the warning.
    view->passwordEdit()->setText("n3w");
    view->repeatPasswordEdit()->setText("other");
    view->passwordEditingFinished();
    EXPECT_FALSE(view->passwordsErrorLabel()->isHidden());
    emit host->apply();
    EXPECT_EQ(lastSent()[1].password, "g4ard");
    view->repeatPasswordEdit()->setText("n3w");
    view->passwordEditingFinished();
    EXPECT_TRUE(view->passwordsErrorLabel()->isHidden());
    emit host->apply();
    EXPECT_EQ(lastSent()[1].password, "n3w");
    EXPECT_EQ(users->users()[1].password, "n3w");

    // No password reaches the log.
    for (const QString& line : hux.logLines.lines)
        for (const char* secret : { "adm1n", "g4ard", "n3w" })
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("; ").toStdString();
}

// The view deleted under its password prompt (its host dialog goes meanwhile): the adding ends
// there, no further prompt comes and nothing of the gone view is touched (ASan).
TEST_F(UsersViewTest, AddingEndsWhenTheViewGoesUnderItsPasswordPrompt)
{
    auto host = open();
    ASSERT_TRUE(view);
    QKolsUsersView::setPrompt(
        [&](QWidget*, const QString&, const QString& label, QLineEdit::EchoMode, QString& text) {
            prompts << label;
            if (label == "Enter login:") {
                text = "late";
                return true;
            }
            host.reset();
            return false;
        });
    QKolsUsersView* raw = view;
    raw->addUser();
    EXPECT_EQ(prompts, (QStringList { "Enter login:", "Enter password:" }));
    EXPECT_FALSE(host);
}

TEST_F(UsersViewTest, AddingChecksTheLoginAndLoopsUntilAPasswordIsRepeated)
{
    users->setUsers({ guardUser() });
    ASSERT_TRUE(users->bind());
    auto host = open();
    ASSERT_TRUE(view);

    struct Row
    {
        QString login;
        const char* box;
    };
    for (const Row& row : { Row { QString(30, 'x'), "Error!|Login name too long!" },
             Row { "two words", "Error!|Invalid login!" },
             Row { "guard", "Error!|User with this login already exists!" } }) {
        hooks.boxes.clear();
        answers = QStringList { row.login };
        view->addUser();
        EXPECT_EQ(hooks.boxes, QStringList { row.box }) << row.login.toStdString();
    }
    EXPECT_EQ(view->users().size(), 1);
    // An empty answer (or Cancel) ends without a word.
    hooks.boxes.clear();
    answers.clear();
    view->addUser();
    EXPECT_TRUE(hooks.boxes.isEmpty());

    // A 29-character login; a password with a space is refused even when repeated; a mismatch
    // asks again; then a valid one repeated equally.
    const QString login(29, 'n');
    answers = QStringList { login, "a b", "x1", "y1", "ok", "ok" };
    prompts.clear();
    view->addUser();
    EXPECT_EQ(hooks.boxes, (QStringList { "Error!|Invalid password!", "Error!|Passwords don't match!" }));
    EXPECT_EQ(prompts,
        (QStringList { "Add user|Enter login:|plain", "Add user|Enter password:|masked",
            "Add user|Enter password:|masked", "Add user|Repeat password:|masked",
            "Add user|Enter password:|masked", "Add user|Repeat password:|masked" }));
    ASSERT_EQ(view->usersWidget()->topLevelItemCount(), 2);
    EXPECT_EQ(view->usersWidget()->currentItem(), view->usersWidget()->topLevelItem(0))
        << "the current row stays";
    // A password prompt that is cancelled twice is an empty password.
    answers = QStringList { "quiet" };
    view->addUser();
    ASSERT_EQ(view->users().size(), 3);
    EXPECT_EQ(view->users()[2].password, "");

    emit host->apply();
    ASSERT_EQ(lastSent().size(), 3);
    const QKolsUser added = lastSent()[1];
    EXPECT_EQ(added.login, login);
    EXPECT_EQ(added.password, "ok");
    EXPECT_EQ(added.liveCamMask & added.archCamMask & added.liveSoundMask & added.archSoundMask
            & added.outputMask & added.inputMask & added.domeMask,
        -1);
    EXPECT_EQ(added.specialRightsMask, 0);
    EXPECT_EQ(unpackWeek(added.timeAccess).count(true), 672);
    EXPECT_EQ(bytes(lastSent()[0]), bytes(guardUser()));

    // The new account shown and not changed stays as it was added.
    view->usersWidget()->setCurrentItem(view->usersWidget()->topLevelItem(1));
    emit host->apply();
    EXPECT_EQ(bytes(lastSent()[1]), bytes(added));

    // Removing the current one after Yes; the list sent lacks it. No leaves it.
    hooks.boxAnswers = { QMessageBox::No };
    view->removeUser();
    EXPECT_EQ(view->users().size(), 3);
    view->removeUser();
    ASSERT_EQ(view->users().size(), 2);
    EXPECT_EQ(view->usersWidget()->currentItem(), view->usersWidget()->topLevelItem(0));
    emit host->apply();
    ASSERT_EQ(lastSent().size(), 2);
    EXPECT_EQ(lastSent()[0].login, "guard");
    EXPECT_EQ(lastSent()[1].login, "quiet");
}

TEST_F(UsersViewTest, AFailedSetKeepsTheEditsForTheNextApply)
{
    ASSERT_TRUE(users->bind());
    auto host = open();
    ASSERT_TRUE(view);
    view->usersWidget()->setCurrentItem(view->usersWidget()->topLevelItem(1));
    answers = QStringList { "192.168.1.1", "192.168.1.2" };
    view->addIpAddress();
    view->ipAddressesWidget()->setCurrentItem(view->ipAddressesWidget()->topLevelItem(1));
    view->editIpAddress();
    users->setSetFailure(int(IfCmdBase::PermissionDenied));
    emit host->apply();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].startsWith("KolsSetUsers: ")) << boxes.boxes[0].toStdString();
    EXPECT_EQ(users->users()[1].ipAddressList, QStringList { "10.0.0.9" }) << "the recorder kept its list";
    users->setSetFailure(0);
    emit host->apply();
    EXPECT_EQ(users->users()[1].ipAddressList, (QStringList { "10.0.0.9", "192.168.1.2" }));
    view->ipAddressesWidget()->setCurrentItem(view->ipAddressesWidget()->topLevelItem(0));
    view->removeIpAddress();
    emit host->apply();
    EXPECT_EQ(users->users()[1].ipAddressList, QStringList { "192.168.1.2" });
}

// A reply cut inside the second account reads as a list of the first alone: applying it would
// delete the second, so Apply refuses with a message and sends nothing; a whole list read again applies.
TEST_F(UsersViewTest, AListCutShortIsNotAppliedOverTheRecordersList)
{
    ASSERT_TRUE(users->bind());
    QKolsGetUsersRes whole;
    whole.users = { adminUser(), guardUser() };
    users->setCutReply(int(QBinIoWriter::toBytes(whole).size()) - 1);
    {
        auto host = open();
        ASSERT_TRUE(view);
        EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join('\n').toStdString();
        ASSERT_EQ(view->usersWidget()->topLevelItemCount(), 1);
        emit host->apply();
        ASSERT_EQ(hooks.boxes.size(), 1);
        EXPECT_TRUE(hooks.boxes[0].startsWith("Error!|The account list was not read whole"))
            << hooks.boxes[0].toStdString();
        EXPECT_TRUE(users->sets().isEmpty());
        EXPECT_EQ(users->users().size(), 2) << "the recorder kept both accounts";
    }
    // An empty reply, which ends before its count, is no list either.
    hooks.boxes.clear();
    users->setCutReply(0);
    {
        auto host = open();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->usersWidget()->topLevelItemCount(), 0);
        emit host->apply();
        EXPECT_EQ(hooks.boxes.size(), 1);
        EXPECT_TRUE(users->sets().isEmpty());
    }
    hooks.boxes.clear();
    users->setCutReply(-1);
    auto host = open();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->usersWidget()->topLevelItemCount(), 2);
    emit host->apply();
    EXPECT_TRUE(hooks.boxes.isEmpty()) << hooks.boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join('\n').toStdString();
    ASSERT_EQ(users->sets().size(), 1);
    EXPECT_EQ(users->sets()[0].size(), 2);
}

// A recorder without accounts may answer a count of 0 or less: that is its whole, empty list, so
// a first account can be added and applied over it.
TEST_F(UsersViewTest, ACountOfZeroOrLessIsAnEmptyListThatApplies)
{
    ASSERT_TRUE(users->bind());
    for (const qint32 count : { -1, 0, -7 }) {
        SCOPED_TRACE(count);
        hooks.boxes.clear();
        QByteArray reply(4, '\0');
        qToLittleEndian(count, reply.data());
        users->setRawReply(reply);
        const int before = users->sets().size();
        auto host = open();
        ASSERT_TRUE(view);
        EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join('\n').toStdString();
        EXPECT_EQ(view->usersWidget()->topLevelItemCount(), 0);
        EXPECT_TRUE(view->addUserButton()->isEnabled());
        answers = QStringList { "first", "pw1", "pw1" };
        view->addUser();
        ASSERT_EQ(view->usersWidget()->topLevelItemCount(), 1);
        emit host->apply();
        EXPECT_TRUE(hooks.boxes.isEmpty()) << hooks.boxes.join('\n').toStdString();
        ASSERT_EQ(users->sets().size(), before + 1);
        ASSERT_EQ(users->sets().last().size(), 1);
        EXPECT_EQ(users->sets().last()[0].login, "first");
    }
}

TEST_F(UsersViewTest, WithoutTheObjectOrItsListEverythingStaysDisabled)
{
    {
        // A name the registry gives no object for: nothing asked, nothing sent, no box.
        auto host = open("");
        ASSERT_TRUE(view);
        EXPECT_FALSE(view->tabWidget()->isEnabled());
        EXPECT_FALSE(view->addUserButton()->isEnabled());
        EXPECT_FALSE(view->delUserButton()->isEnabled());
        emit host->apply();
        view->addUserButton()->click();
        EXPECT_TRUE(prompts.isEmpty());
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
    {
        // An object nobody serves: the read fails with its status, Apply sends nothing.
        auto host = open("object.users..kols.404");
        ASSERT_TRUE(view);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0], "KolsGetUsers: Destination object does not exist!");
        EXPECT_FALSE(view->tabWidget()->isEnabled());
        emit host->apply();
    }
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(users->gets(), 0);
    EXPECT_TRUE(users->sets().isEmpty());

    // The object is there but refuses the read: the status box, and the form stays disabled.
    boxes.boxes.clear();
    ASSERT_TRUE(users->bind());
    users->setGetFailure(int(IfCmdBase::PermissionDenied));
    auto host = open();
    ASSERT_TRUE(view);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].startsWith("KolsGetUsers: ")) << boxes.boxes[0].toStdString();
    EXPECT_FALSE(view->tabWidget()->isEnabled());
    EXPECT_FALSE(view->addUserButton()->isEnabled());
    EXPECT_EQ(view->usersWidget()->topLevelItemCount(), 0);
}

TEST_F(UsersViewTest, TheSelectionMenuChecksOrClearsAList)
{
    ASSERT_TRUE(users->bind());
    auto host = open();
    ASSERT_TRUE(view);
    QHuxUtils::setSelectionMenuRunner([](QMenu* menu, const QPoint&) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == "Clear selection")
                return a;
        return nullptr;
    });
    QListWidget* rights = view->specialRightsWidget();
    QMetaObject::invokeMethod(rights, "customContextMenuRequested", Q_ARG(QPoint, QPoint(2, 2)));
    QHuxUtils::setSelectionMenuRunner(nullptr);
    for (int i = 0; i < rights->count(); ++i)
        EXPECT_EQ(rights->item(i)->checkState(), Qt::Unchecked) << i;
}
