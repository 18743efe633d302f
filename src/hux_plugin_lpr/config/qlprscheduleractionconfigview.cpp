#include "qlprscheduleractionconfigview.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>

// The action always names one camera: there is no "All".
QLprSchedulerActionConfigView::QLprSchedulerActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QLprSchedulerItemView(app, name, localSettings, globalSettings, context, parent, QString())
{
    setObjectName(QStringLiteral("QLprSchedulerActionConfigView"));
    resize(431, 218);
    setWindowTitle(tr("LPR activate action"));
    form()->addRow(label("label_2", tr("Start licence plate recognition on :")));
    addDeviceRows();
    QLabel* desc = label("descLabel",
        tr("<html><head/><body><p>This action will add description of the calling event to detected <span "
           "style=\" font-weight:600;\">LPR</span> vehicle data. If action is invoked by <span style=\" "
           "font-weight:600;\">POS</span> event it will also store licence plate number in corresponding <span "
           "style=\" font-weight:600;\">POS</span> event.</p></body></html>"));
    desc->setWordWrap(true);
    form()->addRow(desc);
    addButtons();
}

QLprSchedulerActionConfigView::~QLprSchedulerActionConfigView() = default;

void QLprSchedulerActionConfigView::load()
{
    if (!Q_ASSERTL(m_proxy))
        return;
    auto* cmd = create<IfLprGetSchedulerAction>();
    if (!cmd)
        return;
    cmd->req().taskId = m_taskId;
    cmd->req().actionId = m_itemId;
    if (run(cmd, tr("Unable to get configuration!")))
        showConfig(cmd->res());
    cmd->release();
}

void QLprSchedulerActionConfigView::showConfig(const QLprGetSchedulerActionRes& res)
{
    showDevices(res.devicesInfo, res.deviceId, res.channel);
}

void QLprSchedulerActionConfigView::accept()
{
    if (auto* cmd = create<IfLprSetSchedulerAction>()) {
        QLprSetSchedulerActionReq& req = cmd->req();
        req.taskId = m_taskId;
        req.actionId = m_itemId;
        req.deviceId = deviceBox()->currentData().toString();
        req.channel = cameraBox()->currentData().toInt();
        run(cmd, tr("Unable to set configuration!"));
        cmd->release();
    }
    QDialog::accept();
}
