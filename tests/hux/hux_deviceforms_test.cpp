// Every add and configuration view of a device plugin that can refuse what its form holds, in the
// dialog that hosts it as the hardware manager's page opens it: OK on a refused form (nothing
// chosen, a question answered No, the engine's or the device's refusal) says why and keeps the
// dialog open with what was typed; an accepted form closes it. The views talk to the test support's
// fakes of the engine objects, which fail a command as the real ones do.

#include "fakebacnetobject.h"
#include "fakehardwareplugin.h"
#include "fakeiomoduledevice.h"
#include "fakeonvifobject.h"
#include "hardwareguikit.h"

#include "dialogs/qviewhostdialog.h"
#include "hardware/qhardwaremessages.h"
#include "interfaces/cmdlineinterface.h"
#include "kols/qkolsmessages.h"
#include "qadamioboardviews.h"
#include "qhikvisioniboardconfigview.h"
#include "qhuxpluginbacnet.h"
#include "qhuxpluginhardwareadvantech.h"
#include "qhuxpluginhardwarehikvision.h"
#include "qhuxpluginhardwaremodbus.h"
#include "qhuxpluginhardwareonvif.h"
#include "qhuxpluginhardwarevirtualoutputs.h"
#include "qmodbusdeviceaddview.h"
#include "qmodbusdeviceconfigview.h"
#include "qonvifcamerasaddview.h"
#include "qonvifdeviceconfigview.h"
#include "qviruloutputsconfigview.h"

#include <gtest/gtest.h>

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

#include <functional>

namespace {

// The ONVIF plugin reads its options from the GUI's parameters.
class NoOptions : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return {}; }
    QVariant value(const QString&, const QVariant& defaultValue) const override { return defaultValue; }
};

class FormsHux : public HardwareGuiHux
{
public:
    CmdLineInterface* cmdLine() override { return &options; }
    NoOptions options;
};

const QString kOnvif = QStringLiteral("object.hardware..hux");
const QString kIoModules = QStringLiteral("object.hardware..srv1");
const QString kOutputs = QStringLiteral("object.hardware..outputs");
const QString kBacnet = QStringLiteral("object.bacnet..srv1");

QHardwareDeviceData discovered(const char* manufacturer, const char* address, const char* model)
{
    QHardwareDeviceData d;
    d.manufacturer = manufacturer;
    d.address = address;
    d.model = model;
    d.parameters << QHardwareDeviceParameter { QStringLiteral("XAddrs"),
        QStringLiteral("http://%1/onvif/device_service").arg(address) };
    return d;
}

QModbusHwModel tcpModel()
{
    QModbusHwModel m;
    m.manufacturer = QStringLiteral("Acme");
    m.model = QStringLiteral("IO-8");
    m.tcpSupported = true;
    m.addressTable.coils = { { 0, 8 } };
    return m;
}

class DeviceForms : public ::testing::Test
{
public:
    void SetUp() override
    {
        hux.coreApp = &kit.app;
        hux.gui = &kit.main;
        hux.viewManager = &kit.views;
        registerHardwareManagerMessages(kit.app.ioManager());
        registerKolsMessages(kit.app.ioManager());
        ASSERT_TRUE(onvifPlugin.initialize(QString(), &hux));
        ASSERT_TRUE(adamPlugin.initialize(QString(), &hux));
        ASSERT_TRUE(hikvisionPlugin.initialize(QString(), &hux));
        ASSERT_TRUE(modbusPlugin.initialize(QString(), &hux));
        ASSERT_TRUE(outputsPlugin.initialize(QString(), &hux));
        ASSERT_TRUE(bacnetPlugin.initialize(QString(), &hux));
        ASSERT_TRUE(onvif.bind(&kit.objects, kOnvif));
        ASSERT_TRUE(io.bind(&kit.objects, kIoModules));
        ASSERT_TRUE(outputs.connect(&kit.objects, kOutputs));
        ASSERT_TRUE(bacnet.bind(&kit.objects, kBacnet));
        {
            std::lock_guard<std::mutex> lock(bacnet.mutex());
            QBacnetDeviceConfig boiler;
            boiler.info = { 7, QStringLiteral("10.0.0.40"), 47808 };
            boiler.name = QStringLiteral("Boiler");
            bacnet.devices = { boiler };
            bacnet.deviceGetId = 7;
        }
        onvif.discovered = { discovered("Acme", "10.0.0.5", "Dome") };
        onvif.camera.hardwareId = QStringLiteral("onvifcamera.1");
        onvif.camera.address = QStringLiteral("10.0.0.5");
        onvif.camera.login = QStringLiteral("admin");
        std::lock_guard<std::mutex> lock(io.mutex());
        io.discovered = { discovered("Advantech", "10.0.0.20", "ADAM-6050") };
        io.adam.name = QStringLiteral("ADAM-6050");
        io.adam.network.ip = QStringLiteral("10.0.0.20");
        io.modbusModels.models = { tcpModel() };
        QModbusGetConfigRes device;
        device.model = tcpModel();
        device.tcp = true;
        device.configTcp.address = QStringLiteral("10.0.0.30");
        io.modbusDevices.insert(QStringLiteral("modbus.1"), device);
    }

    HardwareGuiKit kit;
    FormsHux hux;
    ModalDriver modals;
    QHuxPluginHardwareOnvif onvifPlugin;
    QHuxPluginHardwareAdvantech adamPlugin;
    QHuxPluginHardwareHikvision hikvisionPlugin;
    QHuxPluginHardwareModbus modbusPlugin;
    QHuxPluginHardwareVirtualOutputs outputsPlugin;
    QHuxPluginBacnet bacnetPlugin;
    FakeOnvifObject onvif { &kit.main };
    FakeIoModuleDevice io { &kit.main };
    FakeHardwarePlugin outputs { &kit.main, QStringLiteral("outputs") };
    FakeBacnetObject bacnet { &kit.main };
};

template <class V> V* as(QWidget* view)
{
    auto* typed = qobject_cast<V*>(view);
    EXPECT_NE(typed, nullptr);
    return typed;
}

struct Row
{
    const char* name;
    QString view; // "<view>.<object>"
    QContextData context;
    // Makes the form refusable: a planned failure, nothing chosen.
    std::function<void(DeviceForms&)> arrange;
    // What the operator types and chooses, and what the form shows of it afterwards.
    std::function<void(QWidget*)> type;
    std::function<QString(QWidget*)> typed;
    // The boxes the OK meets, answered in order, and the text of the last one.
    QList<QMessageBox::StandardButton> answers;
    const char* says;
};

QContextData hardware(const char* id) { return QContextData { { QStringLiteral("hardwareId"), QString::fromLatin1(id) } }; }

void setText(QLineEdit* edit, const char* text)
{
    edit->setText(QString::fromLatin1(text));
    edit->setModified(true);
}

TEST_F(DeviceForms, ARefusedFormKeepsItsDialogOpenWithWhatWasTyped)
{
    const auto onvifLogin = [](QWidget* v) { setText(as<QOnvifCamerasAddView>(v)->loginEdit(), "operator"); };
    const auto onvifLoginShown = [](QWidget* v) { return as<QOnvifCamerasAddView>(v)->loginEdit()->text(); };
    const auto tickFirst = [](QTreeWidget* list) {
        if (list->topLevelItemCount() > 0)
            list->topLevelItem(0)->setCheckState(1, Qt::Checked);
    };
    const auto adamIp = [](QWidget* v) { setText(as<QAdamIoBoardConfigView>(v)->ipEdit(), "10.0.0.77"); };
    const auto adamIpShown = [](QWidget* v) { return as<QAdamIoBoardConfigView>(v)->ipEdit()->text(); };
    const auto modbusIp = [](QWidget* v) { setText(as<QModbusDeviceAddView>(v)->ipAddressEdit(), "10.0.0.50"); };
    const auto modbusIpShown = [](QWidget* v) { return as<QModbusDeviceAddView>(v)->ipAddressEdit()->text(); };
    const Row rows[] = {
        { "ONVIF add, no camera ticked", "OnvifCamerasAddView." + kOnvif, {}, {}, onvifLogin, onvifLoginShown,
            { QMessageBox::Ok }, "No camera was selected!" },
        { "ONVIF add, refused by the engine", "OnvifCamerasAddView." + kOnvif, {},
            [](DeviceForms& f) { f.onvif.fail(QStringLiteral("OnvifAddCameras"), IfCmdBase::Failed); },
            [&](QWidget* v) {
                onvifLogin(v);
                tickFirst(as<QOnvifCamerasAddView>(v)->cameraList());
            },
            onvifLoginShown, { QMessageBox::Ok }, nullptr },
        { "ONVIF device, address change answered No", "OnvifDeviceConfigView." + kOnvif, hardware("onvifcamera.1"),
            {}, [](QWidget* v) { setText(as<QOnvifDeviceConfigView>(v)->addressEdit(), "10.0.0.9"); },
            [](QWidget* v) { return as<QOnvifDeviceConfigView>(v)->addressEdit()->text(); }, { QMessageBox::No },
            nullptr },
        { "ONVIF device, refused by the engine", "OnvifDeviceConfigView." + kOnvif, hardware("onvifcamera.1"),
            [](DeviceForms& f) { f.onvif.fail(QStringLiteral("OnvifChangeDeviceConfiguration"), IfCmdBase::Failed); },
            [](QWidget* v) { setText(as<QOnvifDeviceConfigView>(v)->loginEdit(), "root"); },
            [](QWidget* v) { return as<QOnvifDeviceConfigView>(v)->loginEdit()->text(); }, { QMessageBox::Ok },
            nullptr },
        { "ADAM add, no module ticked", "AdamIoBoardAddView." + kIoModules, {}, {}, [](QWidget*) {},
            [](QWidget* v) { return QString::number(as<QAdamIoBoardAddView>(v)->moduleList()->topLevelItemCount()); },
            { QMessageBox::Ok }, "No I/O module has been selected!" },
        { "ADAM add, refused by the module", "AdamIoBoardAddView." + kIoModules, {},
            [](DeviceForms& f) { f.io.failCommand(QStringLiteral("AdvantechAdamAdd"), IfCmdBase::Failed); },
            [&](QWidget* v) { tickFirst(as<QAdamIoBoardAddView>(v)->moduleList()); },
            [](QWidget* v) {
                const QTreeWidget* list = as<QAdamIoBoardAddView>(v)->moduleList();
                return list->topLevelItemCount() > 0 && list->topLevelItem(0)->checkState(1) == Qt::Checked
                    ? QStringLiteral("ticked")
                    : QStringLiteral("not ticked");
            },
            { QMessageBox::Ok }, nullptr },
        { "ADAM module, network change answered No", "AdamIoBoardConfigView." + kIoModules, hardware("adam.1"), {},
            adamIp, adamIpShown, { QMessageBox::No }, nullptr },
        { "ADAM module, refused by the module", "AdamIoBoardConfigView." + kIoModules, hardware("adam.1"),
            [](DeviceForms& f) { f.io.failCommand(QStringLiteral("AdvantechAdamChangeConfig"), IfCmdBase::Failed); },
            adamIp, adamIpShown, { QMessageBox::Yes, QMessageBox::Ok }, nullptr },
        { "Hikvision board, refused by the board", "HikvisionIoBoardConfigView." + kIoModules, hardware("hik.1"),
            [](DeviceForms& f) { f.io.failCommand(QStringLiteral("HikvisionIoChangeConfig"), IfCmdBase::Failed); },
            [](QWidget* v) { as<QHikvisionIoBoardConfigView>(v)->disabledButton()->setChecked(true); },
            [](QWidget* v) {
                return as<QHikvisionIoBoardConfigView>(v)->disabledButton()->isChecked() ? QStringLiteral("disabled")
                                                                                       : QStringLiteral("enabled");
            },
            { QMessageBox::Ok }, nullptr },
        { "Modbus add, no model to choose", "ModbusDeviceAddView." + kIoModules, {},
            [](DeviceForms& f) {
                std::lock_guard<std::mutex> lock(f.io.mutex());
                f.io.modbusModels.models.clear();
            },
            modbusIp, modbusIpShown, { QMessageBox::Ok }, "No device model was selected!" },
        { "Modbus add, refused by the engine", "ModbusDeviceAddView." + kIoModules, {},
            [](DeviceForms& f) { f.io.failCommand(QStringLiteral("ModbusTcpAddConfig"), IfCmdBase::Failed); },
            modbusIp, modbusIpShown, { QMessageBox::Ok }, nullptr },
        { "Modbus device, refused by the engine", "ModbusDeviceConfigView." + kIoModules, hardware("modbus.1"),
            [](DeviceForms& f) { f.io.failCommand(QStringLiteral("ModbusTcpSetConfig"), IfCmdBase::Failed); },
            [](QWidget* v) { setText(as<QModbusDeviceConfigView>(v)->ipAddressEdit(), "10.0.0.31"); },
            [](QWidget* v) { return as<QModbusDeviceConfigView>(v)->ipAddressEdit()->text(); }, { QMessageBox::Ok },
            nullptr },
        { "virtual outputs, refused by the engine", "VirualOutputsConfigView." + kOutputs, {},
            [](DeviceForms& f) { f.outputs.answer(QStringLiteral("HardwareSetVirtualOutputCount"), IfCmdBase::Failed); },
            [](QWidget* v) {
                if (auto* count = v->findChild<QSpinBox*>())
                    count->setValue(7);
            },
            [](QWidget* v) {
                auto* count = v->findChild<QSpinBox*>();
                return count ? QString::number(count->value()) : QString();
            },
            { QMessageBox::Ok }, nullptr },
        { "BACnet device, refused by the engine", "BacnetDeviceConfigView." + kBacnet, {},
            [](DeviceForms& f) { f.bacnet.failCommand(QStringLiteral("BacnetDeviceSet"), IfCmdBase::Failed); },
            [](QWidget* v) { setText(v->findChild<QLineEdit*>("deviceNameLineEdit"), "Boiler room"); },
            [](QWidget* v) { return v->findChild<QLineEdit*>("deviceNameLineEdit")->text(); }, { QMessageBox::Ok },
            nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.arrange)
            row.arrange(*this);
        QViewHostDialog dialog(row.view, QStringLiteral("Form"), &hux, nullptr, row.context, true);
        QWidget* view = dialog.view();
        ASSERT_EQ(qobject_cast<QLabel*>(view), nullptr) << "the view is registered";
        dialog.show();
        row.type(view);
        const QString typed = row.typed(view);
        QString said;
        for (QMessageBox::StandardButton button : row.answers) {
            modals.then([button, &said](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box)
                    return false;
                said = box->text();
                box->button(button)->click();
                return true;
            });
        }
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(HardwareGuiKit::until([this] { return modals.idle(); })) << "every box was met";
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_EQ(row.typed(view).toStdString(), typed.toStdString()) << "what was typed is kept";
        if (row.says) {
            EXPECT_EQ(said.toStdString(), row.says);
        }
        // The planned failures end with the row.
        onvif.fail(QStringLiteral("OnvifAddCameras"), 0);
        onvif.fail(QStringLiteral("OnvifChangeDeviceConfiguration"), 0);
        for (const char* name : { "AdvantechAdamAdd", "AdvantechAdamChangeConfig", "HikvisionIoChangeConfig",
                 "ModbusTcpAddConfig", "ModbusTcpSetConfig" })
            io.failCommand(QString::fromLatin1(name), 0);
        outputs.answer(QStringLiteral("HardwareSetVirtualOutputCount"), IfCmdBase::Success);
        bacnet.failCommand(QStringLiteral("BacnetDeviceSet"), 0);
        std::lock_guard<std::mutex> lock(io.mutex());
        io.modbusModels.models = { tcpModel() };
    }
}

// The same OK on forms that are accepted closes the dialog: the rows above are refusals, not a
// dialog that never closes.
TEST_F(DeviceForms, AnAcceptedFormClosesItsDialog)
{
    struct Accepted
    {
        const char* name;
        QString view;
        QContextData context;
        std::function<void(QWidget*)> fill;
        QList<QMessageBox::StandardButton> answers;
    };
    const Accepted rows[] = {
        { "ONVIF add", "OnvifCamerasAddView." + kOnvif, {},
            [](QWidget* v) { as<QOnvifCamerasAddView>(v)->cameraList()->topLevelItem(0)->setCheckState(1, Qt::Checked); },
            {} },
        { "ADAM module", "AdamIoBoardConfigView." + kIoModules, hardware("adam.1"),
            [](QWidget* v) { setText(as<QAdamIoBoardConfigView>(v)->ipEdit(), "10.0.0.77"); }, { QMessageBox::Yes } },
        { "Modbus add", "ModbusDeviceAddView." + kIoModules, {},
            [](QWidget* v) { setText(as<QModbusDeviceAddView>(v)->ipAddressEdit(), "10.0.0.50"); }, {} },
        { "virtual outputs", "VirualOutputsConfigView." + kOutputs, {}, [](QWidget*) {}, {} },
    };
    for (const Accepted& row : rows) {
        SCOPED_TRACE(row.name);
        QViewHostDialog dialog(row.view, QStringLiteral("Form"), &hux, nullptr, row.context, true);
        dialog.show();
        row.fill(dialog.view());
        for (QMessageBox::StandardButton button : row.answers)
            modals.then([button](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box)
                    box->button(button)->click();
                return box != nullptr;
            });
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(HardwareGuiKit::until([this] { return modals.idle(); }));
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    }
}

} // namespace
