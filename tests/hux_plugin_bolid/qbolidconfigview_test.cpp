// The Bolid configuration view against the fake Bolid object: the form both ways, new rule ids,
// rows without a message text, Remove's selection rules, items sharing an id, the rule dialog's
// fields, Apply with the box and the reload, refused ports, failures, and no object.

#include "bolidkit.h"
#include "qbolidaddactiondialog.h"
#include "qbolidconfigview.h"
#include "userstestkit.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace {

const QString BolidObject = QStringLiteral("object.network.bolid..centralServer");

QBolidActionItem rule(int id, const QString& code, const QString& reserved = QString())
{
    QBolidActionItem item;
    item.id = id;
    item.camera = id + 10;
    item.dvrId = QStringLiteral("kols.a");
    item.dvrName = QStringLiteral("North");
    item.messageCode = code;
    item.actionText = QStringLiteral("ShowCamera");
    item.addrDevice = QStringLiteral("d%1").arg(id);
    item.layout = 7;
    item.messageText = QStringLiteral("as the object sent it");
    item.addres = QStringLiteral("addr");
    item.Reserved3 = reserved;
    item.Reserved10 = 42;
    item.enabled = true;
    return item;
}

QBolidConfiguration stored()
{
    QBolidConfiguration c;
    c.interfaceAddr = QStringLiteral("0.0.0.0");
    c.port = 8090;
    c.isEnabled = true;
    c.orionInterfaceAddr = QStringLiteral("10.0.0.5");
    c.orionPort = 8080;
    c.orionUsername = QStringLiteral("orion");
    c.orionPassword = QStringLiteral("0r10n-pw");
    c.bolidActionsList = { rule(3, "m1", "r3"), rule(7, "m9"), rule(5, "m2") };
    return c;
}

class BolidConfigViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kit.bolid->bind(&kit.client.objects));
        kit.bolid->setConfiguration(stored());
        kit.bolid->setMessages({ bolidMessage("m1", "Door <b>open</b>"), bolidMessage("m2", "Fire"),
            bolidMessage("m3", "Fire") });
    }
    std::unique_ptr<QBolidConfigView> open(QWidget* host)
    {
        return std::make_unique<QBolidConfigView>(
            &kit.hux, "BolidConfigView." + BolidObject, nullptr, nullptr, QContextData(), host);
    }
    template <class W> static W* field(QBolidConfigView& view, const char* name)
    {
        return qobject_cast<W*>(view.control(name));
    }
    static QStringList column(QTreeWidget* tree, int c)
    {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(c);
        return texts;
    }
    static QTreeWidgetItem* rowWithId(QTreeWidget* tree, const QString& id)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == id)
                return tree->topLevelItem(i);
        return nullptr;
    }

    BolidKit kit;
};

class ApplyHost : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

} // namespace

TEST_F(BolidConfigViewTest, LoadsTheFormAndTheTableAsTheObjectReportsThem)
{
    ModalScript script;
    ApplyHost host;
    auto view = open(&host);
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_TRUE(field<QCheckBox>(*view, "checkBox")->isChecked());
    EXPECT_EQ(field<QLineEdit>(*view, "lineEdit_port")->text(), "8090");
    EXPECT_EQ(field<QLineEdit>(*view, "lineEdit_host")->text(), "0.0.0.0");
    EXPECT_EQ(field<QLineEdit>(*view, "lineEdit_orionIp")->text(), "10.0.0.5");
    EXPECT_EQ(field<QLineEdit>(*view, "lineEdit_orionPort")->text(), "8080");
    EXPECT_EQ(field<QLineEdit>(*view, "lineEdit_orionUsername")->text(), "orion");
    EXPECT_EQ(field<QLineEdit>(*view, "lineEdit_orionPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field<QLabel>(*view, "stateLabel1")->text(), "state 1 #0");
    EXPECT_EQ(field<QLabel>(*view, "stateLabel2")->textFormat(), Qt::PlainText);
    QTreeWidget* tree = view->tree();
    ASSERT_EQ(tree->columnCount(), 10);
    EXPECT_EQ(tree->headerItem()->text(4), "Message Text");
    EXPECT_EQ(column(tree, 0), QStringList({ "3", "7", "5" }));
    EXPECT_EQ(column(tree, 2), QStringList({ "13", "17", "15" }));
    // A code the message list lacks shows an empty text; the markup of a message is its text.
    EXPECT_EQ(column(tree, 4), QStringList({ "Door <b>open</b>", "", "Fire" }));
    EXPECT_EQ(kit.bolid->received(), QStringList({ "BolidGetMessagesList", "BolidGetConfiguration" }));
    EXPECT_TRUE(script.boxes.isEmpty());
}

TEST_F(BolidConfigViewTest, NewIdsRemoveAndEditFollowTheirRules)
{
    ModalScript script;
    ApplyHost host;
    auto view = open(&host);
    QTreeWidget* tree = view->tree();

    // A new rule takes the last item's id + 1 (5 + 1), whatever the others are; the dialog's fields.
    script.then([](QWidget* modal) {
        auto* dialog = qobject_cast<QBolidAddActionDialog*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Dialog");
        ASSERT_EQ(dialog->messageBox()->count(), 3);
        EXPECT_EQ(dialog->actionBox()->count(), 1);
        EXPECT_EQ(dialog->actionBox()->itemText(0), "ShowCamera");
        dialog->messageBox()->setCurrentIndex(2); // "Fire", the text of m2 and m3
        dialog->cameraEdit()->setText("4");
        dialog->addressEdit(0)->setText("dev");
        dialog->addressEdit(3)->setText("port");
        dialog->accept();
    });
    view->addAction();
    ASSERT_EQ(view->actions().size(), 4);
    QBolidActionItem added = view->actions().last();
    EXPECT_EQ(added.id, 6);
    EXPECT_EQ(added.messageCode, "m2") << "the first message with that text";
    EXPECT_EQ(added.camera, 4);
    EXPECT_EQ(added.addrDevice, "dev");
    EXPECT_EQ(added.addrPort, "port");
    EXPECT_EQ(added.actionText, "ShowCamera");
    EXPECT_TRUE(added.enabled);
    EXPECT_TRUE(added.dvrId.isEmpty()) << "no DvrController: no recorder";
    EXPECT_EQ(column(tree, 0).last(), "6");

    // Remove without a selection removes nothing; a clicked row's id goes, twice pressed once.
    view->removeAction();
    EXPECT_EQ(view->actions().size(), 4);
    view->treeItemClicked(rowWithId(tree, "7"), 0);
    EXPECT_EQ(view->selectedId(), 7);
    view->removeAction();
    view->removeAction();
    EXPECT_EQ(column(tree, 0), QStringList({ "3", "5", "6" }));

    // A double-click edit clears the selection and changes only the dialog's fields.
    view->treeItemClicked(rowWithId(tree, "3"), 0);
    script.then([](QWidget* modal) {
        auto* dialog = qobject_cast<QBolidAddActionDialog*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->messageBox()->currentText(), "Door <b>open</b>");
        EXPECT_EQ(dialog->cameraEdit()->text(), "13");
        EXPECT_EQ(dialog->addressEdit(0)->text(), "d3");
        dialog->cameraEdit()->setText("99");
        dialog->accept();
    });
    view->treeItemDoubleClicked(rowWithId(tree, "3"), 0);
    EXPECT_EQ(view->selectedId(), -1);
    view->removeAction();
    EXPECT_EQ(view->actions().size(), 3) << "nothing removed until a row is clicked again";
    const QBolidActionItem edited = view->actions().first();
    EXPECT_EQ(edited.camera, 99);
    EXPECT_EQ(edited.Reserved3, "r3");
    EXPECT_EQ(edited.Reserved10, 42);
    EXPECT_EQ(edited.layout, 7);
    EXPECT_EQ(edited.messageText, "as the object sent it");
    EXPECT_EQ(edited.addres, "addr");

    // Cancel changes nothing.
    script.then([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    view->treeItemDoubleClicked(rowWithId(tree, "5"), 0);
    EXPECT_EQ(view->actions().at(1).camera, 15);
}

TEST_F(BolidConfigViewTest, ItemsSharingAnIdAreRemovedAndReplacedTogether)
{
    QBolidConfiguration twice = stored();
    twice.bolidActionsList = { rule(1, "m1"), rule(2, "m2"), rule(1, "m3") };
    kit.bolid->setConfiguration(twice);
    ModalScript script;
    ApplyHost host;
    auto view = open(&host);
    script.then([](QWidget* modal) {
        auto* dialog = qobject_cast<QBolidAddActionDialog*>(modal);
        ASSERT_TRUE(dialog);
        dialog->addressEdit(2)->setText("pult");
        dialog->accept();
    });
    view->treeItemDoubleClicked(view->tree()->topLevelItem(2), 0);
    ASSERT_EQ(view->actions().size(), 3);
    EXPECT_EQ(view->actions().at(0).addrPult, "pult");
    EXPECT_EQ(view->actions().at(2).addrPult, "pult");
    EXPECT_EQ(view->actions().at(2).messageCode, "m1") << "a copy of the first with that id";
    view->treeItemClicked(view->tree()->topLevelItem(0), 0);
    view->removeAction();
    EXPECT_EQ(column(view->tree(), 0), QStringList { "2" });
}

TEST_F(BolidConfigViewTest, ApplySavesShowsTheBoxAndReloads)
{
    ModalScript script;
    ApplyHost host;
    auto view = open(&host);
    field<QLineEdit>(*view, "lineEdit_port")->setText("9000");
    field<QLineEdit>(*view, "lineEdit_orionUsername")->setText("op");
    emit host.apply();
    EXPECT_EQ(script.boxes, QStringList { "Bolid: Configuration saved." });
    const QBolidConfiguration sent = kit.bolid->configuration();
    EXPECT_EQ(sent.port, 9000);
    EXPECT_EQ(sent.orionUsername, "op");
    EXPECT_EQ(sent.orionPassword, "0r10n-pw") << "untouched, sent back as it came";
    ASSERT_EQ(sent.bolidActionsList.size(), 3);
    EXPECT_EQ(toJson(sent.bolidActionsList.at(0)), toJson(rule(3, "m1", "r3")));
    EXPECT_EQ(field<QLabel>(*view, "stateLabel1")->text(), "state 1 #1") << "read back";
    for (const QString& line : kit.hux.logLines.lines)
        EXPECT_FALSE(line.contains("0r10n-pw")) << line.toStdString();
}

TEST_F(BolidConfigViewTest, PortsOutsideTheRangeAndFailuresSendNothingAndKeepTheForm)
{
    ModalScript script;
    ApplyHost host;
    auto view = open(&host);
    QLineEdit* port = field<QLineEdit>(*view, "lineEdit_port");
    port->clear();
    QTest::keyClicks(port, "12ab");
    EXPECT_EQ(port->text(), "12") << "letters are not taken";
    // Each refused with the port's reason.
    const struct
    {
        const char* bad;
        const char* shown;
    } ports[] = { { "", "\"\"" }, { "0", "0" }, { "65536", "65536" } };
    for (const auto& p : ports) {
        SCOPED_TRACE(p.bad);
        script.boxes.clear();
        port->setText(p.bad);
        emit host.apply();
        ASSERT_EQ(script.boxes.size(), 1);
        EXPECT_EQ(script.boxes[0],
            QStringLiteral(
                "BolidSetConfiguration: Unable to set configuration!\r\nThe local server port %1 is not a "
                "number from 1 to 65535: enter the port the server listens on.")
                .arg(QLatin1String(p.shown)));
        EXPECT_EQ(kit.bolid->sets(), 0);
    }
    port->setText("8091");
    field<QLineEdit>(*view, "lineEdit_orionPort")->setText("0");
    script.boxes.clear();
    emit host.apply();
    EXPECT_EQ(script.boxes,
        QStringList { "BolidSetConfiguration: Unable to set configuration!\r\nThe Orion server "
                      "port 0 is not a number from 1 to 65535: enter the port the server listens on." });
    EXPECT_EQ(kit.bolid->sets(), 0);

    // The object refuses: its status in the box, the form as typed.
    field<QLineEdit>(*view, "lineEdit_orionPort")->setText("8081");
    kit.bolid->failCommand("BolidSetConfiguration", 4);
    script.boxes.clear();
    emit host.apply();
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_TRUE(script.boxes[0].startsWith("BolidSetConfiguration: Can't set Bolid configuration !"))
        << script.boxes[0].toStdString();
    EXPECT_EQ(port->text(), "8091");
}

TEST_F(BolidConfigViewTest, FailedLoadsAndAMissingObject)
{
    kit.bolid->failCommand("BolidGetConfiguration", 4);
    {
        ModalScript script;
        ApplyHost host;
        auto view = open(&host);
        ASSERT_EQ(script.boxes.size(), 1);
        EXPECT_TRUE(script.boxes[0].startsWith("BolidGetConfiguration: Can't get BOLID configuration !"));
        EXPECT_EQ(view->tree()->topLevelItemCount(), 0);
        EXPECT_EQ(field<QLabel>(*view, "stateLabel1")->text(), "T");
        // An empty list gives a new rule the id 0.
        script.then([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
        view->addAction();
        ASSERT_EQ(view->actions().size(), 1);
        EXPECT_EQ(view->actions().first().id, 0);
    }
    {
        ModalScript script;
        ApplyHost host;
        QBolidConfigView view(&kit.hux, "BolidConfigView", nullptr, nullptr, QContextData(), &host);
        EXPECT_EQ(view.proxy(), nullptr);
        emit host.apply();
        EXPECT_TRUE(script.boxes.isEmpty());
        EXPECT_EQ(view.tree()->topLevelItemCount(), 0);
    }
}

#include "qbolidconfigview_test.moc"
