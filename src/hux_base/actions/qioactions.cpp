#include "actions/qioactions.h"

#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "ifmsg.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifinput.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifoutput.h"
#include "actions/qalarmsystemactions.h"
#include "actions/qaudiobackaction.h"
#include "qassert.h"
#include "actions/qbuiltinactions.h"
#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "app/qhux.h"

void setChannelIcon(HuxInterface* app, QAction* action, const QString& name, int state, int badge)
{
    if (IconManagerInterface* icons = app ? app->icons() : nullptr)
        action->setIcon(icons->icon(name, state, badge));
}

namespace {

void connectIcons(HuxInterface* app, QObject* action)
{
    if (auto* icons = app ? dynamic_cast<QObject*>(app->icons()) : nullptr)
        QObject::connect(icons, SIGNAL(iconChanged(QString)), action, SLOT(onIconChanged(QString)));
}

template <class A> QAction* make(QHux* root, const QString& name, const QContextData& parameters, QObject* parent)
{
    return new A(root, name, parameters, parent);
}

} // namespace

void* QIoActions::lookUpObject(HuxInterface* app, const QString& name, const QGuid& iid)
{
    IfObjectManager* objects = app && app->core() ? app->core()->objects() : nullptr;
    void* found = nullptr;
    if (name.isEmpty() || !objects || !objects->object(name, iid, &found))
        return nullptr;
    return found;
}

QString QIoActions::titleOf(HuxInterface* app, const QString& name)
{
    IfDeviceManager* devices = app && app->core() ? app->core()->devices() : nullptr;
    return devices ? devices->channelName(name) : QString();
}

bool QIoActions::showConnection(HuxInterface* app, QAction* action, const QString& name, bool connected)
{
    action->setEnabled(connected);
    if (!connected)
        setChannelIcon(app, action, name, 0, 1);
    return connected;
}

IfDeviceInfo* QIoActions::deviceOf(HuxInterface* app, const QString& name)
{
    IfDeviceManager* devices = app && app->core() ? app->core()->devices() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (!Q_VERIFY(devices && devices->device(devices->channelInfo(name).device, &device) && device))
        return nullptr;
    return device;
}

QInputAction::QInputAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_name(name)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    m_timer.setInterval(BlinkInterval);
    m_input = QIoActions::lookUp<IfInput>(app, name);
    if (!m_input) {
        setEnabled(false);
    } else {
        m_device = QIoActions::deviceOf(app, name);
        m_callbacks->connectEmpty(m_input->inputStateNotify(), this, &QInputAction::onStateChanged);
        m_callbacks->connectEmpty(m_input->committedNotify(), this, &QInputAction::onCommittedChanged);
        m_callbacks->connectEmpty(m_input->connectionNotify(), this, &QInputAction::onConnectionChanged);
        if (m_device)
            m_callbacks->connectEmpty(m_device->notifier(), this, &QInputAction::onConfigChanged);
        onStateChanged();
        onCommittedChanged();
        setText(QIoActions::titleOf(app, name));
        onConnectionChanged();
        connect(this, &QAction::triggered, this, &QInputAction::onTriggered);
    }
    connectIcons(app, this);
    connect(&m_timer, &QTimer::timeout, this, &QInputAction::onTimer);
}

QInputAction::~QInputAction()
{
    m_callbacks->disconnectAll();
    if (m_device)
        m_device->release();
    if (m_input)
        m_input->release();
}

void QInputAction::onStateChanged()
{
    if (!m_input)
        return;
    if (m_input->inputState()) {
        setChannelIcon(m_app, this, m_name, 1, 0);
        m_timer.start();
    } else {
        setChannelIcon(m_app, this, m_name, m_input->isCommitted() ? 2 : 0, m_input->isCommitted() ? 0 : 1);
    }
}

void QInputAction::onCommittedChanged()
{
    if (!m_input)
        return;
    if (m_input->isCommitted())
        setChannelIcon(m_app, this, m_name, 2, 0);
    else if (!m_input->inputState())
        setChannelIcon(m_app, this, m_name, 0, 1);
}

void QInputAction::onConfigChanged() { setText(QIoActions::titleOf(m_app, m_name)); }

void QInputAction::onConnectionChanged()
{
    if (m_input && QIoActions::showConnection(m_app, this, m_name, m_input->isConnected()))
        onStateChanged();
}

void QInputAction::onTriggered()
{
    // An activation is committed only once the input is inactive again, and only once.
    if (!m_input || m_input->isCommitted() || m_input->inputState())
        return;
    m_input->commit();
}

void QInputAction::onIconChanged(const QString& name)
{
    if (name == m_name)
        onStateChanged();
}

void QInputAction::onTimer()
{
    if (!m_input || !m_input->inputState()) {
        m_timer.stop();
        return;
    }
    m_phase = (m_phase + 1) % 2;
    setChannelIcon(m_app, this, m_name, m_phase == 1 ? 2 : 1, 0);
}

QOutputAction::QOutputAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_name(name)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    m_output = QIoActions::lookUp<IfOutput>(app, name);
    if (!m_output) {
        setEnabled(false);
    } else {
        m_device = QIoActions::deviceOf(app, name);
        m_callbacks->connectEmpty(m_output->outputStateNotify(), this, &QOutputAction::onStateChanged);
        m_callbacks->connectEmpty(m_output->connectionNotify(), this, &QOutputAction::onConnectionChanged);
        if (m_device)
            m_callbacks->connectEmpty(m_device->notifier(), this, &QOutputAction::onConfigChanged);
        onStateChanged();
        setText(QIoActions::titleOf(app, name));
        onConnectionChanged();
        connect(this, &QAction::triggered, this, &QOutputAction::onTriggered);
    }
    connectIcons(app, this);
}

QOutputAction::~QOutputAction()
{
    m_callbacks->disconnectAll();
    if (m_device)
        m_device->release();
    if (m_output)
        m_output->release();
}

void QOutputAction::onStateChanged()
{
    if (m_output)
        setChannelIcon(m_app, this, m_name, m_output->outputState() ? 1 : 2, 0);
}

void QOutputAction::onConfigChanged() { setText(QIoActions::titleOf(m_app, m_name)); }

void QOutputAction::onConnectionChanged()
{
    if (m_output && QIoActions::showConnection(m_app, this, m_name, m_output->isConnected()))
        onStateChanged();
}

void QOutputAction::onTriggered()
{
    if (!m_output)
        return;
    // The icon changes only when the output reports its new state.
    const QIfPtr<IfCmd> cmd = m_output->setOutput(!m_output->outputState());
    executeCmd(cmd.get(), nullptr, m_app ? m_app->log() : nullptr);
}

void QOutputAction::onIconChanged(const QString& name)
{
    if (name == m_name)
        onStateChanged();
}

void QIoActions::addMakers(QVector<QBuiltInActionRow>& rows)
{
    const QHash<QString, QActionMaker> makers {
        { QStringLiteral("input"), make<QInputAction> },
        { QStringLiteral("output"), make<QOutputAction> },
        { QStringLiteral("zone"), make<QAlarmSystemZoneAction> },
        { QStringLiteral("sensor"), make<QAlarmSystemSensorAction> },
        { QStringLiteral("audioback"), make<QAudioBackAction> },
    };
    for (QBuiltInActionRow& row : rows) {
        const auto it = makers.constFind(QLatin1String(row.name));
        if (it != makers.constEnd())
            row.maker = it.value();
    }
}
