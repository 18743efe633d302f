#include "qhardwareaudiobackchannelhelper.h"

#include "ifapp.h"
#include "interfaces/ifaudiobackmixer.h"
#include "ifiomanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/iftask.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <algorithm>

namespace {

const QString kPredefinedSounds = QStringLiteral("predefinedSounds");

// The helper's own queue when it can time tasks, else "mainThread".
IfTaskScheduler* schedulerOf(IfTaskQueue* queue, IfApp* app)
{
    IfTaskScheduler* scheduler = nullptr;
    if (queue && queue->queryInterface(IfTaskScheduler::IID, reinterpret_cast<void**>(&scheduler)) && scheduler)
        return scheduler;
    return app ? app->mainThread() : nullptr;
}

} // namespace

QHardwareAudioBackChannelHelper::QHardwareAudioBackChannelHelper(const QString& hardwareId, int hardwareChannel,
    IfApp* app, IfTaskQueue* queue, IfHardwareManager* hardwareManager)
    : QHardwareChannelHelper(hardwareId, QStringLiteral("audioback"), hardwareChannel, app, queue, hardwareManager)
    , m_callbacks(queue)
    , m_scheduler(schedulerOf(queue, app))
{
    m_nameEditable = true;
    m_configView = QStringLiteral("HardwareBackChannelConfigView");
    setLogViewEnabled(false);
}

QHardwareAudioBackChannelHelper::~QHardwareAudioBackChannelHelper()
{
    abandonPlays();
    m_audioBackService.reset();
    m_callbacks.disconnectAll();
    m_audioBackChannel.reset();
}

void QHardwareAudioBackChannelHelper::registerHandlers()
{
    QHardwareChannelHelper::registerHandlers();
    // clang-format off
    Q_VERIFY(m_proxy.registerHandlerForAdmin(this,&QHardwareAudioBackChannelHelper::audioBackGetSounds));
    Q_VERIFY(m_proxy.registerHandlerForAdmin(this,&QHardwareAudioBackChannelHelper::audioBackAddSound));
    Q_VERIFY(m_proxy.registerHandlerForAdmin(this,&QHardwareAudioBackChannelHelper::audioBackGetSound));
    Q_VERIFY(m_proxy.registerHandlerForAdmin(this,&QHardwareAudioBackChannelHelper::audioBackRemoveSound));
    Q_VERIFY(m_proxy.registerHandlerForChannel(m_channelType,m_deviceChannel,this,&QHardwareAudioBackChannelHelper::audioBackPlaySound));
    // clang-format on
    if (!isStarted())
        return;
    m_audioBackService = lookup<IfAudioBackChannelService>();
    // The mixer is what plays the sounds.
    if (m_audioBackService)
        m_audioBackService->setMixing(true);
    m_audioBackChannel = lookup<IfAudioBackChannel>();
    if (m_audioBackChannel && m_audioBackChannel->sessionNotify())
        m_callbacks.connectEmpty(
            m_audioBackChannel->sessionNotify(), this, &QHardwareAudioBackChannelHelper::onChannelStateChanged);
}

void QHardwareAudioBackChannelHelper::releaseServices()
{
    abandonPlays();
    m_audioBackService.reset();
    m_callbacks.disconnectAll();
    m_audioBackChannel.reset();
}

void QHardwareAudioBackChannelHelper::abandonPlays()
{
    std::vector<QIfPtr<QHardwareCmdWait>> plays;
    plays.swap(m_plays);
    for (const QIfPtr<QHardwareCmdWait>& wait : plays)
        wait->abandon();
}

void QHardwareAudioBackChannelHelper::loadSettings()
{
    QHardwareChannelHelper::loadSettings();
    if (!Q_ASSERTL(m_settings))
        return;
    const QVariantMap stored = m_settings->value(kPredefinedSounds).toMap();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        const QVariantList entry = it.value().toList();
        QAudioBackSound sound;
        sound.data = entry.value(0).toByteArray();
        sound.frequency = entry.value(1).toInt();
        if (!sound.data.isEmpty() && sound.frequency > 0)
            m_sounds.insert(it.key(), sound);
    }
}

void QHardwareAudioBackChannelHelper::saveSounds()
{
    if (!m_settings)
        return;
    QVariantMap stored;
    for (auto it = m_sounds.constBegin(); it != m_sounds.constEnd(); ++it)
        stored.insert(it.key(), QVariantList { it.value().data, it.value().frequency });
    m_settings->setValue(kPredefinedSounds, stored);
}

void QHardwareAudioBackChannelHelper::onChannelStateChanged()
{
    if (!m_audioBackChannel)
        return;
    const bool active = m_audioBackChannel->hasSessions();
    if (active == m_active)
        return;
    m_active = active;
    m_stateNotify.notify(nullptr, 0);
}

void QHardwareAudioBackChannelHelper::audioBackGetSounds(int, IfAudioBackGetSounds* cmd)
{
    // QMap keeps its keys in QString order.
    cmd->res().sounds = m_sounds.keys();
    cmd->setResult(true);
}

void QHardwareAudioBackChannelHelper::audioBackAddSound(int, IfAudioBackAddSound* cmd)
{
    const QAudioBackAddSoundReq& req = cmd->req();
    // A frequency the mixer cannot play would also be dropped at the next load.
    if (m_sounds.contains(req.name) || req.data.isEmpty() || req.frequency < IfAudioBackMixer::MinFrequency
        || req.frequency > IfAudioBackMixer::MaxFrequency) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    m_sounds.insert(req.name, QAudioBackSound { req.frequency, req.data });
    saveSounds();
    cmd->setResult(true);
}

void QHardwareAudioBackChannelHelper::audioBackGetSound(int, IfAudioBackGetSound* cmd)
{
    const auto it = m_sounds.constFind(cmd->req().name);
    if (it == m_sounds.constEnd()) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    cmd->res().name = it.key();
    cmd->res().data = it.value().data;
    cmd->res().frequency = it.value().frequency;
    cmd->setResult(true);
}

void QHardwareAudioBackChannelHelper::audioBackRemoveSound(int, IfAudioBackRemoveSound* cmd)
{
    if (m_sounds.remove(cmd->req().name) == 0) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    saveSounds();
    cmd->setResult(true);
}

void QHardwareAudioBackChannelHelper::audioBackPlaySound(int, IfAudioBackPlaySound* cmd)
{
    const auto it = m_sounds.constFind(cmd->req().name);
    if (it == m_sounds.constEnd()) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    play(it.value(), cmd);
}

void QHardwareAudioBackChannelHelper::play(const QAudioBackSound& sound, IfCmdBase* cmd)
{
    Q_ASSERTL(!sound.data.isEmpty());
    IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
    IfAudioBackDataCmd* raw = nullptr;
    if (!messages || !messages->create(&raw) || !raw || !m_scheduler) {
        if (raw)
            raw->release();
        cmd->setResult(false);
        return;
    }
    const QIfPtr<IfAudioBackDataCmd> data = QIfPtr<IfAudioBackDataCmd>::adopt(raw);
    data->req().maxBufferSize = sound.data.size();
    data->req().frequency = sound.frequency;
    data->req().codec = 0;
    data->req().sessionId = QString::fromLatin1(PlaySessionId);
    data->req().data = sound.data;
    // The back channel checks the player's own rights.
    data->setUser(cmd->user());

    m_plays.erase(std::remove_if(m_plays.begin(), m_plays.end(),
                      [](const QIfPtr<QHardwareCmdWait>& w) { return w->isFinished(); }),
        m_plays.end());
    const QIfPtr<IfCmdBase> original(cmd);
    const QIfPtr<QHardwareCmdWait> wait(new QHardwareCmdWait(
        m_scheduler, data.get(), PlayTimeoutMsec, cmd,
        [original](IfCmdBase* done) {
            if (done->state() == IfCmdBase::Success)
                original->setResult(true);
            else
                original->setError(done->state());
        },
        m_app->log()));
    m_plays.push_back(wait);
    wait->start(m_audioBackChannel.get());
}
