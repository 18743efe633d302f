// The serial and Modbus road through a real hux logged in to the fake central server as its
// administrator: the server's device is the peer whose objects hux mirrors through its command
// client. The server's engine runs the real hardware manager on "object.hardware" (announced with the
// view "HardwareManagerConfigView", so its configuration tree has an "I/O boards & other hardware"
// entry) with a TCP serial port type and a Modbus type, whose own commands the manager passes on to
// the fake services (`FakeSerialDevice`, `FakeIoModuleDevice`). After each add the test does what the
// device service does next: it registers the new hardware device with the manager, whose
// HardwareListNotify brings it into the list.
//
// - A TCP server port on 9100 added through "Add device ...": its serial channel's view reads the
//   port object, and the terminal writes typed percent-encoded text to the port's pty and shows what
//   the test writes there.
// - A Modbus TCP device added from the model list: reopened with "Configure ...", its settings and
//   address table come back from the fake.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakeiomoduledevice.h"
#include "fakeserialdevice.h"
#include "ptyserialport.h"

#include "app/qcoresettingsmanager.h"
#include "ifhardwaremanager.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "modbus/qmodbusmessages.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qcorepluginhardwaremanager.h"
#include "serial/qserialmessages.h"

#include <QtCore/QJsonDocument>

#include <atomic>
#include <memory>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
using namespace huxcentraldesk;
namespace hand = huxcolourdesk::hand;

namespace {

const QString kDevice = QStringLiteral("centralServer");
// Where the fake serial service answers the commands the manager passes on.
const QString kSerialService = QStringLiteral("object.serialports..centralServer");
// Where the fake Modbus service answers the Modbus commands the manager passes on.
const QString kModbusService = QStringLiteral("object.iomodules..centralServer");
// The device list's first row under its first category, the row's arrow, and the row below it.
const QRect kPortRow(360, 162, 240, 16);
const QPoint kPortArrow(353, 170);
const QRect kChannelRow(380, 181, 220, 16);
// The terminal's received-data pane and its write box, from the top left of its window.
const QRect kPane(14, 28, 800, 276);
const QPoint kWriteEdit(414, 414);
// The device list's "Add device ..." and "Configure ..." buttons; the wizard's first category button
// from the top left of its window, and the distance between two.
const QPoint kAddDevice(1643, 1013);
const QPoint kConfigure(1741, 1013);
const QPoint kFirstCategory(122, 83);
constexpr int kCategoryStep = 24;
// The Modbus add view's model box and IP address, from the top left of its window.
const QPoint kModelCombo(339, 80);
const QPoint kIpEdit(334, 193);
// The Modbus configuration view's address box and its "I/O Address Table" button.
const QRect kConfigIp(185, 40, 120, 14);
const QPoint kTableButton(258, 167);
// The first row of the address table dialog's tree, from the top left of its window.
const QRect kTableRow(15, 22, 360, 14);
constexpr int kTableRowStep = 17;

// The port's engine object answers its configuration read as the device service does; its data
// commands are the pty's.
class TcpPortConfig
{
public:
    explicit TcpPortConfig(QObjectProxyObserver& observer)
    {
        observer.registerHandlerForAdmin<IfSerialTcpGetConfig>(this, &TcpPortConfig::onGet);
    }
    std::atomic<int> reads { 0 };
    int port = 0;

private:
    void onGet(int, IfSerialTcpGetConfig* cmd)
    {
        ++reads;
        cmd->res().port = port;
        cmd->setResult(true);
    }
};

// The server's engine side of the road: the real manager, the TCP port type, the serial service.
class SerialServer
{
public:
    explicit SerialServer(FakeCentralServer& central)
        : m_central(central)
        , m_serial(central.app()->mainThread(), kDevice)
        , m_modbus(central.app()->mainThread(), kDevice)
    {
        registerSerialMessages(central.app()->ioManager());
        registerModbusMessages(central.app()->ioManager());
        central.addDeviceObject(QStringLiteral("object.hardware"),
            QStringLiteral("HardwareManagerConfigView"), QStringLiteral("I/O boards & other hardware"));
        manager = std::make_unique<QCorePluginHardwareManager>(kDevice, 0, false);
    }
    ~SerialServer()
    {
        port.reset();
        config.reset();
        if (manager) {
            manager->stop();
            manager->exit();
        }
    }

    ::testing::AssertionResult start()
    {
        // The manager keeps its channel map in the server's connection settings; the port's
        // channel object needs the engine's factory of serial objects.
        auto* settings = dynamic_cast<QCoreSettingsManager*>(m_central.app()->settings());
        if (!settings)
            return ::testing::AssertionFailure() << "no server settings";
        settings->connect(QStringLiteral("conn1"));
        auto* factory = new QObjectFactory<QObjectProxy>(m_central.app());
        factory->addRef();
        m_central.app()->objects()->registerObject(QStringLiteral("serial"), factory);
        factory->release();
        if (!manager->init(m_central.app(), QString()))
            return ::testing::AssertionFailure() << "manager not initialised";
        manager->start();
        manager->load();
        if (!m_serial.bind(m_central.app()->objects(), kSerialService))
            return ::testing::AssertionFailure() << "serial service not bound";
        QHardwareType type;
        type.id = QStringLiteral("tcpserial");
        type.itemName = QStringLiteral("TCP server");
        type.categoryId = QStringLiteral("SerialPort");
        type.addView = QStringLiteral("TcpServerSerialPortConfigView");
        type.interfaces = { IfSerialTcpAddPort::IID };
        type.object = kSerialService;
        if (!manager->addHardwareType(type))
            return ::testing::AssertionFailure() << "type refused";
        if (!m_modbus.bind(m_central.app()->objects(), kModbusService))
            return ::testing::AssertionFailure() << "Modbus service not bound";
        QHardwareType modbus;
        modbus.id = QStringLiteral("modbus");
        modbus.itemName = QStringLiteral("Modbus device");
        modbus.categoryId = QStringLiteral("IoBoard");
        modbus.addView = QStringLiteral("ModbusDeviceAddView");
        modbus.configView = QStringLiteral("ModbusDeviceConfigView");
        modbus.interfaces = { IfModbusGetHwModels::IID, IfModbusTcpAddConfig::IID, IfModbusRtuAddConfig::IID,
            IfModbusTcpSetConfig::IID, IfModbusRtuSetConfig::IID, IfModbusGetConfig::IID };
        modbus.object = kModbusService;
        if (!manager->addHardwareType(modbus))
            return ::testing::AssertionFailure() << "Modbus type refused";
        return ::testing::AssertionSuccess();
    }

    // What the device service does after an add: the port's hardware device with one serial
    // channel, mapped to a channel of the server's device with the TCP view as its configuration,
    // its object served by the pty.
    ::testing::AssertionResult registerPort(int tcpPort)
    {
        const QString id = manager->newHardwareId(QStringLiteral("tcpserial"));
        IfDeviceInfo* raw = nullptr;
        if (!m_central.app()->devices()->createDetachedDevice(QStringLiteral("schema.0"), &raw) || !raw)
            return ::testing::AssertionFailure() << "no schema device";
        const QIfPtr<IfDeviceInfo> schema = QIfPtr<IfDeviceInfo>::adopt(raw);
        const QString name = QStringLiteral("TCP %1").arg(tcpPort);
        schema->setMaskBit(QStringLiteral("serial"), 0, true, 3, -1);
        schema->setItemName(QStringLiteral("serial"), 0, name);
        QHardwareDeviceData d;
        d.hardwareId = id;
        d.manufacturer = QStringLiteral("Serial");
        d.model = QStringLiteral("TCP server");
        d.address = QStringLiteral("0.0.0.0:%1").arg(tcpPort);
        d.schema = schema->schema();
        QHardwareChannel channel;
        channel.channelType = QStringLiteral("serial");
        channel.hardwareId = id;
        channel.channel = 0;
        const int n = manager->deviceChannel(channel, 0);
        if (n < 0)
            return ::testing::AssertionFailure() << "no device channel";
        IfDeviceInfo* device = manager->device();
        device->setMaskBit(QStringLiteral("serial"), n, true, 3, -1);
        device->setItemName(QStringLiteral("serial"), n, name);
        device->setItemConfigView(
            QStringLiteral("serial"), n, QStringLiteral("TcpServerSerialPortConfigView"));
        port = std::make_unique<PtySerialPort>(m_central.app(), m_central.app()->mainThread(),
            device->channelObject(QStringLiteral("serial"), n));
        config = std::make_unique<TcpPortConfig>(port->observer);
        config->port = tcpPort;
        if (!port->open())
            return ::testing::AssertionFailure() << "pty not opened";
        if (!manager->addHardwareDevice(d))
            return ::testing::AssertionFailure() << "device refused";
        return ::testing::AssertionSuccess();
    }

    // What the Modbus service does after an add: the device it made, as a hardware device of the
    // manager.
    ::testing::AssertionResult registerModbus(const QString& id)
    {
        QModbusGetConfigRes made;
        {
            std::lock_guard<std::mutex> lock(m_modbus.mutex());
            if (!m_modbus.modbusDevices.contains(id))
                return ::testing::AssertionFailure() << "the fake made no " << id.toStdString();
            made = m_modbus.modbusDevices.value(id);
        }
        QHardwareDeviceData d;
        d.hardwareId = id;
        d.manufacturer = made.model.manufacturer;
        d.model = made.model.model;
        d.address = made.configTcp.address;
        if (!manager->addHardwareDevice(d))
            return ::testing::AssertionFailure() << "device refused";
        return ::testing::AssertionSuccess();
    }

    FakeSerialDevice& serial() { return m_serial; }
    FakeIoModuleDevice& modbus() { return m_modbus; }
    std::unique_ptr<QCorePluginHardwareManager> manager;
    std::unique_ptr<PtySerialPort> port;
    std::unique_ptr<TcpPortConfig> config;

private:
    FakeCentralServer& m_central;
    FakeSerialDevice m_serial;
    FakeIoModuleDevice m_modbus;
};

bool logged(FakeCentralServer& central, const QByteArray& command)
{
    for (const FakeLog::Command& c : central.log().commands())
        if (c.name == command)
            return true;
    return false;
}

// The first row of the central server's configuration: open once the page read the device list.
::testing::AssertionResult openDeviceList(
    const QString& display, WindowManagerProcess& openbox, FakeCentralServer& central, const QString& keep)
{
    if (!enterAdministrator(display))
        return ::testing::AssertionFailure() << "no application menu";
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!click(display, kConfiguration))
            return ::testing::AssertionFailure() << "no click";
        if (waitFor([&] { return logged(central, "HardwareDeviceList"); }))
            return ::testing::AssertionSuccess();
        if (!click(display, kFirstRow))
            return ::testing::AssertionFailure() << "no click";
        if (waitFor([&] { return logged(central, "HardwareDeviceList"); }))
            return ::testing::AssertionSuccess();
    }
    keepShot(screen(openbox), "serialroad", "open", keep);
    return ::testing::AssertionFailure() << "no device list";
}

// The fake central server with the serial and Modbus services, and the real hux logged in to it as
// its administrator, on the server's device list.
class HuxSerialRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty()
            || QStandardPaths::findExecutable("openbox").isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
        ASSERT_TRUE(folder.isValid());
        keep = folder.path() + QStringLiteral("/shots");
        QDir().mkpath(keep);
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(central.start());
        central.addAccount("boss", central.administrator("boss-pw"));
        hux = std::make_unique<HuxRun>(QStringLiteral(HUX_BINARY), folder.path());
        ASSERT_TRUE(startOnDesk(*hux, central, &openbox));
        display = hux->display();
        ASSERT_TRUE(openDeviceList(display, *openbox, central, keep));
        QThread::msleep(1000);
        keepShot(screen(*openbox), "serialroad", "list", keep);
    }
    void TearDown() override
    {
        if (!hux || hux->process().state() == QProcess::NotRunning)
            return;
        hux->signal(SIGTERM);
        EXPECT_TRUE(hux->finish());
        EXPECT_EQ(hux->process().exitCode(), 0);
    }
    // "Add device ...", the category's radio button (the wizard lists "I/O BOARD" above "SERIAL
    // PORT"), its one type: the add view named title.
    ::testing::AssertionResult addDevice(int category, const QString& title)
    {
        if (!click(display, kAddDevice))
            return ::testing::AssertionFailure() << "no click";
        if (!hand::waitForWindow(display, "Add a new device", 10000))
            return keepShot(screen(*openbox), "serialroad", "nowizard", keep),
                   ::testing::AssertionFailure() << "no wizard";
        const QRect wizard = hand::settledWindowPlace(display, "Add a new device");
        keepShot(screen(*openbox), "serialroad", "wizard", keep);
        if (!click(display, wizard.topLeft() + kFirstCategory + QPoint(0, category * kCategoryStep)))
            return ::testing::AssertionFailure() << "no click";
        keepShot(screen(*openbox), "serialroad", "category", keep);
        if (!xdotool(display, { "key", "Return", "sleep", "1" }))
            return ::testing::AssertionFailure() << "no key";
        keepShot(screen(*openbox), "serialroad", "type", keep);
        if (!xdotool(display, { "key", "Return", "sleep", "1" }))
            return ::testing::AssertionFailure() << "no key";
        if (!hand::waitForWindow(display, title, 10000))
            return keepShot(screen(*openbox), "serialroad", "noaddview", keep),
                   ::testing::AssertionFailure() << "no add view";
        QThread::msleep(500);
        keepShot(screen(*openbox), "serialroad", "addview", keep);
        return ::testing::AssertionSuccess();
    }

    FakeCentralServer central;
    SerialServer server { central };
    QTemporaryDir folder;
    QString keep;
    std::unique_ptr<HuxRun> hux;
    std::unique_ptr<WindowManagerProcess> openbox;
    QString display;
};

} // namespace

TEST_F(HuxSerialRoad, ATcpServerPortAddedOnThePeerShowsAndItsTerminalTalksToThePty)
{
    ASSERT_TRUE(addDevice(1, "Add new TCP server"));
    // The listening port's box, in the dialog's top half: its 1 replaced by 9100.
    const QRect dialog = hand::settledWindowPlace(display, "Add new");
    ASSERT_FALSE(dialog.isEmpty());
    ASSERT_TRUE(hand::click(display, dialog.topLeft() + QPoint(345, 49)));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "9100" }));
    QThread::msleep(500);
    keepShot(screen(*openbox), "serialroad", "typed", keep);
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(waitFor([&] { return !server.serial().requests("SerialTcpAddPort").isEmpty(); }))
        << (keepShot(screen(*openbox), "serialroad", "notadded", keep), "no SerialTcpAddPort");
    const QJsonObject add = server.serial().requests("SerialTcpAddPort").first();
    EXPECT_TRUE(add.value("isServer").toBool()) << QJsonDocument(add).toJson().toStdString();
    EXPECT_EQ(add.value("port").toInt(), 9100);
    EXPECT_TRUE(hand::waitForWindowGone(display, "Add new"));

    // The device service registers the port: the manager's HardwareListNotify rebuilds the list, whose
    // first row under "SERIAL PORTS" is the port's device.
    EXPECT_FALSE(hasLightText(screen(*openbox), kPortRow));
    ASSERT_TRUE(server.registerPort(9100));
    QImage shot = waitForShot(*openbox, [](const QImage& s) { return hasLightText(s, kPortRow); });
    keepShot(shot, "serialroad", "listed", keep);
    ASSERT_TRUE(hasLightText(shot, kPortRow)) << "the port is not listed";

    // Its arrow opens its serial channel; a double click on the channel's name opens the channel's
    // configuration, the TCP view on the port's own object, which reads its settings there.
    ASSERT_TRUE(click(display, kPortArrow));
    shot = waitForShot(*openbox, [](const QImage& s) { return hasLightText(s, kChannelRow); });
    keepShot(shot, "serialroad", "channel", keep);
    ASSERT_TRUE(hasLightText(shot, kChannelRow)) << "no channel row";
    ASSERT_TRUE(xdotool(display,
        { "mousemove", QString::number(kChannelRow.center().x()), QString::number(kChannelRow.center().y()),
            "sleep", "0.3", "click", "--repeat", "2", "1" }));
    ASSERT_TRUE(hand::waitForWindow(display, "TCP 9100", 10000))
        << (keepShot(screen(*openbox), "serialroad", "noconfig", keep), "no port view");
    EXPECT_TRUE(waitFor([&] { return server.config->reads.load() >= 1; }));
    QThread::msleep(500);
    keepShot(screen(*openbox), "serialroad", "portview", keep);

    // "Show terminal": the terminal on the port's object. Typed percent-encoded text reaches the pty
    // as its bytes; bytes the line sends show in the pane.
    const QRect view = hand::settledWindowPlace(display, "TCP 9100");
    ASSERT_FALSE(view.isEmpty());
    ASSERT_TRUE(click(display, view.topLeft() + QPoint(87, 112)));
    ASSERT_TRUE(hand::waitForWindow(display, "Terminal", 10000))
        << (keepShot(screen(*openbox), "serialroad", "noterminal", keep), "no terminal");
    const QRect terminal = hand::settledWindowPlace(display, "Terminal");
    ASSERT_FALSE(terminal.isEmpty());
    const QRect pane = kPane.translated(terminal.topLeft());
    QThread::msleep(500);
    shot = screen(*openbox);
    keepShot(shot, "serialroad", "terminal", keep);
    EXPECT_FALSE(hasLightText(shot, pane)) << "the pane is empty before any byte";
    ASSERT_TRUE(click(display, terminal.topLeft() + kWriteEdit));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "100", "A%0D%0A" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    EXPECT_EQ(server.port->deviceRead(3).toHex(' '), QByteArray("41 0d 0a"));
    // One write: Return presses no button of the terminal besides.
    EXPECT_FALSE(hand::windowShown(display, "Data files"));
    EXPECT_EQ(server.port->writes(), 1);

    ASSERT_TRUE(server.port->deviceWrite("SERIAL 9100\n"));
    shot = waitForShot(*openbox, [&pane](const QImage& s) { return hasLightText(s, pane); });
    keepShot(shot, "serialroad", "received", keep);
    EXPECT_TRUE(hasLightText(shot, pane)) << "the received bytes do not show";
    ASSERT_TRUE(xdotool(display, { "key", "Escape", "sleep", "1" }));
    EXPECT_TRUE(hand::waitForWindowGone(display, "Terminal"));
    ASSERT_TRUE(xdotool(display, { "key", "Escape", "sleep", "1" }));
    EXPECT_TRUE(hand::waitForWindowGone(display, "TCP 9100"));
}

TEST_F(HuxSerialRoad, AModbusTcpDeviceAddedFromTheModelListShowsAndItsAddressTableComesBack)
{
    {
        std::lock_guard<std::mutex> lock(server.modbus().mutex());
        QModbusHwModel small { QStringLiteral("Acme"), QStringLiteral("IO-8"), true, false, {} };
        small.addressTable.discreteInputs = { { 0, 8 } };
        QModbusHwModel large { QStringLiteral("Acme"), QStringLiteral("IO-16"), true, false, {} };
        large.addressTable.discreteInputs = { { 0, 16 } };
        large.addressTable.coils = { { 16, 16 } };
        large.addressTable.holdingRegisters = { { 100, 4 } };
        server.modbus().modbusModels.models = { small, large };
    }
    ASSERT_TRUE(addDevice(0, "Add new Modbus device"));
    const QRect dialog = hand::settledWindowPlace(display, "Add new Modbus device");
    ASSERT_FALSE(dialog.isEmpty());
    // The second TCP model chosen by its text, the device's address typed, OK.
    ASSERT_TRUE(hand::chooseByText(display, dialog.topLeft() + kModelCombo, QStringLiteral("Acme IO-16")));
    ASSERT_TRUE(click(display, dialog.topLeft() + kIpEdit));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "100", "10.0.0.7" }));
    QThread::msleep(500);
    keepShot(screen(*openbox), "serialroad", "modbustyped", keep);
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    const auto adds = [this] {
        std::lock_guard<std::mutex> lock(server.modbus().mutex());
        return server.modbus().modbusTcpAdds;
    };
    ASSERT_TRUE(waitFor([&] { return !adds().isEmpty(); }))
        << (keepShot(screen(*openbox), "serialroad", "modbusnotadded", keep), "no ModbusTcpAddConfig");
    EXPECT_TRUE(hand::waitForWindowGone(display, "Add new Modbus device"));
    ASSERT_EQ(adds().size(), 1);
    const QModbusTcpAddConfigReq add = adds().first();
    EXPECT_EQ(add.model.model, QStringLiteral("IO-16"));
    EXPECT_EQ(add.config.address, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(add.config.port, 502);
    EXPECT_EQ(add.model.addressTable.coils.size(), 1) << "the model's default table";

    // The service's new device joins the manager's list, the first row under "I/O BOARDS".
    EXPECT_FALSE(hasLightText(screen(*openbox), kPortRow));
    ASSERT_TRUE(server.registerModbus(QStringLiteral("modbus.0")));
    QImage shot = waitForShot(*openbox, [](const QImage& s) { return hasLightText(s, kPortRow); });
    keepShot(shot, "serialroad", "modbuslisted", keep);
    ASSERT_TRUE(hasLightText(shot, kPortRow)) << "the Modbus device is not listed";

    // Reopened with "Configure ...": its view reads the device from the service, and its address
    // table dialog shows the three ranges the device was added with, one row each.
    ASSERT_TRUE(click(display, kPortRow.center()));
    ASSERT_TRUE(click(display, kConfigure));
    ASSERT_TRUE(hand::waitForWindow(display, "Configure Modbus device", 10000))
        << (keepShot(screen(*openbox), "serialroad", "noconfigure", keep), "no configuration view");
    EXPECT_TRUE(waitFor([this] { return server.modbus().received().contains("ModbusGetConfig"); }));
    const QRect configure = hand::settledWindowPlace(display, "Configure Modbus device");
    ASSERT_FALSE(configure.isEmpty());
    QThread::msleep(500);
    shot = screen(*openbox);
    keepShot(shot, "serialroad", "modbusconfig", keep);
    EXPECT_TRUE(hasLightText(shot, kConfigIp.translated(configure.topLeft()))) << "the address read back";
    ASSERT_TRUE(click(display, configure.topLeft() + kTableButton));
    ASSERT_TRUE(hand::waitForWindow(display, "I/O Address Table", 10000))
        << (keepShot(screen(*openbox), "serialroad", "notable", keep), "no address table");
    const QRect table = hand::settledWindowPlace(display, "I/O Address Table");
    ASSERT_FALSE(table.isEmpty());
    QThread::msleep(500);
    shot = screen(*openbox);
    keepShot(shot, "serialroad", "modbustable", keep);
    // 1..16 digital inputs, 17..32 digital outputs, 101..104 holding registers, and no fourth row.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(hasLightText(shot, kTableRow.translated(table.topLeft() + QPoint(0, row * kTableRowStep))),
            row < 3)
            << "row " << row;
    ASSERT_TRUE(xdotool(display, { "key", "Escape", "sleep", "1" }));
    EXPECT_TRUE(hand::waitForWindowGone(display, "I/O Address Table"));
    ASSERT_TRUE(xdotool(display, { "key", "Escape", "sleep", "1" }));
    EXPECT_TRUE(hand::waitForWindowGone(display, "Configure Modbus device"));
    std::lock_guard<std::mutex> lock(server.modbus().mutex());
    EXPECT_TRUE(server.modbus().modbusTcpSets.isEmpty()) << "nothing stored unasked";
}
