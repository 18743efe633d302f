#include "qlprschedulereventconfigview.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

QLprSchedulerEventConfigView::QLprSchedulerEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QLprSchedulerEventConfigView"));
    resize(494, 260);
    setWindowTitle(tr("LPR event"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addLayout(form);
    const auto label = [this](const char* objectName, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(objectName));
        return l;
    };
    const auto combo = [this](const char* objectName) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(objectName));
        return c;
    };
    m_licence = new QLineEdit(this);
    m_licence->setObjectName(QStringLiteral("licenceNumberLineEdit"));
    form->addRow(label("licenceNumberLabel", tr("Licence number *:")), m_licence);
    form->addRow(QString(), label("label_2", tr("* you can enter licence number fragment only")));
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
    form->addRow(label("deviceLabel", tr("Device:")), deviceRow);
    m_camera = combo("cameraComboBox");
    form->addRow(label("cameraLabel", tr("Camera:")), m_camera);
    m_direction = combo("directionComboBox");
    m_direction->addItems({ tr("All"), tr("Arrive"), tr("Leave") });
    form->addRow(label("directionLabel", tr("Direction:")), m_direction);
    m_status = combo("statusComboBox");
    form->addRow(label("label", tr("Car status :")), m_status);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    m_status->clear();
    m_status->addItem(tr("All"), -1);
    m_status->addItem(tr("Unknown"), -2);
    m_status->addItem(tr("Ignored"), 0);
    m_status->addItem(tr("Authorized"), 1);
    m_status->addItem(tr("Wanted"), 2);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QLprSchedulerEventConfigView::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remote, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
}

QLprSchedulerEventConfigView::~QLprSchedulerEventConfigView() = default;

void QLprSchedulerEventConfigView::load()
{
    if (!Q_ASSERTL(m_proxy))
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfLprGetSchedulerEvent* cmd = nullptr;
    if (!Q_VERIFY(core && core->ioManager() && core->ioManager()->create(&cmd) && cmd))
        return;
    cmd->req().taskId = m_taskId;
    cmd->req().eventId = m_itemId;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Unable to get configuration!")))
        showConfig(cmd->res());
    cmd->release();
}

void QLprSchedulerEventConfigView::showConfig(const QGetLprSchedulerEventRes& res)
{
    // Filling must not run the device change, which would drop the stored camera.
    disconnect(m_device, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QLprSchedulerEventConfigView::deviceIndexChanged);
    const int index = m_devices.fillDevices(m_device, res.devicesInfo, res.deviceId);
    m_device->setCurrentIndex(m_device->count() > 0 ? index : -1);
    connect(m_device, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QLprSchedulerEventConfigView::deviceIndexChanged);
    m_devices.fillCameras(m_camera, m_device->itemData(index).toString(), res.source, tr("All"));
    m_licence->setText(res.licenceNo);
    m_direction->setCurrentIndex(res.direction >= 0 && res.direction < m_direction->count() ? res.direction : -1);
    m_status->setCurrentIndex(m_status->findData(res.status));
}

void QLprSchedulerEventConfigView::deviceIndexChanged(int index)
{
    m_devices.fillCameras(m_camera, m_device->itemData(index).toString(), -1, tr("All"));
}

void QLprSchedulerEventConfigView::accept()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfLprSetSchedulerEvent* cmd = nullptr;
    if (Q_VERIFY(core && core->ioManager() && core->ioManager()->create(&cmd) && cmd)) {
        QSetLprSchedulerEventReq& req = cmd->req();
        req.taskId = m_taskId;
        req.eventId = m_itemId;
        req.deviceId = m_device->currentData().toString();
        req.source = m_camera->currentData().toInt();
        req.licenceNo = m_licence->text();
        req.direction = qMax(0, m_direction->currentIndex());
        req.status = m_status->currentData().toInt();
        req.owner = 0;
        // Without the scheduler's proxy nothing is sent; the dialog still closes.
        if (Q_ASSERTL(m_proxy)) {
            m_proxy->send(cmd);
            executeCmd(cmd, this, m_app->log(), tr("Unable to set configuration!"));
        }
        cmd->release();
    }
    QDialog::accept();
}
