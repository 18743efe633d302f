#include "scheduler/qschedulersensortemperatureeventconfigview.h"
#include "qhuxutils.h"

#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

using namespace AlarmSystemSchedulerForms;

QSchedulerSensorTemperatureEventConfigView::QSchedulerSensorTemperatureEventConfigView(HuxInterface* app,
    const QString& name, LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QAlarmSystemSchedulerItemView(app, name, localSettings, globalSettings, context, parent)
{
    setObjectName(QStringLiteral("QSchedulerSensorTemperatureEventConfigView"));
    resize(361, 149);
    setWindowTitle(tr("Temperature change event"));
    buildForm("sensorLabel", tr("Sensor:"), "sensorComboBox", 1);
    const auto check = [this](const char* name, const QString& text) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(true);
        return box;
    };
    m_lowerCheck = check("lowerBoundCheckBox", tr("Temperature above:"));
    m_lower = temperatureBox("lowerBoundDoubleSpinBox");
    m_form->addRow(m_lowerCheck, m_lower);
    m_upperCheck = check("upperBoundCheckBox", tr("Temperature below:"));
    m_upper = temperatureBox("upperBoundDoubleSpinBox");
    m_form->addRow(m_upperCheck, m_upper);
    m_activation = secondsBox("activationTimeSpinBox");
    m_form->addRow(label("activationTimeLabel", tr("Activate after:")), m_activation);
    connect(m_lowerCheck, &QCheckBox::toggled, m_lower, &QWidget::setEnabled);
    connect(m_upperCheck, &QCheckBox::toggled, m_upper, &QWidget::setEnabled);
    setTabOrder(m_objects, m_remote);
    setTabOrder(m_remote, m_lower);
    setTabOrder(m_lower, m_upper);
    setTabOrder(m_upper, m_activation);
}

QDoubleSpinBox* QSchedulerSensorTemperatureEventConfigView::temperatureBox(const char* name)
{
    auto* spin = new QDoubleSpinBox(this);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setDecimals(1);
    spin->setRange(-TemperatureLimit, TemperatureLimit);
    spin->setSingleStep(0.1);
    spin->setSuffix(QStringLiteral(" \u00b0C"));
    spin->setValue(0);
    return spin;
}

TemperatureEventForm QSchedulerSensorTemperatureEventConfigView::form() const
{
    TemperatureEventForm form;
    form.objectId = m_objects->selectedObject();
    form.lowerChecked = m_lowerCheck->isChecked();
    form.lower = m_lower->value();
    form.upperChecked = m_upperCheck->isChecked();
    form.upper = m_upper->value();
    form.activationTime = m_activation->value();
    return form;
}

void QSchedulerSensorTemperatureEventConfigView::showForm(const TemperatureEventForm& form)
{
    showObjects(form.objects, form.objectId);
    m_lowerCheck->setChecked(form.lowerChecked);
    m_lower->setValue(form.lower);
    m_upperCheck->setChecked(form.upperChecked);
    m_upper->setValue(form.upper);
    m_activation->setValue(form.activationTime);
}

void QSchedulerSensorTemperatureEventConfigView::load()
{
    execute<IfAlarmSystemGetSchedulerSensorTemperatureEvent>(
        [this](QAlarmSystemGetSensorTemperatureEventReq& req) {
            req.taskId = m_taskId;
            req.eventId = m_itemId;
        },
        [this](const QAlarmSystemGetSensorTemperatureEventRes& res) {
            TemperatureEventForm shown = form();
            apply(shown, res);
            showForm(shown);
        });
}

void QSchedulerSensorTemperatureEventConfigView::accept()
{
    const TemperatureEventForm shown = form();
    if (!shown.isValid()) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Invalid condition"),
            tr("No valid temperature condition was defined!"), QMessageBox::Ok);
        return;
    }
    execute<IfAlarmSystemSetSchedulerSensorTemperatureEvent>(
        [&](QAlarmSystemSetSensorTemperatureEventReq& req) {
            req = request(shown, m_taskId, m_itemId, shown.objectId);
        },
        [](const QAlarmSystemSetSensorTemperatureEventRes&) {});
    QDialog::accept();
}
