#include "qarchivestoragecontrollerfile.h"

#include "archive/qarchivemessages.h"
#include "callbacks/qobjectproxyobserver.h"
#include "channels/qchannelinfo.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "qarchivelocalstream.h"
#include "qassert.h"

#include <QtCore/QBitArray>
#include <QtCore/QDir>
#include <QtCore/QMap>

namespace {

QIfPtr<IfDeviceInfo> deviceOf(IfApp* app, const QString& id)
{
    IfDeviceManager* devices = app ? app->devices() : nullptr;
    IfDeviceInfo* info = nullptr;
    if (id.isEmpty() || !devices || !devices->device(id, &info) || !info)
        return QIfPtr<IfDeviceInfo>();
    return QIfPtr<IfDeviceInfo>::adopt(info);
}

// The device of a channel with a number, and the channel's parts; none for another name.
QIfPtr<IfDeviceInfo> channelDevice(IfApp* app, const QString& channel, QChannelInfo* info)
{
    if (!info->parse(channel) || !info->isValid() || info->number < 0)
        return QIfPtr<IfDeviceInfo>();
    return deviceOf(app, info->device);
}

} // namespace

QArchiveStorageControllerFile::QArchiveStorageControllerFile(IfApp* app, IfTaskScheduler* queue,
    IfArchiveStorageFactory* factory, const QString& device, const QString& storageObject,
    const QString& statusObject, int player)
    : m_app(app)
    , m_player(player)
    , m_queue(queue)
    , m_storage(factory ? factory->createStorage() : nullptr)
    , m_state(m_storage)
{
    if (!m_storage || !m_app)
        return;
    const QString right = QStringLiteral("video.arch");
    m_proxy = new QObjectProxyObserver(m_queue, device);
    Q_VERIFY(m_proxy->registerHandlerForUserWithRight(right, this, &QArchiveStorageControllerFile::open));
    Q_VERIFY(m_proxy->registerHandlerForUserWithRight(right, this, &QArchiveStorageControllerFile::check));
    Q_VERIFY(m_proxy->connectEx(m_app->objects(), storageObject));
    m_proxyStatus = new QObjectProxyObserver(m_app->mainThread(), device);
    Q_VERIFY(m_proxyStatus->registerHandlerForUserWithRight(right, this, &QArchiveStorageControllerFile::getStatus));
    Q_VERIFY(m_proxyStatus->registerHandlerForUserWithRight(
        right, this, &QArchiveStorageControllerFile::cancelOperation));
    Q_VERIFY(m_proxyStatus->connectEx(m_app->objects(), statusObject));
}

QArchiveStorageControllerFile::~QArchiveStorageControllerFile()
{
    // The objects go first: no handler may run on a controller half gone.
    delete m_proxy;
    delete m_proxyStatus;
    closeArchive();
    m_state.clearStorage();
    if (m_storage)
        m_storage->destroy();
}

bool QArchiveStorageControllerFile::progress(const QString& text)
{
    m_state.setMessage(text);
    if (m_state.isCancelRequested()) {
        m_state.setCancelRequested(false);
        return false;
    }
    return true;
}

void QArchiveStorageControllerFile::error(const QString& text) { m_state.setMessage(text); }

void QArchiveStorageControllerFile::open(int, IfArchiveOpen* cmd)
{
    QArchiveBusyScope busy(&m_state);
    closeArchive();
    const QString folder = cmd->req().masterPath;
    cmd->setResult(!folder.isEmpty() && openArchive(folder));
}

bool QArchiveStorageControllerFile::openArchive(const QString& folder)
{
    m_path = QDir::toNativeSeparators(folder);
    if (m_path.isEmpty() || !m_storage || !m_storage->open(m_path, true, this))
        return false;
    QStringList devices = m_storage->devices();
    devices.sort();
    devices.removeDuplicates();
    for (const QString& device : devices) {
        if (device.contains(QLatin1String(".."))) {
            warning(QStringLiteral("A device of the archive was skipped: %1").arg(device));
            continue;
        }
        updateDevice(device, m_storage->deviceName(device), true);
    }
    QList<QPair<QString, QString>> attached;
    for (const QString& channel : m_storage->channels()) {
        // The folder is outside input: a stored number must not size a channel set.
        QChannelInfo info;
        if (info.parse(channel) && (info.number < 0 || info.number > MaxChannel)) {
            warning(QStringLiteral("A channel of the archive was skipped: %1").arg(channel));
            continue;
        }
        if (attachChannel(channel))
            attached.append({ channel, m_storage->channelName(channel) });
    }
    publishChannels(attached);
    return true;
}

void QArchiveStorageControllerFile::publishChannels(const QList<QPair<QString, QString>>& channels)
{
    // A device's channels are told in one change of its mask, after their names: the GUI makes a
    // device's layouts from the first item list it is told of, and one told channel by channel (a
    // channel's streams taking longer than the device's wait before it tells a change) kept a part.
    QMap<QPair<QString, QString>, QBitArray> masks;
    for (const auto& [channel, name] : channels) {
        QChannelInfo info;
        const QIfPtr<IfDeviceInfo> device = channelDevice(m_app, channel, &info);
        if (!device)
            continue;
        device->setItemName(
            info.type, info.number, name.isEmpty() ? QStringLiteral("C%1").arg(qint64(info.number) + 1) : name);
        const QPair<QString, QString> key(info.device, info.type);
        auto it = masks.find(key);
        if (it == masks.end())
            it = masks.insert(key, device->mask(info.type, 2, m_player));
        if (it->size() < info.number + 1)
            it->resize(info.number + 1);
        it->setBit(info.number, true);
    }
    for (auto it = masks.cbegin(); it != masks.cend(); ++it)
        if (const QIfPtr<IfDeviceInfo> device = deviceOf(m_app, it.key().first)) {
            device->setMask(it.key().second, it.value(), 2, m_player);
            device->setMask(it.key().second, it.value(), 1, -1);
        }
}

void QArchiveStorageControllerFile::warning(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->warning(text, QStringLiteral("QArchiveStorageControllerFile"), QString());
}

void QArchiveStorageControllerFile::closeArchive()
{
    if (!m_storage)
        return;
    for (const QString& channel : m_channels.keys())
        detachChannel(channel);
    for (const QString& device : m_storage->devices())
        if (const QIfPtr<IfDeviceInfo> info = deviceOf(m_app, device))
            info->setOnline(false);
    m_storage->close();
}

bool QArchiveStorageControllerFile::attachChannel(const QString& channel)
{
    Q_ASSERTL(checkChannelId(channel));
    if (m_channels.contains(channel))
        return false;
    Channel entry;
    entry.stream = new QArchiveLocalStream(m_app, m_storage, channel, m_queue, m_player, nullptr);
    entry.map = new QArchiveLocalMap(m_app, m_storage, channel, m_queue, m_player);
    m_channels.insert(channel, entry);
    return true;
}

void QArchiveStorageControllerFile::detachChannel(const QString& channel)
{
    Q_ASSERTL(checkChannelId(channel));
    const auto it = m_channels.find(channel);
    if (it == m_channels.end())
        return;
    withdrawChannel(channel);
    delete it->stream;
    delete it->map;
    m_channels.erase(it);
}

void QArchiveStorageControllerFile::withdrawChannel(const QString& channel)
{
    QChannelInfo info;
    const QIfPtr<IfDeviceInfo> device = channelDevice(m_app, channel, &info);
    if (!device)
        return;
    QBitArray bits = device->mask(info.type, 2, m_player);
    if (bits.size() < info.number + 1)
        bits.resize(info.number + 1);
    bits.setBit(info.number, false);
    device->setMask(info.type, bits, 2, m_player);
    device->setMask(info.type, bits, 1, -1);
}

void QArchiveStorageControllerFile::updateDevice(const QString& device, const QString& name, bool enable)
{
    const QIfPtr<IfDeviceInfo> info = deviceOf(m_app, device);
    if (!info)
        return;
    info->setOnline(enable);
    if (enable)
        info->setName(name.isEmpty() ? QStringLiteral("DVR") : name);
}

void QArchiveStorageControllerFile::check(int, IfArchiveCheck* cmd)
{
    cmd->res().exists = m_storage && m_storage->exists(cmd->req().path);
    cmd->setResult(true);
}

void QArchiveStorageControllerFile::getStatus(int, IfArchiveGetStatus* cmd)
{
    QArchiveGetStatusRes& res = cmd->res();
    res.path = m_state.path();
    res.isBusy = m_state.isBusy();
    res.isOpen = m_state.isOpen();
    res.isReadOnly = m_state.isReadOnly();
    res.isRecOk = m_state.isRecOk();
    res.status = m_state.message();
    res.time1 = m_state.time1();
    res.time2 = m_state.time2();
    res.archiveSize = m_state.archiveSize();
    res.freeBytes = m_state.freeBytes();
    res.freePercent = m_state.freePercent();
    cmd->setResult(true);
}

void QArchiveStorageControllerFile::cancelOperation(int, IfArchiveCancelOperation* cmd)
{
    m_state.setCancelRequested(true);
    cmd->setResult(true);
}
