#include "widgets/qdvralarmcombobox.h"
#include "dialogs/qmodalloops.h"

#include "dvralarms/qdvralarmmessages.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "dialogs/qviewhostdialog.h"

namespace {

const QString EditData = QStringLiteral("edit");

void execDialog(QDialog* dialog) { QModalLoops::execDialog(dialog); }

QDvrAlarmComboBox::DialogRunner g_runner = &execDialog;

} // namespace

QDvrAlarmComboBox::QDvrAlarmComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &QDvrAlarmComboBox::itemActivated);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QDvrAlarmComboBox::itemChanged);
}

QDvrAlarmComboBox::~QDvrAlarmComboBox()
{
    if (m_callbacks)
        m_callbacks->disconnectAll();
    m_callbacks.reset();
    if (m_proxy)
        m_proxy->release();
}

void QDvrAlarmComboBox::setDialogRunner(DialogRunner runner)
{
    g_runner = runner ? runner : &execDialog;
}

void QDvrAlarmComboBox::initialize(HuxInterface* app, const QString& channelName, int eventType)
{
    QDvrAlarmCause cause;
    QChannelInfo channel;
    if (channel.parse(channelName) && channel.isValid()) {
        cause.eventType = eventType;
        cause.dvrId = channel.device;
        cause.sourceType = channel.type;
        cause.sourceNumber = channel.number;
    }
    setup(app, cause);
}

void QDvrAlarmComboBox::setup(HuxInterface* app, const QDvrAlarmCause& cause)
{
    // A second set-up starts over.
    if (m_callbacks)
        m_callbacks->disconnectAll();
    if (m_proxy) {
        m_proxy->release();
        m_proxy = nullptr;
    }
    m_app = app;
    m_cause = cause;
    m_callbacks.reset(new QCoreCallback(app ? app->guiThread() : nullptr));

    IfObjectManager* objects = app && app->core() ? app->core()->objects() : nullptr;
    if (objects) {
        const QConfigItemInfo local(QStringLiteral("object.alarms"), QStringLiteral("hux"));
        if (!objects->object(local.name(), &m_proxy) || !m_proxy || !m_proxy->isConnected()) {
            if (m_proxy)
                m_proxy->release();
            m_proxy = nullptr;
            const QConfigItemInfo info(QStringLiteral("object.alarms"), QStringLiteral("centralServer"));
            if (!Q_VERIFYL(m_app->core()->objects()->object(info.name(), &m_proxy)))
                m_proxy = nullptr;
        }
    }
    m_available = m_proxy && m_proxy->isConnected();
    setEnabled(m_available);
    if (m_proxy)
        m_callbacks->connect(m_proxy->messageNotify(), this, &QDvrAlarmComboBox::onListChanged);
    refill();

    if (m_cause.eventType == 0 || !m_available)
        return;
    IfDvrAlarmGetAction* cmd = nullptr;
    if (!m_app->core()->ioManager() || !m_app->core()->ioManager()->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfDvrAlarmGetAction> held = QIfPtr<IfDvrAlarmGetAction>::adopt(cmd);
    cmd->req().cause = m_cause;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE")))
        selectAlarm(cmd->res().alarmId);
}

void QDvrAlarmComboBox::selectAlarm(const QString& alarmId)
{
    for (int i = 0; i < count(); ++i) {
        const QVariant data = itemData(i);
        if (data.isValid() && data.toString() == alarmId) {
            m_currentAlarmId = alarmId;
            setCurrentIndex(i);
            return;
        }
    }
    m_currentAlarmId.clear();
    setCurrentIndex(count() > 0 ? 0 : -1);
}

QIcon QDvrAlarmComboBox::icon(const QString& name) const
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    return icons ? icons->icon(name, 0, 0) : QIcon();
}

void QDvrAlarmComboBox::refill()
{
    const QSignalBlocker blocker(this);
    clear();
    if (!m_available) {
        addItem(tr("This function requires the central server"));
        return;
    }
    addItem(icon(QStringLiteral("close")), tr("No alarm"), QString());
    IfDvrAlarmGetConfigList* cmd = nullptr;
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (messages && messages->create(&cmd) && cmd) {
        const QIfPtr<IfDvrAlarmGetConfigList> held = QIfPtr<IfDvrAlarmGetConfigList>::adopt(cmd);
        m_proxy->send(cmd);
        if (executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"))) {
            for (const QDvrAlarmConfiguration& alarm : cmd->res().configurations)
                addItem(icon(alarmSeverityIconName(alarm.severity)), alarm.name, alarm.id);
        }
    }
    addItem(tr("<Edit alarms ...>"), EditData);
    QFont bold = font();
    bold.setBold(true);
    setItemData(count() - 1, bold, Qt::FontRole);
    selectAlarm(m_currentAlarmId);
}

void QDvrAlarmComboBox::itemChanged(int index)
{
    if (index < 0)
        return;
    const QString data = itemData(index).toString();
    if (data == EditData)
        return;
    selectAlarm(data);
    if (!m_sendOnChange || m_cause.eventType == 0 || !m_available)
        return;
    IfDvrAlarmSetAction* cmd = nullptr;
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!messages || !messages->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfDvrAlarmSetAction> held = QIfPtr<IfDvrAlarmSetAction>::adopt(cmd);
    cmd->req().action.cause = m_cause;
    cmd->req().action.alarmId = m_currentAlarmId;
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
}

void QDvrAlarmComboBox::itemActivated(int index)
{
    if (index < 0 || itemData(index).toString() != EditData)
        return;
    auto* dialog = new QViewHostDialog(QStringLiteral("DvrAlarmManagerView"), tr("Edit alarms"), m_app, this,
        QContextData(), true);
    g_runner(dialog);
    delete dialog;
    selectAlarm(m_currentAlarmId);
}

void QDvrAlarmComboBox::onListChanged(IfDvrAlarmListChanged* message)
{
    if (message)
        refill();
}

QString alarmSeverityIconName(int severity)
{
    switch (severity) {
    case 0: return QStringLiteral("info");
    case 1: return QStringLiteral("alarm");
    case 2: return QStringLiteral("warning");
    case 3: return QStringLiteral("error");
    default: return QStringLiteral("question");
    }
}

QString alarmActionIconName(int action)
{
    switch (action) {
    case 1: return QStringLiteral("user");
    case 2: return QStringLiteral("view");
    case 3: return QStringLiteral("message");
    case 4: return QStringLiteral("yes");
    case 5: return QStringLiteral("no");
    case 6: return QStringLiteral("close");
    case 7: return QStringLiteral("ok");
    default: return QStringLiteral("question");
    }
}
