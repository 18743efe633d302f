#include "scheduler/qschedulersensoreventconfigview.h"

#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>

using namespace AlarmSystemSchedulerForms;

QSchedulerSensorEventConfigView::QSchedulerSensorEventConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QAlarmSystemSchedulerItemView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QSchedulerSensorEventConfigView"));
    resize(350, 200);
    setWindowTitle(tr("Sensor state changed"));
    buildForm("sensorLabel", tr("Sensor:"), "sensorComboBox");
    m_state = valueBox("stateComboBox");
    m_form->addRow(label("stateLabel", tr("State:")), m_state);
    m_activateAfter = secondsBox("activateAfterSpinBox");
    m_form->addRow(label("activateAfterLabel", tr("Activate after:")), m_activateAfter);
    fillValues(m_state, sensorStates());
}

SensorEventForm QSchedulerSensorEventConfigView::form() const
{
    SensorEventForm form;
    form.objectId = m_objects->selectedObject();
    form.stateIndex = m_state->currentIndex();
    form.activationTime = m_activateAfter->value();
    return form;
}

void QSchedulerSensorEventConfigView::showForm(const SensorEventForm& form)
{
    showObjects(form.objects, form.objectId);
    m_state->setCurrentIndex(form.stateIndex);
    m_activateAfter->setValue(form.activationTime);
}

void QSchedulerSensorEventConfigView::load()
{
    execute<IfAlarmSystemGetSchedulerSensorEvent>(
        [this](QAlarmSystemGetSchedulerSensorEventReq& req) {
            req.taskId = m_taskId;
            req.eventId = m_itemId;
        },
        [this](const QAlarmSystemGetSchedulerSensorEventRes& res) {
            SensorEventForm shown = form();
            apply(shown, res);
            showForm(shown);
        });
}

void QSchedulerSensorEventConfigView::accept()
{
    const SensorEventForm shown = form();
    execute<IfAlarmSystemSetSchedulerSensorEvent>(
        [&](QAlarmSystemSetSchedulerSensorEventReq& req) {
            req = request(shown, m_taskId, m_itemId, shown.objectId);
        },
        [](const QAlarmSystemSetSchedulerSensorEventRes&) {});
    QDialog::accept();
}
