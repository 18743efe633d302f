#include "qcorepluginhardwaremanager.h"
#include "app/qsettingswrites.h"
#include "texts/qstringhelpers.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "auth/qmsgfilter.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QBitArray>
#include <QtCore/QCoreApplication>

#include <algorithm>
#include <limits>

namespace {

const QString kPluginName = QStringLiteral("HardwareManager");
const QString kObject = QStringLiteral("object.hardware");
const QString kSettingsGroup = QStringLiteral("hardwareManager");
// The highest number newHardwareId handed out, kept over restarts: an id of a removed device may
// still be named by its recordings' channel, the event log or another plugin's settings.
const QString kLastNumberKey = QStringLiteral("lastHardwareNumber");
// The word the local archive gives a channel item while its media files hold recordings under it.
const QString kRecordedProperty = QStringLiteral("recorded");
const int kConfigItemsChanged = 0x10;

QString tr(const char* text) { return QCoreApplication::translate("QCorePluginHardwareManager", text); }

bool sameState(const QHardwareState& a, const QHardwareState& b)
{
    return a.message == b.message && a.error == b.error;
}

QString noCategory(const QString& category)
{
    return QStringLiteral("No hardware plugin of the category \"%1\".")
        .arg(QStringHelpers::shownText(category));
}

// A hardware channel as a refusal names it.
QString channelText(const QHardwareChannel& c)
{
    return QStringLiteral("%1 channel %2 of %3")
        .arg(QStringHelpers::shownText(c.channelType, 32))
        .arg(c.channel)
        .arg(QStringHelpers::shownText(c.hardwareId));
}

void complete(IfCmdBase* cmd, bool ok, const QString& failure)
{
    if (ok)
        cmd->setResult(true);
    else
        cmd->setError(IfCmdBase::Failed, failure);
}

QString videoChannelLimit(qint32 count)
{
    return count <= 0 ? QStringLiteral("The licence allows no video channel.")
                      : QStringLiteral("The licence allows video channels 0 to %1.").arg(count - 1);
}

} // namespace

QCorePluginHardwareManager::QCorePluginHardwareManager(
    const QString& deviceId, qint32 maxCamCount, bool testConfig)
    : m_deviceId(deviceId)
    , m_maxCamCount(maxCamCount)
    , m_filter(new QMsgFilter(deviceId, QString(), -1, QString()))
    , m_testConfig(testConfig)
{
}

QCorePluginHardwareManager::~QCorePluginHardwareManager()
{
    // Normally exit has run; otherwise nothing may reach the handlers while the members go.
    m_saveTask.reset();
    if (m_deviceCallback && m_device)
        m_deviceCallback->disconnect(m_device->notifier());
    m_deviceCallback.reset();
    m_proxy.reset();
    m_service.reset();
    if (m_device)
        m_device->release();
    m_device = nullptr;
}

bool QCorePluginHardwareManager::queryInterface(const QGuid& iid, void** out)
{
    if (iid == IfHardwareManager::IID) {
        if (!Q_ASSERTL(out && !*out))
            return false;
        *out = static_cast<IfHardwareManager*>(this);
        return true;
    }
    return qLookupInterface<IfPlugin, IfUnknownInterface>(static_cast<IfPlugin*>(this), iid, out);
}

void QCorePluginHardwareManager::destroy() { delete this; }

QString QCorePluginHardwareManager::name() const { return kPluginName; }

bool QCorePluginHardwareManager::init(IfApp* app, const QString& pluginPath)
{
    Q_UNUSED(pluginPath)
    QObjectProxyObserver* proxy = nullptr;
    QString objectName;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!initLocked(app))
            return false;
        proxy = m_proxy.get();
        objectName = m_device->configItemObject(kObject);
    }
    // Outside the lock, as exit disconnects: the object's sender holds its own lock while our
    // handlers take ours, so connecting under ours would order the two locks both ways.
    if (!Q_VERIFY(proxy->connectEx(m_app->objects(), objectName)))
        return true;
    IfObjectProxyService* service = nullptr;
    if (m_app->objects()->object(objectName, &service) && service) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_service = QIfPtr<IfObjectProxyService>::adopt(service);
    }
    return true;
}

bool QCorePluginHardwareManager::initLocked(IfApp* app)
{
    // One initialisation per plugin: a second would register the handlers twice.
    if (!Q_ASSERTL(!m_proxy))
        return false;
    IfApp* found = nullptr;
    if (!app || !app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    m_app = found;

    IfDeviceManager* devices = m_app->devices();
    IfDeviceInfo* device = nullptr;
    if (!devices || !devices->device(m_deviceId, &device) || !device)
        return false;
    m_device = device;

    if (m_app->ioManager())
        registerHardwareManagerMessages(m_app->ioManager());

    if (m_testConfig) {
        m_device->addConfigItem(QStringLiteral("HardwareManagerConfigView"), kObject,
            tr("I/O boards & other hardware"), QStringLiteral("cctv_camera"), QStringLiteral("hardware"));
    }

    IfTaskScheduler* mainThread = m_app->mainThread();
    if (!Q_ASSERTL(mainThread))
        return false;
    m_deviceCallback.reset(new QCoreCallback(mainThread));
    Q_VERIFY(
        m_deviceCallback->connect(m_device->notifier(), this, &QCorePluginHardwareManager::deviceChanged));

    m_proxy.reset(new QObjectProxyObserver(mainThread, m_deviceId, 0));
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::hardwareCategoryList));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::hardwareTypeList));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::hardwareDeviceList));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::hardwareStateList));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::hardwareRemove));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::hardwareDiscoveryStart));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::hardwareDiscoveryCancel));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::hardwareDiscoveryData));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::hardwareChannelList));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::hardwareConnectChannel));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::hardwareDisconnectChannel));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::hardwareGetConnectedChannel));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this,&QCorePluginHardwareManager::unknownCmd));
    // clang-format on

    addBuiltInCategories();
    m_saveTask.reset(new QCoreTask(mainThread));
    m_saveTask->set(this, &QCorePluginHardwareManager::saveMap);
    return true;
}

void QCorePluginHardwareManager::addBuiltInCategories()
{
    addHardwareCategory({ QStringLiteral("NetworkCamera"), tr("NETWORK CAMERAS"), tr("NETWORK CAMERA"), 0 });
    addHardwareCategory({ QStringLiteral("SerialPort"), tr("SERIAL PORTS"), tr("SERIAL PORT"), 0 });
    addHardwareCategory({ QStringLiteral("PciBoard"), tr("PCI BOARDS"), tr("PCI BOARD"), 0 });
    addHardwareCategory({ QStringLiteral("IoBoard"), tr("I/O BOARDS"), tr("I/O BOARD"), 0 });
    addHardwareCategory({ QStringLiteral("Other"), tr("OTHER"), tr("OTHER DEVICE"), 0 });
}

void QCorePluginHardwareManager::start()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_app || !m_app->mainThread())
        return;
    m_saveTask.reset(new QCoreTask(m_app->mainThread()));
    m_saveTask->set(this, &QCorePluginHardwareManager::saveMap);
}

void QCorePluginHardwareManager::load()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    IfSettingsManagerEx* settings = m_app ? m_app->settings() : nullptr;
    IfSettings* group = nullptr;
    if (settings && settings->localGroupForConnection(kSettingsGroup, &group) && group) {
        m_map.load(group);
        bool ok = false;
        const qint32 stored = group->value(kLastNumberKey, -1).toInt(&ok);
        if (ok && stored > m_lastHardwareNumber)
            m_lastHardwareNumber = stored;
        // A file without the last number (kept since this version) still names the devices its
        // channels were given to.
        for (const QHardwareChannelConnection& c : m_map.entries())
            noteNumber(c.hardwareId);
        group->release();
    }
    noteHeldChannels();
}

void QCorePluginHardwareManager::save() { store(); }

bool QCorePluginHardwareManager::store(QString* refusal)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_saveTask)
        m_saveTask->cancel();
    IfSettingsManagerEx* settings = m_app ? m_app->settings() : nullptr;
    IfSettings* raw = nullptr;
    if (!settings || !settings->localGroupForConnection(kSettingsGroup, &raw) || !raw)
        return true;
    const QIfPtr<IfSettings> group = QIfPtr<IfSettings>::adopt(raw);
    // The number first: the map may no longer name the device that held it.
    if (m_lastHardwareNumber >= 0)
        group->setValue(kLastNumberKey, m_lastHardwareNumber);
    const bool written = m_map.save(group.get()) && group->sync();
    if (!written && refusal)
        *refusal = QSettingsWrites::refusal(QStringLiteral("The channel map"), group.get());
    return written;
}

bool QCorePluginHardwareManager::changeMap(const std::function<bool()>& change, QString* refusal)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const QHardwareChannelMap before = m_map;
    if (!change())
        return false;
    if (store(refusal))
        return true;
    // What the next start would find: the channels stay as they were, and the group holds that
    // again, lest a later write carry the change after all.
    m_map = before;
    store();
    return false;
}

void QCorePluginHardwareManager::saveMap() { save(); }

void QCorePluginHardwareManager::stop()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_saveTask.reset();
}

void QCorePluginHardwareManager::exit()
{
    std::unique_ptr<QObjectProxyObserver> proxy;
    std::vector<QIfPtr<QHardwareCmdWait>> waits;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_saveTask.reset();
        if (m_deviceCallback && m_device)
            m_deviceCallback->disconnect(m_device->notifier());
        m_deviceCallback.reset();
        m_service.reset();
        proxy = std::move(m_proxy);
        waits.swap(m_waits);
    }
    // The commands still waiting for a plugin, and what they serve, end as cancelled.
    for (const QIfPtr<QHardwareCmdWait>& wait : waits)
        wait->abandon();
    waits.clear();
    // Outside the lock: disconnecting cancels queued commands, whose senders may call back.
    proxy.reset();
}

// ---- IfHardwareManager ----

IfDeviceInfo* QCorePluginHardwareManager::device()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_device;
}

bool QCorePluginHardwareManager::addHardwareCategory(const QHardwareCategoryInfo& category)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_categories.insert(category.id, category);
    return true;
}

QHardwareCategoryInfo QCorePluginHardwareManager::hardwareCategory(const QString& id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_categories.value(id);
}

QList<QHardwareCategoryInfo> QCorePluginHardwareManager::hardwareCategories() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_categories.values();
}

QStringList QCorePluginHardwareManager::hardwareTypeIds() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_types.keys();
}

bool QCorePluginHardwareManager::addHardwareType(const QHardwareType& type)
{
    // The lookup may create the object, which takes the object manager's lock and the object's own:
    // done before ours, since handlers running under an object's lock take ours.
    Type entry { type, {} };
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (objects && !type.object.isEmpty() && objects->object(type.object, &proxy) && proxy)
        entry.proxy = QIfPtr<IfObjectProxy>::adopt(proxy);

    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (type.id.isEmpty() || m_types.contains(type.id))
        return false;
    for (const QGuid& iid : type.interfaces) {
        if (m_hardwareCmd.contains(iid))
            return false;
    }
    m_types.insert(type.id, entry);
    for (const QGuid& iid : type.interfaces)
        m_hardwareCmd.insert(iid, type.id);
    return true;
}

bool QCorePluginHardwareManager::delHardwareType(const QString& typeId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_types.find(typeId);
    if (it == m_types.end())
        return false;
    for (const QGuid& iid : it->record.interfaces) {
        Q_ASSERTL(m_hardwareCmd.value(iid) == typeId);
        m_hardwareCmd.remove(iid);
    }
    m_types.erase(it);
    return true;
}

QHardwareType QCorePluginHardwareManager::hardwareType(const QString& typeId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_types.value(typeId).record;
}

QStringList QCorePluginHardwareManager::hardwareDeviceIds() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_devices.keys();
}

QString QCorePluginHardwareManager::typeOf(const QString& hardwareId)
{
    const int dot = hardwareId.indexOf(QLatin1Char('.'));
    return dot < 0 ? hardwareId : hardwareId.left(dot);
}

bool QCorePluginHardwareManager::isRegisteredTypeOf(const QString& hardwareId) const
{
    return !hardwareId.isEmpty() && m_types.contains(typeOf(hardwareId));
}

QIfPtr<IfObjectProxy> QCorePluginHardwareManager::typeProxy(const QString& hardwareId) const
{
    if (hardwareId.isEmpty())
        return {};
    return m_types.value(typeOf(hardwareId)).proxy;
}

bool QCorePluginHardwareManager::addHardwareDevice(const QHardwareDeviceData& device)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!isRegisteredTypeOf(device.hardwareId) || m_devices.contains(device.hardwareId))
        return false;
    m_devices.insert(device.hardwareId, device);
    // A device its plugin read from its settings (also from a file of a version that kept no last
    // number) holds its number once it is removed.
    const qint32 before = m_lastHardwareNumber;
    noteNumber(device.hardwareId);
    if (m_lastHardwareNumber != before)
        saveLastNumber();
    postListNotify(device.hardwareId, QStringLiteral("add"));
    return true;
}

bool QCorePluginHardwareManager::setHardwareDevice(const QHardwareDeviceData& device)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!isRegisteredTypeOf(device.hardwareId) || !m_devices.contains(device.hardwareId))
        return false;
    m_devices.insert(device.hardwareId, device);
    postListNotify(device.hardwareId, QStringLiteral("change"));
    return true;
}

bool QCorePluginHardwareManager::delHardwareDevice(const QString& hardwareId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!isRegisteredTypeOf(hardwareId) || !m_devices.remove(hardwareId))
        return false;
    // The channel assignments stay: the device gets the same channels when it comes back.
    postListNotify(hardwareId, QStringLiteral("remove"));
    return true;
}

QHardwareDeviceData QCorePluginHardwareManager::hardwareDevice(const QString& hardwareId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_devices.value(hardwareId);
}

qint32 QCorePluginHardwareManager::numberOf(const QString& hardwareId, const QString& prefix)
{
    if (!hardwareId.startsWith(prefix))
        return -1;
    bool ok = false;
    const qint32 number = hardwareId.mid(prefix.size()).toInt(&ok);
    // A number at the top of the range could not be followed: it is ignored.
    return ok && number >= 0 && number < std::numeric_limits<qint32>::max() ? number : -1;
}

void QCorePluginHardwareManager::noteNumber(const QString& hardwareId)
{
    // Any type: the numbers are shared by all of them.
    const int dot = hardwareId.lastIndexOf(QLatin1Char('.'));
    const qint32 number = dot > 0 ? numberOf(hardwareId, hardwareId.left(dot + 1)) : -1;
    if (number > m_lastHardwareNumber)
        m_lastHardwareNumber = number;
}

QString QCorePluginHardwareManager::newHardwareId(const QString& typeId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    qint32 n = m_lastHardwareNumber;
    const QString prefix = typeId + QLatin1Char('.');
    const auto consider = [&](const QString& id) { n = std::max(n, numberOf(id, prefix)); };
    for (auto it = m_devices.constBegin(); it != m_devices.constEnd(); ++it)
        consider(it.key());
    // A removed device's number: its channel assignments are gone with it, its id may not be.
    for (const QHardwareChannelConnection& c : m_map.entries())
        consider(c.hardwareId);
    if (n == std::numeric_limits<qint32>::max())
        return QString();
    m_lastHardwareNumber = n + 1;
    // Not answered here: the add that took the number learns it from storeAdded, which writes the
    // number again.
    saveLastNumber();
    return prefix + QString::number(n + 1);
}

bool QCorePluginHardwareManager::storeAdded(QString* refusal)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return store(refusal);
}

void QCorePluginHardwareManager::dropAdded(const QString& hardwareId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Only a device that is gone: a registered one would hold channels the map no longer names.
    if (m_devices.contains(hardwareId))
        return;
    m_map.removeHardware(hardwareId);
    // The number stays used (the last number never goes back): no device holds it, so the gap is
    // harmless. Unchecked: the group holds again the map the file keeps, lest a later write carry
    // the add's channels.
    store();
    noteHeldChannels();
}

void QCorePluginHardwareManager::saveLastNumber()
{
    IfSettingsManagerEx* settings = m_app ? m_app->settings() : nullptr;
    IfSettings* group = nullptr;
    if (m_lastHardwareNumber >= 0 && settings && settings->localGroupForConnection(kSettingsGroup, &group) && group) {
        group->setValue(kLastNumberKey, m_lastHardwareNumber);
        group->sync();
        group->release();
    }
}

void QCorePluginHardwareManager::setHardwareState(
    const QHardwareChannel& channel, const QHardwareState& state)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_devices.contains(channel.hardwareId))
        return;
    const QString key = QHardwareChannelMap::key(channel.channelType, channel.hardwareId, channel.channel);
    const auto it = m_states.constFind(key);
    if (it != m_states.constEnd() && sameState(it->state, state))
        return;
    const QHardwareChannelState stored { channel, state };
    m_states.insert(key, stored);
    postStateNotify(stored);
}

void QCorePluginHardwareManager::setHardwareState(const QString& hardwareId, const QHardwareState& state)
{
    setHardwareState(QHardwareChannel { QString(), hardwareId, 0 }, state);
}

QHardwareState QCorePluginHardwareManager::hardwareState(const QString& hardwareId) const
{
    return hardwareState(QHardwareChannel { QString(), hardwareId, 0 });
}

QHardwareState QCorePluginHardwareManager::hardwareState(const QHardwareChannel& channel) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_states.value(QHardwareChannelMap::key(channel.channelType, channel.hardwareId, channel.channel))
        .state;
}

qint32 QCorePluginHardwareManager::deviceChannel(
    const QString& channelType, const QString& hardwareId, qint32 hardwareChannel, qint32 preferred)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    qint32 r = m_map.find(channelType, hardwareId, hardwareChannel);
    if (r == -1 && preferred != -2) {
        r = m_map.connectAuto(channelType, hardwareId, hardwareChannel, preferred, archivedChannels(channelType));
        // A channel disconnected on purpose keeps its -1 without a word.
        const bool disconnected = r < 0 && m_map.contains(channelType, hardwareId, hardwareChannel);
        if ((r < 0 && !disconnected) || (channelType == QLatin1String("video") && r >= m_maxCamCount))
            if (m_app && m_app->log())
                m_app->log()->warning(noChannelCause(channelType, hardwareId), kPluginName, QString());
        if (r != -1) {
            // Rescheduling drops the save scheduled before: a burst of assignments is saved once.
            if (m_saveTask) {
                m_saveTask->set(this, &QCorePluginHardwareManager::saveMap);
                m_saveTask->schedule(SaveDelayMsec);
            } else {
                save();
            }
        }
    }
    if (channelType == QLatin1String("video") && r >= m_maxCamCount)
        return -1;
    return r;
}

qint32 QCorePluginHardwareManager::deviceChannel(const QHardwareChannel& channel, qint32 preferred)
{
    return deviceChannel(channel.channelType, channel.hardwareId, channel.channel, preferred);
}

QCorePluginHardwareManager::ChannelUse QCorePluginHardwareManager::channelUse(const QString& channelType) const
{
    ChannelUse use;
    const qint32 usable = channelType == QLatin1String("video") ? m_maxCamCount : QHardwareChannelMap::MaxChannel + 1;
    use.usable = usable;
    QSet<qint32> taken;
    for (const QHardwareChannelConnection& c : m_map.connections()) {
        if (c.channelType == channelType && c.deviceChannel >= 0 && c.deviceChannel < usable)
            taken.insert(c.deviceChannel);
    }
    use.byDevices = taken.size();
    QList<qint32> held = archivedChannels(channelType).subtract(taken).values();
    held.erase(std::remove_if(held.begin(), held.end(), [usable](qint32 n) { return n >= usable; }), held.end());
    std::sort(held.begin(), held.end());
    use.byRecordings = held;
    return use;
}

QString QCorePluginHardwareManager::noChannelCause(const QString& channelType, const QString& hardwareId) const
{
    const QString type = QStringHelpers::shownText(channelType, 32);
    const QString id = QStringHelpers::shownText(hardwareId);
    const ChannelUse use = channelUse(channelType);
    if (use.usable <= 0)
        return QStringLiteral("No %1 channel for %2: %3").arg(type, id, videoChannelLimit(use.usable));
    if (use.byRecordings.isEmpty())
        return QStringLiteral("No %1 channel for %2: all %3 are in use by devices.").arg(type, id).arg(use.usable);
    QStringList numbers;
    for (qint32 n : use.byRecordings.mid(0, 20))
        numbers << QString::number(n);
    if (use.byRecordings.size() > 20)
        numbers << QStringLiteral("...");
    return QStringLiteral("No %1 channel for %2: %3 of the %4 are in use by devices and %5 (%6) hold the "
                          "recordings of a removed device; such a number is given again once the archive "
                          "holds no recording under it.")
        .arg(type, id)
        .arg(use.byDevices)
        .arg(use.usable)
        .arg(use.byRecordings.size())
        .arg(numbers.join(QStringLiteral(", ")));
}

QString QCorePluginHardwareManager::noFreeChannelText(const QHardwareChannel& channel) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ChannelUse use = channelUse(channel.channelType);
    const qint32 held = m_map.find(channel.channelType, channel.hardwareId, channel.channel);
    // Holding a usable number, or disconnected on purpose (an entry of -1): nothing is short.
    if ((held >= 0 && held < use.usable)
        || (held == -1 && m_map.contains(channel.channelType, channel.hardwareId, channel.channel)))
        return QString();
    if (use.byRecordings.isEmpty())
        return tr("no free %1 channel (%2 of %3 in use)")
            .arg(QStringHelpers::shownText(channel.channelType, 32))
            .arg(use.byDevices)
            .arg(use.usable);
    return tr("no free %1 channel (%2 of %3 in use, %4 by the recordings of a removed device in the local archive)")
        .arg(QStringHelpers::shownText(channel.channelType, 32))
        .arg(use.byDevices + use.byRecordings.size())
        .arg(use.usable)
        .arg(channelNames(use.byRecordings));
}

QString QCorePluginHardwareManager::channelNames(const QList<qint32>& numbers)
{
    QStringList names;
    for (qint32 n : numbers.mid(0, 20))
        names << QStringLiteral("C%1").arg(n + 1);
    if (numbers.size() > 20)
        names << QStringLiteral("...");
    return names.join(QStringLiteral(", "));
}

void QCorePluginHardwareManager::noteHeldChannels()
{
    // Said once each time the numbers held change: at every start while they hold, and when they
    // are free again.
    const QList<qint32> held = channelUse(QStringLiteral("video")).byRecordings;
    if (held == m_heldNoted)
        return;
    m_heldNoted = held;
    if (!m_app || !m_app->log())
        return;
    m_app->log()->info(held.isEmpty()
            ? QStringLiteral("No video channel number is held by recordings of a removed device any more.")
            : QStringLiteral("Video channel numbers held by the recordings of a removed device in the local "
                             "archive, given to no other device while the archive holds recordings under them: %1.")
                  .arg(channelNames(held)),
        kPluginName, QString());
}

QSet<qint32> QCorePluginHardwareManager::archivedChannels(const QString& channelType) const
{
    // A number the archive keeps recordings under stays with them: a new device given it would play
    // back and record on as the removed one.
    // Only while its media files hold some: the archive marks such an item "recorded". The archive
    // mask is no sign of them, as every camera's own bit is in it.
    QSet<qint32> held;
    if (!m_device)
        return held;
    const int items = std::max({ m_device->mask(channelType, 2, 0).size(), m_device->mask(channelType, 2, 1).size(),
        channelType == QLatin1String("video") ? int(m_maxCamCount) : 0 });
    for (int n = 0; n < items; ++n)
        if (m_device->hasItemProperty(channelType, n, kRecordedProperty))
            held.insert(n);
    return held;
}

QHardwareChannel QCorePluginHardwareManager::hardwareChannel(
    const QString& channelType, qint32 deviceChannel) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const QHardwareChannelConnection c = m_map.connectionOf(channelType, deviceChannel);
    return { channelType, c.hardwareId, c.hardwareId.isEmpty() ? -1 : c.hardwareChannel };
}

// ---- Notifications ----

void QCorePluginHardwareManager::deviceChanged(IfDeviceInfo* device, int flags)
{
    Q_UNUSED(device)
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (flags & kConfigItemsChanged)
        postStateNotify(QHardwareChannelState());
    noteHeldChannels();
}

void QCorePluginHardwareManager::postListNotify(const QString& hardwareId, const QString& operation)
{
    IfHardwareListNotify* msg = nullptr;
    if (!m_app || !m_app->ioManager() || !m_app->ioManager()->create(&msg) || !msg)
        return;
    const QIfPtr<IfHardwareListNotify> held = QIfPtr<IfHardwareListNotify>::adopt(msg);
    held->data() = { hardwareId, operation };
    post(held.get());
}

void QCorePluginHardwareManager::postStateNotify(const QHardwareChannelState& state)
{
    IfHardwareStateNotify* msg = nullptr;
    if (!m_app || !m_app->ioManager() || !m_app->ioManager()->create(&msg) || !msg)
        return;
    const QIfPtr<IfHardwareStateNotify> held = QIfPtr<IfHardwareStateNotify>::adopt(msg);
    held->data().data = state;
    post(held.get());
}

bool QCorePluginHardwareManager::post(IfMsg* message)
{
    if (!m_service || !m_proxy || !m_proxy->isConnected())
        return false;
    message->setFilter(m_filter.get());
    return m_service->post(message);
}

// ---- Commands ----

void QCorePluginHardwareManager::hardwareCategoryList(int, IfHardwareCategoryList* cmd)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    cmd->res().categoryList = m_categories.values();
    cmd->setResult(true);
}

void QCorePluginHardwareManager::hardwareTypeList(int, IfHardwareTypeList* cmd)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    QList<QHardwareTypeInfo> list;
    for (const Type& t : qAsConst(m_types))
        list << t.record.info();
    cmd->res().hardwareTypeList = list;
    cmd->setResult(true);
}

void QCorePluginHardwareManager::hardwareDeviceList(int, IfHardwareDeviceList* cmd)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    cmd->res().hardwareDeviceList = m_devices.values();
    cmd->setResult(true);
}

void QCorePluginHardwareManager::hardwareStateList(int, IfHardwareStateList* cmd)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const QHardwareStateListReq& req = cmd->req();
    QList<QHardwareChannelState> list;
    for (const QHardwareChannelState& s : qAsConst(m_states)) {
        if ((req.hardwareId.isEmpty() || req.hardwareId == s.channel.hardwareId)
            && (req.channelType.isEmpty() || req.channelType == s.channel.channelType)
            && (req.channel == -1 || req.channel == s.channel.channel))
            list << s;
    }
    cmd->res().stateList = list;
    cmd->setResult(true);
}

void QCorePluginHardwareManager::hardwareRemove(int, IfHardwareRemove* cmd)
{
    QIfPtr<IfObjectProxy> proxy;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const QString& hardwareId = cmd->req().hardwareId;
        if (isRegisteredTypeOf(hardwareId))
            proxy = typeProxy(hardwareId);
        if (!proxy) {
            cmd->setError(IfCmdBase::InvalidArgument,
                QStringLiteral("No device %1 of a known type.").arg(QStringHelpers::shownText(hardwareId)));
            return;
        }
        // Gone even when the plugin then fails the command; kept, and the plugin not asked, when
        // the file cannot take the removal (the device would be back with its channels).
        QString refusal;
        if (!changeMap([&] { m_map.removeHardware(hardwareId); return true; }, &refusal)) {
            cmd->setError(IfCmdBase::Failed, refusal);
            return;
        }
        noteHeldChannels();
    }
    // Outside the lock: the plugin calls back, delHardwareDevice for one.
    proxy->send(cmd);
}

void QCorePluginHardwareManager::hardwareChannelList(int, IfHardwareChannelList* cmd)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    QHardwareChannelListRes& res = cmd->res();
    res.maxVideoChannelCount = m_maxCamCount;
    res.deviceId = m_deviceId;
    res.deviceSchema = m_device ? m_device->schema() : QString();
    res.channelList.clear();
    for (const QHardwareChannelConnection& c : m_map.connections()) {
        if (!m_devices.contains(c.hardwareId))
            continue;
        if (c.channelType == QLatin1String("video") && c.deviceChannel >= m_maxCamCount)
            continue;
        res.channelList << c;
    }
    cmd->setResult(true);
}

void QCorePluginHardwareManager::hardwareGetConnectedChannel(int, IfHardwareGetConnectedChannel* cmd)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const QHardwareChannel& c = cmd->req().hardwareChannel;
    qint32 r = m_map.find(c.channelType, c.hardwareId, c.channel);
    if (c.channelType == QLatin1String("video") && r >= m_maxCamCount)
        r = -1;
    cmd->res().deviceChannel = r;
    cmd->setResult(true);
}

void QCorePluginHardwareManager::unknownCmd(int, IfCmdBase* cmd)
{
    QIfPtr<IfObjectProxy> proxy;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const QGuid* iid = cmd->interfaceId();
        const auto it = iid ? m_hardwareCmd.constFind(*iid) : m_hardwareCmd.constEnd();
        if (it != m_hardwareCmd.constEnd())
            proxy = m_types.value(it.value()).proxy;
        if (!proxy) {
            cmd->setError(IfCmdBase::Unrecognized,
                QStringLiteral("No hardware plugin takes %1.").arg(QLatin1String(cmd->name())));
            return;
        }
    }
    proxy->send(cmd);
}

// ---- Commands that wait for device plugins ----
//
// A plugin may take up to 10 s for a connect or disconnect and 60 s for a discovery command, longer
// than the watchdog lets "mainThread" stall: the handlers never block. Each step continues from the
// completion of the command it sent, and the original command completes after the last step.

template <class I> QIfPtr<I> QCorePluginHardwareManager::create() const
{
    I* raw = nullptr;
    if (!m_app || !m_app->ioManager() || !m_app->ioManager()->create(&raw) || !raw)
        return {};
    return QIfPtr<I>::adopt(raw);
}

void QCorePluginHardwareManager::forward(const QIfPtr<IfObjectProxy>& proxy, IfCmdBase* cmd,
    qint64 timeoutMsec, IfCmdBase* original, std::function<void(IfCmdBase*)> done)
{
    const QIfPtr<QHardwareCmdWait> wait(
        new QHardwareCmdWait(m_app->mainThread(), cmd, timeoutMsec, original, std::move(done), m_app->log()));
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_waits.erase(std::remove_if(m_waits.begin(), m_waits.end(),
                          [](const QIfPtr<QHardwareCmdWait>& w) { return w->isFinished(); }),
            m_waits.end());
        m_waits.push_back(wait);
    }
    wait->start(proxy.get());
}

void QCorePluginHardwareManager::sendConnect(const QIfPtr<IfObjectProxy>& proxy, const QString& hardwareId,
    bool connect, IfCmdBase* original, std::function<void(bool)> next)
{
    QIfPtr<IfCmdBase> cmd;
    if (connect) {
        if (auto c = create<IfHardwareConnect>()) {
            c->req().hardwareId = hardwareId;
            cmd = QIfPtr<IfCmdBase>(c.get());
        }
    } else if (auto c = create<IfHardwareDisconnect>()) {
        c->req().hardwareId = hardwareId;
        cmd = QIfPtr<IfCmdBase>(c.get());
    }
    if (!cmd) {
        next(false);
        return;
    }
    forward(proxy, cmd.get(), ConnectTimeoutMsec, original,
        [next](IfCmdBase* done) { next(done->state() == IfCmdBase::Success); });
}

QList<QIfPtr<IfObjectProxy>> QCorePluginHardwareManager::categoryProxies(
    const QString& categoryId, bool all) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    QList<QIfPtr<IfObjectProxy>> out;
    for (const Type& t : m_types) {
        if (all || categoryId.isEmpty() || t.record.categoryId == categoryId)
            out << t.proxy;
    }
    return out;
}

namespace {

// The forwarded commands of one fan-out and the one completion after the last.
struct Fan
{
    QList<QIfPtr<IfCmdBase>> sent;
    int remaining = 0;
    std::function<void()> finish;
    void doneOne()
    {
        if (--remaining == 0 && finish)
            finish();
    }
};

} // namespace

template <class Cmd>
void QCorePluginHardwareManager::fanOut(const QList<QIfPtr<IfObjectProxy>>& proxies, Cmd* cmd)
{
    const QIfPtr<Cmd> original(cmd);
    auto fan = std::make_shared<Fan>();
    fan->finish = [original] { original->setResult(true); };
    QList<QIfPtr<IfCmdBase>> toSend;
    QList<QIfPtr<IfObjectProxy>> targets;
    for (const QIfPtr<IfObjectProxy>& proxy : proxies) {
        if (!proxy)
            continue;
        auto sent = create<Cmd>();
        if (!Q_ASSERTL(sent))
            continue;
        toSend << QIfPtr<IfCmdBase>(sent.get());
        targets << proxy;
    }
    // One more than sent, so that the original completes only after every command went out.
    fan->remaining = toSend.size() + 1;
    for (int i = 0; i < toSend.size(); ++i)
        forward(
            targets[i], toSend[i].get(), DiscoveryTimeoutMsec, cmd, [fan](IfCmdBase*) { fan->doneOne(); });
    fan->doneOne();
}

void QCorePluginHardwareManager::hardwareDiscoveryStart(int, IfHardwareDiscoveryStart* cmd)
{
    const QList<QIfPtr<IfObjectProxy>> proxies = categoryProxies(cmd->req().categoryId, false);
    if (proxies.isEmpty()) {
        cmd->setError(IfCmdBase::InvalidArgument, noCategory(cmd->req().categoryId));
        return;
    }
    fanOut(proxies, cmd);
}

void QCorePluginHardwareManager::hardwareDiscoveryCancel(int, IfHardwareDiscoveryCancel* cmd)
{
    fanOut(categoryProxies(QString(), true), cmd);
}

void QCorePluginHardwareManager::hardwareDiscoveryData(int, IfHardwareDiscoveryData* cmd)
{
    const QString categoryId = cmd->req().categoryId;
    const QList<QIfPtr<IfObjectProxy>> proxies = categoryProxies(categoryId, false);
    if (proxies.isEmpty()) {
        cmd->setError(IfCmdBase::InvalidArgument, noCategory(cmd->req().categoryId));
        return;
    }
    const QIfPtr<IfHardwareDiscoveryData> original(cmd);
    auto fan = std::make_shared<Fan>();
    QList<QIfPtr<IfHardwareDiscoveryData>> sent;
    QList<QIfPtr<IfObjectProxy>> targets;
    for (const QIfPtr<IfObjectProxy>& proxy : proxies) {
        if (!proxy)
            continue;
        auto one = create<IfHardwareDiscoveryData>();
        if (!Q_ASSERTL(one))
            continue;
        sent << one;
        targets << proxy;
    }
    // Merged in the order sent, once every plugin has answered or timed out.
    fan->finish = [original, sent, categoryId] {
        QHardwareDiscoveryDataRes& res = original->res();
        res.categoryId = categoryId;
        res.running = false;
        res.discoveredHardware.clear();
        for (const QIfPtr<IfHardwareDiscoveryData>& one : sent) {
            if (one->state() != IfCmdBase::Success || one->res().categoryId != categoryId)
                continue;
            res.running = res.running || one->res().running;
            res.discoveredHardware << one->res().discoveredHardware;
        }
        original->setResult(true);
    };
    fan->remaining = sent.size() + 1;
    for (int i = 0; i < sent.size(); ++i)
        forward(targets[i], sent[i].get(), DiscoveryTimeoutMsec, cmd, [fan](IfCmdBase*) { fan->doneOne(); });
    fan->doneOne();
}

namespace {

// Runs steps one after the other; each calls its continuation with its success. Every step runs, also
// after one failed, and finish receives the AND of all.
struct Chain : std::enable_shared_from_this<Chain>
{
    using Step = std::function<void(std::function<void(bool)>)>;
    std::vector<Step> steps;
    std::function<void(bool)> finish;
    size_t next = 0;
    bool ok = true;
    void run()
    {
        if (next == steps.size()) {
            if (finish)
                finish(ok);
            return;
        }
        Step step = steps[next++];
        auto self = shared_from_this();
        step([self](bool stepOk) {
            self->ok = self->ok && stepOk;
            self->run();
        });
    }
};

} // namespace

void QCorePluginHardwareManager::hardwareConnectChannel(int, IfHardwareConnectChannel* cmd)
{
    const QHardwareChannel channel = cmd->req().hardwareChannel;
    const qint32 d = cmd->req().connectToDeviceChannel;
    QIfPtr<IfObjectProxy> a, b;
    QString holder;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (channel.channelType == QLatin1String("video") && d >= m_maxCamCount) {
            cmd->setError(IfCmdBase::PermissionDenied, videoChannelLimit(m_maxCamCount));
            return;
        }
        holder = m_map.connectionOf(channel.channelType, d).hardwareId;
        a = typeProxy(channel.hardwareId);
        if (!holder.isEmpty() && holder != channel.hardwareId)
            b = typeProxy(holder);
    }
    const QIfPtr<IfHardwareConnectChannel> original(cmd);
    auto chain = std::make_shared<Chain>();
    auto send = [this, cmd](QIfPtr<IfObjectProxy> proxy, QString id, bool connect) -> Chain::Step {
        return [this, cmd, proxy, id, connect](std::function<void(bool)> next) {
            if (!proxy)
                next(true); // no type: nothing to tell
            else
                sendConnect(proxy, id, connect, cmd, next);
        };
    };
    chain->steps.push_back(send(a, channel.hardwareId, false));
    chain->steps.push_back(send(b, holder, false));
    // A change the file cannot take is set back before the plugins connect again: they find the
    // channels as they were.
    auto refusal = std::make_shared<QString>();
    chain->steps.push_back([this, channel, d, refusal](std::function<void(bool)> next) {
        const bool ok = changeMap(
            [&] { return m_map.connect(channel.channelType, channel.hardwareId, channel.channel, d); },
            refusal.get());
        next(ok);
    });
    chain->steps.push_back(send(a, channel.hardwareId, true));
    chain->steps.push_back(send(b, holder, true));
    chain->finish = [this, original, channel, d, refusal](bool ok) {
        save();
        complete(original.get(), ok,
            !refusal->isEmpty()
                ? *refusal
                : QStringLiteral("%1 was not connected to channel %2.").arg(channelText(channel)).arg(d));
    };
    chain->run();
}

void QCorePluginHardwareManager::hardwareDisconnectChannel(int, IfHardwareDisconnectChannel* cmd)
{
    const QHardwareChannel channel = cmd->req().hardwareChannel;
    QIfPtr<IfObjectProxy> a;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        a = typeProxy(channel.hardwareId);
    }
    const QIfPtr<IfHardwareDisconnectChannel> original(cmd);
    auto chain = std::make_shared<Chain>();
    auto send = [this, cmd, a, channel](bool connect) -> Chain::Step {
        return [this, cmd, a, channel, connect](std::function<void(bool)> next) {
            if (!a)
                next(true);
            else
                sendConnect(a, channel.hardwareId, connect, cmd, next);
        };
    };
    chain->steps.push_back(send(false));
    auto refusal = std::make_shared<QString>();
    chain->steps.push_back([this, channel, refusal](std::function<void(bool)> next) {
        const bool ok = changeMap(
            [&] { return m_map.disconnect(channel.channelType, channel.hardwareId, channel.channel); },
            refusal.get());
        next(ok);
    });
    chain->steps.push_back(send(true));
    chain->finish = [this, original, channel, refusal](bool ok) {
        save();
        complete(original.get(), ok,
            !refusal->isEmpty() ? *refusal
                                : QStringLiteral("%1 was not disconnected.").arg(channelText(channel)));
    };
    chain->run();
}
