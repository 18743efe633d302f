// The new server wizard and the edit server dialog.
#include "qdvrtreecontroller.h"
#include "qeditdvrdialog.h"
#include "qnewdvrdialog.h"

#include "dvrguikit.h"
#include "fakecentral/fakeeventserverobject.h"
#include "messageboxcloser.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>

namespace {

template <class W> W* child(QWidget* parent, const char* name)
{
    W* found = parent->findChild<W*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Shown rows are those not hidden explicitly (the wizard's pages are not on screen).
bool rowShown(QWidget* parent, const char* name) { return !child<QWidget>(parent, name)->isHidden(); }

class NewDvrDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QNewDvrDialog::resetRecords();
        events.setServer(QStringLiteral("0.0.0.0"), 4321, QStringLiteral("receiver-pw"));
        events.setAddress(QStringLiteral("198.51.100.4"));
        ASSERT_TRUE(events.bind());
        kit.list->setList({ server("kols.a", "North") });
        ASSERT_TRUE(kit.list->bind());
    }
    void TearDown() override { QNewDvrDialog::resetRecords(); }
    std::unique_ptr<QDvrTreeController> controller(const QString& name = DvrGuiKit::Controller)
    {
        auto c = std::make_unique<QDvrTreeController>(&kit.hux, name);
        return c;
    }

    ScriptedHooks hooks;
    DvrGuiKit kit;
    FakeEventServerObject events { &kit.client.app, kit.client.network->scheduler() };
};

} // namespace

TEST(NewDvrDialogRows, TheModeTable)
{
    struct Case
    {
        bool simple;
        int type;
        bool user, interval, central, backup;
        const char* login;
    };
    const Case cases[] = {
        { false, 0, false, true, true, true, "Admin login:" },
        { false, 1, true, false, false, true, "Admin login:" },
        { true, 1, false, false, false, true, "Login:" },
        { true, 2, false, false, false, false, "Login:" },
    };
    for (const Case& c : cases) {
        const QNewDvrDialog::Rows rows = QNewDvrDialog::rowsFor(c.simple, c.type);
        const std::string at = std::to_string(c.simple) + "/" + std::to_string(c.type);
        EXPECT_EQ(rows.userRows, c.user) << at;
        EXPECT_EQ(rows.reportInterval, c.interval) << at;
        EXPECT_EQ(rows.centralServerPage, c.central) << at;
        EXPECT_EQ(rows.backupPort, c.backup) << at;
        EXPECT_EQ(rows.adminLoginLabel, QLatin1String(c.login)) << at;
        EXPECT_EQ(rows.typeDescription, !c.simple) << at;
    }
    using Types = QList<QPair<QString, int>>;
    EXPECT_EQ(QNewDvrDialog::typesFor(false, "hux", {}), (Types { { "Active", 0 }, { "Passive", 1 } }));
    EXPECT_EQ(QNewDvrDialog::typesFor(true, "hux", {}), (Types { { "DVR", 1 } }));
    EXPECT_EQ(
        QNewDvrDialog::typesFor(true, "kols.001", { "kols.x" }), (Types { { "DVR", 1 }, { "Hux VUR", 2 } }));
    EXPECT_EQ(
        QNewDvrDialog::typesFor(true, "kols.001", { "kols.x", "centralServer.1" }), (Types { { "DVR", 1 } }));
}

TEST_F(NewDvrDialogTest, ServerManagerWizardFetchesTheReceiverAndSwitchesPages)
{
    kit.hux.connectionManager.serverManager = true;
    auto c = controller();
    QNewDvrDialog wizard(&kit.hux, c.get());
    EXPECT_EQ(events.getRequests(), 1);
    EXPECT_EQ(events.addressRequests(), 1);
    EXPECT_EQ(child<QLineEdit>(&wizard, "csAddressLineEdit")->text(), QStringLiteral("198.51.100.4"));
    EXPECT_EQ(child<QSpinBox>(&wizard, "csPortSpinBox")->value(), 4321);
    EXPECT_EQ(child<QLineEdit>(&wizard, "csPasswordLineEdit")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(wizard.pageIds().contains(QNewDvrDialog::CentralServerPage));
    EXPECT_FALSE(rowShown(&wizard, "userLoginLineEdit"));
    EXPECT_TRUE(rowShown(&wizard, "reportIntervalSpinBox"));

    auto* type = child<QComboBox>(&wizard, "typeComboBox");
    ASSERT_EQ(type->count(), 2);
    type->setCurrentIndex(1);
    EXPECT_FALSE(wizard.pageIds().contains(QNewDvrDialog::CentralServerPage));
    EXPECT_TRUE(rowShown(&wizard, "userLoginLineEdit"));
    EXPECT_FALSE(rowShown(&wizard, "reportIntervalSpinBox"));
    EXPECT_TRUE(
        child<QLabel>(&wizard, "typeDescriptonLabel")->text().startsWith(QStringLiteral("Passive DVR")));
    type->setCurrentIndex(0);
    EXPECT_TRUE(wizard.pageIds().contains(QNewDvrDialog::CentralServerPage));
    EXPECT_FALSE(rowShown(&wizard, "userLoginLineEdit"));

    // Passive, finished: an id of "kols.", interval 0; the receiver's entries kept.
    type->setCurrentIndex(1);
    child<QLineEdit>(&wizard, "nameLineEdit")->setText(QStringLiteral("Depot"));
    child<QLineEdit>(&wizard, "addressLineEdit")->setText(QStringLiteral("10.1.1.1"));
    child<QLineEdit>(&wizard, "userLoginLineEdit")->setText(QStringLiteral("viewer"));
    wizard.accept();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    const QDvrInfo dvr = QNewDvrDialog::dvrInfo();
    EXPECT_TRUE(dvr.dvrId.startsWith(QStringLiteral("kols."))) << dvr.dvrId.toStdString();
    EXPECT_EQ(dvr.dvrId.size(), 5 + 32);
    EXPECT_EQ(dvr.type, 1);
    EXPECT_EQ(dvr.reportInterval, 0);
    EXPECT_EQ(dvr.online, 1);
    EXPECT_EQ(dvr.userLogin, QStringLiteral("viewer"));
    EXPECT_EQ(QNewDvrDialog::serverInfo().port, 4321);

    // A second wizard starts from these entries, the interval back at 60, and asks nothing again.
    QNewDvrDialog second(&kit.hux, c.get());
    EXPECT_EQ(child<QLineEdit>(&second, "nameLineEdit")->text(), QStringLiteral("Depot"));
    EXPECT_EQ(child<QLineEdit>(&second, "addressLineEdit")->text(), QStringLiteral("10.1.1.1"));
    EXPECT_EQ(child<QSpinBox>(&second, "reportIntervalSpinBox")->value(), 60);
    EXPECT_EQ(events.getRequests(), 1);
}

TEST_F(NewDvrDialogTest, AnEmptyAddressKeepsTheWizardOpen)
{
    kit.hux.connectionManager.serverManager = true;
    auto c = controller();
    QNewDvrDialog wizard(&kit.hux, c.get());
    child<QLineEdit>(&wizard, "nameLineEdit")->setText(QStringLiteral("Nameless"));
    wizard.accept();
    EXPECT_EQ(hooks.boxes, QStringList { "Warning!|DVR address cannot be empty!" });
    EXPECT_NE(wizard.result(), QDialog::Accepted);
    EXPECT_TRUE(QNewDvrDialog::dvrInfo().name.isEmpty()) << "nothing is stored";
    EXPECT_TRUE(QNewDvrDialog::dvrInfo().dvrId.isEmpty());
}

// Both server forms take only what a connection can go to: "host:port" is split into its fields,
// a URL, a bad port and several colons that are no IPv6 address are refused with the reason, and
// the form stays open with what was typed.
struct AddressCase
{
    const char* typed;
    const char* box; // empty: taken
    const char* address; // the address and port kept, when taken
    int port;
};
const AddressCase addressCases[] = {
    { "10.1.1.1", "", "10.1.1.1", 9100 },
    { " recorder.local ", "", " recorder.local ", 9100 },
    { "127.0.0.1:44010", "", "127.0.0.1", 44010 },
    { "[::1]:44011", "", "::1", 44011 },
    { "fe80::1", "", "fe80::1", 9100 },
    { "", "Warning!|DVR address cannot be empty!", "", 0 },
    { "   ", "Warning!|DVR address cannot be empty!", "", 0 },
    { "http://127.0.0.1:44010",
        "Warning!|The server address \"http://127.0.0.1:44010\" begins with a scheme (\"http://\"): enter only "
        "the server's host name or IP address, and the port in its own field.",
        "", 0 },
    { "127.0.0.1:99999",
        "Warning!|The server address \"127.0.0.1:99999\" has a port that is not a number from 1 to 65535: enter "
        "the host name or IP address, and the port in its own field.",
        "", 0 },
    { "1:2:3",
        "Warning!|The server address \"1:2:3\" has several colons but is not an IPv6 address: enter the host "
        "name or IP address, and the port in its own field.",
        "", 0 },
};

TEST_F(NewDvrDialogTest, TheWizardTakesOnlyAnAddressItCanConnectTo)
{
    auto c = controller();
    for (const AddressCase& a : addressCases) {
        SCOPED_TRACE(a.typed);
        QNewDvrDialog::resetRecords();
        hooks.boxes.clear();
        QNewDvrDialog wizard(&kit.hux, c.get());
        child<QLineEdit>(&wizard, "nameLineEdit")->setText(QStringLiteral("Depot"));
        auto* address = child<QLineEdit>(&wizard, "addressLineEdit");
        address->setText(QString::fromUtf8(a.typed));
        child<QSpinBox>(&wizard, "portSpinBox")->setValue(9100);
        child<QLineEdit>(&wizard, "adminLoginLineEdit")->setText(QStringLiteral("admin"));
        wizard.accept();
        if (*a.box) {
            EXPECT_EQ(hooks.boxes, QStringList { QString::fromUtf8(a.box) });
            EXPECT_NE(wizard.result(), QDialog::Accepted);
            EXPECT_EQ(address->text(), QString::fromUtf8(a.typed)) << "what was typed stays";
            EXPECT_EQ(child<QLineEdit>(&wizard, "adminLoginLineEdit")->text(), QStringLiteral("admin"));
            EXPECT_TRUE(QNewDvrDialog::dvrInfo().name.isEmpty()) << "nothing is stored";
        } else {
            EXPECT_TRUE(hooks.boxes.isEmpty()) << hooks.boxes.join('\n').toStdString();
            EXPECT_EQ(wizard.result(), QDialog::Accepted);
            EXPECT_EQ(QNewDvrDialog::dvrInfo().address, QString::fromUtf8(a.address));
            EXPECT_EQ(QNewDvrDialog::dvrInfo().port, a.port);
        }
    }
}

TEST(EditDvrDialog, OkTakesOnlyAnAddressItCanConnectTo)
{
    ScriptedHooks hooks;
    for (const AddressCase& a : addressCases) {
        SCOPED_TRACE(a.typed);
        hooks.boxes.clear();
        QEditDvrDialog dialog(server("kols.a", "North"), true);
        auto* address = child<QLineEdit>(&dialog, "addressLineEdit");
        address->setText(QString::fromUtf8(a.typed));
        child<QSpinBox>(&dialog, "portSpinBox")->setValue(9100);
        dialog.accept();
        if (*a.box) {
            EXPECT_EQ(hooks.boxes, QStringList { QString::fromUtf8(a.box) });
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(address->text(), QString::fromUtf8(a.typed));
            EXPECT_TRUE(dialog.dvrEditInfo().address.isEmpty()) << "nothing taken";
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.dvrEditInfo().address, QString::fromUtf8(a.address));
            EXPECT_EQ(dialog.dvrEditInfo().port, a.port);
        }
    }
}

// The second wizard of a run shows the last address selected as its page opens, so that what is
// typed replaces it instead of being appended; Next on a refused address stays on its page.
TEST_F(NewDvrDialogTest, ThePrefilledAddressIsSelectedAndARefusedOneKeepsItsPage)
{
    kit.hux.connectionManager.serverManager = true;
    auto c = controller();
    {
        QNewDvrDialog first(&kit.hux, c.get());
    }
    QNewDvrDialog::dvrInfo().address = QStringLiteral("127.0.0.1");
    QNewDvrDialog wizard(&kit.hux, c.get());
    wizard.restart();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), int(QNewDvrDialog::AddressPage));
    auto* address = child<QLineEdit>(&wizard, "addressLineEdit");
    EXPECT_EQ(address->selectedText(), QStringLiteral("127.0.0.1"));
    QTest::keyClicks(address, QStringLiteral("10.1.1.2"));
    EXPECT_EQ(address->text(), QStringLiteral("10.1.1.2"));
    address->setText(QStringLiteral("http://10.1.1.2"));
    wizard.next();
    EXPECT_EQ(wizard.currentId(), int(QNewDvrDialog::AddressPage));
    ASSERT_EQ(hooks.boxes.size(), 1);
    EXPECT_TRUE(hooks.boxes.first().contains(QStringLiteral("begins with a scheme"))) << hooks.boxes.first().toStdString();
    EXPECT_EQ(address->selectedText(), QStringLiteral("http://10.1.1.2")) << "selected, to be typed over";
    address->setText(QStringLiteral("10.1.1.2:9300"));
    wizard.next();
    EXPECT_EQ(wizard.currentId(), int(QNewDvrDialog::CentralServerPage));
    EXPECT_EQ(address->text(), QStringLiteral("10.1.1.2"));
    EXPECT_EQ(child<QSpinBox>(&wizard, "portSpinBox")->value(), 9300);
}

TEST_F(NewDvrDialogTest, AFailedReceiverQueryLeavesTheEndpointEmpty)
{
    kit.hux.connectionManager.serverManager = true;
    events.setFailures(IfCmdBase::PermissionDenied, IfCmdBase::NotSupported);
    auto c = controller();
    BoxCloser closer;
    QNewDvrDialog wizard(&kit.hux, c.get());
    // The receiver's failure is reported with its status alone; the address query's stays silent.
    ASSERT_EQ(closer.boxes.size(), 1) << closer.boxes.join('\n').toStdString();
    EXPECT_TRUE(closer.boxes.first().startsWith(QStringLiteral("DvrEventGetServer: ")))
        << closer.boxes.first().toStdString();
    EXPECT_EQ(QNewDvrDialog::serverInfo().port, 0);
    EXPECT_TRUE(QNewDvrDialog::serverInfo().address.isEmpty());
    EXPECT_EQ(child<QSpinBox>(&wizard, "csPortSpinBox")->value(), 1) << "the box's minimum";
}

TEST_F(NewDvrDialogTest, SimpleModeOnARecordingServersList)
{
    FakeDvrListObject recorder(
        &kit.client.app, kit.client.network->scheduler(), "object.dvrController..kols.001");
    recorder.setList({ server("kols.x", "X") });
    recorder.setServersToConnect({});
    ASSERT_TRUE(recorder.bind());
    auto c = controller(QStringLiteral("object.dvrController..kols.001"));
    ASSERT_TRUE(waitUntil([&] { return !c->dvrIds().isEmpty(); }));
    QNewDvrDialog wizard(&kit.hux, c.get());
    EXPECT_EQ(events.getRequests(), 0) << "no receiver in simple mode";
    EXPECT_FALSE(wizard.pageIds().contains(QNewDvrDialog::CentralServerPage));
    EXPECT_EQ(child<QLabel>(&wizard, "adminLoginLabel")->text(), QStringLiteral("Login:"));
    EXPECT_EQ(child<QLabel>(&wizard, "adminPasswordLabel")->text(), QStringLiteral("Password:"));
    EXPECT_FALSE(rowShown(&wizard, "typeDescriptonLabel"));
    EXPECT_FALSE(rowShown(&wizard, "userPasswordLineEdit"));
    EXPECT_FALSE(rowShown(&wizard, "reportIntervalSpinBox"));
    auto* type = child<QComboBox>(&wizard, "typeComboBox");
    ASSERT_EQ(type->count(), 2);
    type->setCurrentIndex(1);
    EXPECT_FALSE(rowShown(&wizard, "backupPortSpinBox"));
    child<QLineEdit>(&wizard, "addressLineEdit")->setText(QStringLiteral("vur.example"));
    wizard.accept();
    EXPECT_TRUE(QNewDvrDialog::dvrInfo().dvrId.startsWith(QStringLiteral("centralServer.")));
    EXPECT_EQ(QNewDvrDialog::dvrInfo().type, 2);

    // With a central-server entry in the list only "DVR" is offered, and the box is hidden.
    recorder.setList({ server("kols.x", "X"), server("centralServer.1", "VUR", 2) });
    ASSERT_TRUE(recorder.postListChanged());
    ASSERT_TRUE(waitUntil([&] { return c->dvrIds().size() == 2; }));
    QNewDvrDialog again(&kit.hux, c.get());
    EXPECT_EQ(child<QComboBox>(&again, "typeComboBox")->count(), 1);
    EXPECT_FALSE(rowShown(&again, "typeComboBox"));
    EXPECT_FALSE(rowShown(&again, "typeLabel"));
}

TEST(EditDvrDialog, RowsByTypeAndModeAndTheKeptFields)
{
    QDvrInfo active = server("a.1", "Active one", 0);
    active.userLogin = QStringLiteral("viewer");
    active.userPassword = QStringLiteral("viewer-pw");
    active.adminLogin = QStringLiteral("admin");
    active.adminPassword = QStringLiteral("admin-pw");
    {
        QEditDvrDialog dialog(active, false);
        EXPECT_FALSE(rowShown(&dialog, "userLoginLineEdit"));
        EXPECT_FALSE(rowShown(&dialog, "userPasswordLabel"));
        EXPECT_TRUE(rowShown(&dialog, "backupDescriptionLabel"));
        auto* password = child<QLineEdit>(&dialog, "adminPasswordLineEdit");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(password->placeholderText(), QStringLiteral("Don't change ..."));
        password->clear();
        dialog.accept();
        const QDvrEditData out = dialog.dvrEditInfo();
        EXPECT_EQ(out.dvrId, QStringLiteral("a.1"));
        EXPECT_TRUE(out.adminPassword.isEmpty()) << "an emptied field is sent empty";
        EXPECT_EQ(out.userLogin, QStringLiteral("viewer")) << "hidden rows go unchanged";
        EXPECT_EQ(out.userPassword, QStringLiteral("viewer-pw"));
    }
    {
        QEditDvrDialog dialog(server("c.1", "VUR", 2), true);
        EXPECT_FALSE(rowShown(&dialog, "backupPortSpinBox"));
        EXPECT_FALSE(rowShown(&dialog, "backupDescriptionLabel"));
        EXPECT_FALSE(rowShown(&dialog, "userLoginLineEdit"));
        EXPECT_EQ(child<QLabel>(&dialog, "adminLoginLabel")->text(), QStringLiteral("Login:"));
        EXPECT_EQ(child<QLabel>(&dialog, "adminPasswordLabel")->text(), QStringLiteral("Password:"));
    }
    {
        QEditDvrDialog dialog(server("p.1", "Passive", 1), false);
        EXPECT_TRUE(rowShown(&dialog, "userLoginLineEdit"));
        child<QLineEdit>(&dialog, "nameLineEdit")->setText(QStringLiteral("Renamed"));
        dialog.reject();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.dvrEditInfo().name.isEmpty()) << "nothing taken on Cancel";
    }
}

// A server added with backup port 0 (DvrAdd takes it so): the dialog shows what is stored, and OK
// refuses a port a connection cannot go to with the reason, the field selected to be typed over;
// ports in range go back as they were. A backup port the form does not show (a server of type 2) is
// not its to refuse.
TEST(EditDvrDialog, AStoredPortOutsideTheRangeShowsAsStoredAndOkRefusesIt)
{
    ScriptedHooks hooks;
    const struct {
        const char* name;
        int port;
        int backupPort;
        int type;
        const char* box; // empty: taken as stored
    } cases[] = {
        { "backup port 0", 9000, 0, 1,
            "Warning!|The backup port 0 is not a number from 1 to 65535: enter the port the server listens "
            "on." },
        { "both ports 0", 0, 0, 1,
            "Warning!|The port 0 is not a number from 1 to 65534: enter the port the server listens on." },
        { "port 70000", 70000, 4000, 1,
            "Warning!|The port 70000 is not a number from 1 to 65534: enter the port the server listens "
            "on." },
        // The recorder's second socket is on the next port.
        { "port 65535", 65535, 4000, 1,
            "Warning!|The port 65535 is not a number from 1 to 65534: enter the port the server listens "
            "on." },
        { "backup port 99999", 9000, 99999, 1,
            "Warning!|The backup port 99999 is not a number from 1 to 65535: enter the port the server "
            "listens on." },
        { "ports in range", 8000, 4100, 1, "" },
        { "a hidden backup port 0", 9000, 0, 2, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hooks.boxes.clear();
        QDvrInfo stored = server("a.1", "Added", c.type);
        stored.port = c.port;
        stored.backupPort = c.backupPort;
        QEditDvrDialog dialog(stored, false);
        auto* port = child<QSpinBox>(&dialog, "portSpinBox");
        auto* backup = child<QSpinBox>(&dialog, "backupPortSpinBox");
        EXPECT_EQ(backup->value(), c.backupPort);
        EXPECT_EQ(backup->text(), QString::number(c.backupPort));
        EXPECT_EQ(port->value(), c.port);
        dialog.accept();
        if (*c.box) {
            EXPECT_EQ(hooks.boxes, QStringList { QString::fromUtf8(c.box) });
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(dialog.dvrEditInfo().name.isEmpty()) << "nothing taken";
            // Mended, OK takes it.
            hooks.boxes.clear();
            port->setValue(9100);
            backup->setValue(4100);
            dialog.accept();
            EXPECT_TRUE(hooks.boxes.isEmpty()) << hooks.boxes.join('\n').toStdString();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.dvrEditInfo().port, 9100);
            EXPECT_EQ(dialog.dvrEditInfo().backupPort, 4100);
        } else {
            EXPECT_TRUE(hooks.boxes.isEmpty()) << hooks.boxes.join('\n').toStdString();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.dvrEditInfo().port, c.port);
            EXPECT_EQ(dialog.dvrEditInfo().backupPort, c.backupPort);
        }
    }
    QEditDvrDialog dialog(server("a.1", "Added", 1), false);
    EXPECT_EQ(child<QSpinBox>(&dialog, "backupPortSpinBox")->minimum(), 1) << "a stored port in range keeps the range";
    EXPECT_EQ(child<QSpinBox>(&dialog, "backupPortSpinBox")->maximum(), 65535);
}
