#include "config/qalarmsystemitemconfigview.h"
#include "qobjectviewpoll.h"

#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "hardware/qhardwaremessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifalarmsystemsensor.h"
#include "interfaces/ifalarmsystemzone.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "widgets/qdvralarmcombobox.h"

#include <QtWidgets/QAction>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>

namespace {

QLabel* header(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("configLabel_1"));
    label->setToolTip(QString());
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::Window, QColor(105, 105, 105));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(105, 105, 105));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setFrameShape(QFrame::NoFrame);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setMargin(10);
    label->setMinimumHeight(40);
    return label;
}

QLabel* formLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

QAlarmSystemItemConfigView::QAlarmSystemItemConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, QWidget* parent,
    const QString& headerText, const QString& nameLabel)
    : QWidget(parent)
    , m_app(app)
{
    delete localSettings;
    delete globalSettings;
    m_grid = new QGridLayout(this);
    m_grid->setObjectName(QStringLiteral("gridLayout"));
    m_header = header(this, headerText);
    m_grid->addWidget(m_header, 0, 0, 1, 2);
    m_form = new QFormLayout;
    m_form->setObjectName(QStringLiteral("formLayout"));
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setContentsMargins(0, 40, 0, 0);
    m_grid->addLayout(m_form, 1, 0);
    m_grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    m_grid->setRowStretch(1, 1);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameLineEdit"));
    m_form->setWidget(0, QFormLayout::LabelRole, formLabel(this, "nameLabel", nameLabel));
    m_form->setWidget(0, QFormLayout::FieldRole, m_name);
    m_alarm = new QDvrAlarmComboBox(this);
    m_alarm->setObjectName(QStringLiteral("alarmComboBox"));
    m_form->setWidget(1, QFormLayout::LabelRole, formLabel(this, "sysAlarmLabel", tr("System alarm:")));
    m_form->setWidget(1, QFormLayout::FieldRole, m_alarm);
    m_form->setItem(2, QFormLayout::SpanningRole, new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_action = actionToolButton("toolButton");
    m_form->setWidget(3, QFormLayout::FieldRole, m_action);
    // The object: everything after the first point, so the channel name's ".." stay.
    m_object = viewObjectName(name);
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
}

QAlarmSystemItemConfigView::~QAlarmSystemItemConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

int QAlarmSystemItemConfigView::alarmEventType(const QString& object, int normal, int fire)
{
    return QChannelInfo(object).device.contains(QLatin1String("polon"), Qt::CaseSensitive) ? fire : normal;
}

QToolButton* QAlarmSystemItemConfigView::actionToolButton(const char* name)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

void QAlarmSystemItemConfigView::setAction(QToolButton* button, const QString& object)
{
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    QAction* action = actions ? actions->createAction(button, object, QContextData()) : nullptr;
    if (action)
        button->setDefaultAction(action);
}

void QAlarmSystemItemConfigView::setUp(IfObjectProxy* proxy, const QString& title, int eventType)
{
    m_proxy = proxy;
    if (!m_proxy) {
        // Nothing to rename or bind: the form stays visible but inert.
        m_action->hide();
        setEnabled(false);
        return;
    }
    setAction(m_action, m_object);
    m_name->setText(title);
    m_alarm->initialize(m_app, m_object, eventType);
}

void QAlarmSystemItemConfigView::applyChanges()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    if (!m_proxy || !io)
        return;
    IfHardwareSetChannelName* cmd = nullptr;
    if (!io->create(&cmd) || !cmd)
        return;
    // As typed: no trimming, an empty name too.
    cmd->req().name = m_name->text();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
    cmd->release();
}

QAlarmSystemZoneConfigView::QAlarmSystemZoneConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QAlarmSystemItemConfigView(
        app, name, localSettings, globalSettings, parent, tr("Zone configuration"), tr("Zone name:"))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QAlarmSystemZoneConfigView"));
    resize(968, 658);
    IfAlarmSystemZone* zone = nullptr;
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects() && !Q_VERIFY(m_app->core()->objects()->object(m_object, &zone)))
        zone = nullptr;
    setUp(zone, zone ? zone->channelName() : QString(), alarmEventType(m_object, 203, 204));
}

QAlarmSystemSensorConfigView::QAlarmSystemSensorConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QAlarmSystemItemConfigView(
        app, name, localSettings, globalSettings, parent, tr("Sensor configuration"), tr("Sensor name:"))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QAlarmSystemSensorConfigView"));
    resize(838, 604);
    setWindowTitle(tr("Sensor configuration"));
    m_zoneLabel = formLabel(this, "zoneLabel", tr("Associated zone:"));
    m_zoneButton = actionToolButton("zoneToolButton");
    m_form->setWidget(4, QFormLayout::LabelRole, m_zoneLabel);
    m_form->setWidget(4, QFormLayout::FieldRole, m_zoneButton);
    IfAlarmSystemSensor* sensor = nullptr;
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects() && !Q_VERIFY(m_app->core()->objects()->object(m_object, &sensor)))
        sensor = nullptr;
    const QString zone = sensor ? sensor->zone() : QString();
    if (!zone.isEmpty()) {
        setAction(m_zoneButton, zone);
    } else {
        m_zoneLabel->hide();
        m_zoneButton->hide();
    }
    setUp(sensor, sensor ? sensor->channelName() : QString(), alarmEventType(m_object, 232, 237));
}
