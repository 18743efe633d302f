// The command-server settings page and its blockade dialog against the fake command-server object
// bound in a small engine: the three forms, the proxy port, applying, blockades and every failure.
#include "qblockuserdialog.h"
#include "qcmdserverconfigview.h"

#include "assertcapture.h"
#include "centralservertestkit.h"
#include "fakecentral/fakecmdserverobject.h"
#include "fakequeue.h"

#include "dialogs/qcmddialog.h"
#include "general/qcmdservermessages.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtGui/QIntValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>

#include <memory>

using namespace CentralServerTestKit;

namespace {

const QString kCentral = QStringLiteral("object.network.server..centralServer");
const QString kVideoWall = QStringLiteral("object.network.videoWallServer");

QNetLoggedUser logged(const QString& login, const QString& address, int port, qint64 time)
{
    QNetLoggedUser u;
    u.login = login;
    u.address = address;
    u.port = port;
    u.loginTime = time;
    return u;
}

QNetBlockedUser blocked(const QString& login, const QString& address, qint64 until)
{
    QNetBlockedUser u;
    u.login = login;
    u.address = address;
    u.blockEndTime = until;
    return u;
}

// An hour ahead, on a whole minute: what the dialog can show and give back.
qint64 laterMinute(int hours = 1)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return (now - now % 60000) + qint64(hours) * 3600000;
}

class CmdServerViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(20, 5);
        registerCmdServerMessages(&engine.io);
        QNetServerInfo info;
        info.port = 4010;
        info.networkInterface = QStringLiteral("10.0.0.5");
        info.enabled = false;
        server.setInfo(info);
        server.setLogged(
            { logged("anna", "10.0.0.7", 50123, laterMinute(-2)), logged("bert", "10.0.0.8", 50124, 0) });
        server.setBlocked({ blocked("carl", "", laterMinute()), blocked("", "10.9.9.9", laterMinute(2)) });
        ASSERT_TRUE(server.bind());
        QCmdServerConfigView::setDialogRunner([this](QBlockUserDialog* dialog) {
            dialogs << Seen { dialog->login(), dialog->address(), dialog->blockEndTime(),
                dialog->typeComboBox()->currentIndex() };
            return fill ? fill(dialog) : int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        QCmdServerConfigView::setDialogRunner(nullptr);
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        server.unbind();
        queue.waitIdle();
    }
    std::unique_ptr<QCmdServerConfigView> open(const QString& name)
    {
        return std::make_unique<QCmdServerConfigView>(
            &engine.hux, name, nullptr, nullptr, QContextData(), nullptr);
    }
    template <class W> static W* child(QWidget* view, const char* name)
    {
        W* w = view->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QStringList column(QTableWidget* t, int c)
    {
        QStringList out;
        for (int i = 0; i < t->rowCount(); ++i)
            out << t->item(i, c)->text();
        return out;
    }
    struct Seen
    {
        QString login;
        QString address;
        qint64 end;
        int type;
    };

    Engine engine;
    QFakeThreadQueue queue;
    FakeCmdServerObject server { &engine.app, &queue, kCentral };
    QList<Seen> dialogs;
    std::function<int(QBlockUserDialog*)> fill;
};

} // namespace

TEST_F(CmdServerViewTest, TheThreeForms)
{
    FakeCmdServerObject wall(&engine.app, &queue, kVideoWall);
    QNetServerInfo wallInfo;
    wallInfo.port = 9200;
    wall.setInfo(wallInfo);
    ASSERT_TRUE(wall.bind());
    struct Case
    {
        QString name;
        bool vur;
        bool users;
        bool proxy;
        bool wallText;
    };
    for (const Case& c : { Case { "CmdServerConfigView." + kCentral, true, true, true, false },
             Case { "CmdServerConfigViewWizard." + kCentral, true, false, true, false },
             Case { "CmdServerConfigView." + kVideoWall, false, false, false, true } }) {
        SCOPED_TRACE(c.name.toStdString());
        auto view = open(c.name);
        EXPECT_EQ(view->windowTitle(), "Form");
        EXPECT_EQ(view->isVurServer(), c.vur);
        EXPECT_EQ(!child<QTabWidget>(view.get(), "tabWidget")->isHidden(), c.users);
        EXPECT_EQ(!child<QLabel>(view.get(), "configLabel_3")->isHidden(), c.users);
        EXPECT_EQ(!child<QLineEdit>(view.get(), "proxyEdit")->isHidden(), c.proxy);
        EXPECT_EQ(!child<QLabel>(view.get(), "proxyLabel")->isHidden(), c.proxy);
        EXPECT_FALSE(child<QLabel>(view.get(), "configLabel_2")->isHidden());
        const QString desc = child<QLabel>(view.get(), "descLabel")->text();
        EXPECT_EQ(desc.contains("Video"), c.wallText) << desc.toStdString();
        EXPECT_EQ(desc.contains("clients to connect to this application"), !c.wallText);
        EXPECT_EQ(child<QTabWidget>(view.get(), "tabWidget")->currentIndex(), 0);
        EXPECT_EQ(child<QTabWidget>(view.get(), "tabWidget")->tabText(1), "Blocked users");
    }
    EXPECT_EQ(
        wall.requests(), (QStringList { "NetGetCmdServerInfo", "NetGetLoggedUsers", "NetGetBlockedUsers" }));
}

TEST_F(CmdServerViewTest, LoadsSettingsAndTablesAndShowsThePortPlusOne)
{
    auto view = open("CmdServerConfigView." + kCentral);
    QLineEdit* port = child<QLineEdit>(view.get(), "portEdit");
    QLineEdit* proxy = child<QLineEdit>(view.get(), "proxyEdit");
    EXPECT_EQ(port->text(), "4010");
    EXPECT_EQ(proxy->text(), "4011");
    EXPECT_FALSE(proxy->isEnabled());
    EXPECT_TRUE(proxy->isReadOnly());
    EXPECT_EQ(child<QLineEdit>(view.get(), "interfaceEdit")->text(), "10.0.0.5");
    EXPECT_FALSE(child<QCheckBox>(view.get(), "enabledCheckBox")->isChecked());
    EXPECT_EQ(column(view->loggedTable(), 0), (QStringList { "anna", "bert" }));
    EXPECT_EQ(column(view->loggedTable(), 2), (QStringList { "50123", "50124" }));
    EXPECT_EQ(view->loggedTable()->item(0, 3)->data(Qt::DisplayRole).toDateTime(),
        QDateTime::fromMSecsSinceEpoch(laterMinute(-2), Qt::LocalTime));
    EXPECT_EQ(view->loggedTable()->item(0, 3)->data(Qt::DisplayRole).toDateTime().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(view->loggedTable()->item(0, 0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(column(view->blockedTable(), 0), (QStringList { "carl", "" }));
    EXPECT_EQ(column(view->blockedTable(), 1), (QStringList { "", "10.9.9.9" }));
    EXPECT_EQ(view->blockedTable()->columnCount(), 3);

    struct Case
    {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : { Case { "8000", "8001" }, Case { "", "1" }, Case { "65534", "65535" } }) {
        port->setText(c.typed);
        EXPECT_EQ(proxy->text(), c.shown) << c.typed;
    }
    const auto* validator = qobject_cast<const QIntValidator*>(port->validator());
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(validator->bottom(), 1);
    EXPECT_EQ(validator->top(), 65534);
    QString text = "65535";
    int at = 0;
    EXPECT_NE(validator->validate(text, at), QValidator::Acceptable);
    text = "0";
    EXPECT_NE(validator->validate(text, at), QValidator::Acceptable);
}

TEST_F(CmdServerViewTest, ApplyAsksFirstAndSendsTheForm)
{
    auto view = open("CmdServerConfigView." + kCentral);
    child<QLineEdit>(view.get(), "portEdit")->setText("8000");
    child<QLineEdit>(view.get(), "interfaceEdit")->setText("0.0.0.0");
    child<QCheckBox>(view.get(), "enabledCheckBox")->setChecked(true);
    {
        BoxCloser no(QMessageBox::No);
        child<QPushButton>(view.get(), "applyButton")->click();
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_TRUE(no.texts.first().contains("INCLUDING your own"));
        EXPECT_EQ(no.titles.first(), "Network server configuration");
    }
    EXPECT_TRUE(server.setRequests().isEmpty());
    BoxCloser yes(QMessageBox::Yes);
    view->applyChanges();
    ASSERT_EQ(server.setRequests().size(), 1);
    EXPECT_EQ(server.setRequests().first().port, 8000);
    EXPECT_EQ(server.setRequests().first().networkInterface, "0.0.0.0");
    EXPECT_TRUE(server.setRequests().first().enabled);

    FakeCmdServerObject wall(&engine.app, &queue, kVideoWall);
    QNetServerInfo wallInfo;
    wallInfo.port = 9200;
    wall.setInfo(wallInfo);
    ASSERT_TRUE(wall.bind());
    auto wallView = open("CmdServerConfigView." + kVideoWall);
    wallView->applyChanges();
    ASSERT_EQ(yes.texts.size(), 2);
    EXPECT_FALSE(yes.texts.last().contains("INCLUDING"));
    EXPECT_EQ(wall.setRequests().size(), 1);
}

// A port a listening server cannot take (its proxy takes the next one, so 65534 at most) is refused
// with the reason before the question, and nothing is sent.
TEST_F(CmdServerViewTest, APortTheServerCannotListenOnIsRefusedBeforeTheQuestion)
{
    auto view = open("CmdServerConfigView." + kCentral);
    QLineEdit* port = child<QLineEdit>(view.get(), "portEdit");
    child<QCheckBox>(view.get(), "enabledCheckBox")->setChecked(true);
    const struct
    {
        const char* typed;
        const char* box;
    } cases[] = {
        { "", "The port \"\" is not a number from 1 to 65534: enter the port the server listens on." },
        { "0", "The port 0 is not a number from 1 to 65534: enter the port the server listens on." },
        { "65535", "The port 65535 is not a number from 1 to 65534: enter the port the server listens on." },
        { "70000", "The port 70000 is not a number from 1 to 65534: enter the port the server listens on." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        port->setText(QString::fromLatin1(c.typed));
        BoxCloser yes(QMessageBox::Yes);
        view->applyChanges();
        EXPECT_EQ(yes.texts, QStringList { QString::fromLatin1(c.box) });
        EXPECT_EQ(yes.titles, QStringList { "Network server configuration" });
        EXPECT_TRUE(server.setRequests().isEmpty());
    }
    // A switched-off server keeps what it has.
    child<QCheckBox>(view.get(), "enabledCheckBox")->setChecked(false);
    port->setText("0");
    {
        BoxCloser yes(QMessageBox::Yes);
        view->applyChanges();
        EXPECT_EQ(yes.texts.size(), 1) << "the question only";
    }
    ASSERT_EQ(server.setRequests().size(), 1);
    child<QCheckBox>(view.get(), "enabledCheckBox")->setChecked(true);
    port->setText("65534");
    BoxCloser yes(QMessageBox::Yes);
    view->applyChanges();
    ASSERT_EQ(server.setRequests().size(), 2);
    EXPECT_EQ(server.setRequests().last().port, 65534);
}

TEST_F(CmdServerViewTest, AddingBlockingAndRemovingBlockades)
{
    auto view = open("CmdServerConfigView." + kCentral);
    // An empty blockade sends nothing.
    fill = [](QBlockUserDialog*) { return int(QDialog::Accepted); };
    child<QPushButton>(view.get(), "addBlockadeButton")->click();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.first().type, QBlockUserDialog::BlockUser);
    EXPECT_TRUE(server.blockRequests().isEmpty());
    // Cancelled: nothing either.
    fill = nullptr;
    view->addBlockade();
    EXPECT_TRUE(server.blockRequests().isEmpty());

    const qint64 until = laterMinute(3);
    fill = [until](QBlockUserDialog* d) {
        d->typeComboBox()->setCurrentIndex(QBlockUserDialog::BlockAddress);
        d->ipEdit()->setText("10.0.0.7");
        d->loginEdit()->setText("ignored");
        d->dateTimeEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(until));
        return int(QDialog::Accepted);
    };
    view->addBlockade();
    ASSERT_EQ(server.blockRequests().size(), 1);
    EXPECT_EQ(server.blockRequests().last().user.login, "");
    EXPECT_EQ(server.blockRequests().last().user.address, "10.0.0.7");
    EXPECT_EQ(server.blockRequests().last().user.blockEndTime, until);
    EXPECT_FALSE(server.blockRequests().last().removeBlockade);
    EXPECT_EQ(column(view->loggedTable(), 0), QStringList { "bert" }) << "both tables refreshed";
    EXPECT_EQ(view->blockedTable()->rowCount(), 3);

    // "Disconnect user" opens the dialog on the row's login and address.
    view->loggedTable()->setCurrentCell(0, 0);
    fill = [](QBlockUserDialog*) { return int(QDialog::Accepted); };
    child<QPushButton>(view.get(), "blockUserButton")->click();
    EXPECT_EQ(dialogs.last().login, "bert");
    EXPECT_EQ(dialogs.last().address, "10.0.0.8");
    EXPECT_EQ(dialogs.last().type, QBlockUserDialog::BlockUserFromAddress);
    EXPECT_EQ(server.blockRequests().last().user.login, "bert");
    EXPECT_EQ(view->loggedTable()->rowCount(), 0);

    // Remove: the row's login and address, end time 0; only the blockade table is read again.
    const int before = server.requests().count("NetGetLoggedUsers");
    view->blockedTable()->setCurrentCell(0, 0);
    child<QPushButton>(view.get(), "removeBlockadeButton")->click();
    EXPECT_TRUE(server.blockRequests().last().removeBlockade);
    EXPECT_EQ(server.blockRequests().last().user.login, "carl");
    EXPECT_EQ(server.blockRequests().last().user.blockEndTime, 0);
    EXPECT_EQ(server.requests().count("NetGetLoggedUsers"), before);
    EXPECT_FALSE(column(view->blockedTable(), 0).contains("carl"));
    // Without a current row, nothing.
    view->blockedTable()->setCurrentCell(-1, -1);
    const int sent = server.blockRequests().size();
    view->removeBlockade();
    view->editBlockade();
    EXPECT_EQ(server.blockRequests().size(), sent);
}

TEST_F(CmdServerViewTest, EditingABlockade)
{
    auto view = open("CmdServerConfigView." + kCentral);
    view->blockedTable()->setCurrentCell(0, 0);
    fill = [](QBlockUserDialog*) { return int(QDialog::Accepted); };
    child<QPushButton>(view.get(), "editBlockadeButton")->click();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.first().end, laterMinute());
    EXPECT_TRUE(server.blockRequests().isEmpty()) << "unchanged: nothing sent";

    const qint64 later = laterMinute(5);
    fill = [later](QBlockUserDialog* d) {
        d->dateTimeEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(later));
        return int(QDialog::Accepted);
    };
    view->editBlockade();
    ASSERT_EQ(server.blockRequests().size(), 2);
    EXPECT_TRUE(server.blockRequests().at(0).removeBlockade);
    EXPECT_EQ(server.blockRequests().at(0).user.login, "carl");
    EXPECT_EQ(server.blockRequests().at(0).user.blockEndTime, 0);
    EXPECT_FALSE(server.blockRequests().at(1).removeBlockade);
    EXPECT_EQ(server.blockRequests().at(1).user.blockEndTime, later);

    // The adding step fails: the old blockade goes back and the user is told.
    const int row = column(view->blockedTable(), 0).indexOf("carl");
    ASSERT_GE(row, 0);
    view->blockedTable()->setCurrentCell(row, 0);
    server.setFailure("NetBlockUser+", 5);
    fill = [](QBlockUserDialog* d) {
        d->loginEdit()->setText("dora");
        return int(QDialog::Accepted);
    };
    BoxCloser boxes;
    view->editBlockade();
    ASSERT_EQ(server.blockRequests().size(), 5);
    EXPECT_EQ(server.blockRequests().at(3).user.login, "dora");
    EXPECT_EQ(server.blockRequests().at(4).user.login, "carl");
    EXPECT_EQ(server.blockRequests().at(4).user.blockEndTime, later);
    ASSERT_GE(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.first().startsWith("Unable to add blockade !"))
        << boxes.texts.first().toStdString();
    // The fake failed the restoring add too: the page reads the blockades again and shows the box.
    EXPECT_TRUE(boxes.texts.last().startsWith("Unable to restore the previous blockade !"));
    server.setFailure(QString(), 0);

    // Only the new blockade fails: the old one is back on the server, and the user is told.
    boxes.texts.clear();
    server.setBlocked({ blocked("carl", "", later) });
    auto again = open("CmdServerConfigView." + kCentral);
    again->blockedTable()->setCurrentCell(0, 0);
    server.setFailure("NetBlockUser+1", 5);
    again->editBlockade();
    ASSERT_EQ(server.blockRequests().size(), 8);
    EXPECT_EQ(server.blockRequests().at(7).user.login, "carl");
    bool restored = false;
    for (const QNetBlockedUser& b : server.blocked())
        restored = restored || (b.login == "carl" && b.blockEndTime == later);
    EXPECT_TRUE(restored);
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts.first().startsWith("Unable to add blockade !"));
    EXPECT_EQ(boxes.texts.last(), "The previous blockade has been restored.");
}

TEST_F(CmdServerViewTest, EveryErrorTextOfTheTable)
{
    struct Case
    {
        const char* command;
        std::function<void(QCmdServerConfigView*)> act;
        const char* text;
    };
    const qint64 later = laterMinute(4);
    auto accept = [later](QBlockUserDialog* d) {
        d->loginEdit()->setText("eve");
        d->dateTimeEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(later));
        return int(QDialog::Accepted);
    };
    const Case cases[] = {
        { "NetGetLoggedUsers", nullptr, "Unable to get list of logged users!" },
        { "NetGetBlockedUsers", nullptr, "Unable to get list of blocked users!" },
        { "NetSetCmdServerInfo", [](QCmdServerConfigView* v) { v->applyChanges(); },
            "Unable to apply changes!" },
        { "NetBlockUser", [](QCmdServerConfigView* v) { v->addBlockade(); }, "Unable add blockade!" },
        { "NetBlockUser",
            [](QCmdServerConfigView* v) {
                v->blockedTable()->setCurrentCell(0, 0);
                v->editBlockade();
            },
            "Unable to remove blockade !" },
        { "NetBlockUser",
            [](QCmdServerConfigView* v) {
                v->blockedTable()->setCurrentCell(0, 0);
                v->removeBlockade();
            },
            "Unable remove blockade!" },
        { "NetGetCmdServerInfo", nullptr, "" },
        { "NetBlockUser",
            [](QCmdServerConfigView* v) {
                v->loggedTable()->setCurrentCell(0, 0);
                v->blockUser();
            },
            "" },
    };
    fill = accept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        server.setFailure(c.act ? QString() : QString(c.command), c.act ? 0 : 5);
        BoxCloser boxes(QMessageBox::Yes);
        auto view = open("CmdServerConfigView." + kCentral);
        if (c.act) {
            server.setFailure(c.command, 5);
            c.act(view.get());
        }
        const QString status = QStringLiteral("Invalid argument provided!");
        QStringList failures;
        for (const QString& t : boxes.texts)
            if (t.contains(status))
                failures << t;
        ASSERT_EQ(failures.size(), 1) << boxes.texts.join(" | ").toStdString();
        if (*c.text)
            EXPECT_TRUE(failures.first().startsWith(QString(c.text))) << failures.first().toStdString();
        else
            EXPECT_EQ(failures.first(), status);
        server.setFailure(QString(), 0);
    }
    // A failed refresh leaves its table empty.
    server.setFailure("NetGetLoggedUsers", 5);
    BoxCloser boxes;
    auto view = open("CmdServerConfigView." + kCentral);
    EXPECT_EQ(view->loggedTable()->rowCount(), 0);
    EXPECT_EQ(view->blockedTable()->rowCount(), 2);
}

TEST_F(CmdServerViewTest, APlainUserGetsThePermissionDeniedBox)
{
    server.setFailure(QString(), 4);
    BoxCloser boxes;
    auto view = open("CmdServerConfigView." + kCentral);
    ASSERT_EQ(boxes.texts.size(), 3);
    for (const QString& text : boxes.texts)
        EXPECT_TRUE(text.endsWith("Permission denied!")) << text.toStdString();
    EXPECT_TRUE(child<QLineEdit>(view.get(), "portEdit")->text().isEmpty());
    EXPECT_TRUE(child<QCheckBox>(view.get(), "enabledCheckBox")->isChecked());
}

TEST_F(CmdServerViewTest, WithoutTheObjectOrItsConnectionNothingIsLoadedAndButtonsDoNothing)
{
    {
        QAssertCapture asserts;
        QCoreObjectManager empty;
        engine.app.setObjects(&empty);
        auto view = open("CmdServerConfigView.object.network.nothing");
        EXPECT_TRUE(asserts.contains("Q_VERIFY(m_app->core()->objects()->object(proxyName, &m_proxy))"));
        fill = [](QBlockUserDialog*) { return int(QDialog::Accepted); };
        view->addBlockade();
        view->applyChanges();
        EXPECT_TRUE(dialogs.isEmpty());
        engine.app.setObjects(&engine.registry);
    }
    server.unbind();
    auto view = open("CmdServerConfigView." + kCentral);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(view->loggedTable()->rowCount(), 0);
    view->addBlockade();
    view->applyChanges();
    EXPECT_TRUE(dialogs.isEmpty());
    // An object that connects later is not loaded; the buttons then work.
    ASSERT_TRUE(server.bind());
    view->addBlockade();
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_EQ(view->loggedTable()->rowCount(), 0);
}

TEST_F(CmdServerViewTest, BadListsFromTheServer)
{
    QList<QNetLoggedUser> many;
    for (int i = 0; i < 10000; ++i)
        many << logged(
            QStringLiteral("user%1").arg(i), QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256), i, 0);
    server.setLogged(many);
    server.setBlocked({ blocked("neg", "", -5000), blocked("zero", "", 0) });
    QElapsedTimer clock;
    clock.start();
    auto view = open("CmdServerConfigView." + kCentral);
    EXPECT_LT(clock.elapsed(), 20000);
    ASSERT_EQ(view->loggedTable()->rowCount(), 10000);
    EXPECT_EQ(view->loggedTable()->item(9999, 0)->text(), "user9999");
    // An end at or before 1970 is shown empty, and the dialog starts at its minimum for it.
    EXPECT_EQ(column(view->blockedTable(), 2), (QStringList { "", "" }));
    view->blockedTable()->setCurrentCell(0, 0);
    fill = [](QBlockUserDialog*) { return int(QDialog::Accepted); };
    view->editBlockade();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_GT(dialogs.first().end, QDateTime::currentMSecsSinceEpoch());
    ASSERT_EQ(server.blockRequests().size(), 2);
    EXPECT_EQ(server.blockRequests().at(1).user.login, "neg");
    EXPECT_GT(server.blockRequests().at(1).user.blockEndTime, 0);
}

TEST(BlockUserDialog, TypeFollowsTheGivenFieldsAndSwitchesTheRows)
{
    struct Case
    {
        const char* login;
        const char* address;
        int type;
        bool loginRow;
        bool ipRow;
    };
    for (const Case& c : { Case { "", "", 0, true, false }, Case { "ann", "", 0, true, false },
             Case { "", "10.0.0.1", 1, false, true }, Case { "ann", "10.0.0.1", 2, true, true } }) {
        SCOPED_TRACE(std::string(c.login) + "/" + c.address);
        QBlockUserDialog dialog(nullptr, c.login, c.address, 0);
        EXPECT_EQ(dialog.windowTitle(), "Add blockade");
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(dialog.typeComboBox()->currentIndex(), c.type);
        EXPECT_EQ(dialog.loginRowShown(), c.loginRow);
        EXPECT_EQ(dialog.ipRowShown(), c.ipRow);
        EXPECT_EQ(dialog.dateTimeEdit()->displayFormat(), "yyyy-MM-dd HH:mm");
        EXPECT_TRUE(dialog.dateTimeEdit()->calendarPopup());
    }
    QBlockUserDialog dialog(nullptr, QString(), "10.0.0.1", 0);
    EXPECT_EQ(dialog.address(), "10.0.0.1");
    EXPECT_EQ(dialog.login(), "");
    dialog.typeComboBox()->setCurrentIndex(QBlockUserDialog::BlockUser);
    EXPECT_TRUE(dialog.loginRowShown());
    EXPECT_FALSE(dialog.ipRowShown());
    EXPECT_EQ(dialog.ipEdit()->text(), "10.0.0.1");
    EXPECT_EQ(dialog.address(), "") << "Block user carries no address";
    dialog.blockadeTypeChanged(7);
    EXPECT_TRUE(dialog.loginRowShown());
    EXPECT_FALSE(dialog.ipRowShown());
    EXPECT_EQ((QStringList { dialog.typeComboBox()->itemText(0), dialog.typeComboBox()->itemText(1),
                  dialog.typeComboBox()->itemText(2) }),
        (QStringList { "Block user", "Block IP address", "Block user connecting from IP address" }));

    // The earliest end is the start of the next whole minute; a given end is shown.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime minimum = dialog.dateTimeEdit()->minimumDateTime();
    EXPECT_EQ(minimum.time().second(), 0);
    EXPECT_GT(minimum, now);
    EXPECT_LE(minimum, now.addSecs(61));
    EXPECT_EQ(dialog.blockEndTime(), minimum.toMSecsSinceEpoch());
    const qint64 later = laterMinute(6);
    QBlockUserDialog given(nullptr, "ann", QString(), later);
    EXPECT_EQ(given.blockEndTime(), later);
}
