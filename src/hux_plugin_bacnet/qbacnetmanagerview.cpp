#include "qbacnetmanagerview.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "qbacnetadddevicewizard.h"
#include "qbacnetbanner.h"
#include "qbacnetcommand.h"

#include "bacnet/qbacnetmessages.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qviewhostdialog.h"
#include "interfaces/settingsinterface.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTreeWidget>

QBacnetManagerView::QBacnetManagerView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QBacnetManagerView"));
    resize(400, 300);
    setWindowTitle(tr("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* banner = new QLabel(tr("BACnet devices"), this);
    banner->setObjectName(QStringLiteral("configLabel_1"));
    styleBacnetBanner(banner);
    grid->addWidget(banner, 0, 0, 1, 4);
    m_devices = new QTreeWidget(this);
    m_devices->setObjectName(QStringLiteral("devicesWidget"));
    m_devices->setIndentation(0);
    m_devices->setHeaderLabels({ tr("ID"), tr("Address"), tr("Port"), tr("Name") });
    grid->addWidget(m_devices, 1, 0, 1, 4);
    auto* add = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add device"), this);
    add->setObjectName(QStringLiteral("addButton"));
    grid->addWidget(add, 2, 0);
    auto* del = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove Device"), this);
    del->setObjectName(QStringLiteral("delButton"));
    grid->addWidget(del, 2, 1);
    auto* config = new QPushButton(QIcon(QStringLiteral(":/icons/config.png")), tr("Configuration"), this);
    config->setObjectName(QStringLiteral("showConfigButton"));
    grid->addWidget(config, 2, 2);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 3);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);

    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;

    QString proxyName;
    m_proxy = lookUpBacnetProxy(m_app, name, &proxyName);
    QConfigItemInfo info;
    if (info.parse(proxyName) && !info.object.isEmpty() && !info.device.isEmpty())
        m_deviceId = info.device;
    refresh();
    connect(add, SIGNAL(clicked()), this, SLOT(addDevice()));
    connect(del, SIGNAL(clicked()), this, SLOT(delDevice()));
    connect(config, SIGNAL(clicked()), this, SLOT(editDevice()));
}

QBacnetManagerView::~QBacnetManagerView()
{
    if (m_proxy)
        m_proxy->release();
}

void QBacnetManagerView::refresh()
{
    QBacnetCommand::run<IfBacnetGetDeviceList>(
        m_app, m_proxy, this, QBacnetCommand::defaultMessage(), [](QBacnetGetDeviceListReq&) {},
        [this](const QBacnetGetDeviceListRes& res) {
            m_devices->clear();
            QList<QTreeWidgetItem*> rows;
            rows.reserve(res.devices.size());
            for (const QBacnetDeviceConfig& device : res.devices) {
                auto* item = new QTreeWidgetItem;
                item->setText(0, QString::number(device.info.id));
                item->setData(0, Qt::UserRole, device.info.id);
                item->setText(1, QBacnetCommand::deviceText(device.info.address));
                item->setText(2, QString::number(device.info.port));
                item->setText(3, QBacnetCommand::deviceText(device.name));
                rows.append(item);
            }
            m_devices->addTopLevelItems(rows);
            for (int column = 0; column < 3; ++column)
                m_devices->resizeColumnToContents(column);
        });
}

void QBacnetManagerView::addDevice()
{
    QBacnetAddDeviceWizard wizard(m_app, m_proxy, this);
    if (QModalLoops::execDialog(&wizard) != QDialog::Accepted)
        return;
    const QBacnetDeviceConfig config = wizard.result();
    if (QBacnetCommand::run<IfBacnetDeviceSet>(
            m_app, m_proxy, this, QBacnetCommand::defaultMessage(),
            [&](QBacnetDeviceSetReq& req) { req.config = config; }, [](const QBacnetDeviceSetRes&) {}))
        refresh();
}

void QBacnetManagerView::delDevice()
{
    QTreeWidgetItem* current = m_devices->currentItem();
    if (!current)
        return;
    const qint32 id = current->data(0, Qt::UserRole).toInt();
    const auto answer = QHuxUtils::showMessage(QMessageBox::Question, this, tr("Remove device"),
        tr("Do you want to remove selected device?"), QMessageBox::Yes | QMessageBox::No,
        QMessageBox::NoButton);
    if (answer != QMessageBox::Yes)
        return;
    if (QBacnetCommand::run<IfBacnetDeviceDel>(
            m_app, m_proxy, this, QBacnetCommand::defaultMessage(), [&](QBacnetDeviceDelReq& req) { req.id = id; },
            [](const QBacnetDeviceDelRes&) {}))
        refresh();
}

QString QBacnetManagerView::configViewName() const
{
    QTreeWidgetItem* current = m_devices->currentItem();
    if (!current)
        return QString();
    const QString subdevice = QStringLiteral("bacnet%1").arg(current->data(0, Qt::UserRole).toInt());
    return QStringLiteral("ConfigView.") + subdeviceId(subdevice, m_deviceId);
}

void QBacnetManagerView::editDevice()
{
    const QString view = configViewName();
    if (view.isEmpty())
        return;
    {
        QViewHostDialog dialog(view, tr("Configuration"), m_app, this, QContextData(), false);
        QModalLoops::execDialog(&dialog);
    }
    refresh();
}
