#include "channels/qhardwaresensorconfigview.h"

#include "callbacks/qcorecallbackqueued.h"
#include "ifapp.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifalarmsystemsensor.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"
#include "widgets/qdvralarmcombobox.h"

#include <QtWidgets/QAction>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

QToolButton* actionButton(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

} // namespace

QHardwareSensorConfigView::QHardwareSensorConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QHardwareChannelPage(app, name, localSettings, globalSettings, parent, 10)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_host(parent)
{
    m_layout->addSpacing(40);
    auto* form = new QFormLayout;
    m_name = addNameRow(form, tr("Sensor name:"));
    m_alarm = new QDvrAlarmComboBox(this);
    m_alarm->setObjectName(QStringLiteral("alarmComboBox"));
    form->addRow(tr("System alarm:"), m_alarm);
    m_sensorButton = actionButton(this, "sensorButton");
    form->addRow(QString(), m_sensorButton);
    m_zoneLabel = new QLabel(tr("Associated zone:"), this);
    m_zoneButton = actionButton(this, "zoneButton");
    form->addRow(m_zoneLabel, m_zoneButton);
    m_properties = new QListWidget(this);
    m_properties->setObjectName(QStringLiteral("propertyList"));
    m_properties->setFrameShape(QFrame::NoFrame);
    form->addRow(m_properties);
    m_layout->addLayout(form);

    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects())
        Q_VERIFY(m_app->core()->objects()->object(m_channelInfo.name(), &m_sensor));
    // The commands go through the sensor, which is an object proxy itself.
    if (m_sensor) {
        m_sensor->addRef();
        setProxy(m_sensor);
    }

    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    if (actions)
        m_sensorButton->setDefaultAction(actions->createAction(m_sensorButton, m_channelInfo.name(), QContextData()));
    const QString zone = m_sensor ? m_sensor->zone() : QString();
    if (!zone.isEmpty()) {
        if (actions)
            m_zoneButton->setDefaultAction(actions->createAction(m_zoneButton, zone, QContextData()));
    } else {
        m_zoneLabel->hide();
        m_zoneButton->hide();
    }
    m_alarm->initialize(m_app, m_channelInfo.name(), 232);
    showBanner(tr("Sensor"), QStringLiteral("Sensor"));
    loadName(m_name);
    refreshProperties();
    if (m_sensor)
        m_callback->connectEmpty(m_sensor->propertiesNotify(), this, &QHardwareSensorConfigView::refreshProperties);
}

QHardwareSensorConfigView::~QHardwareSensorConfigView()
{
    m_callback->disconnectAll();
    if (m_sensor)
        m_sensor->release();
}

void QHardwareSensorConfigView::applyChanges() { applyName(m_name); }

void QHardwareSensorConfigView::refreshProperties()
{
    const QVariant changed = m_host ? m_host->property("changed") : QVariant();
    m_properties->clear();
    if (m_sensor) {
        for (const QString& property : m_sensor->propertyNames())
            m_properties->addItem(m_sensor->propertyText(property));
    }
    // A refresh never marks the page as edited.
    if (m_host)
        m_host->setProperty("changed", changed.toBool());
}
