#include "scheduler/qschedulerzoneactionconfigview.h"

#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>

using namespace AlarmSystemSchedulerForms;

QSchedulerZoneActionConfigView::QSchedulerZoneActionConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QAlarmSystemSchedulerItemView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QSchedulerZoneActionConfigView"));
    resize(400, 190);
    setWindowTitle(tr("Change zone state"));
    buildForm("zoneLabel", tr("Zone:"), "zoneComboBox");
    m_action = valueBox("actionComboBox");
    m_form->addRow(label("actionLabel", tr("Action:")), m_action);
    m_persistent = new QCheckBox(this);
    m_persistent->setObjectName(QStringLiteral("persistentCheckBox"));
    m_form->addRow(label("persistentLabel", tr("Change permanently:")), m_persistent);
}

ActionForm QSchedulerZoneActionConfigView::form() const
{
    ActionForm form;
    form.objectId = m_objects->selectedObject();
    for (int i = 0; i < m_action->count(); ++i)
        form.actions.append({ m_action->itemText(i), m_action->itemData(i).toInt() });
    form.actionIndex = m_action->currentIndex();
    form.persistent = m_persistent->isChecked();
    return form;
}

void QSchedulerZoneActionConfigView::showForm(const ActionForm& form)
{
    showObjects(form.objects, form.objectId);
    fillValues(m_action, form.actions);
    m_action->setCurrentIndex(form.actionIndex);
    m_persistent->setChecked(form.persistent);
}

void QSchedulerZoneActionConfigView::load()
{
    execute<IfAlarmSystemSchedulerGetZoneAction>(
        [this](QAlarmSystemSchedulerGetZoneActionReq& req) {
            req.taskId = m_taskId;
            req.actionId = m_itemId;
        },
        [this](const QAlarmSystemSchedulerGetZoneActionRes& res) {
            ActionForm shown = form();
            apply(shown, res);
            showForm(shown);
        });
}

void QSchedulerZoneActionConfigView::accept()
{
    const ActionForm shown = form();
    execute<IfAlarmSystemSchedulerSetZoneAction>(
        [&](QAlarmSystemSchedulerSetZoneActionReq& req) {
            req = zoneActionRequest(shown, m_taskId, m_itemId, shown.objectId);
        },
        [](const QAlarmSystemSchedulerSetZoneActionRes&) {});
    QDialog::accept();
}
