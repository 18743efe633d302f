#include "qlprscheduleritemview.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

QLprSchedulerItemView::QLprSchedulerItemView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent, const QString& allCamerasText)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
    , m_allCameras(allCamerasText)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_form = new QFormLayout;
    m_form->setObjectName(QStringLiteral("formLayout"));
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_layout->addLayout(m_form);
}

QLabel* QLprSchedulerItemView::label(const char* objectName, const QString& text)
{
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(objectName));
    return l;
}

QComboBox* QLprSchedulerItemView::combo(const char* objectName)
{
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(objectName));
    return c;
}

void QLprSchedulerItemView::addDeviceRows()
{
    auto* deviceRow = new QHBoxLayout;
    deviceRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_device = combo("deviceComboBox");
    deviceRow->addWidget(m_device, 1);
    m_remote = new QToolButton(this);
    m_remote->setObjectName(QStringLiteral("remoteElementButton"));
    m_remote->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    m_remote->setText(tr("Add remote element..."));
    m_remote->setToolTip(tr("Add remote element..."));
    deviceRow->addWidget(m_remote);
    m_form->addRow(label("deviceLabel", tr("Device:")), deviceRow);
    m_camera = combo("cameraComboBox");
    m_form->addRow(label("cameraLabel", tr("Camera:")), m_camera);
    connect(m_remote, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
}

void QLprSchedulerItemView::addButtons()
{
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    m_layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void QLprSchedulerItemView::showDevices(const QList<QLprDeviceInfo>& devices, const QString& deviceId, int camera)
{
    disconnect(m_device, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QLprSchedulerItemView::deviceIndexChanged);
    const int index = m_devices.fillDevices(m_device, devices, deviceId);
    m_device->setCurrentIndex(m_device->count() > 0 ? index : -1);
    connect(m_device, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QLprSchedulerItemView::deviceIndexChanged);
    m_devices.fillCameras(m_camera, m_device->itemData(index).toString(), camera, m_allCameras);
}

void QLprSchedulerItemView::deviceIndexChanged(int index)
{
    m_devices.fillCameras(m_camera, m_device->itemData(index).toString(), -1, m_allCameras);
}

bool QLprSchedulerItemView::run(IfCmd* cmd, const QString& failureText)
{
    if (!Q_ASSERTL(m_proxy))
        return false;
    m_proxy->send(cmd);
    return executeCmd(cmd, this, m_app->log(), failureText);
}
