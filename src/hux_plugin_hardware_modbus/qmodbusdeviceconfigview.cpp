#include "qmodbusdeviceconfigview.h"
#include "dialogs/qviewhostdialog.h"

#include "qmodbusforms.h"

#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QUrl>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>

QModbusDeviceConfigView::QModbusDeviceConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    resize(489, 331);
    auto* grid = new QGridLayout(this);
    auto* form = new QFormLayout;
    m_model = new QLineEdit(this);
    m_model->setObjectName(QStringLiteral("modelLineEdit"));
    m_model->setReadOnly(true);
    m_ip = new QLineEdit(this);
    m_ip->setObjectName(QStringLiteral("ipAddressLineEdit"));
    m_tcpPort = new QSpinBox(this);
    m_tcpPort->setObjectName(QStringLiteral("tcpPortSpinBox"));
    m_tcpPort->setRange(1, 65535);
    m_tcpPort->setValue(502);
    m_line = QModbusForms::SerialLine::create<QModbusDeviceConfigView>(this);
    m_serverAddress = new QSpinBox(this);
    m_serverAddress->setObjectName(QStringLiteral("modbusServerAddressSpinBox"));
    m_serverAddress->setRange(1, 999999999);
    m_tableButton = new QPushButton(tr("I/O Address Table"), this);
    m_tableButton->setObjectName(QStringLiteral("addressTableButton"));
    m_tableButton->setToolTip(tr("Enter I/O element addresses found in the device documentation."));
    const std::pair<QString, QWidget*> rows[] = { { tr("Model:"), m_model }, { tr("IP Address:"), m_ip },
        { tr("TCP Port:"), m_tcpPort }, { tr("Serial port name:"), m_line.port },
        { tr("Baud rate:"), m_line.baud }, { tr("Data bits:"), m_line.dataBits }, { tr("Parity:"), m_line.parity },
        { tr("Stop bits:"), m_line.stopBits }, { tr("Modbus server address:"), m_serverAddress } };
    for (const auto& row : rows) {
        auto* label = new QLabel(row.first, this);
        m_labels << label;
        form->addRow(label, row.second);
    }
    form->addRow(m_tableButton);
    grid->addLayout(form, 0, 0);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    m_desc = new QLabel(this);
    m_desc->setObjectName(QStringLiteral("descLabel"));
    m_desc->setWordWrap(true);
    grid->addWidget(m_desc, 2, 0);

    delete localSettings;
    delete globalSettings;
    m_proxy = QModbusForms::bindObject(m_app, name, this, parent, SLOT(setConfig()));
    connect(m_tableButton, &QPushButton::clicked, this, &QModbusDeviceConfigView::editAddressTable);
    m_hardwareId = context.value(QStringLiteral("hardwareId")).toString();
    loadConfig();
}

QModbusDeviceConfigView::~QModbusDeviceConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

QString QModbusDeviceConfigView::barixHint(const QString& address)
{
    // The peer's text goes into rich text: only a valid host name or address is put in, escaped, so
    // that it can add no markup and no other link; anything else leaves the links without a host.
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address.trimmed(), QUrl::StrictMode);
    const QString host
        = url.isValid() && !url.host().isEmpty() ? url.host(QUrl::FullyEncoded).toHtmlEscaped() : QString();
    return tr(
        "Modbus addressing table for R6, X8, IO12 extension devices can be found on the <b><i>Application "
        "Setup</i></b> page in <a href=\"http://%1\">the device configuration</a>.<br/>To receive data from "
        "Barionet serial port add new <b>TCP serial port (client)</b> configured with the device IP address "
        "and "
        "<i>local port</i> number specified in the <i>SERIAL</i> tab on the <b><i>Settings</i></b> page in "
        "<a "
        "href=\"http://%2\">the device configuration</a>.")
        .arg(host, host);
}

void QModbusDeviceConfigView::loadConfig()
{
    m_addressTable = QModbusAddressTable();
    const auto cmd = qCreateMessage<IfModbusGetConfig>(m_app);
    if (!cmd || !m_proxy) {
        setEnabled(false);
        return;
    }
    cmd->req().hardwareId = m_hardwareId;
    if (!QModbusForms::run(cmd.get(), m_proxy, this, m_app)) {
        setEnabled(false);
        return;
    }
    const QModbusGetConfigRes& res = cmd->res();
    m_tcp = res.tcp;
    m_addressTable = res.model.addressTable;
    m_model->setText(QModbusForms::modelText(res.model));
    if (m_tcp) {
        m_ip->setText(res.configTcp.address);
        m_tcpPort->setValue(res.configTcp.port);
        m_serverAddress->setValue(res.configTcp.serverAddress);
        for (int row = 3; row <= 7; ++row)
            m_labels[row]->hide();
        for (QComboBox* box : { m_line.port, m_line.baud, m_line.dataBits, m_line.parity, m_line.stopBits })
            box->hide();
    } else {
        m_line.port->addItems(res.serialPorts);
        m_line.select(res.configRtu);
        m_serverAddress->setValue(res.configRtu.serverAddress);
        m_labels[1]->hide();
        m_labels[2]->hide();
        m_ip->hide();
        m_tcpPort->hide();
    }
    if (res.model.manufacturer == QLatin1String("Barix")) {
        m_desc->setTextFormat(Qt::RichText);
        m_desc->setOpenExternalLinks(true);
        m_desc->setText(barixHint(res.configTcp.address));
    }
}

void QModbusDeviceConfigView::editAddressTable()
{
    QModbusForms::editAddressTable(m_addressTable, this);
}

void QModbusDeviceConfigView::setConfig()
{
    // A change the engine refused (its box says why) keeps the host dialog open with the form.
    bool applied = false;
    if (m_proxy && m_tcp) {
        if (const auto cmd = qCreateMessage<IfModbusTcpSetConfig>(m_app)) {
            cmd->req().hardwareId = m_hardwareId;
            cmd->req().config = { m_ip->text(), m_tcpPort->value(), m_serverAddress->value() };
            cmd->req().addressTable = m_addressTable;
            applied = QModbusForms::run(cmd.get(), m_proxy, this, m_app);
        }
    } else if (m_proxy) {
        if (const auto cmd = qCreateMessage<IfModbusRtuSetConfig>(m_app)) {
            cmd->req().hardwareId = m_hardwareId;
            cmd->req().config = m_line.config(m_serverAddress->value());
            cmd->req().addressTable = m_addressTable;
            applied = QModbusForms::run(cmd.get(), m_proxy, this, m_app);
        }
    }
    if (!applied)
        QViewHostDialog::refuseApplyOf(this);
}
