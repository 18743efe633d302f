#include "serialkit.h"

#include "assertcapture.h"

#include "ports/qpcserialportconfigview.h"
#include "ports/qserialfuelpostcpclientconfigview.h"
#include "ports/qtcpserialportconfigdialog.h"
#include "ports/qudpserverserialportconfigview.h"
#include "ports/qvirtualdirserialportconfigview.h"
#include "ports/qvirtualfileserialportconfigview.h"
#include "sniffer/qsondrixserialconfigdialog.h"

#include "dialogs/qviewhostdialog.h"

#include <QtCore/QJsonArray>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

TEST_F(SerialViewTest, ThePluginServesItsTenNamesOnlyAndInitialisesAgain)
{
    EXPECT_EQ(plugin.objectName(), "Serial");
    const QStringList names = QHuxPluginSerial::viewNames();
    ASSERT_EQ(names.size(), 10);
    for (const QString& name : names)
        EXPECT_TRUE(kit.views.hasFactory(name)) << name.toStdString();
    EXPECT_FALSE(kit.views.hasFactory(QStringLiteral("SerialPortConfigView")));
    EXPECT_EQ(kit.views.createView(
                  nullptr, QStringLiteral("TcpSerialPortConfigView.x..srv1"), nullptr, nullptr, {}),
        nullptr);
    auto server = open<QTcpSerialPortConfigDialog>("TcpServerSerialPortConfigView", { { "add", true } });
    auto client = open<QTcpSerialPortConfigDialog>("TcpClientSerialPortConfigView", { { "add", true } });
    ASSERT_TRUE(server && client);
    EXPECT_TRUE(server->isServer());
    EXPECT_FALSE(client->isServer());
    QHuxPluginSerial again;
    EXPECT_TRUE(again.initialize(QString(), &kit.hux)); // the family and names were there already
    EXPECT_TRUE(qobject_cast<HuxPluginInterface*>(&again));
}

TEST_F(SerialViewTest, PcViewMapsUnknownValuesAndKeepsADottedObjectName)
{
    device.setResponse("SerialGetConfig", toJson(QSerialGetConfigRes { { 300, 3, 1, 7 } }));
    auto view = open<QPCSerialPortConfigView>("PCSerialPortConfigView");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->objectName(), QString::fromLatin1(Object));
    EXPECT_EQ(view->baudRateCombo()->currentText(), "Unknown");
    EXPECT_EQ(view->parityCombo()->currentText(), "Unknown");
    EXPECT_EQ(view->stopBitsCombo()->currentText(), "1.5 bits");
    EXPECT_EQ(view->dataBitsCombo()->currentText(), "7 bits");
    view->applyChanges();
    const auto sent = device.requests("SerialSetConfig");
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject c = sent[0].value("config").toObject();
    EXPECT_EQ(c.value("baudRate").toInt(), 0);
    EXPECT_EQ(c.value("parity").toInt(), -1);
    EXPECT_EQ(c.value("stopBits").toInt(), 3);
    EXPECT_EQ(c.value("dataBits").toInt(), 7);

    // Odd and even as this list codes them, and a listed rate.
    view->parityCombo()->setCurrentText("Odd parity");
    view->baudRateCombo()->setCurrentText("115200");
    view->applyChanges();
    EXPECT_EQ(
        device.requests("SerialSetConfig").value(1).value("config").toObject().value("parity").toInt(), 2);
    EXPECT_EQ(
        device.requests("SerialSetConfig").value(1).value("config").toObject().value("baudRate").toInt(),
        115200);

    // Not connected: the failure is shown instead of closing silently, and nothing is sent.
    QString box;
    expectBox(&box);
    device.unbind();
    IfObjectProxy* watch = nullptr;
    ASSERT_TRUE(kit.objects.object(QString::fromLatin1(Object), &watch));
    ASSERT_TRUE(HardwareGuiKit::until([&] { return !watch->isConnected(); }));
    watch->release();
    view->applyChanges();
    ASSERT_TRUE(HardwareGuiKit::until([&] { return !box.isEmpty(); }));
    EXPECT_TRUE(box.startsWith("SerialSetConfig|Unable to configure port!")
        && box.endsWith("Destination object does not exist!"))
        << box.toStdString();
    EXPECT_EQ(device.requests("SerialSetConfig").size(), 2);
}

TEST_F(SerialViewTest, TcpServerAndClientByNameAddAndSet)
{
    auto server = open<QTcpSerialPortConfigDialog>("TcpServerSerialPortConfigView", { { "add", true } });
    ASSERT_TRUE(server);
    EXPECT_TRUE(server->terminalButton()->isHidden());
    EXPECT_EQ(server->portLabel()->text(), "Listening port:");
    EXPECT_EQ(server->addressLabel()->text(), "Bind to address (optional):");
    EXPECT_EQ(server->portSpinBox()->value(), 1);
    server->portSpinBox()->setValue(9100);
    server->applyChanges();
    auto client = open<QTcpSerialPortConfigDialog>("TcpClientSerialPortConfigView", { { "add", true } });
    EXPECT_EQ(client->portLabel()->text(), "Port:");
    EXPECT_EQ(client->addressLabel()->text(), "Address:");
    client->addressEdit()->setText("10.1.1.1");
    client->applyChanges();
    const auto adds = device.requests("SerialTcpAddPort");
    ASSERT_EQ(adds.size(), 2);
    EXPECT_EQ(adds[0], (QJsonObject { { "isServer", true }, { "address", "" }, { "port", 9100 } }));
    EXPECT_EQ(adds[1], (QJsonObject { { "isServer", false }, { "address", "10.1.1.1" }, { "port", 1 } }));

    // Configure mode: loaded, set without the server flag; "add" false is configure mode too.
    auto edit = open<QTcpSerialPortConfigDialog>("TcpServerSerialPortConfigView", { { "add", false } });
    EXPECT_FALSE(edit->terminalButton()->isHidden());
    EXPECT_EQ(edit->portSpinBox()->value(), 1);
    EXPECT_EQ(edit->addressEdit()->text(), "10.1.1.1");
    edit->portSpinBox()->setValue(4001);
    edit->applyChanges();
    EXPECT_EQ(device.requests("SerialTcpSetConfig").value(0),
        (QJsonObject { { "address", "10.1.1.1" }, { "port", 4001 } }));
}

TEST_F(SerialViewTest, VirtualFileIntervalsVirtualDirAddAndFuelPosDefaults)
{
    device.setResponse(
        "SerialVirtualFileGetConfig", toJson(QSerialVirtualFileGetConfigRes { "a.dat", 1234 }));
    auto file = open<QVirtualFileSerialPortConfigView>("VirtualFileSerialPortConfigView");
    ASSERT_TRUE(file);
    EXPECT_DOUBLE_EQ(file->intervalSpinBox()->value(), 1.2);
    EXPECT_EQ(file->fileNameEdit()->text(), "a.dat");
    for (const std::pair<double, int>& row : { std::pair<double, int> { 0.1, 100 }, { 32.3, 32300 } }) {
        file->intervalSpinBox()->setValue(row.first);
        EXPECT_EQ(file->intervalMs(), row.second);
    }
    file->applyChanges();
    auto addFile
        = open<QVirtualFileSerialPortConfigView>("VirtualFileSerialPortConfigView", { { "add", true } });
    addFile->intervalSpinBox()->setValue(0.1);
    addFile->applyChanges();
    EXPECT_EQ(device.requests("SerialVirtualFileSetConfig").value(0).value("interval").toDouble(), 32300);
    EXPECT_EQ(device.requests("SerialVirtualFileAddPort").value(0).value("interval").toDouble(), 100);

    auto dir = open<QVirtualDirSerialPortConfigView>("VirtualDirSerialPortConfigView", { { "add", true } });
    ASSERT_TRUE(dir);
    EXPECT_TRUE(dir->terminalButton()->isHidden());
    EXPECT_TRUE(dir->eofCheckBox()->isChecked());
    EXPECT_TRUE(device.requests("SerialVirtualDirGetConfig").isEmpty());
    dir->pathEdit()->setText("/data/in");
    dir->eofCheckBox()->setChecked(false);
    dir->applyChanges();
    EXPECT_EQ(device.requests("SerialVirtualDirSetConfig").value(0),
        (QJsonObject { { "config", QJsonObject { { "path", "/data/in" }, { "eofNotification", false } } } }));

    auto pos
        = open<QSerialFuelPosTcpClientConfigView>("SerialFuelPosTcpClientConfigView", { { "add", true } });
    ASSERT_TRUE(pos);
    EXPECT_EQ(pos->portSpinBox()->value(), 7500);
    EXPECT_EQ(pos->passwordEdit()->echoMode(), QLineEdit::Password);
    auto udp = open<QUdpServerSerialPortConfigView>("UdpServerSerialPortConfigView", { { "add", true } });
    udp->portSpinBox()->setValue(5000);
    udp->applyChanges();
    EXPECT_EQ(
        device.requests("SerialUdpAddPort").value(0), (QJsonObject { { "address", "" }, { "port", 5000 } }));
}

TEST_F(SerialViewTest, TheFailureTextsOfLoadAddAndSet)
{
    struct Row
    {
        const char* command;
        std::function<void()> act;
        const char* expected;
    };
    device.failCommand("SerialGetConfig", 5);
    device.failCommand("SerialTcpAddPort", 5);
    device.failCommand("SerialUdpSetConfig", 5);
    std::unique_ptr<QUdpServerSerialPortConfigView> udp;
    const Row rows[] = {
        { "SerialGetConfig", [&] { open<QPCSerialPortConfigView>("PCSerialPortConfigView"); },
            "SerialGetConfig|Unable to get configuration!" },
        { "SerialTcpAddPort",
            [&] {
                open<QTcpSerialPortConfigDialog>("TcpServerSerialPortConfigView", { { "add", true } })
                    ->applyChanges();
            },
            "SerialTcpAddPort|Unable to add port!" },
        { "SerialUdpSetConfig",
            [&] {
                udp = open<QUdpServerSerialPortConfigView>("UdpServerSerialPortConfigView");
                udp->applyChanges();
            },
            "SerialUdpSetConfig|" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        QString box;
        expectBox(&box);
        row.act();
        ASSERT_TRUE(HardwareGuiKit::until([&] { return !box.isEmpty(); }));
        EXPECT_TRUE(box.startsWith(row.expected)) << box.toStdString();
        EXPECT_GT(box.size(), int(strlen(row.expected))); // the status text follows
    }
}

TEST_F(SerialViewTest, SnifferMapsRatesAndParitiesCopiesTheServerAndReloadsAfterRestart)
{
    QTeleSnifferConfig shown { "sn1", "10.0.0.9", "10.0.0.1", "1.1.1.1", 115200, 2 };
    device.setResponse("SerialTeleSnifferGetConfig", toJson(QSerialTeleSnifferGetConfigRes { shown }));
    auto view = open<QSondrixSerialConfigDialog>("VeskoSnifferSerialPortConfigView");
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->snifferCombo()->isEnabled());
    EXPECT_EQ(view->snifferCombo()->currentText(), "sn1");
    EXPECT_EQ(view->baudRateCombo()->currentIndex(), -1);
    EXPECT_EQ(view->parityCombo()->currentText(), "Odd");
    EXPECT_EQ(view->gatewayIpEdit()->text(), "10.0.0.1");
    view->serverIpEdit()->setText("10.0.0.2");
    EXPECT_EQ(view->gatewayIpEdit()->text(), "10.0.0.2");
    view->applyChanges();
    const QJsonObject set = device.requests("SerialTeleSnifferSetConfig").value(0).value("config").toObject();
    EXPECT_EQ(set.value("baudRate").toInt(), 0);
    EXPECT_EQ(set.value("serverIp"), set.value("gatewayIp"));
    EXPECT_EQ(set.value("gatewayIp").toString(), "10.0.0.2");
    // The set reloads: the engine's answer is shown again.
    EXPECT_EQ(device.requests("SerialTeleSnifferGetConfig").size(), 2);
    EXPECT_EQ(view->serverIpEdit()->text(), "10.0.0.1");

    device.setSnifferAfterReboot({ "sn1", "10.0.0.50", "10.0.0.60", "", 4800, 7 });
    view->restartButton()->click();
    EXPECT_EQ(view->deviceIpEdit()->text(), "10.0.0.50");
    EXPECT_EQ(view->serverIpEdit()->text(), "10.0.0.60");
    EXPECT_EQ(view->gatewayIpEdit()->text(), "10.0.0.60");
    EXPECT_EQ(view->baudRateCombo()->currentText(), "4800");
    EXPECT_EQ(view->parityCombo()->currentIndex(), -1);
    view->applyChanges();
    EXPECT_EQ(device.requests("SerialTeleSnifferSetConfig")
                  .value(1)
                  .value("config")
                  .toObject()
                  .value("parity")
                  .toInt(),
        -1);

    // Add mode with an empty list sends nothing.
    auto add = open<QSondrixSerialConfigDialog>("VeskoSnifferSerialPortConfigView", { { "add", true } });
    EXPECT_TRUE(add->restartButton()->isHidden());
    EXPECT_TRUE(add->terminalButton()->isHidden());
    EXPECT_EQ(add->baudRateCombo()->currentText(), "9600");
    add->applyChanges();
    EXPECT_TRUE(device.requests("SerialTeleSnifferAddPort").isEmpty());
}

TEST_F(SerialViewTest, SnifferAddsTheChosenListedSniffer)
{
    QSerialTeleSnifferGetListRes list;
    list.sniffers = { { "snA", "1.0.0.1", "1.0.0.2", "x", 1200, 1 } };
    device.setResponse("SerialTeleSnifferGetList", toJson(list));
    auto add = open<QSondrixSerialConfigDialog>("VeskoSnifferSerialPortConfigView", { { "add", true } });
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->snifferCombo()->isEnabled());
    EXPECT_EQ(add->parityCombo()->currentText(), "Even");
    add->applyChanges();
    const auto sent = device.requests("SerialTeleSnifferAddPort");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("id").toString(), "snA");
    const QJsonObject c = sent[0].value("config").toObject();
    EXPECT_EQ(c.value("gatewayIp").toString(), "1.0.0.2");
    EXPECT_EQ(c.value("baudRate").toInt(), 1200);
    EXPECT_EQ(c.value("parity").toInt(), 1);
}

TEST_F(SerialViewTest, HostedTheViewsOfferApplyAndOkSends)
{
    auto* host = new QViewHostDialog(QStringLiteral("UdpServerSerialPortConfigView.") + Object,
        QStringLiteral("UDP"), &kit.hux, nullptr, { { "add", true } }, true);
    ASSERT_TRUE(host->buttonBox()->button(QDialogButtonBox::Ok));
    host->buttonBox()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(device.requests("SerialUdpAddPort").size(), 1);
    delete host;
}

TEST_F(SerialViewTest, AViewWithoutItsObjectLogsTheLookupAndSendsNothing)
{
    QAssertCapture asserts;
    QTcpSerialPortConfigDialog tcp(
        &kit.hux, QStringLiteral("TcpServerSerialPortConfigView"), nullptr, nullptr, {}, nullptr);
    QPCSerialPortConfigView pc(
        &kit.hux, QStringLiteral("PCSerialPortConfigView"), nullptr, nullptr, {}, nullptr);
    EXPECT_TRUE(asserts.contains("Q_VERIFY(m_app->core()->objects()->object(m_proxyObject, &m_proxy))"))
        << asserts.texts().join("\n").toStdString();
    EXPECT_TRUE(asserts.contains("Q_VERIFY(m_app->core()->objects()->object(m_object, &m_proxy))"));
    tcp.applyChanges();
    pc.applyChanges();
    EXPECT_TRUE(device.received().isEmpty());
}
