#include "qlprschedulereventconfigview.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

QLprSchedulerEventConfigView::QLprSchedulerEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QLprSchedulerItemView(app, name, localSettings, globalSettings, context, parent, tr("All"))
{
    setObjectName(QStringLiteral("QLprSchedulerEventConfigView"));
    resize(494, 260);
    setWindowTitle(tr("LPR event"));
    m_licence = new QLineEdit(this);
    m_licence->setObjectName(QStringLiteral("licenceNumberLineEdit"));
    form()->addRow(label("licenceNumberLabel", tr("Licence number *:")), m_licence);
    form()->addRow(QString(), label("label_2", tr("* you can enter licence number fragment only")));
    addDeviceRows();
    m_direction = combo("directionComboBox");
    m_direction->addItems({ tr("All"), tr("Arrive"), tr("Leave") });
    form()->addRow(label("directionLabel", tr("Direction:")), m_direction);
    m_status = combo("statusComboBox");
    form()->addRow(label("label", tr("Car status :")), m_status);
    addButtons();
    m_status->addItem(tr("All"), -1);
    m_status->addItem(tr("Unknown"), -2);
    m_status->addItem(tr("Ignored"), 0);
    m_status->addItem(tr("Authorized"), 1);
    m_status->addItem(tr("Wanted"), 2);
}

QLprSchedulerEventConfigView::~QLprSchedulerEventConfigView() = default;

void QLprSchedulerEventConfigView::load()
{
    if (!Q_ASSERTL(m_proxy))
        return;
    auto* cmd = create<IfLprGetSchedulerEvent>();
    if (!cmd)
        return;
    cmd->req().taskId = m_taskId;
    cmd->req().eventId = m_itemId;
    if (run(cmd, tr("Unable to get configuration!")))
        showConfig(cmd->res());
    cmd->release();
}

void QLprSchedulerEventConfigView::showConfig(const QGetLprSchedulerEventRes& res)
{
    showDevices(res.devicesInfo, res.deviceId, res.source);
    m_licence->setText(res.licenceNo);
    m_direction->setCurrentIndex(res.direction >= 0 && res.direction < m_direction->count() ? res.direction : -1);
    m_status->setCurrentIndex(m_status->findData(res.status));
}

void QLprSchedulerEventConfigView::accept()
{
    if (auto* cmd = create<IfLprSetSchedulerEvent>()) {
        QSetLprSchedulerEventReq& req = cmd->req();
        req.taskId = m_taskId;
        req.eventId = m_itemId;
        req.deviceId = deviceBox()->currentData().toString();
        req.source = cameraBox()->currentData().toInt();
        req.licenceNo = m_licence->text();
        req.direction = qMax(0, m_direction->currentIndex());
        req.status = m_status->currentData().toInt();
        req.owner = 0;
        // Without the scheduler's proxy nothing is sent; the dialog still closes.
        run(cmd, tr("Unable to set configuration!"));
        cmd->release();
    }
    QDialog::accept();
}
