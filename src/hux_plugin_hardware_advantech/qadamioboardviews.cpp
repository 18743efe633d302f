#include "qadamioboardviews.h"
#include "dialogs/qviewhostdialog.h"
#include "qobjectviewpoll.h"
#include "qhuxutils.h"

#include "advantech/qadvantechmessages.h"
#include "dialogs/qcmddialog.h"
#include "hardware/qhardwaremessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "widgets/qconfigheaderlabel.h"
#include "dialogs/qmodalprompts.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

IfObjectProxy* bind(HuxInterface* app, const QString& name, QWidget* view, QWidget* parent)
{
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            QObject::connect(parent, SIGNAL(apply()), view, SLOT(applyChanges()));
    }
    const QString proxyObject = viewObjectName(name);
    IfObjectProxy* m_proxy = nullptr;
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->objects())
        Q_VERIFY(app->core()->objects()->object(proxyObject, &m_proxy));
    return m_proxy;
}

bool run(IfCmd* cmd, IfObjectProxy* proxy, QWidget* view, HuxInterface* app)
{
    // Without the object nothing would answer; the failed lookup is logged already.
    if (!cmd || !proxy)
        return false;
    proxy->send(cmd);
    return executeCmd(cmd, view, app->log(), QStringLiteral("DEFAULT_MESSAGE"));
}

} // namespace

QAdamIoBoardAddView::QAdamIoBoardAddView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    resize(524, 413);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeConfigHeaderLabel(tr("ADAM I/O Modules"), QStringLiteral("titleLabel"), this));
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(3);
    m_list->setRootIsDecorated(false);
    m_list->setIndentation(0);
    m_list->setHeaderLabels({ QString(), tr("Address"), tr("Model") });
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    m_addOther = new QPushButton(tr("Add not listed device"), this);
    m_refresh
        = new QPushButton(QIcon(QStringLiteral(":/icons/browser_refresh.png")), tr("Refresh list"), this);
    buttons->addWidget(m_addOther);
    buttons->addStretch(1);
    buttons->addWidget(m_refresh);
    layout->addLayout(buttons);

    delete localSettings;
    delete globalSettings;
    m_proxy = bind(m_app, name, this, parent);
    connect(m_refresh, &QPushButton::clicked, this, &QAdamIoBoardAddView::refreshList);
    connect(m_addOther, &QPushButton::clicked, this, &QAdamIoBoardAddView::addOtherAddress);
    loadList();
    if (m_list->topLevelItemCount() == 0)
        refreshList();
}

QAdamIoBoardAddView::~QAdamIoBoardAddView()
{
    if (m_proxy)
        m_proxy->release();
}

void QAdamIoBoardAddView::loadList()
{
    const auto cmd = qCreateMessage<IfHardwareDiscoveryData>(m_app);
    if (!cmd)
        return;
    cmd->req().categoryId = QStringLiteral("IoBoard");
    if (!run(cmd.get(), m_proxy, this, m_app))
        return;
    m_list->clear();
    IconManagerInterface* icons = m_app->icons();
    const QIcon known = icons ? icons->icon(QStringLiteral("apply")) : QIcon();
    // One insertion: a peer's long answer is laid out once.
    QList<QTreeWidgetItem*> rows;
    for (const QHardwareDeviceData& d : cmd->res().discoveredHardware) {
        if (d.manufacturer != QLatin1String("Advantech"))
            continue;
        auto* item = new QTreeWidgetItem;
        item->setText(1, d.address);
        item->setText(2, d.model);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(1, Qt::Unchecked);
        if (!d.hardwareId.isEmpty() && icons)
            item->setIcon(0, known);
        rows << item;
    }
    m_list->addTopLevelItems(rows);
    m_list->header()->setMinimumSectionSize(qMin(m_list->header()->minimumSectionSize(), 30));
    m_list->setColumnWidth(0, 30);
    for (int column = 1; column < m_list->columnCount(); ++column) {
        m_list->resizeColumnToContents(column);
        m_list->setColumnWidth(column, m_list->columnWidth(column) + 20);
    }
}

void QAdamIoBoardAddView::refreshList()
{
    const auto cmd = qCreateMessage<IfHardwareDiscoveryStart>(m_app);
    if (cmd) {
        cmd->req().categoryId = QStringLiteral("IoBoard");
        run(cmd.get(), m_proxy, this, m_app);
    }
    loadList();
}

bool QAdamIoBoardAddView::sendAdd(const QStringList& ips)
{
    const auto cmd = qCreateMessage<IfAdvantechAdamAdd>(m_app);
    if (!cmd)
        return false;
    cmd->req().ips = ips;
    return run(cmd.get(), m_proxy, this, m_app);
}

void QAdamIoBoardAddView::applyChanges()
{
    QStringList ips;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->checkState(1) == Qt::Checked)
            ips << item->text(1);
    }
    // A refusal keeps the host dialog open with the list as it was ticked.
    if (ips.isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Warinig!"),
            tr("No I/O module has been selected!"), QMessageBox::Ok);
        QViewHostDialog::refuseApplyOf(this);
        return;
    }
    if (!sendAdd(ips))
        QViewHostDialog::refuseApplyOf(this);
}

void QAdamIoBoardAddView::addOtherAddress()
{
    const QString ip
        = QModalPrompts::getText(this, tr("Add I/O module"), tr("IP address:"), QLineEdit::Normal, QString());
    if (ip.isEmpty())
        return;
    sendAdd({ ip });
}

QAdamIoBoardConfigView::QAdamIoBoardConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    resize(400, 300);
    auto* layout = new QVBoxLayout(this);
    m_title = makeConfigHeaderLabel(QString(), QStringLiteral("titleLabel"), this);
    layout->addWidget(m_title);
    auto* form = new QFormLayout;
    m_ipEdit = new QLineEdit(this);
    m_subnetEdit = new QLineEdit(this);
    m_gatewayEdit = new QLineEdit(this);
    form->addRow(tr("IP address:"), m_ipEdit);
    form->addRow(tr("Subnet:"), m_subnetEdit);
    form->addRow(tr("Gateway:"), m_gatewayEdit);
    layout->addLayout(form);
    layout->addStretch(1);

    delete localSettings;
    delete globalSettings;
    m_proxy = bind(m_app, name, this, parent);
    m_hardwareId = context.value(QStringLiteral("hardwareId")).toString();
    const auto cmd = qCreateMessage<IfAdvantechAdamGetConfig>(m_app);
    if (!cmd)
        return;
    cmd->req().hardwareId = m_hardwareId;
    if (!run(cmd.get(), m_proxy, this, m_app))
        return;
    m_name = cmd->res().name;
    m_ip = cmd->res().network.ip;
    m_gateway = cmd->res().network.gateway;
    m_subnet = cmd->res().network.subnet;
    m_title->setText(m_name);
    m_ipEdit->setText(m_ip);
    m_subnetEdit->setText(m_subnet);
    m_gatewayEdit->setText(m_gateway);
}

QAdamIoBoardConfigView::~QAdamIoBoardConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QAdamIoBoardConfigView::applyChanges()
{
    const auto cmd = qCreateMessage<IfAdvantechAdamChangeConfig>(m_app);
    if (!cmd) {
        QViewHostDialog::refuseApplyOf(this);
        return;
    }
    QAdvantechAdamNetwork& n = cmd->req().network;
    cmd->req().hardwareId = m_hardwareId;
    n.ip = m_ipEdit->text();
    n.gateway = m_gatewayEdit->text();
    n.subnet = m_subnetEdit->text();
    if (n.ip == m_ip && n.subnet == m_subnet && n.gateway == m_gateway)
        return;
    const QString question
        = tr("You are about to change %1 network configuration. The device will require a "
             "reboot and will be available again in a few minutes. Do you wish to continue?")
              .arg(m_name);
    // Not now, or refused by the module: the form stays open with the typed addresses.
    if (QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Network configuration change"), question,
            QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes
        || !run(cmd.get(), m_proxy, this, m_app)) {
        QViewHostDialog::refuseApplyOf(this);
        return;
    }
    m_ip = n.ip;
    m_gateway = n.gateway;
    m_subnet = n.subnet;
}
