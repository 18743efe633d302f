#include "qmodbusaddresstabledialog.h"
#include "qmodbusdeviceaddview.h"
#include "qmodbusdeviceconfigview.h"
#include "qmodbusdiscoverywidget.h"

#include "modbuskit.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

namespace {

QHardwareDeviceData found(const char* address, const char* manufacturer, const char* model)
{
    QHardwareDeviceData d;
    d.address = address;
    d.manufacturer = manufacturer;
    d.model = model;
    return d;
}

// The dialog as the operator leaves it: its first row widened to 1..4, then OK.
int widenFirstRow(QDialog* d)
{
    auto* dialog = static_cast<QModbusAddressTableDialog*>(d);
    if (dialog->tableWidget()->topLevelItemCount() == 0)
        dialog->addItem();
    dialog->tableWidget()->topLevelItem(0)->setData(1, Qt::DisplayRole, 4);
    dialog->accept();
    return dialog->result();
}

struct RunnerScope
{
    explicit RunnerScope(QModbusDeviceAddView::DialogRunner r) { QModbusDeviceAddView::setDialogRunner(r); }
    ~RunnerScope() { QModbusDeviceAddView::setDialogRunner(nullptr); }
};

} // namespace

TEST_F(ModbusViewTest, ThePluginIsFoundByNameAndRegistersBothViews)
{
    QObject root;
    auto* p = new QHuxPluginHardwareModbus(&root);
    EXPECT_EQ(root.findChild<QObject*>("HuxPluginHardwareModbus"), p);
    EXPECT_TRUE(qobject_cast<HuxPluginInterface*>(p));
    EXPECT_TRUE(p->initialize(QString(), &kit.hux)); // registered before: still true
    EXPECT_TRUE(kit.views.hasFactory("ModbusDeviceAddView"));
    EXPECT_TRUE(kit.views.hasFactory("ModbusDeviceConfigView"));
    for (const char* name : { "ModbusGetHwModels", "ModbusTcpAddConfig", "ModbusRtuAddConfig",
             "ModbusTcpSetConfig", "ModbusRtuSetConfig", "ModbusGetConfig" }) {
        IfMsgBase* msg = nullptr;
        EXPECT_TRUE(kit.app.ioManager()->create(name, &msg)) << name;
        if (msg)
            msg->release();
    }
    p->exit();
}

TEST_F(ModbusViewTest, ModelsPerConnectionTypeDefaultTablesAndTheSerialValuesSent)
{
    locked([&] {
        device.modbusModels.models
            = { model("Acme", "Both", true, true, 8), model("Acme", "TcpOnly", true, false, 2),
                  model("Acme", "RtuOnly", false, true, 3), model("Acme", "None", false, false) };
        device.modbusModels.serialPorts = QStringList { "COM1", "COM2" };
        return 0;
    });
    QModbusDeviceAddView add(&kit.hux, view("ModbusDeviceAddView"), nullptr, nullptr, {}, nullptr);
    QComboBox* models = add.modelCombo();
    ASSERT_EQ(models->count(), 2);
    EXPECT_EQ(models->itemText(0), "Acme Both");
    EXPECT_EQ(models->itemText(1), "Acme TcpOnly");
    EXPECT_FALSE(add.tcpGroup()->isHidden());
    EXPECT_TRUE(add.serialGroup()->isHidden());
    EXPECT_EQ(add.addressTable().coils.value(0).valuesCount, 8);
    {
        RunnerScope runner(&widenFirstRow);
        add.editAddressTable();
    }
    EXPECT_EQ(add.addressTable().coils.value(0).valuesCount, 4);
    models->setCurrentIndex(1); // the model's own table again; the edit is gone
    EXPECT_EQ(add.addressTable().coils.value(0).valuesCount, 2);

    add.connectionTypeCombo()->setCurrentIndex(1);
    ASSERT_EQ(models->count(), 2);
    EXPECT_EQ(models->itemText(1), "Acme RtuOnly");
    EXPECT_TRUE(add.tcpGroup()->isHidden());
    EXPECT_EQ(add.baudRateCombo()->currentText(), "19200");
    EXPECT_EQ(add.parityCombo()->currentText(), "Even parity");
    add.baudRateCombo()->setCurrentText("115200");
    add.dataBitsCombo()->setCurrentText("5");
    add.parityCombo()->setCurrentText("Mark parity");
    add.stopBitsCombo()->setCurrentText("1.5");
    add.serialPortCombo()->setCurrentText("COM2");
    add.serverAddressSpinBox()->setValue(17);
    add.applyChanges();
    const auto rtu = locked([&] { return device.modbusRtuAdds; });
    ASSERT_EQ(rtu.size(), 1);
    const QModbusRtuConfig& c = rtu[0].config;
    EXPECT_EQ(QVector<int>({ c.baudRate, c.dataBits, c.parity, c.stopBits, c.serverAddress }),
        QVector<int>({ 115200, 5, 5, 3, 17 }));
    EXPECT_EQ(c.portName, "COM2");
    EXPECT_EQ(rtu[0].model.model, "Both");
    EXPECT_EQ(rtu[0].model.addressTable.coils.value(0).valuesCount, 8);

    // TCP: the empty address goes as it is, the model's table when the view's is empty.
    add.connectionTypeCombo()->setCurrentIndex(0);
    add.applyChanges();
    const auto tcp = locked([&] { return device.modbusTcpAdds; });
    ASSERT_EQ(tcp.size(), 1);
    EXPECT_EQ(tcp[0].config.address, QString());
    EXPECT_EQ(tcp[0].config.port, 502);
    EXPECT_EQ(add.serverAddressSpinBox()->maximum(), 99999999);
}

TEST_F(ModbusViewTest, NoTcpModelDisablesTheGroupAndApplySendsNothing)
{
    locked([&] {
        device.modbusModels.models = { model("Acme", "RtuOnly", false, true) };
        return 0;
    });
    QModbusDeviceAddView add(&kit.hux, view("ModbusDeviceAddView"), nullptr, nullptr, {}, nullptr);
    EXPECT_EQ(add.modelCombo()->count(), 0);
    EXPECT_FALSE(add.tcpGroup()->isEnabled());
    EXPECT_TRUE(add.serialGroup()->isEnabled());
    // Said, not silently dropped: the host keeps the form open (the device forms' table shows it).
    QString seen;
    answerBox(QMessageBox::Ok, &seen);
    add.applyChanges();
    EXPECT_TRUE(HardwareGuiKit::until([&] { return modals.idle(); }));
    EXPECT_EQ(seen, "Warning!|No device model was selected!");
    EXPECT_TRUE(locked([&] { return device.modbusTcpAdds; }).isEmpty());
}

TEST_F(ModbusViewTest, DiscoveredDevicesOfKnownModelsAreAddedInRowOrder)
{
    QModbusDiscoveryWidget::setPollInterval(5);
    locked([&] {
        device.modbusModels.models = { model("Acme", "IO-8", true, false, 8) };
        device.foundOnStart = { found("10.0.0.1", "Acme", "IO-8"), found("10.0.0.2", "Other", "X"),
            found("10.0.0.3", "Acme", "IO-8") };
        return 0;
    });
    QModbusDeviceAddView add(&kit.hux, view("ModbusDeviceAddView"), nullptr, nullptr, {}, nullptr);
    QModbusDiscoveryWidget* discovery = add.discoveryWidget();
    EXPECT_EQ(device.received().mid(1, 3),
        (QStringList { "HardwareDiscoveryData", "HardwareDiscoveryStart", "HardwareDiscoveryData" }));
    QTreeWidget* rows = discovery->devicesWidget();
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    EXPECT_TRUE(rows->isEnabled());
    EXPECT_TRUE(discovery->progressBar()->isHidden());
    rows->topLevelItem(1)->setCheckState(0, Qt::Checked);
    rows->topLevelItem(0)->setCheckState(0, Qt::Checked);
    add.tabWidget()->setCurrentIndex(1);
    add.applyChanges();
    const auto adds = locked([&] { return device.modbusTcpAdds; });
    ASSERT_EQ(adds.size(), 2);
    EXPECT_EQ(adds[0].config.address, "10.0.0.1");
    EXPECT_EQ(adds[1].config.address, "10.0.0.3");
    for (const auto& a : adds) {
        EXPECT_EQ(a.config.port, 502);
        EXPECT_EQ(a.config.serverAddress, 1);
        EXPECT_EQ(a.model.addressTable.coils.value(0).valuesCount, 8);
    }
    QModbusDiscoveryWidget::setPollInterval(0);
}

TEST_F(ModbusViewTest, AFailedDiscoveryStartKeepsTheBusyLook)
{
    device.failCommand("HardwareDiscoveryStart", 5);
    QString box;
    answerBox(QMessageBox::Ok, &box);
    QModbusDeviceAddView add(&kit.hux, view("ModbusDeviceAddView"), nullptr, nullptr, {}, nullptr);
    EXPECT_TRUE(box.startsWith("HardwareDiscoveryStart|"));
    QModbusDiscoveryWidget* discovery = add.discoveryWidget();
    EXPECT_FALSE(discovery->devicesWidget()->isEnabled());
    EXPECT_FALSE(discovery->progressBar()->isHidden());
    EXPECT_TRUE(discovery->startButton()->isEnabled());
}

TEST_F(ModbusViewTest, ConfigurationShowsTheDevicesRowsAndSendsTheTable)
{
    QModbusGetConfigRes tcp;
    tcp.model = model("Acme", "IO-8", true, false, 8);
    tcp.configTcp = { "10.0.0.9", 1502, 999999999 };
    QModbusGetConfigRes rtu;
    rtu.model = model("Acme", "R", false, true, 2);
    rtu.tcp = false;
    rtu.configRtu = { "COM9", 3, 38400, 7, 2, 5 };
    rtu.serialPorts = QStringList { "COM1", "COM2" };
    locked([&] {
        device.modbusDevices.insert("d.tcp", tcp);
        device.modbusDevices.insert("d.rtu", rtu);
        return 0;
    });
    QModbusDeviceConfigView t(
        &kit.hux, view("ModbusDeviceConfigView"), nullptr, nullptr, { { "hardwareId", "d.tcp" } }, nullptr);
    EXPECT_TRUE(t.isTcp());
    EXPECT_EQ(t.modelEdit()->text(), "Acme IO-8");
    EXPECT_EQ(t.ipAddressEdit()->text(), "10.0.0.9");
    EXPECT_EQ(t.serverAddressSpinBox()->value(), 999999999);
    EXPECT_TRUE(t.serialPortCombo()->isHidden());
    EXPECT_TRUE(t.rowLabels()[3]->isHidden());
    EXPECT_TRUE(t.rowLabels()[7]->isHidden());
    EXPECT_FALSE(t.rowLabels()[1]->isHidden());
    EXPECT_TRUE(t.descLabel()->text().isEmpty());
    // Only the table edited: the settings go unchanged with the new table.
    {
        RunnerScope runner(&widenFirstRow);
        t.editAddressTable();
    }
    t.setConfig();
    const auto sets = locked([&] { return device.modbusTcpSets; });
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].config.address, "10.0.0.9");
    EXPECT_EQ(sets[0].config.port, 1502);
    EXPECT_EQ(sets[0].addressTable.coils.value(0).valuesCount, 4);

    QModbusDeviceConfigView r(
        &kit.hux, view("ModbusDeviceConfigView"), nullptr, nullptr, { { "hardwareId", "d.rtu" } }, nullptr);
    EXPECT_FALSE(r.isTcp());
    EXPECT_TRUE(r.ipAddressEdit()->isHidden());
    EXPECT_TRUE(r.rowLabels()[1]->isHidden() && r.rowLabels()[2]->isHidden());
    EXPECT_FALSE(r.rowLabels()[4]->isHidden());
    EXPECT_EQ(r.serialPortCombo()->currentIndex(), -1); // COM9 is not offered
    EXPECT_EQ(r.baudRateCombo()->currentText(), "38400");
    EXPECT_EQ(r.parityCombo()->currentText(), "Odd parity");
    EXPECT_EQ(r.stopBitsCombo()->currentText(), "2");
    r.setConfig();
    const auto rtuSets = locked([&] { return device.modbusRtuSets; });
    ASSERT_EQ(rtuSets.size(), 1);
    EXPECT_EQ(rtuSets[0].config.portName, QString());
    EXPECT_EQ(rtuSets[0].config.dataBits, 7);

    // A failed read disables the view.
    QString box;
    answerBox(QMessageBox::Ok, &box);
    QModbusDeviceConfigView missing(
        &kit.hux, view("ModbusDeviceConfigView"), nullptr, nullptr, { { "hardwareId", "nope" } }, nullptr);
    EXPECT_FALSE(missing.isEnabled());
    EXPECT_TRUE(box.startsWith("ModbusGetConfig|"));
}

// The peer's maker and model, each a million "&" or "<": the page and the model list show each cut at
// 256 characters.
TEST_F(ModbusViewTest, ThePeersModelTextsAreCutAtTheirBound)
{
    const QString maker(1000000, QLatin1Char('&'));
    const QString name(1000000, QLatin1Char('<'));
    const QString shown = QString(256, QLatin1Char('&')) + " " + QString(256, QLatin1Char('<'));
    QModbusGetConfigRes dense;
    dense.model = model("Acme", "IO-8", true, false, 1);
    dense.model.manufacturer = maker;
    dense.model.model = name;
    dense.configTcp = { "10.0.0.9", 502, 1 };
    locked([&] {
        device.modbusDevices.insert("d.dense", dense);
        device.modbusModels.models = { dense.model };
        return 0;
    });
    QModbusDeviceConfigView page(
        &kit.hux, view("ModbusDeviceConfigView"), nullptr, nullptr, { { "hardwareId", "d.dense" } }, nullptr);
    EXPECT_TRUE(page.modelEdit()->text() == shown);
    QModbusDeviceAddView add(&kit.hux, view("ModbusDeviceAddView"), nullptr, nullptr, {}, nullptr);
    ASSERT_EQ(add.modelCombo()->count(), 1);
    EXPECT_TRUE(add.modelCombo()->itemText(0) == shown);
}

TEST_F(ModbusViewTest, TheBarixHintEscapesThePeersAddress)
{
    const QString plain = QModbusDeviceConfigView::barixHint("10.0.0.7");
    EXPECT_EQ(plain.count("href=\"http://10.0.0.7\""), 2);
    const QString hostile
        = QModbusDeviceConfigView::barixHint("x\"><script>alert(1)</script><a href=\"http://evil");
    EXPECT_FALSE(hostile.contains("<script>"));
    EXPECT_FALSE(hostile.contains("evil"));
    EXPECT_EQ(hostile.count("<a "), 2);

    QModbusGetConfigRes barix;
    barix.model = model("Barix", "Barionet", true, false, 1);
    barix.configTcp.address = "192.168.0.5";
    QModbusGetConfigRes lower = barix;
    lower.model.manufacturer = "barix";
    locked([&] {
        device.modbusDevices.insert("b1", barix);
        device.modbusDevices.insert("b2", lower);
        return 0;
    });
    QModbusDeviceConfigView b1(
        &kit.hux, view("ModbusDeviceConfigView"), nullptr, nullptr, { { "hardwareId", "b1" } }, nullptr);
    EXPECT_TRUE(b1.descLabel()->text().contains("http://192.168.0.5"));
    EXPECT_TRUE(b1.descLabel()->openExternalLinks());
    QModbusDeviceConfigView b2(
        &kit.hux, view("ModbusDeviceConfigView"), nullptr, nullptr, { { "hardwareId", "b2" } }, nullptr);
    EXPECT_TRUE(b2.descLabel()->text().isEmpty());
}

TEST_F(ModbusViewTest, LongListsFromThePeerAreShownAndNothingIsSentUnasked)
{
    QList<QModbusHwModel> many;
    for (int i = 0; i < 100000; ++i)
        many << model("M", QByteArray::number(i).constData(), true, false);
    many << model("Big", QString(1 << 20, QLatin1Char('x')).toLatin1().constData(), true, false);
    QStringList ports;
    for (int i = 0; i < 100000; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    locked([&] {
        device.modbusModels.models = many;
        device.modbusModels.serialPorts = ports;
        return 0;
    });
    QModbusDeviceAddView add(&kit.hux, view("ModbusDeviceAddView"), nullptr, nullptr, {}, nullptr);
    EXPECT_EQ(add.modelCombo()->count(), 100001);
    EXPECT_EQ(add.serialPortCombo()->count(), 100000);
    EXPECT_TRUE(locked([&] { return device.modbusTcpAdds; }).isEmpty());
}

TEST_F(ModbusViewTest, AFailedPollStopsPollingAndKeepsTheButtons)
{
    QModbusDiscoveryWidget::setPollInterval(5);
    locked([&] {
        device.modbusModels.models = { model("Acme", "IO-8", true, false) };
        return 0;
    });
    device.failCommand("HardwareDiscoveryData", 5);
    for (int box = 0; box < 2; ++box)
        answerBox(QMessageBox::Ok);
    QModbusDeviceAddView add(&kit.hux, view("ModbusDeviceAddView"), nullptr, nullptr, {}, nullptr);
    QModbusDiscoveryWidget* discovery = add.discoveryWidget();
    // The first read failed, the start succeeded, its read failed too: busy look, start pressed.
    EXPECT_FALSE(discovery->devicesWidget()->isEnabled());
    EXPECT_FALSE(discovery->progressBar()->isHidden());
    EXPECT_FALSE(discovery->startButton()->isEnabled());
    EXPECT_TRUE(discovery->cancelButton()->isEnabled());
    EXPECT_EQ(discovery->devicesWidget()->topLevelItemCount(), 0);
    const int reads = device.received().count("HardwareDiscoveryData");
    HardwareGuiKit::spin(50);
    EXPECT_EQ(device.received().count("HardwareDiscoveryData"), reads); // no further poll
    EXPECT_TRUE(modals.idle());
    QModbusDiscoveryWidget::setPollInterval(0);
}
