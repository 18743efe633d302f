#include "scheduler/qschedulerzoneeventconfigview.h"

#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>

using namespace AlarmSystemSchedulerForms;

QSchedulerZoneEventConfigView::QSchedulerZoneEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QAlarmSystemSchedulerItemView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QSchedulerZoneEventConfigView"));
    resize(400, 214);
    setWindowTitle(tr("Zone state changed"));
    buildForm("zoneLabel", tr("Zone:"), "zoneComboBox");
    m_arming = valueBox("armingStateComboBox");
    m_form->addRow(label("armingStateLabel", tr("Arming state:")), m_arming);
    m_alarm = valueBox("alarmStateComboBox");
    m_form->addRow(label("alarmStateLabel", tr("Alarm state:")), m_alarm);
    m_activateAfter = secondsBox("activateAfterSpinBox");
    m_form->addRow(label("activateAfterLabel", tr("Activate after:")), m_activateAfter);
    fillValues(m_arming, zoneArmingStates());
    fillValues(m_alarm, zoneAlarmStates());
}

ZoneEventForm QSchedulerZoneEventConfigView::form() const
{
    ZoneEventForm form;
    form.objectId = m_objects->selectedObject();
    form.armingIndex = m_arming->currentIndex();
    form.alarmIndex = m_alarm->currentIndex();
    form.activationTime = m_activateAfter->value();
    return form;
}

void QSchedulerZoneEventConfigView::showForm(const ZoneEventForm& form)
{
    showObjects(form.objects, form.objectId);
    m_arming->setCurrentIndex(form.armingIndex);
    m_alarm->setCurrentIndex(form.alarmIndex);
    m_activateAfter->setValue(form.activationTime);
}

void QSchedulerZoneEventConfigView::load()
{
    execute<IfAlarmSystemGetSchedulerZoneEvent>(
        [this](QAlarmSystemGetSchedulerZoneEventReq& req) {
            req.taskId = m_taskId;
            req.eventId = m_itemId;
        },
        [this](const QAlarmSystemGetSchedulerZoneEventRes& res) {
            ZoneEventForm shown = form();
            apply(shown, res);
            showForm(shown);
        });
}

void QSchedulerZoneEventConfigView::accept()
{
    const ZoneEventForm shown = form();
    execute<IfAlarmSystemSetSchedulerZoneEvent>(
        [&](QAlarmSystemSetSchedulerZoneEventReq& req) { req = request(shown, m_taskId, m_itemId, shown.objectId); },
        [](const QAlarmSystemSetSchedulerZoneEventRes&) {});
    QDialog::accept();
}
