#include "qbacnetadddevicewizard.h"

#include "qbacnetcommand.h"

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWizardPage>

QBacnetAddDeviceWizard::QBacnetAddDeviceWizard(HuxInterface* app, IfObjectProxy* proxy, QWidget* parent)
    : QWizard(parent)
    , m_app(app)
    , m_proxy(proxy)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QBacnetAddDeviceWizard"));
    resize(356, 255);
    setWizardStyle(QWizard::ClassicStyle);
    setWindowTitle(tr("Add BACnet device"));

    auto* discovery = new QWizardPage(this);
    discovery->setObjectName(QStringLiteral("wizardPage1"));
    discovery->setTitle(tr("Discover devices"));
    auto* grid = new QGridLayout(discovery);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_devices = new QTreeWidget(discovery);
    m_devices->setObjectName(QStringLiteral("devicesWidget"));
    m_devices->setFrameShape(QFrame::NoFrame);
    m_devices->setIndentation(1);
    m_devices->setHeaderLabels({ tr("ID"), tr("Address"), tr("Port") });
    grid->addWidget(m_devices, 0, 0, 1, 2);
    m_search = new QPushButton(QIcon(QStringLiteral(":/icons/browser_refresh.png")), tr("Search devices"), discovery);
    m_search->setObjectName(QStringLiteral("searchButton"));
    grid->addWidget(m_search, 1, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    setPage(0, discovery);

    auto* configuration = new QWizardPage(this);
    configuration->setObjectName(QStringLiteral("wizardPage2"));
    configuration->setTitle(tr("Device configuration"));
    auto* vertical = new QVBoxLayout(configuration);
    vertical->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    const auto label = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, configuration);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_id = new QSpinBox(configuration);
    m_id->setObjectName(QStringLiteral("deviceIDSpinBox"));
    m_id->setRange(0, 4194303);
    form->addRow(label("deviceIDLabel", tr("Device ID:")), m_id);
    m_address = new QLineEdit(configuration);
    m_address->setObjectName(QStringLiteral("addressLineEdit"));
    form->addRow(label("addressLabel", tr("Address:")), m_address);
    m_port = new QSpinBox(configuration);
    m_port->setObjectName(QStringLiteral("portSpinBox"));
    m_port->setRange(1, 65535);
    m_port->setValue(47808);
    form->addRow(label("portLabel", tr("Port:")), m_port);
    m_name = new QLineEdit(configuration);
    m_name->setObjectName(QStringLiteral("nameLineEdit"));
    form->addRow(label("nameLabel", tr("Name:")), m_name);
    m_type = new QComboBox(configuration);
    m_type->setObjectName(QStringLiteral("typeComboBox"));
    form->addRow(label("typeLabel", tr("Manufacturer:")), m_type);
    vertical->addLayout(form);
    setPage(1, configuration);

    if (m_proxy)
        m_proxy->addRef();
    connect(m_search, SIGNAL(clicked(bool)), this, SLOT(discoverDevices()));
}

QBacnetAddDeviceWizard::~QBacnetAddDeviceWizard()
{
    if (m_proxy)
        m_proxy->release();
}

void QBacnetAddDeviceWizard::initializePage(int id)
{
    QWizard::initializePage(id);
    if (id == 0) {
        // Once the page is shown.
        QTimer::singleShot(0, this, SLOT(discoverDevices()));
        return;
    }
    if (id != 1)
        return;
    m_type->clear();
    QBacnetCommand::run<IfBacnetGetSupportedTypes>(
        m_app, m_proxy, this, QBacnetCommand::defaultMessage(), [](QBacnetGetSupportedTypesReq&) {},
        [this](const QBacnetGetSupportedTypesRes& res) {
            for (auto it = res.types.constBegin(); it != res.types.constEnd(); ++it)
                m_type->addItem(QBacnetCommand::deviceText(it.value()), it.key());
        });
    // Sent as an empty type.
    m_type->addItem(tr("Unknown"), QString());
    m_type->setCurrentIndex(0);
    if (QTreeWidgetItem* current = m_devices->currentItem()) {
        m_id->setValue(current->text(0).toInt());
        m_name->setText(tr("BACnet device %1").arg(current->text(0)));
        m_address->setText(current->text(1));
        m_port->setValue(current->text(2).toInt());
    }
}

void QBacnetAddDeviceWizard::discoverDevices()
{
    QBacnetCommand::run<IfBacnetDiscoverDevices>(
        m_app, m_proxy, this, QBacnetCommand::defaultMessage(), [](QBacnetDiscoverDevicesReq&) {},
        [this](const QBacnetDiscoverDevicesRes& res) {
            m_found = res.devices;
            m_devices->clear();
            QList<QTreeWidgetItem*> rows;
            rows.reserve(m_found.size());
            for (const QBacnetDeviceInfo& device : qAsConst(m_found)) {
                auto* item = new QTreeWidgetItem;
                item->setText(0, QString::number(device.id));
                item->setText(1, QBacnetCommand::deviceText(device.address));
                item->setText(2, QString::number(device.port));
                rows.append(item);
            }
            m_devices->addTopLevelItems(rows);
            m_devices->resizeColumnToContents(0);
            m_devices->resizeColumnToContents(1);
        });
}

void QBacnetAddDeviceWizard::done(int result)
{
    if (result == QDialog::Accepted) {
        m_result.info.id = m_id->value();
        m_result.info.address = m_address->text();
        m_result.info.port = m_port->value();
        m_result.name = m_name->text();
        m_result.type = m_type->currentData(Qt::UserRole).toString();
    }
    QWizard::done(result);
}
