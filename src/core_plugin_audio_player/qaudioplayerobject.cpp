#include "qaudioplayerobject.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "channels/qaudiobackchannelobserver.h"
#include "qaudioplayer.h"
#include "callbacks/qcorecallbackqueued.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

namespace {

const char* const BackChannelType = "audioback";
const char* const BeepSource = "beep";
constexpr int BeepSamples = 44100;
constexpr int BeepRate = 44100;
// 2 pi x 400 Hz.
constexpr double BeepOmega = 2513.2741228718346;
constexpr int FrameMaxDelayMsec = 200;

QString key(const char* name, const QString& deviceId) { return QLatin1String(name) + deviceId; }

QStringList sortedUnique(QStringList names)
{
    names.removeAll(QString());
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

QAudioPlayerObject::QAudioPlayerObject(const QString& deviceId, int channelNumber, bool publishToDevice)
    : m_deviceId(deviceId)
    , m_channelNumber(channelNumber)
    , m_publishToDevice(publishToDevice)
{
}

QAudioPlayerObject::~QAudioPlayerObject()
{
    // Normally stop and exit have run; this only keeps a forgotten stop from leaving subscriptions.
    if (m_observer || m_player)
        stop();
    exit();
}

bool QAudioPlayerObject::init(IfApp* app, IfTaskScheduler* scheduler)
{
    m_app = app;
    m_scheduler = scheduler;
    m_frameCallbacks.reset(new QCoreCallback(scheduler));
    m_stateCallbacks.reset(new QCoreCallback(scheduler));
    m_device.reset();
    IfDeviceManager* devices = app ? app->devices() : nullptr;
    return devices && devices->device(m_deviceId, m_device.out()) && m_device;
}

IfAudioBackChannel* QAudioPlayerObject::backChannel() const
{
    return m_observer ? m_observer->audioBackChannel() : nullptr;
}

IfAudioBackChannelService* QAudioPlayerObject::backChannelService() const
{
    return m_observer ? m_observer->audioBackChannelService() : nullptr;
}

bool QAudioPlayerObject::start()
{
    if (!Q_ASSERTL(m_app && m_scheduler && m_device && m_frameCallbacks && m_stateCallbacks))
        return false;
    if (m_observer)
        return true;
    m_observer.reset(new QAudioBackChannelObserver(m_scheduler, m_deviceId));
    // Registered before binding: the first command may arrive as soon as the channel is bound.
    QAudioBackChannelObserver* o = m_observer.get();
    Q_VERIFY(o->registerHandlerForAdmin(this, &QAudioPlayerObject::GetDevices));
    Q_VERIFY(o->registerHandlerForAdmin(this, &QAudioPlayerObject::SetDevice));
    Q_VERIFY(o->registerHandlerForAdmin(this, &QAudioPlayerObject::GetDevice));
    Q_VERIFY(o->registerHandlerForAdmin(this, &QAudioPlayerObject::GetVolume));
    Q_VERIFY(o->registerHandlerForAdmin(this, &QAudioPlayerObject::SetVolume));
    Q_VERIFY(o->registerHandlerForAdmin(this, &QAudioPlayerObject::GetMuted));
    Q_VERIFY(o->registerHandlerForAdmin(this, &QAudioPlayerObject::SetMuted));
    Q_VERIFY(o->registerHandlerForAdmin(this, &QAudioPlayerObject::SetPlayedAudioChannels));
    Q_VERIFY(o->registerHandlerForAdmin(this, &QAudioPlayerObject::GetPlayedAudioChannels));
    Q_VERIFY(o->registerHandlerForAdmin(this, &QAudioPlayerObject::EnablePlayedAudioChannels));
    Q_VERIFY(o->registerHandlerForAdmin(this, &QAudioPlayerObject::PlayBeep));

    const QString name = m_device->channelObject(QLatin1String(BackChannelType), m_channelNumber);
    // Without the channel (or one that cannot mix) there is nothing to feed and nothing to play from.
    const bool bound = m_observer->connectEx(m_app->objects(), name) && backChannel() && backChannelService();
    IfAudioSource* source = bound ? backChannelService()->audioSource() : nullptr;
    if (!Q_VERIFY(bound && source)) {
        m_observer->disconnect();
        m_observer.reset();
        return false;
    }
    backChannelService()->setMixing(true);
    m_stateCallbacks->connectEmpty(backChannel()->sessionNotify(), this, &QAudioPlayerObject::updatePlayback);
    m_player.reset(new QAudioPlayer(m_app, source));
    if (m_publishToDevice)
        publishToDevice(true);
    return true;
}

bool QAudioPlayerObject::load()
{
    if (!m_player)
        return false;
    IfSettingsManagerEx* settingsManager = m_app ? m_app->settings() : nullptr;
    IfSettings* settings = settingsManager ? settingsManager->coreSettings() : nullptr;
    if (settings) {
        m_player->setDevice(
            settings->value(key("player.device.", m_deviceId), m_player->deviceName()).toString());
        m_player->setVolume(settings->value(key("player.volume.", m_deviceId), m_player->volume()).toInt());
        m_playedChannels = settings->value(key("player.channels.", m_deviceId), QStringList()).toStringList();
        m_muted = settings->value(key("player.muted.", m_deviceId), false).toBool();
    }
    publishDeviceName();
    if (m_muted)
        stopAllAudioChannels();
    else
        applyPlayedChannels(m_playedChannels);
    // The output follows what is received from now on, and subscribers learn the restored choice.
    updatePlayback();
    return true;
}

bool QAudioPlayerObject::store(IfCmdBase* command)
{
    if (!m_player)
        return true;
    IfSettingsManagerEx* settingsManager = m_app ? m_app->settings() : nullptr;
    IfSettings* settings = settingsManager ? settingsManager->coreSettings() : nullptr;
    if (!settings)
        return true;
    // What the file cannot take is set back in the group as the file keeps it.
    if (QSettingsWrites::storeValues(settings,
            { { key("player.device.", m_deviceId), m_player->deviceName() },
                { key("player.volume.", m_deviceId), m_player->volume() },
                { key("player.channels.", m_deviceId), m_playedChannels },
                { key("player.muted.", m_deviceId), m_muted } }))
        return true;
    if (command)
        command->setError(
            IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The audio player settings"), settings));
    return false;
}

bool QAudioPlayerObject::stop()
{
    if (m_stateCallbacks)
        m_stateCallbacks->disconnectAll();
    if (IfAudioBackChannelService* service = backChannelService())
        service->setMixing(false);
    stopAllAudioChannels();
    if (m_publishToDevice && m_player)
        publishToDevice(false);
    m_player.reset();
    if (m_observer) {
        m_observer->disconnect();
        m_observer.reset();
    }
    return true;
}

bool QAudioPlayerObject::exit()
{
    if (m_frameCallbacks)
        m_frameCallbacks->disconnectAll();
    if (m_stateCallbacks)
        m_stateCallbacks->disconnectAll();
    m_frameCallbacks.reset();
    m_stateCallbacks.reset();
    return true;
}

void QAudioPlayerObject::GetDevices(int, IfAudioGetDevices* command)
{
    if (!m_player) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    command->res().devices = m_player->devices();
    command->setResult(true);
}

void QAudioPlayerObject::SetDevice(int, IfAudioSetDevice* command)
{
    if (!m_player) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    // A choice the file cannot keep is undone: the next start would find the old one.
    const QString before = m_player->deviceName();
    m_player->setDevice(command->req().device);
    if (!store(command)) {
        m_player->setDevice(before);
        return;
    }
    publishDeviceName();
    command->setResult(true);
}

void QAudioPlayerObject::GetDevice(int, IfAudioGetDevice* command)
{
    if (!m_player) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    command->res().device = m_player->deviceName();
    command->setResult(true);
}

void QAudioPlayerObject::GetVolume(int, IfAudioGetVolume* command)
{
    if (!m_player) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    command->res().volume = m_player->volume();
    command->setResult(true);
}

void QAudioPlayerObject::SetVolume(int, IfAudioSetVolume* command)
{
    if (!m_player) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    const int before = m_player->volume();
    m_player->setVolume(command->req().volume);
    if (!store(command)) {
        m_player->setVolume(before);
        return;
    }
    command->setResult(true);
}

void QAudioPlayerObject::GetMuted(int, IfAudioGetMuted* command)
{
    command->res().muted = m_muted;
    command->setResult(true);
}

void QAudioPlayerObject::SetMuted(int, IfAudioSetMuted* command)
{
    const bool muted = command->req().muted;
    if (muted != m_muted) {
        applyMuted(muted);
        if (!store(command)) {
            applyMuted(!muted);
            return;
        }
    }
    command->setResult(true);
}

void QAudioPlayerObject::applyMuted(bool muted)
{
    m_muted = muted;
    if (m_muted)
        stopAllAudioChannels();
    else
        applyPlayedChannels(m_playedChannels);
    updatePlayback();
}

bool QAudioPlayerObject::changePlayedChannels(const QStringList& sorted, IfCmdBase* command)
{
    if (sorted == m_playedChannels)
        return true;
    const QStringList before = m_playedChannels;
    const auto apply = [this](const QStringList& channels) {
        m_playedChannels = channels;
        if (m_muted)
            stopAllAudioChannels();
        else
            applyPlayedChannels(m_playedChannels);
        updatePlayback();
    };
    apply(sorted);
    if (store(command))
        return true;
    apply(before);
    return false;
}

void QAudioPlayerObject::SetPlayedAudioChannels(int, IfAudioSetPlayedChannels* command)
{
    if (changePlayedChannels(sortedUnique(command->req().channelIds), command))
        command->setResult(true);
}

void QAudioPlayerObject::GetPlayedAudioChannels(int, IfAudioGetPlayedChannels* command)
{
    command->res().channelIds = m_playedChannels;
    command->res().muted = m_muted;
    command->setResult(true);
}

void QAudioPlayerObject::EnablePlayedAudioChannels(int, IfAudioEnablePlayedChannels* command)
{
    QSet<QString> set(m_playedChannels.begin(), m_playedChannels.end());
    for (const QString& name : command->req().channelIds) {
        if (command->req().enabled)
            set.insert(name);
        else
            set.remove(name);
    }
    if (changePlayedChannels(sortedUnique(QStringList(set.begin(), set.end())), command))
        command->setResult(true);
}

void QAudioPlayerObject::PlayBeep(int, IfAudioBackPlayBeep* command)
{
    if (!m_player) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    // The command succeeds whether or not the sound can be played.
    command->setResult(true);
    QIfPtr<IfFrame> beep;
    IfAudioBackChannelService* service = backChannelService();
    if (service && makeBeep(m_app->frameAllocator(), beep.out()) && beep)
        service->pushFrame(QLatin1String(BeepSource), beep.get(), beep->size());
}

bool QAudioPlayerObject::makeBeep(IfFrameAllocator* allocator, IfFrame** out)
{
    if (!out || !allocator || *out)
        return false;
    QIfPtr<IfFrame> frame;
    if (!allocator->allocateAudio(frame.out(), BeepSamples, BeepRate) || !frame || !frame->data()
        || frame->size() < BeepSamples * 2)
        return false;
    auto* samples = reinterpret_cast<qint16*>(frame->data());
    for (int i = 0; i < BeepSamples; ++i)
        samples[i] = qint16(std::trunc(std::sin(double(i % BeepRate) * BeepOmega / BeepRate) * 32767));
    *out = frame.detach();
    return true;
}

bool QAudioPlayerObject::startAudioChannel(const QString& name)
{
    if (name.isEmpty() || m_playingChannels.contains(name) || !m_app || !m_app->objects()
        || !m_frameCallbacks)
        return false;
    QIfPtr<IfAudioChannel> channel;
    if (!m_app->objects()->object(name, channel.out()) || !channel)
        return false;
    m_playingChannels.insert(name, channel);
    channel->rawActivate();
    m_frameCallbacks->connectFrame(
        channel->rawNotify(), this, &QAudioPlayerObject::onChannelFrame, name, FrameMaxDelayMsec);
    return true;
}

bool QAudioPlayerObject::stopAudioChannel(const QString& name)
{
    const auto it = m_playingChannels.find(name);
    if (name.isEmpty() || it == m_playingChannels.end())
        return false;
    const QIfPtr<IfAudioChannel> channel = it.value();
    m_playingChannels.erase(it);
    channel->rawRelease();
    if (m_frameCallbacks)
        m_frameCallbacks->disconnect(channel->rawNotify());
    return true;
}

void QAudioPlayerObject::stopAllAudioChannels()
{
    const QStringList names = m_playingChannels.keys();
    for (const QString& name : names)
        Q_VERIFY(stopAudioChannel(name));
}

void QAudioPlayerObject::applyPlayedChannels(const QStringList& channels)
{
    for (const QString& name : channels)
        if (!m_playingChannels.contains(name))
            startAudioChannel(name);
    const QStringList playing = m_playingChannels.keys();
    for (const QString& name : playing)
        if (!channels.contains(name))
            stopAudioChannel(name);
}

void QAudioPlayerObject::onChannelFrame(IfFrame* frame, QString name)
{
    IfAudioBackChannelService* service = backChannelService();
    if (!m_player || !frame || !service)
        return;
    service->pushFrame(name, frame, 2 * frame->size());
}

void QAudioPlayerObject::updatePlayback()
{
    IfAudioBackChannel* channel = backChannel();
    if (!m_player || !channel)
        return;
    if (channel->hasSessions() || !m_playingChannels.isEmpty())
        m_player->start();
    else
        m_player->stop();

    IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
    IfAudioPlayedChannelsNotify* created = nullptr;
    if (!messages || !messages->create(&created) || !created)
        return;
    const QIfPtr<IfAudioPlayedChannelsNotify> notify = QIfPtr<IfAudioPlayedChannelsNotify>::adopt(created);
    notify->data().channelIds = m_playedChannels;
    notify->data().muted = m_muted;
    m_observer->post(notify.get());
}

void QAudioPlayerObject::publishDeviceName()
{
    if (m_publishToDevice && m_device && m_player)
        m_device->setItemName(QLatin1String(BackChannelType), m_channelNumber, m_player->deviceName());
}

void QAudioPlayerObject::publishToDevice(bool on)
{
    if (!m_device)
        return;
    const QString type = QLatin1String(BackChannelType);
    if (on) {
        m_device->setMaskBit(type, m_channelNumber, true, 3, -1);
        m_device->addItemProperty(type, m_channelNumber, QStringLiteral("player"));
        m_device->setOnline(true);
        m_device->setItemName(type, m_channelNumber, m_player ? m_player->deviceName() : QString());
    } else {
        m_device->setMaskBit(type, m_channelNumber, false, 3, -1);
        m_device->setItemName(type, m_channelNumber, QString());
        m_device->removeItemProperty(type, m_channelNumber, QStringLiteral("player"));
    }
}
