#include "scheduler/qschedulersensoractionconfigview.h"

#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>

using namespace AlarmSystemSchedulerForms;

QSchedulerSensorActionConfigView::QSchedulerSensorActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QAlarmSystemSchedulerItemView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QSchedulerSensorActionConfigView"));
    resize(370, 162);
    setWindowTitle(tr("Block sensor"));
    buildForm("sensorLabel", tr("Sensor:"), "sensorComboBox");
    m_action = valueBox("actionComboBox");
    m_form->addRow(label("actionLabel", tr("Action:")), m_action);
}

ActionForm QSchedulerSensorActionConfigView::form() const
{
    ActionForm form;
    form.objectId = m_objects->selectedObject();
    for (int i = 0; i < m_action->count(); ++i)
        form.actions.append({ m_action->itemText(i), m_action->itemData(i).toInt() });
    form.actionIndex = m_action->currentIndex();
    return form;
}

void QSchedulerSensorActionConfigView::showForm(const ActionForm& form)
{
    showObjects(form.objects, form.objectId);
    fillValues(m_action, form.actions);
    m_action->setCurrentIndex(form.actionIndex);
}

void QSchedulerSensorActionConfigView::load()
{
    execute<IfAlarmSystemSchedulerGetSensorAction>(
        [this](QAlarmSystemSchedulerGetSensorActionReq& req) {
            req.taskId = m_taskId;
            req.actionId = m_itemId;
        },
        [this](const QAlarmSystemSchedulerGetSensorActionRes& res) {
            ActionForm shown = form();
            apply(shown, res);
            showForm(shown);
        });
}

void QSchedulerSensorActionConfigView::accept()
{
    const ActionForm shown = form();
    execute<IfAlarmSystemSchedulerSetSensorAction>(
        [&](QAlarmSystemSchedulerSetSensorActionReq& req) {
            req = sensorActionRequest(shown, m_taskId, m_itemId, shown.objectId);
        },
        [](const QAlarmSystemSchedulerSetSensorActionRes&) {});
    QDialog::accept();
}
