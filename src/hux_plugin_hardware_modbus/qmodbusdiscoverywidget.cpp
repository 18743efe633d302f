#include "qmodbusdiscoverywidget.h"

#include "qmodbusforms.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTreeWidget>

namespace {

int g_pollInterval = 1000;

} // namespace

void QModbusDiscoveryWidget::setPollInterval(int ms) { g_pollInterval = ms > 0 ? ms : 1000; }

QModbusDiscoveryWidget::QModbusDiscoveryWidget(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(tr("Discover Modbus Devices"));
    resize(333, 255);
    auto* grid = new QGridLayout(this);
    m_devices = new QTreeWidget(this);
    m_devices->setObjectName(QStringLiteral("devicesWidget"));
    m_devices->setRootIsDecorated(false);
    m_devices->setIndentation(0);
    m_devices->setColumnCount(3);
    m_devices->setHeaderLabels({ tr("Address"), tr("Manufacturer"), tr("Model") });
    grid->addWidget(m_devices, 0, 0, 1, 4);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setMaximum(0);
    m_progress->setValue(-1);
    grid->addWidget(m_progress, 1, 0, 1, 4);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 0);
    m_start
        = new QPushButton(QIcon(QStringLiteral(":/icons/browser_refresh.png")), tr("Start discovery"), this);
    m_start->setObjectName(QStringLiteral("startDiscoveryButton"));
    m_cancel
        = new QPushButton(QIcon(QStringLiteral(":/icons/browser_stop.png")), tr("Cancel discovery"), this);
    m_cancel->setObjectName(QStringLiteral("cancelDiscoveryButton"));
    grid->addWidget(m_start, 2, 1);
    grid->addWidget(m_cancel, 2, 2);
    m_progress->hide();
    connect(m_start, &QPushButton::clicked, this, &QModbusDiscoveryWidget::startDiscovery);
    connect(m_cancel, &QPushButton::clicked, this, &QModbusDiscoveryWidget::cancelDiscovery);
}

QModbusDiscoveryWidget::~QModbusDiscoveryWidget()
{
    if (m_proxy)
        m_proxy->release();
}

void QModbusDiscoveryWidget::init(
    HuxInterface* app, IfObjectProxy* proxy, const QList<QModbusHwModel>& tcpModels)
{
    m_app = app;
    if (proxy != m_proxy) {
        if (proxy)
            proxy->addRef();
        if (m_proxy)
            m_proxy->release();
        m_proxy = proxy;
    }
    for (const QModbusHwModel& m : tcpModels)
        m_knownModels.insert(QStringLiteral("%1 %2").arg(m.manufacturer, m.model));
    getDiscoveryData();
    if (m_devices->topLevelItemCount() == 0)
        startDiscovery();
}

void QModbusDiscoveryWidget::startDiscovery()
{
    const auto cmd = qCreateMessage<IfHardwareDiscoveryStart>(m_app);
    if (!cmd || !m_proxy)
        return;
    cmd->req().categoryId = QStringLiteral("IoBoard");
    m_proxy->send(cmd.get());
    m_devices->setEnabled(false);
    m_progress->show();
    if (!executeCmd(cmd.get(), this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE")))
        return;
    m_cancel->setEnabled(true);
    m_start->setEnabled(false);
    getDiscoveryData();
}

void QModbusDiscoveryWidget::getDiscoveryData()
{
    const auto cmd = qCreateMessage<IfHardwareDiscoveryData>(m_app);
    if (!cmd || !m_proxy)
        return;
    cmd->req().categoryId = QStringLiteral("IoBoard");
    m_proxy->send(cmd.get());
    if (executeCmd(cmd.get(), this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"))) {
        if (cmd->res().running) {
            QPointer<QModbusDiscoveryWidget> self(this);
            QTimer::singleShot(g_pollInterval, this, [self] {
                if (self)
                    self->getDiscoveryData();
            });
        } else {
            m_progress->hide();
            m_devices->setEnabled(true);
            m_cancel->setEnabled(false);
            m_start->setEnabled(true);
        }
    }
    m_devices->clear();
    m_discoveredHardware.clear();
    QList<QTreeWidgetItem*> rows;
    const QList<QHardwareDeviceData> found
        = cmd->state() == 1 ? cmd->res().discoveredHardware : QList<QHardwareDeviceData>();
    for (const QHardwareDeviceData& d : found) {
        if (!m_knownModels.contains(QStringLiteral("%1 %2").arg(d.manufacturer, d.model)))
            continue;
        m_discoveredHardware << d;
        auto* item = new QTreeWidgetItem({ d.address, d.manufacturer, d.model });
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        rows << item;
    }
    m_devices->addTopLevelItems(rows);
}

void QModbusDiscoveryWidget::cancelDiscovery()
{
    const auto cmd = qCreateMessage<IfHardwareDiscoveryCancel>(m_app);
    if (!cmd || !m_proxy)
        return;
    m_proxy->send(cmd.get());
    executeCmd(cmd.get(), this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
}

QList<QHardwareDeviceData> QModbusDiscoveryWidget::selectedHardware() const
{
    QList<QHardwareDeviceData> out;
    Q_ASSERTL(m_discoveredHardware.size() == m_devices->topLevelItemCount());
    const int n = qMin(m_discoveredHardware.size(), m_devices->topLevelItemCount());
    for (int i = 0; i < n; ++i)
        if (m_devices->topLevelItem(i)->checkState(0) == Qt::Checked)
            out << m_discoveredHardware[i];
    return out;
}
