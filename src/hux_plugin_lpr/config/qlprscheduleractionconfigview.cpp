#include "qlprscheduleractionconfigview.h"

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
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

QLprSchedulerActionConfigView::QLprSchedulerActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QSchedulerItemConfigView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QLprSchedulerActionConfigView"));
    resize(431, 218);
    setWindowTitle(tr("LPR activate action"));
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
    form->addRow(label("label_2", tr("Start licence plate recognition on :")));
    auto* deviceRow = new QHBoxLayout;
    deviceRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_device = new QComboBox(this);
    m_device->setObjectName(QStringLiteral("deviceComboBox"));
    deviceRow->addWidget(m_device, 1);
    m_remote = new QToolButton(this);
    m_remote->setObjectName(QStringLiteral("remoteElementButton"));
    m_remote->setIcon(QIcon(QStringLiteral(":/icons/data_add.png")));
    m_remote->setText(tr("Add remote element..."));
    m_remote->setToolTip(tr("Add remote element..."));
    deviceRow->addWidget(m_remote);
    form->addRow(label("deviceLabel", tr("Device:")), deviceRow);
    m_camera = new QComboBox(this);
    m_camera->setObjectName(QStringLiteral("cameraComboBox"));
    form->addRow(label("cameraLabel", tr("Camera:")), m_camera);
    QLabel* desc = label("descLabel",
        tr("<html><head/><body><p>This action will add description of the calling event to detected <span "
           "style=\" font-weight:600;\">LPR</span> vehicle data. If action is invoked by <span style=\" "
           "font-weight:600;\">POS</span> event it will also store licence plate number in corresponding <span "
           "style=\" font-weight:600;\">POS</span> event.</p></body></html>"));
    desc->setWordWrap(true);
    form->addRow(desc);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QLprSchedulerActionConfigView::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remote, &QToolButton::clicked, this, &QSchedulerItemConfigView::addRemoteElements);
}

QLprSchedulerActionConfigView::~QLprSchedulerActionConfigView() = default;

void QLprSchedulerActionConfigView::load()
{
    if (!Q_ASSERTL(m_proxy))
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfLprGetSchedulerAction* cmd = nullptr;
    if (!Q_VERIFY(core && core->ioManager() && core->ioManager()->create(&cmd) && cmd))
        return;
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Unable to get configuration!")))
        showConfig(cmd->res());
    cmd->release();
}

void QLprSchedulerActionConfigView::showConfig(const QLprGetSchedulerActionRes& res)
{
    disconnect(m_device, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QLprSchedulerActionConfigView::deviceIndexChanged);
    const int index = m_devices.fillDevices(m_device, res.devicesInfo, res.deviceId);
    m_device->setCurrentIndex(m_device->count() > 0 ? index : -1);
    connect(m_device, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QLprSchedulerActionConfigView::deviceIndexChanged);
    // The action always names one camera: there is no "All".
    m_devices.fillCameras(m_camera, m_device->itemData(index).toString(), res.channel, QString());
}

void QLprSchedulerActionConfigView::deviceIndexChanged(int index)
{
    m_devices.fillCameras(m_camera, m_device->itemData(index).toString(), -1, QString());
}

void QLprSchedulerActionConfigView::accept()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfLprSetSchedulerAction* cmd = nullptr;
    if (Q_VERIFY(core && core->ioManager() && core->ioManager()->create(&cmd) && cmd)) {
        QLprSetSchedulerActionReq& req = cmd->req();
        req.taskId = m_taskId;
        req.actionId = m_itemId;
        req.deviceId = m_device->currentData().toString();
        req.channel = m_camera->currentData().toInt();
        if (Q_ASSERTL(m_proxy)) {
            m_proxy->send(cmd);
            executeCmd(cmd, this, m_app->log(), tr("Unable to set configuration!"));
        }
        cmd->release();
    }
    QDialog::accept();
}
