#include "qhardwarechannelhelper.h"

#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifhardwaremanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"

namespace {

const QString kChannelConfigView = QStringLiteral("DeviceChannelConfigView");
const QString kLogView = QStringLiteral("LogView");
const QString kWebView = QStringLiteral("HardwareWebView");

QString deviceIdOf(IfHardwareManager* manager)
{
    IfDeviceInfo* device = manager ? manager->device() : nullptr;
    return device ? device->id() : QString();
}

QString typeLetter(const QString& type)
{
    if (type == QLatin1String("audio"))
        return QStringLiteral("A");
    if (type == QLatin1String("input"))
        return QStringLiteral("I");
    if (type == QLatin1String("output"))
        return QStringLiteral("O");
    if (type == QLatin1String("sensor"))
        return QStringLiteral("S");
    return QStringLiteral("C"); // video and every other type
}

} // namespace

QHardwareChannelHelper::QHardwareChannelHelper(const QString& hardwareId, const QString& channelType,
    int hardwareChannel, IfApp* app, IfTaskQueue* queue, IfHardwareManager* hardwareManager)
    : m_app(app)
    , m_queue(queue)
    , m_hardwareManager(hardwareManager)
    , m_proxy(queue, deviceIdOf(hardwareManager), hardwareChannel, this)
    , m_device(hardwareManager ? hardwareManager->device() : nullptr)
    , m_channelType(channelType)
{
    Q_ASSERTL(m_app);
    Q_ASSERTL(m_hardwareManager);
    m_channel.channelType = channelType;
    m_channel.hardwareId = hardwareId;
    m_channel.channel = hardwareChannel;
    m_views << kChannelConfigView;
}

QHardwareChannelHelper::~QHardwareChannelHelper()
{
    // The observer goes with its handlers; a plugin that forgot stop leaves the name and mask bit.
    m_proxy.disconnect();
    m_settings.reset();
}

bool QHardwareChannelHelper::filter(IfCmdBase*) { return false; }

IfObjectManager* QHardwareChannelHelper::objects() const { return m_app ? m_app->objects() : nullptr; }

QString QHardwareChannelHelper::channelObject() const
{
    return m_device ? m_device->channelObject(m_channelType, m_deviceChannel, -1) : QString();
}

void QHardwareChannelHelper::connectObserver() { m_proxy.connectEx(objects(), channelObject()); }

bool QHardwareChannelHelper::start()
{
    if (m_deviceChannel == -1 && m_hardwareManager && m_device) {
        m_deviceChannel = m_hardwareManager->deviceChannel(m_channel, m_preferredDeviceChannel);
        if (m_deviceChannel < 0)
            m_deviceChannel = -1;
        if (m_deviceChannel != -1) {
            // The spelling of these calls is the text of their warnings.
            // clang-format off
            if (!m_proxy.isRegistered<IfHardwareGetDevice>())
                Q_VERIFY(m_proxy.registerHandlerForAdmin(this,&QHardwareChannelHelper::hardwareGetDevice));
            // clang-format on
            registerHandlers();
            // Commands are served from here on, before the channel's views, bit and name are out.
            connectObserver();
            m_device->setItemConfigViews(m_channelType, m_deviceChannel, configViews());
            m_device->setMaskBit(m_channelType, m_deviceChannel, true, 3, -1);
            loadSettings();
        }
    }
    if (m_deviceChannel == -1)
        m_proxy.removeAllHandlers();
    return m_deviceChannel != -1;
}

void QHardwareChannelHelper::stop()
{
    if (m_deviceChannel != -1) {
        setChannelName(QString());
        if (m_device)
            m_device->setMaskBit(m_channelType, m_deviceChannel, false, 3, -1);
        m_proxy.disconnect();
        releaseServices();
        m_deviceChannel = -1;
        m_settings.reset();
    }
    m_proxy.removeAllHandlers();
}

void QHardwareChannelHelper::registerHandlers()
{
    // clang-format off
    Q_VERIFY(m_proxy.registerHandlerForAdmin(this,&QHardwareChannelHelper::hardwareSetChannelName));
    Q_VERIFY(m_proxy.registerHandlerForAdmin(this,&QHardwareChannelHelper::hardwareGetChannelName));
    // clang-format on
}

void QHardwareChannelHelper::releaseServices() { }

void QHardwareChannelHelper::loadSettings()
{
    m_settings.reset();
    if (!Q_ASSERTL(m_deviceChannel != -1))
        return;
    IfSettingsManagerEx* settings = m_app ? m_app->settings() : nullptr;
    IfSettings* root = nullptr;
    Q_VERIFY(settings && settings->localGroupForConnection(QStringLiteral("hardwareManager"), &root) && root);
    const QIfPtr<IfSettings> rootHeld = QIfPtr<IfSettings>::adopt(root);
    IfSettings* typeGroup = nullptr;
    Q_VERIFY(root && root->subgroup(m_channelType, &typeGroup) && typeGroup);
    const QIfPtr<IfSettings> typeHeld = QIfPtr<IfSettings>::adopt(typeGroup);
    IfSettings* channel = nullptr;
    Q_VERIFY(typeGroup && typeGroup->subgroup(QStringLiteral("channel%1").arg(m_deviceChannel), &channel)
        && channel);
    m_settings = QIfPtr<IfSettings>::adopt(channel);

    setChannelName(m_nameEditable ? storedChannelName() : schemaChannelName());
}

void QHardwareChannelHelper::postStateEvent(int severity, int type, bool on)
{
    IfAppLog* log = m_app ? m_app->log() : nullptr;
    if (!log)
        return;
    QDvrEvent event;
    log->makeEvent(&event, severity, type, nullptr);
    // Named by the local device as well: channel type and number alone do not say whose channel it is.
    event.dvrId = m_device ? m_device->id() : QString();
    event.sourceType = m_channelType;
    event.source = m_deviceChannel;
    if (on) {
        event.time2 = 0;
        event.localTime2 = 0;
    } else {
        event.time1 = 0;
        event.localTime1 = 0;
    }
    log->postEvent(event);
}

QString QHardwareChannelHelper::channelName() const
{
    return m_device ? m_device->itemName(m_channelType, m_deviceChannel) : QString();
}

void QHardwareChannelHelper::setChannelName(const QString& name)
{
    if (m_device)
        m_device->setItemName(m_channelType, m_deviceChannel, name);
}

void QHardwareChannelHelper::setView(const QString& view, bool on)
{
    if (!on)
        m_views.removeAll(view);
    else if (!m_views.contains(view))
        m_views << view;
}

void QHardwareChannelHelper::setChannelConfigViewEnabled(bool on) { setView(kChannelConfigView, on); }

void QHardwareChannelHelper::setLogViewEnabled(bool on) { setView(kLogView, on); }

void QHardwareChannelHelper::setWebViewEnabled(bool on) { setView(kWebView, on); }

QString QHardwareChannelHelper::storedChannelName() const
{
    if (!m_nameEditable || !isStarted())
        return QString();
    const QString stored
        = m_settings ? m_settings->value(QStringLiteral("channelName")).toString() : QString();
    return stored.isEmpty() ? defaultChannelName() : stored;
}

QString QHardwareChannelHelper::defaultChannelName() const
{
    const QHardwareDeviceData record
        = m_hardwareManager ? m_hardwareManager->hardwareDevice(m_channel.hardwareId) : QHardwareDeviceData();
    return QStringLiteral("%1%2 %3 %4 %5")
        .arg(typeLetter(m_channelType), QString::number(m_deviceChannel + 1), record.manufacturer, record.model,
            record.address);
}

QString QHardwareChannelHelper::schemaChannelName() const
{
    const QHardwareDeviceData record
        = m_hardwareManager ? m_hardwareManager->hardwareDevice(m_channel.hardwareId) : QHardwareDeviceData();
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    IfDeviceInfo* temp = nullptr;
    if (!devices || !devices->createDetachedDevice(QStringLiteral("temp"), &temp) || !temp)
        return QString();
    const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(temp);
    if (!temp->loadSchema(record.schema))
        return QString();
    return temp->itemName(m_channelType, m_channel.channel);
}

QStringList QHardwareChannelHelper::configViews() const
{
    QStringList views { m_configView };
    for (const QString& view : m_views)
        if (!views.contains(view))
            views << view;
    return views;
}

void QHardwareChannelHelper::hardwareGetDevice(int, IfHardwareGetDevice* cmd)
{
    cmd->res().device = m_hardwareManager->hardwareDevice(m_channel.hardwareId);
    cmd->setResult(true);
}

void QHardwareChannelHelper::hardwareGetChannelName(int, IfHardwareGetChannelName* cmd)
{
    if (!isStarted()) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    cmd->res().name = channelName();
    cmd->setResult(true);
}

void QHardwareChannelHelper::hardwareSetChannelName(int, IfHardwareSetChannelName* cmd)
{
    if (!m_nameEditable || !isStarted()) {
        cmd->setError(IfCmdBase::NotSupported);
        return;
    }
    const QString name = cmd->req().name;
    if (name.size() > MaxNameLength) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    setChannelName(name);
    if (m_settings) {
        m_settings->setValue(QStringLiteral("channelName"), name);
        m_settings->sync();
    }
    cmd->setResult(true);
}
