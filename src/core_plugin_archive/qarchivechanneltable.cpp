// The channel table of the storage controller: the recorded channels with their writers, playback
// streams and maps, their settings in the connection's group "ArchiveStorage", and the channel
// commands of the storage object.

#include "archive/qarchivemessages.h"
#include "app/qsettingswrites.h"
#include "texts/qstringhelpers.h"
#include "ifapp.h"
#include "interfaces/ifarchiveplugin.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifsettings.h"
#include "qarchivechannelwriter.h"
#include "qarchivelocalstream.h"
#include "qarchivestoragecontroller.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QBitArray>
#include <QtCore/QObject>
#include <QtXml/QDomDocument>

#include <algorithm>
#include <limits>

namespace {

// A channel's writer settings, to make it again as it was when its change cannot be saved.
struct WriterSettings
{
    explicit WriterSettings(const QArchiveChannelWriter* writer)
        : stream(writer ? writer->stream() : 0)
        , mode(writer ? writer->recordMode() : 0)
        , disconnect(writer && writer->disconnect())
        , queueSize(writer ? writer->queueSize() : 0)
        , keyOnly(writer && writer->keyOnly())
    {
    }
    const int stream;
    const int mode;
    const bool disconnect;
    const qint64 queueSize;
    const bool keyOnly;
};

QIfPtr<IfDeviceInfo> findDevice(IfApp* app, const QString& device)
{
    IfDeviceManager* devices = app ? app->devices() : nullptr;
    IfDeviceInfo* info = nullptr;
    if (!devices || !devices->device(device, &info) || !info)
        return QIfPtr<IfDeviceInfo>();
    return QIfPtr<IfDeviceInfo>::adopt(info);
}

// The channel item's word while the media files hold recordings under its number: the hardware
// manager gives the number to no other device meanwhile. The archive mask is no sign of them, as
// every camera's own bit is in it.
void markRecorded(IfApp* app, const QString& id, bool recorded)
{
    QChannelInfo info;
    if (!info.parse(id) || info.number < 0)
        return;
    const QIfPtr<IfDeviceInfo> device = findDevice(app, info.device);
    if (!device || device->itemProperties(info.type, info.number).contains(QStringLiteral("recorded")) == recorded)
        return;
    if (recorded)
        device->addItemProperty(info.type, info.number, QStringLiteral("recorded"));
    else
        device->removeItemProperty(info.type, info.number, QStringLiteral("recorded"));
}

qint32 clampToInt(qint64 value)
{
    return qint32(std::min<qint64>(std::max<qint64>(value, 0), std::numeric_limits<qint32>::max()));
}

} // namespace

QStringList QArchiveStorageController::channelIds() const
{
    QStringList ids;
    for (const auto& entry : m_channels)
        ids << entry.first;
    return ids;
}

QArchiveChannelWriter* QArchiveStorageController::channelWriter(const QString& id) const
{
    const auto it = m_channels.find(id);
    return it == m_channels.end() ? nullptr : it->second.writer.get();
}

QArchiveLocalStream* QArchiveStorageController::channelStream(const QString& id) const
{
    const auto it = m_channels.find(id);
    return it == m_channels.end() ? nullptr : it->second.stream.get();
}

std::unique_ptr<QArchiveChannelWriter> QArchiveStorageController::makeWriter(const QString& id, int stream,
    int mode, bool disconnect, qint64 queueSize, bool keyOnly, std::shared_ptr<QArchiveRecordRequests> requests)
{
    const int size = int(std::min<qint64>(std::max<qint64>(queueSize, 0), std::numeric_limits<int>::max()));
    return std::make_unique<QArchiveChannelWriter>(
        m_app, m_storage, id, m_queue, stream, mode, disconnect, size, keyOnly, m_clock, std::move(requests));
}

// The register makes a device it is asked for by reference, so names and titles are read through
// the lookups that leave it unchanged: an unknown device has no name and is "DVR".
void QArchiveStorageController::storeDeviceName(const QString& id)
{
    const QString device = QChannelInfo(id).device;
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    const QString name = devices ? devices->deviceText(device) : QString();
    m_storage->setDeviceName(device, name.isEmpty() ? QStringLiteral("DVR") : name);
}

QString QArchiveStorageController::channelTitle(const QString& id) const
{
    QChannelInfo info;
    if (!info.parse(id))
        return QString();
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    return devices ? devices->channelName(info.device, info.type, info.number) : QString();
}

bool QArchiveStorageController::createChannel(
    const QString& id, int stream, int mode, bool disconnect, qint64 queueSize, bool keyOnly)
{
    Q_ASSERTL(checkChannelId(id));
    if (m_channels.count(id) || !m_storage)
        return false;
    storeDeviceName(id);
    if (!m_storage->addChannel(id, channelTitle(id), -1))
        return false;
    setChannelArchived(id, true);
    Channel channel;
    channel.requests = std::make_shared<QArchiveRecordRequests>();
    channel.writer = makeWriter(id, stream, mode, disconnect, queueSize, keyOnly, channel.requests);
    channel.stream = std::make_unique<QArchiveLocalStream>(
        m_app, m_storage, id, m_queue, m_player, channel.writer.get());
    channel.map = std::make_unique<QArchiveLocalMap>(m_app, m_storage, id, m_queue, m_player);
    m_channels.emplace(id, std::move(channel));
    return true;
}

bool QArchiveStorageController::updateChannel(
    const QString& id, int stream, int mode, bool disconnect, qint64 queueSize, bool keyOnly)
{
    const auto it = m_channels.find(id);
    if (it == m_channels.end())
        return false;
    Channel& channel = it->second;
    QArchiveChannelWriter* old = channel.writer.get();
    if (old->stream() == stream && old->recordMode() == mode && old->disconnect() == disconnect
        && old->queueSize() == queueSize && old->keyOnly() == keyOnly)
        return true;
    storeDeviceName(id);
    m_storage->addChannel(id, channelTitle(id), -1);
    channel.stream->setWriter(nullptr);
    channel.writer.reset();
    // The requests stay the channel's: the scheduler's task records on through the new writer.
    channel.writer = makeWriter(id, stream, mode, disconnect, queueSize, keyOnly, channel.requests);
    channel.stream->setWriter(channel.writer.get());
    return true;
}

bool QArchiveStorageController::removeChannel(const QString& id)
{
    const auto it = m_channels.find(id);
    if (it == m_channels.end())
        return false;
    // The writer first: its last frames still reach the storage.
    it->second.stream->setWriter(nullptr);
    it->second.writer.reset();
    it->second.stream.reset();
    it->second.map.reset();
    m_channels.erase(it);
    m_storage->removeChannel(id);
    // Its recordings keep the number from new cameras while the archive holds them.
    setChannelArchived(id, keepsRecordings(id));
    return true;
}

bool QArchiveStorageController::keepsRecordings(const QString& id) const
{
    return m_storage && QChannelInfo(id).device == m_device && m_storage->hasRecordings(id);
}

void QArchiveStorageController::markKeptChannels()
{
    if (!m_storage || !m_storage->isOpen())
        return;
    for (const QString& id : m_storage->channels()) {
        if (m_channels.count(id)) {
            if (QChannelInfo(id).device == m_device)
                markRecorded(m_app, id, m_storage->hasRecordings(id));
            continue;
        }
        const bool kept = m_storage->hasRecordings(id);
        // The ring has reused the last file: the number is free again.
        if (!kept)
            m_storage->removeChannel(id);
        // Only the local device's numbers are handed to cameras; other devices are not looked up,
        // since the register would make a device it is asked for.
        if (QChannelInfo(id).device == m_device)
            setChannelArchived(id, kept);
    }
}

void QArchiveStorageController::setChannelArchived(const QString& id, bool on)
{
    QChannelInfo info;
    if (!info.parse(id))
        return;
    const QIfPtr<IfDeviceInfo> device = findDevice(m_app, info.device);
    if (!device || info.number < 0)
        return;
    QBitArray bits = device->mask(info.type, 2, m_player);
    if (bits.size() < info.number + 1)
        bits.resize(info.number + 1);
    bits.setBit(info.number, on);
    device->setMask(info.type, bits, 2, m_player);
    markRecorded(m_app, id, on && keepsRecordings(id));
}

bool QArchiveStorageController::saveChannels()
{
    // Without the connection's group nothing is kept, as before it could fail.
    if (!m_settings)
        return true;
    QStringList channels;
    QVariantList streams, records, disconnect, queueSize, keyOnly;
    for (const auto& entry : m_channels) {
        const QArchiveChannelWriter* writer = entry.second.writer.get();
        channels << entry.first;
        streams << writer->stream();
        records << writer->recordMode();
        disconnect << writer->disconnect();
        queueSize << writer->queueSize();
        keyOnly << writer->keyOnly();
    }
    m_settings->setValue(QStringLiteral("path"), m_path);
    m_settings->setValue(QStringLiteral("channels"), channels);
    m_settings->setValue(QStringLiteral("streams"), streams);
    m_settings->setValue(QStringLiteral("records"), records);
    m_settings->setValue(QStringLiteral("disconnect"), disconnect);
    m_settings->setValue(QStringLiteral("queueSize"), queueSize);
    m_settings->setValue(QStringLiteral("keyOnly"), keyOnly);
    return m_settings->sync();
}

bool QArchiveStorageController::loadChannels()
{
    const auto list = [this](const char* key) {
        const QVariant value = m_settings ? m_settings->value(QString::fromLatin1(key)) : QVariant();
        // An INI file keeps a list of one text as that text alone.
        if (value.type() == QVariant::String)
            return value.toString().isEmpty() ? QVariantList() : QVariantList { value };
        return value.toList();
    };
    const QVariantList channels = list("channels");
    const QVariantList streams = list("streams");
    const QVariantList records = list("records");
    const QVariantList disconnect = list("disconnect");
    const QVariantList queueSize = list("queueSize");
    const QVariantList keyOnly = list("keyOnly");
    const int count = channels.size();
    bool equal = Q_ASSERTL(streams.size() == count);
    equal = Q_ASSERTL(records.size() == count) && equal;
    equal = Q_ASSERTL(disconnect.size() == count) && equal;
    equal = Q_ASSERTL(queueSize.size() == count) && equal;
    equal = Q_ASSERTL(keyOnly.size() == count) && equal;
    if (!equal)
        return false;
    for (int i = 0; i < count; ++i)
        createChannel(channels[i].toString(), streams[i].toInt(), records[i].toInt(), disconnect[i].toBool(),
            queueSize[i].toLongLong(), keyOnly[i].toBool());
    return true;
}

void QArchiveStorageController::clearChannels()
{
    for (auto& entry : m_channels) {
        entry.second.stream->setWriter(nullptr);
        entry.second.writer.reset();
        entry.second.stream.reset();
        entry.second.map.reset();
    }
    m_channels.clear();
}

QString QArchiveStorageController::channelProblem(const QString& id, Channel* channel, qint64 now)
{
    const QArchiveChannelWriter* writer = channel->writer.get();
    // A picture is due of a channel whose camera is there while it is asked to record every picture,
    // or those of an event while the camera's pictures carry the event's marker; none is due of a
    // channel asked for nothing.
    const int mode = effectiveRecordMode(*channel->requests, now);
    const bool wanted = writer && writer->hasChannel() && !writer->isCameraGone()
        && (mode == IfArchivePlugin::RecModeAllFrames
            || (mode == IfArchivePlugin::RecModeDVR && writer->lastArrivalMarked()));
    if (!wanted) {
        channel->wantedSince = 0;
        return QString();
    }
    if (channel->wantedSince == 0)
        channel->wantedSince = now;
    const qint64 bound = RecordBoundMs + writer->queueLength() * 1000;
    // A camera that sends nothing says so in its own state.
    if (writer->isSubscribed() && now - writer->lastArrival() > bound)
        return QString();
    if (now - std::max(writer->lastWritten(), channel->wantedSince) <= bound)
        return QString();
    QString reason;
    if (!writer->hasStorageWriter())
        reason = QObject::tr("the archive has no writer for it");
    else if (writer->effectiveMode() > mode)
        reason = QObject::tr("its writer is not asked to record");
    else if (!writer->isSubscribed())
        reason = QObject::tr("its writer takes no pictures from the camera");
    else if (writer->lastWriteRefused())
        reason = QObject::tr("the archive refuses its pictures");
    else
        reason = QObject::tr("its pictures are not written");
    const QString title = channelTitle(id);
    return QObject::tr("Not recording %1: %2, no picture written for over %3 s while its camera sends them.")
        .arg(title.isEmpty() ? id : QStringLiteral("%1 (%2)").arg(title, id), reason)
        .arg(bound / 1000);
}

void QArchiveStorageController::checkRecording()
{
    const qint64 now = m_clock.now();
    QStringList problems;
    for (auto& entry : m_channels) {
        Channel& channel = entry.second;
        const QString problem = channelProblem(entry.first, &channel, now);
        if (problem != channel.problem) {
            if (!problem.isEmpty())
                warning(problem);
            else
                info(QObject::tr("Channel %1 records again.").arg(entry.first));
        }
        channel.problem = problem;
        if (!problem.isEmpty())
            problems << problem;
    }
    m_state.setChannelProblem(problems.join(QLatin1Char(' ')));
    if (m_storage && m_storage->isOpen())
        m_check.schedule(RecordCheckMs);
}

void QArchiveStorageController::notifyChannelListChanged()
{
    IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
    IfArchiveNotifyChannelListChanged* msg = nullptr;
    if (!Q_VERIFY(messages && messages->create(&msg) && msg))
        return;
    const QIfPtr<IfArchiveNotifyChannelListChanged> held
        = QIfPtr<IfArchiveNotifyChannelListChanged>::adopt(msg);
    if (!m_proxy || !m_proxy->isConnected())
        return;
    IfObjectManager* objects = m_app->objects();
    IfObjectProxyService* service = nullptr;
    if (objects
        && objects->object(m_storageObject, IfObjectProxyService::IID, reinterpret_cast<void**>(&service))
        && service) {
        const QIfPtr<IfObjectProxyService> object = QIfPtr<IfObjectProxyService>::adopt(service);
        object->post(msg);
    }
}

void QArchiveStorageController::addChannel(int, IfArchiveAddChannel* cmd)
{
    const QArchiveChannelInfo& info = cmd->req().info;
    if (!QChannelInfo().parse(info.id)) {
        refuse(cmd, QObject::tr("Not a channel: %1").arg(QStringHelpers::shownText(info.id)));
        return;
    }
    if (!m_storage || !m_storage->isOpen()) {
        refuse(cmd, QObject::tr("The local archive is not open."));
        return;
    }
    const QString id = archiveChannelId(info.id);
    const auto it = m_channels.find(id);
    const bool existed = it != m_channels.end();
    const WriterSettings was(existed ? it->second.writer.get() : nullptr);
    const bool done = existed ? updateChannel(id, info.streamNumber, info.recMode, info.disconnectDVR,
                                    info.bufferSize, info.bufferIFrames)
                              : createChannel(id, info.streamNumber, info.recMode, info.disconnectDVR,
                                    info.bufferSize, info.bufferIFrames);
    // A channel its file cannot keep (a full disk) would record unlike its settings at the next
    // start: it is undone and the command refused with the reason.
    if (done && !saveChannels()) {
        if (existed)
            updateChannel(id, was.stream, was.mode, was.disconnect, was.queueSize, was.keyOnly);
        else
            removeChannel(id);
        saveChannels();
        refuse(cmd, QSettingsWrites::refusal(QObject::tr("The channel %1").arg(id), m_settings.get()));
        return;
    }
    notifyChannelListChanged();
    if (done)
        cmd->setResult(true);
    else
        refuse(cmd, QObject::tr("The channel %1 could not be added to the archive.").arg(id));
}

void QArchiveStorageController::delChannel(int, IfArchiveDelChannel* cmd)
{
    // Nothing removed is no success: the caller's channel was never recorded here.
    if (!QChannelInfo().parse(cmd->req().id)) {
        refuse(cmd, QObject::tr("Not a channel: %1").arg(QStringHelpers::shownText(cmd->req().id)));
        return;
    }
    const QString id = archiveChannelId(cmd->req().id);
    const auto it = m_channels.find(id);
    if (it == m_channels.end()) {
        refuse(cmd, QObject::tr("The channel %1 is not in the local archive.").arg(id));
        return;
    }
    const WriterSettings was(it->second.writer.get());
    removeChannel(id);
    if (!saveChannels()) {
        createChannel(id, was.stream, was.mode, was.disconnect, was.queueSize, was.keyOnly);
        saveChannels();
        refuse(cmd, QSettingsWrites::refusal(QObject::tr("The channel %1").arg(id), m_settings.get()));
        return;
    }
    notifyChannelListChanged();
    cmd->setResult(true);
}

void QArchiveStorageController::getChannel(int, IfArchiveGetChannel* cmd)
{
    const QString id = archiveChannelId(cmd->req().id);
    if (const QArchiveChannelWriter* writer = channelWriter(id)) {
        QArchiveChannelInfo& info = cmd->res().info;
        info.id = writer->channelId();
        info.streamNumber = writer->stream();
        info.recMode = writer->recordMode();
        info.bufferSize = clampToInt(writer->queueLength());
        info.bufferIFrames = writer->keyOnly();
        info.allocatedMemory = clampToInt(writer->allocatedMemory());
        info.elementsInQueue = writer->elementsInQueue();
    }
    cmd->setResult(true);
}

void QArchiveStorageController::getChannels(int, IfArchiveGetChannelList* cmd)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    root.setAttribute(QStringLiteral("text"), QStringLiteral("Video"));
    document.appendChild(root);
    const QStringList ids = channelIds(); // in text order
    QStringList devices;
    for (const QString& id : qAsConst(ids))
        devices << QChannelInfo(id).device;
    devices.removeDuplicates();
    std::sort(devices.begin(), devices.end());
    for (const QString& device : qAsConst(devices)) {
        QDomElement deviceItem = document.createElement(QStringLiteral("item"));
        deviceItem.setAttribute(
            QStringLiteral("text"), m_storage ? m_storage->deviceName(device) : QString());
        deviceItem.setAttribute(QStringLiteral("icon"), device);
        root.appendChild(deviceItem);
        for (const QString& id : qAsConst(ids)) {
            if (QChannelInfo(id).device != device)
                continue;
            const QString object = archivePlayerObject(id, m_player);
            QDomElement item = document.createElement(QStringLiteral("item"));
            item.setAttribute(QStringLiteral("text"), m_storage ? m_storage->channelName(id) : QString());
            item.setAttribute(QStringLiteral("object"), object);
            item.setAttribute(QStringLiteral("icon"), object);
            deviceItem.appendChild(item);
        }
    }
    cmd->res().channels = document.toString(1);
    cmd->setResult(true);
}
