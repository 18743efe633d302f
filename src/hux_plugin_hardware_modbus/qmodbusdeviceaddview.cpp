#include "qmodbusdeviceaddview.h"
#include "dialogs/qviewhostdialog.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "qmodbusdiscoverywidget.h"
#include "qmodbusforms.h"

#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

int execDialog(QDialog* dialog) { return QModalLoops::execDialog(dialog); }
QModbusDeviceAddView::DialogRunner g_runner = &execDialog;

bool isEmpty(const QModbusAddressTable& t)
{
    return t.discreteInputs.isEmpty() && t.coils.isEmpty() && t.inputRegisters.isEmpty()
        && t.holdingRegisters.isEmpty();
}

} // namespace

void QModbusDeviceAddView::setDialogRunner(DialogRunner runner) { g_runner = runner ? runner : &execDialog; }

int QModbusDeviceAddView::runDialog(QDialog* dialog) { return g_runner(dialog); }

QModbusDeviceAddView::QModbusDeviceAddView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    resize(419, 381);
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    outer->addWidget(m_tabs, 0, 0);

    auto* single = new QWidget;
    single->setObjectName(QStringLiteral("addSingleDeviceTab"));
    auto* singleLayout = new QVBoxLayout(single);
    auto* modelGroup = new QWidget(single);
    modelGroup->setObjectName(QStringLiteral("modelConfigWidget"));
    auto* modelForm = new QFormLayout(modelGroup);
    m_connectionType = new QComboBox(modelGroup);
    m_connectionType->setObjectName(QStringLiteral("connectionTypeComboBox"));
    m_connectionType->addItems({ tr("TCP"), tr("Serial port") });
    m_model = new QComboBox(modelGroup);
    m_model->setObjectName(QStringLiteral("modelComboBox"));
    m_serverAddress = new QSpinBox(modelGroup);
    m_serverAddress->setObjectName(QStringLiteral("modbusServerAddressSpinBox"));
    m_serverAddress->setRange(1, 99999999);
    m_tableButton = new QPushButton(tr("I/O Address Table"), modelGroup);
    m_tableButton->setObjectName(QStringLiteral("addressTableButton"));
    m_tableButton->setToolTip(tr("Enter I/O element addresses found in the device documentation."));
    modelForm->addRow(tr("Connection type:"), m_connectionType);
    modelForm->addRow(tr("Model:"), m_model);
    modelForm->addRow(tr("Modbus server address:"), m_serverAddress);
    modelForm->addRow(m_tableButton);
    m_tcpGroup = new QWidget(single);
    m_tcpGroup->setObjectName(QStringLiteral("tcpConfigWidget"));
    auto* tcpForm = new QFormLayout(m_tcpGroup);
    m_ip = new QLineEdit(m_tcpGroup);
    m_ip->setObjectName(QStringLiteral("ipAddressLineEdit"));
    m_tcpPort = new QSpinBox(m_tcpGroup);
    m_tcpPort->setObjectName(QStringLiteral("tcpPortSpinBox"));
    m_tcpPort->setRange(1, 65535);
    m_tcpPort->setValue(502);
    tcpForm->addRow(tr("IP Address:") + QString(17, QLatin1Char(' ')), m_ip);
    tcpForm->addRow(tr("TCP Port:"), m_tcpPort);
    m_serialGroup = new QWidget(single);
    m_serialGroup->setObjectName(QStringLiteral("serialConfigWidget"));
    auto* serialForm = new QFormLayout(m_serialGroup);
    m_line = QModbusForms::SerialLine::create<QModbusDeviceAddView>(m_serialGroup);
    serialForm->addRow(tr("Serial port name:") + QString(9, QLatin1Char(' ')), m_line.port);
    serialForm->addRow(tr("Baud rate:"), m_line.baud);
    serialForm->addRow(tr("Data bits:"), m_line.dataBits);
    serialForm->addRow(tr("Parity:"), m_line.parity);
    serialForm->addRow(tr("Stop bits:"), m_line.stopBits);
    singleLayout->addWidget(modelGroup);
    singleLayout->addWidget(m_tcpGroup);
    singleLayout->addWidget(m_serialGroup);
    singleLayout->addStretch(1);
    m_tabs->addTab(single, tr("Add single device"));
    m_discovery = new QModbusDiscoveryWidget;
    m_discovery->setObjectName(QStringLiteral("discoveryWidget"));
    auto* discovered = new QWidget;
    discovered->setObjectName(QStringLiteral("addDiscoveredDevices"));
    auto* discoveredLayout = new QVBoxLayout(discovered);
    discoveredLayout->addWidget(m_discovery);
    m_tabs->addTab(discovered, tr("Add discovered devices"));
    m_tabs->setCurrentIndex(0);
    setTabOrder(m_connectionType, m_model);
    setTabOrder(m_model, m_serverAddress);
    setTabOrder(m_serverAddress, m_ip);
    setTabOrder(m_ip, m_tcpPort);
    setTabOrder(m_tcpPort, m_line.baud);
    setTabOrder(m_line.baud, m_line.dataBits);
    setTabOrder(m_line.dataBits, m_line.parity);
    setTabOrder(m_line.parity, m_line.stopBits);

    delete localSettings;
    delete globalSettings;
    m_addressTable = QModbusAddressTable();
    m_proxy = QModbusForms::bindObject(m_app, name, this, parent, SLOT(applyChanges()));
    connect(m_connectionType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QModbusDeviceAddView::connectionTypeChanged);
    connect(m_connectionType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QModbusDeviceAddView::changeAddressTable);
    connect(m_model, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QModbusDeviceAddView::changeAddressTable);
    connect(m_tableButton, &QPushButton::clicked, this, &QModbusDeviceAddView::editAddressTable);
    loadHwModels();
    m_discovery->init(m_app, m_proxy, m_tcpModels);
}

QModbusDeviceAddView::~QModbusDeviceAddView()
{
    if (m_proxy)
        m_proxy->release();
}

void QModbusDeviceAddView::loadHwModels()
{
    const auto cmd = qCreateMessage<IfModbusGetHwModels>(m_app);
    if (cmd && QModbusForms::run(cmd.get(), m_proxy, this, m_app)) {
        for (const QModbusHwModel& m : cmd->res().models) {
            if (m.tcpSupported)
                m_tcpModels << m;
            if (m.rtuSupported)
                m_rtuModels << m;
        }
        m_line.port->addItems(cmd->res().serialPorts);
    }
    connectionTypeChanged();
}

void QModbusDeviceAddView::connectionTypeChanged()
{
    const bool tcp = m_connectionType->currentIndex() == 0;
    m_model->clear();
    QStringList texts;
    for (const QModbusHwModel& m : tcp ? m_tcpModels : m_rtuModels)
        texts << QModbusForms::modelText(m);
    // One insertion: a peer's long model list is laid out once.
    m_model->addItems(texts);
    m_tcpGroup->setVisible(tcp);
    m_serialGroup->setVisible(!tcp);
    m_tcpGroup->setEnabled(!m_tcpModels.isEmpty());
    m_serialGroup->setEnabled(!m_rtuModels.isEmpty());
}

const QModbusHwModel* QModbusDeviceAddView::selectedModel() const
{
    const int index = m_model->currentIndex();
    const QList<QModbusHwModel>& models = m_connectionType->currentIndex() == 0 ? m_tcpModels : m_rtuModels;
    return index >= 0 && index < models.size() ? &models[index] : nullptr;
}

void QModbusDeviceAddView::changeAddressTable()
{
    m_addressTable = QModbusAddressTable();
    if (const QModbusHwModel* model = selectedModel())
        m_addressTable = model->addressTable;
}

void QModbusDeviceAddView::editAddressTable()
{
    QModbusForms::editAddressTable(m_addressTable, this);
}

void QModbusDeviceAddView::applyChanges()
{
    // A refusal keeps the host dialog open with what was typed and chosen, to be mended there.
    const auto refuse = [this](const QString& text) {
        if (!text.isEmpty())
            QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Warning!"), text, QMessageBox::Ok);
        QViewHostDialog::refuseApplyOf(this);
    };
    if (!m_proxy) {
        refuse(QString());
        return;
    }
    if (m_tabs->currentIndex() == 0) {
        const QModbusHwModel* selected = selectedModel();
        if (!selected) {
            refuse(tr("No device model was selected!"));
            return;
        }
        QModbusHwModel model = *selected;
        if (!isEmpty(m_addressTable))
            model.addressTable = m_addressTable;
        bool added = false;
        if (m_connectionType->currentIndex() == 0) {
            if (const auto cmd = qCreateMessage<IfModbusTcpAddConfig>(m_app)) {
                cmd->req().model = model;
                cmd->req().config = { m_ip->text(), m_tcpPort->value(), m_serverAddress->value() };
                added = QModbusForms::run(cmd.get(), m_proxy, this, m_app);
            }
        } else if (const auto cmd = qCreateMessage<IfModbusRtuAddConfig>(m_app)) {
            cmd->req().model = model;
            cmd->req().config = m_line.config(m_serverAddress->value());
            added = QModbusForms::run(cmd.get(), m_proxy, this, m_app);
        }
        if (!added)
            refuse(QString());
        return;
    }
    const QList<QHardwareDeviceData> chosen = m_discovery->selectedHardware();
    if (chosen.isEmpty()) {
        refuse(tr("No device was selected!"));
        return;
    }
    bool allAdded = true;
    int sent = 0;
    for (const QHardwareDeviceData& device : chosen) {
        const QModbusHwModel* match = nullptr;
        for (const QModbusHwModel& m : qAsConst(m_tcpModels))
            if (m.manufacturer == device.manufacturer && m.model == device.model) {
                match = &m;
                break;
            }
        if (!match || match->manufacturer.isEmpty() || match->model.isEmpty())
            continue;
        const auto cmd = qCreateMessage<IfModbusTcpAddConfig>(m_app);
        if (!cmd)
            break;
        cmd->req().model = *match;
        cmd->req().config = { device.address, 502, 1 };
        allAdded = QModbusForms::run(cmd.get(), m_proxy, this, m_app) && allAdded;
        ++sent;
    }
    // Nothing sent (no model of the list matched, or no command could be made) adds nothing either:
    // the form stays as it is.
    if (!allAdded || sent == 0)
        refuse(QString());
}
