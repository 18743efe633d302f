#include "config/qposconfigurationdialog.h"
#include "config/qpositemdelegate.h"
#include "config/qposmanagerview.h"
#include "config/qposprotocolview.h"
#include "posconfigkit.h"
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

using namespace PosConfigKit;

namespace {

const QString ViewName = QStringLiteral("PosManagerView.object.pos.manager..srv");

class PosManager : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        protocol(QStringLiteral("Quorsa"), QStringLiteral("<posConfig/>"));
        protocol(QStringLiteral("Tokheim_Fuel-Pos"), QStringLiteral("<posConfig/>"));
        protocol(QStringLiteral("Generic*"), QStringLiteral("<posConfig/>"));
        protocol(QStringLiteral("Cloud"), QStringLiteral("<posConfig/>"), false, true);
    }
    std::unique_ptr<QPosManagerView> view()
    {
        return std::unique_ptr<QPosManagerView>(new QPosManagerView(&hux, ViewName, nullptr, nullptr, QItemContext()));
    }
    static QPosCamOverlayInfo placed(int posId, std::initializer_list<std::pair<int, int>> cells)
    {
        QPosCamOverlayInfo info;
        info.posId = posId;
        int k = 0;
        for (int i = 0; i < 4; ++i) {
            info.info[i].camera = -1;
            info.info[i].overlay = 0;
        }
        for (const auto& c : cells) {
            info.info[k].camera = c.first;
            info.info[k].overlay = c.second;
            ++k;
        }
        return info;
    }
    // Fills the dialog as a user would, then accepts it.
    std::function<int(QDialog*)> fill(const QString& number, const QString& protocolName, const QString& port)
    {
        return [=](QDialog* d) {
            auto* dialog = qobject_cast<QPosConfigurationDialog*>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            auto* numberEdit = dialog->findChild<QLineEdit*>("numberLineEdit");
            if (!numberEdit->isReadOnly())
                numberEdit->setText(number);
            dialog->findChild<QComboBox*>("protocolComboBox")->setCurrentText(protocolName);
            if (!port.isEmpty())
                dialog->findChild<QXmlComboBox*>("serialPortComboBox")->setSelectedObject(port);
            dialog->accept();
            return dialog->result();
        };
    }
};

} // namespace

TEST_F(PosManager, TerminalTableShowsNumbersPortsAndSkipsImpossibleIds)
{
    manager->terminals = { terminal(0, "Quorsa", "serial..srv..1"), terminal(4, "Cloud", "serial..srv..9"),
        terminal(-5, "Quorsa"), terminal(2147483647, "Quorsa") };
    manager->terminals[0].additionalPosId = QStringLiteral("7");
    auto v = view();
    QTableWidget* table = v->terminalTable();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Quorsa"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("COM2"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("7"));
    EXPECT_EQ(table->item(1, 2)->text(), QString()) << "unknown port";
    EXPECT_EQ(table->currentRow(), 0);
    EXPECT_EQ(v->itemDelegate()->posIds(), QList<int>({ 0, 4 }));
    EXPECT_EQ(v->hardwareViewName(), QStringLiteral("HardwareManagerConfigView.object.hardware..srv"));
    EXPECT_EQ(v->lprChannelNames(), QStringList({ QString(), QStringLiteral("C2 Cam 2"), QString() }));
}

TEST_F(PosManager, FailedListLeavesTheTableEmpty)
{
    manager->terminals = { terminal(0, "Quorsa") };
    manager->fail<IfPosGetList>();
    auto v = view();
    EXPECT_EQ(v->terminalTable()->rowCount(), 0);
    ASSERT_EQ(cmdBoxes.size(), 1);
    EXPECT_TRUE(cmdBoxes[0].contains(QStringLiteral("Unable to get POS list!")));
}

// After a restart the view is built before the device's object is connected: it asks nothing then
// (no error box), and lists the terminals and their cells once the object connects.
TEST_F(PosManager, TerminalsAndCellsAreLoadedWhenTheObjectConnectsAfterTheView)
{
    manager->terminals = { terminal(0, "Quorsa", "serial..srv..0") };
    manager->placement = { placed(0, { { 1, 2 } }) };
    manager->connected = false;
    auto v = view();
    EXPECT_EQ(v->terminalTable()->rowCount(), 0);
    EXPECT_TRUE(manager->received.isEmpty()) << "a command was sent to an object not connected";
    EXPECT_TRUE(cmdBoxes.isEmpty());

    manager->setConnected(true);
    ASSERT_EQ(v->terminalTable()->rowCount(), 1) << "the terminal did not come with the connection";
    EXPECT_EQ(v->terminalTable()->item(0, 2)->text(), QStringLiteral("COM1"));
    QTreeWidget* cameras = v->placementTable();
    ASSERT_EQ(cameras->topLevelItemCount(), 3);
    EXPECT_EQ(cameras->topLevelItem(1)->text(3), QStringLiteral("POS 1: Till"));

    // A later connection (the object came back) shows what it holds now.
    manager->setConnected(false);
    manager->terminals << terminal(2, "Quorsa");
    manager->setConnected(true);
    EXPECT_EQ(v->terminalTable()->rowCount(), 2);
    EXPECT_TRUE(cmdBoxes.isEmpty());
}

TEST_F(PosManager, PlacementCellsComeFromTheObjectAndUnknownCamerasAreIgnored)
{
    manager->terminals = { terminal(0, "Quorsa", "serial..srv..0"), terminal(2, "Quorsa", "serial..srv..0") };
    manager->placement = { placed(0, { { 0, 1 }, { 7, 0 } }), placed(2, { { 2, 3 } }) };
    auto v = view();
    QTreeWidget* cameras = v->placementTable();
    ASSERT_EQ(cameras->topLevelItemCount(), 3);
    EXPECT_EQ(cameras->topLevelItem(0)->text(0), QStringLiteral("Cam 1"));
    EXPECT_EQ(cameras->topLevelItem(0)->text(2), QStringLiteral("POS 1: Till"));
    EXPECT_EQ(cameras->topLevelItem(0)->data(2, Qt::UserRole).toInt(), 0);
    EXPECT_EQ(cameras->topLevelItem(0)->data(1, Qt::UserRole).toInt(), -1);
    EXPECT_EQ(cameras->topLevelItem(2)->text(4), QStringLiteral("POS 3: Fuel"));
}

TEST_F(PosManager, SavingSendsFirstFourPlacementsPerTerminalInTableOrder)
{
    manager->terminals = { terminal(0, "Quorsa", "serial..srv..0"), terminal(1, "Quorsa", "serial..srv..0") };
    auto v = view();
    QTreeWidget* cameras = v->placementTable();
    // Terminal 1 in five cells (rows top to bottom, columns left to right), terminal 0 in one.
    const int cells[][3] = { { 0, 2, 1 }, { 0, 4, 1 }, { 1, 1, 0 }, { 1, 3, 1 }, { 2, 1, 1 }, { 2, 2, 1 } };
    for (const auto& c : cells)
        cameras->topLevelItem(c[0])->setData(c[1], Qt::UserRole, c[2]);
    cameras->topLevelItem(2)->setData(3, Qt::UserRole, QVariant());
    v->savePosOverlay();
    ASSERT_EQ(manager->count<IfPosSetCamOverlay>(), 1);
    const QList<QPosCamOverlayInfo> list = manager->sent<IfPosSetCamOverlay>().first()->req().list;
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].posId, 1);
    const int expected[4][2] = { { 0, 1 }, { 0, 3 }, { 1, 2 }, { 2, 0 } };
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(list[0].info[k].camera, expected[k][0]) << k;
        EXPECT_EQ(list[0].info[k].overlay, expected[k][1]) << k;
    }
    EXPECT_EQ(list[1].posId, 0);
    EXPECT_EQ(list[1].info[0].camera, 1);
    EXPECT_EQ(list[1].info[0].overlay, 0);
    EXPECT_EQ(list[1].info[1].camera, -1);
    EXPECT_EQ(list[1].info[1].overlay, 0);

    // Nothing placed: the request is sent with an empty list.
    for (int i = 0; i < cameras->topLevelItemCount(); ++i)
        for (int c = 1; c <= 4; ++c)
            cameras->topLevelItem(i)->setData(c, Qt::UserRole, -1);
    v->savePosOverlay();
    ASSERT_EQ(manager->count<IfPosSetCamOverlay>(), 2);
    EXPECT_TRUE(manager->sent<IfPosSetCamOverlay>().last()->req().list.isEmpty());
}

TEST_F(PosManager, DoubleClicksOpenTheOverlayDialogForTheRowsCameraAndMarkEdited)
{
    manager->terminals = { terminal(0, "Quorsa", "serial..srv..0") };
    views.makers["PosOverlaySettingsDialog"] = [](QWidget* parent, const QString&, const QContextData&) {
        auto* d = new QDialog(parent);
        d->setObjectName(QStringLiteral("overlayDialog"));
        return d;
    };
    auto v = view();
    QTreeWidgetItem* row = v->placementTable()->topLevelItem(1);
    v->configPosOverlay(row, 2);
    EXPECT_TRUE(v->placementEdited());
    EXPECT_TRUE(views.created.isEmpty());
    v->configPosOverlay(row, 0);
    v->configPosOverlay(row, 5);
    ASSERT_EQ(views.created, QStringList({ "PosOverlaySettingsDialog", "PosOverlaySettingsDialog" }));
    EXPECT_EQ(views.contexts[0].value("videoChannel").toString(), device->channelObject("video", 1, -1));
    EXPECT_EQ(dialogs, QStringList({ "overlayDialog", "overlayDialog" }));
    // A hide after an edit asks; Apply saves, and a saved placement is not asked about again.
    v->show();
    answers << QMessageBox::Apply;
    v->hide();
    EXPECT_EQ(boxTexts(), QStringList { QStringLiteral("Do you want to apply changes ?") });
    EXPECT_EQ(manager->count<IfPosSetCamOverlay>(), 1);
    EXPECT_FALSE(v->placementEdited());
    v->show();
    v->hide();
    EXPECT_EQ(boxes.size(), 1);
    // Edited again and discarded: every later hide asks until it is saved.
    v->configPosOverlay(row, 2);
    v->show();
    answers << QMessageBox::Discard;
    v->hide();
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(manager->count<IfPosSetCamOverlay>(), 1);
    v->show();
    answers << QMessageBox::Discard;
    v->hide();
    EXPECT_EQ(boxes.size(), 3);
    v->savePosOverlay();
    EXPECT_FALSE(v->placementEdited());
    v->show();
    v->hide();
    EXPECT_EQ(boxes.size(), 3);
}

TEST_F(PosManager, AddStoresTheNewTerminalAndTheTableShowsItsNumber)
{
    auto v = view();
    dialogScript = fill(QStringLiteral("3"), QStringLiteral("Quorsa"), QStringLiteral("serial..srv..0"));
    v->addPos();
    ASSERT_EQ(manager->count<IfPosSet>(), 1);
    const QPosTerminalInfo sent = manager->sent<IfPosSet>().first()->req().posDevice;
    EXPECT_EQ(sent.id, 2);
    EXPECT_EQ(sent.protocol, QStringLiteral("Quorsa"));
    EXPECT_EQ(sent.serialPort, QStringLiteral("serial..srv..0"));
    EXPECT_EQ(sent.auxCamera, -1);
    EXPECT_EQ(sent.lprCamera, -1);
    ASSERT_EQ(v->terminalTable()->rowCount(), 1);
    EXPECT_EQ(v->terminalTable()->item(0, 0)->text(), QStringLiteral("3"));
    EXPECT_EQ(v->terminalTable()->item(0, 2)->text(), QStringLiteral("COM1"));
}

TEST_F(PosManager, EditAndRemoveWorkOnTheSelectedRowOnly)
{
    manager->terminals = { terminal(0, "Quorsa", "serial..srv..0") };
    manager->terminals[0].auxCamera = 2;
    manager->terminals[0].reserved1 = QStringLiteral("keep");
    auto v = view();
    v->terminalTable()->setCurrentCell(-1, -1);
    v->editPos();
    v->delPos();
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
    v->terminalTable()->setCurrentCell(0, 0);
    dialogScript = [](QDialog* d) {
        auto* number = d->findChild<QLineEdit*>("numberLineEdit");
        EXPECT_EQ(number->text(), QStringLiteral("1"));
        EXPECT_TRUE(number->isReadOnly());
        d->findChild<QPlainTextEdit*>("descriptionEdit")->setPlainText(QStringLiteral("front"));
        d->accept();
        return d->result();
    };
    v->editPos();
    ASSERT_EQ(manager->count<IfPosSet>(), 1);
    const QPosTerminalInfo edited = manager->terminals.first();
    EXPECT_EQ(edited.id, 0);
    EXPECT_EQ(edited.description, QStringLiteral("front"));
    EXPECT_EQ(edited.auxCamera, 2);
    EXPECT_EQ(edited.reserved1, QStringLiteral("keep"));
    v->terminalTable()->setCurrentCell(0, 0);
    answers << QMessageBox::No;
    v->delPos();
    EXPECT_EQ(manager->count<IfPosDel>(), 0);
    v->delPos();
    ASSERT_EQ(manager->count<IfPosDel>(), 1);
    EXPECT_EQ(manager->sent<IfPosDel>().first()->req().id, 0);
    EXPECT_EQ(v->terminalTable()->rowCount(), 0);
}

TEST_F(PosManager, ProtocolsButtonOpensOneEditorWindow)
{
    auto v = view();
    v->showProtocols();
    QPosProtocolView* editor = v->protocolEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isWindow());
    v->showProtocols();
    EXPECT_EQ(v->protocolEditor(), editor);
}

TEST_F(PosManager, WithoutTheObjectNothingIsSent)
{
    objects.entries.clear();
    auto v = view();
    v->addPos();
    v->savePosOverlay();
    EXPECT_EQ(v->terminalTable()->rowCount(), 0);
    EXPECT_TRUE(v->protocolList().isEmpty());
    EXPECT_TRUE(v->serialPortsXml().isEmpty());
    EXPECT_TRUE(manager->received.isEmpty());
}

// The terminal dialog, built by the view.
TEST_F(PosManager, DialogRefusesIncompleteNumbersAndMissingPorts)
{
    auto v = view();
    QPosConfigurationDialog dialog(&hux, v->hardwareViewName(), device.get(), v.get());
    auto* number = child<QLineEdit>(&dialog, "numberLineEdit");
    int pos = 0;
    QString text = QStringLiteral("1001");
    EXPECT_NE(number->validator()->validate(text, pos), QValidator::Acceptable);
    text = QStringLiteral("1000");
    EXPECT_EQ(number->validator()->validate(text, pos), QValidator::Acceptable);
    for (const char* typed : { "", "0" }) {
        SCOPED_TRACE(typed);
        boxes.clear();
        number->setText(QLatin1String(typed));
        dialog.accept();
        EXPECT_EQ(boxTexts(), QStringList { QStringLiteral("POS number is empty!") });
        EXPECT_EQ(dialog.result(), 0);
    }
    boxes.clear();
    number->setText(QStringLiteral("5"));
    child<QComboBox>(&dialog, "protocolComboBox")->setCurrentText(QStringLiteral("Quorsa"));
    dialog.accept();
    EXPECT_EQ(boxTexts(), QStringList { QStringLiteral("Serial port not selected!") });
    EXPECT_EQ(dialog.result(), 0);
    // A protocol with its own data source needs no port.
    boxes.clear();
    child<QComboBox>(&dialog, "protocolComboBox")->setCurrentText(QStringLiteral("Cloud"));
    child<QComboBox>(&dialog, "lprChannelComboBox")->setCurrentIndex(1);
    dialog.accept();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.terminalConfig().id, 4);
    EXPECT_EQ(dialog.terminalConfig().serialPort, QString());
    EXPECT_EQ(dialog.terminalConfig().lprCamera, 1);
}

TEST_F(PosManager, DialogRowsFollowTheProtocol)
{
    auto v = view();
    QPosConfigurationDialog dialog(&hux, v->hardwareViewName(), device.get(), v.get());
    auto* protocolBox = child<QComboBox>(&dialog, "protocolComboBox");
    EXPECT_EQ(protocolBox->itemText(0), QStringLiteral("Cloud")) << "names sorted";
    auto* label = child<QLabel>(&dialog, "additionalPosIdLabel");
    auto* edit = child<QLineEdit>(&dialog, "additionalPosIdLineEdit");
    auto* explanation = child<QLabel>(&dialog, "additionalPosIdExplanationLabel");
    auto* port = child<QXmlComboBox>(&dialog, "serialPortComboBox");
    const struct
    {
        const char* protocol;
        const char* label;
        bool row;
        bool explained;
        bool serial;
    } cases[] = { { "Quorsa", "Cash register:", true, false, true },
        { "Tokheim_Fuel-Pos", "Fuel pump:", true, false, true },
        { "Generic*", "Optional POS ID (*):", true, true, true }, { "Cloud", nullptr, false, false, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        protocolBox->setCurrentText(QLatin1String(c.protocol));
        if (c.label) {
            EXPECT_EQ(label->text(), QLatin1String(c.label));
        }
        EXPECT_EQ(!edit->isHidden(), c.row);
        EXPECT_EQ(!explanation->isHidden(), c.explained);
        EXPECT_EQ(!port->isHidden(), c.serial);
    }
    // A hidden register number is not stored.
    edit->setText(QStringLiteral("9"));
    child<QLineEdit>(&dialog, "numberLineEdit")->setText(QStringLiteral("2"));
    dialog.accept();
    EXPECT_EQ(dialog.terminalConfig().additionalPosId, QString());

    // A stored protocol no longer listed selects the first.
    QPosConfigurationDialog editing(&hux, v->hardwareViewName(), device.get(), v.get());
    editing.setConfig(terminal(6, "Gone", "serial..srv..1"));
    EXPECT_EQ(child<QComboBox>(&editing, "protocolComboBox")->currentIndex(), 0);
    EXPECT_EQ(child<QLineEdit>(&editing, "numberLineEdit")->text(), QStringLiteral("7"));
    EXPECT_EQ(child<QXmlComboBox>(&editing, "serialPortComboBox")->selectedObject(), QStringLiteral("serial..srv..1"));
}

TEST_F(PosManager, HostedViewsOpenOrWarnWhenMissing)
{
    auto v = view();
    {
        // Neither view is built in: no additional information button, and the ports button warns.
        QPosConfigurationDialog dialog(&hux, v->hardwareViewName(), device.get(), v.get());
        EXPECT_TRUE(child<QPushButton>(&dialog, "additionalSettingsButton")->isHidden());
        const int serialAsks = manager->count<IfPosGetSerialPorts>();
        dialog.editSerialPorts();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("HardwareManagerConfigView")));
        EXPECT_TRUE(dialogs.isEmpty());
        EXPECT_EQ(manager->count<IfPosGetSerialPorts>(), serialAsks) << "the dialog stays unchanged";
    }
    boxes.clear();
    auto maker = [](QWidget* parent, const QString&, const QContextData&) { return new QWidget(parent); };
    views.makers["HardwareManagerConfigView"] = maker;
    views.makers["DeviceChannelConfigView"] = maker;
    views.texts.insert(QStringLiteral("DeviceChannelConfigView"), QStringLiteral("Additional information"));
    QPosConfigurationDialog dialog(&hux, v->hardwareViewName(), device.get(), v.get());
    EXPECT_FALSE(child<QPushButton>(&dialog, "additionalSettingsButton")->isHidden());
    const int serialAsks = manager->count<IfPosGetSerialPorts>();
    dialog.editSerialPorts();
    EXPECT_EQ(manager->count<IfPosGetSerialPorts>(), serialAsks + 1) << "ports loaded again";
    dialog.setAdditionalInfo();
    EXPECT_EQ(views.created.size(), 1) << "an empty number opens nothing";
    child<QLineEdit>(&dialog, "numberLineEdit")->setText(QStringLiteral("3"));
    dialog.setAdditionalInfo();
    ASSERT_EQ(views.created.size(), 2);
    EXPECT_EQ(views.created[0], QStringLiteral("HardwareManagerConfigView.object.hardware..srv"));
    EXPECT_EQ(views.created[1], QStringLiteral("DeviceChannelConfigView.") + device->channelObject("pos", 2, -1));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(PosManager, BrokenSerialPortListsLeaveTheComboEmpty)
{
    for (const QString& xml : { QStringLiteral("not xml"),
             QStringLiteral("<!DOCTYPE a [<!ENTITY e \"x\">]><items><item text=\"&e;\" object=\"p\"/></items>") }) {
        SCOPED_TRACE(xml.toStdString());
        manager->serialXml = xml;
        manager->terminals = { terminal(0, "Quorsa", "p") };
        auto v = view();
        EXPECT_EQ(v->terminalTable()->item(0, 2)->text(), QString());
        QPosConfigurationDialog dialog(&hux, v->hardwareViewName(), device.get(), v.get());
        EXPECT_EQ(child<QXmlComboBox>(&dialog, "serialPortComboBox")->selectedObject(), QString());
    }
}
