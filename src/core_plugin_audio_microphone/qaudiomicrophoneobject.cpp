#include "qaudiomicrophoneobject.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "interfaces/ifuserex.h"
#include "qassert.h"
#include "channels/qaudiochannelobserver.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qcorecallbackqueued.h"

#include <limits>

namespace {

const char* const ChannelType = "audio";
const char* const LocalAudioDevice = "localAudio";
const char* const LogSource = "AudioMicrophone";
const char* const LogCategory = "Core";

QString key(const char* name, const QString& deviceId) { return QLatin1String(name) + deviceId; }

// Who sent a command, for the log: the login of a peer's user, "local" for an in-process sender.
QString senderName(IfMsgBase* message)
{
    IfUnknownObject* user = message ? message->user() : nullptr;
    if (!user)
        return QStringLiteral("local");
    const QIfPtr<IfUserEx> rights = QIfPtr<IfUnknownObject>(user).query<IfUserEx>();
    const QString name = rights ? rights->login() : QString();
    return name.isEmpty() ? QStringLiteral("unknown user") : name;
}

} // namespace

QAudioMicrophoneObject::QAudioMicrophoneObject(
    const QString& deviceId, int channelNumber, bool publishToDevice)
    : m_deviceId(deviceId)
    , m_channelNumber(channelNumber)
    , m_publishToDevice(publishToDevice)
{
}

QAudioMicrophoneObject::~QAudioMicrophoneObject()
{
    // Normally stop has run; this only keeps a forgotten stop from leaving a capture or references.
    if (m_audioChannelProxy || m_microphone)
        stop();
}

void QAudioMicrophoneObject::log(const QString& text) const
{
    if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
        appLog->info(text, QLatin1String(LogSource), QLatin1String(LogCategory));
}

bool QAudioMicrophoneObject::init(IfApp* app, IfTaskScheduler* scheduler)
{
    m_app = app;
    m_scheduler = scheduler;
    m_device.reset();
    IfDeviceManager* devices = app ? app->devices() : nullptr;
    if (!devices || !devices->device(m_deviceId, m_device.out()) || !m_device)
        return false;
    m_backChannelBufferFrames = 2;
    if (IfCmdLine* cmdLine = app->cmdLine()) {
        bool ok = false;
        const int frames
            = cmdLine->value(QStringLiteral("microphone.backchannelBuffSizeFrames"), 2).toInt(&ok);
        // Bounded, so that the announced buffer size cannot overflow.
        if (ok)
            m_backChannelBufferFrames = qBound(1, frames, 100);
    }
    return true;
}

bool QAudioMicrophoneObject::start()
{
    if (!Q_ASSERTL(m_app && m_scheduler && m_device))
        return false;
    if (m_audioChannelProxy)
        return true;
    m_microphone.reset(new QAudioMicrophone(m_app, this));
    m_audioChannelProxy.reset(new QAudioChannelObserver(m_scheduler, m_app, m_deviceId));
    m_callbacks.reset(new QCoreCallback(m_scheduler));

    // Always the workstation's own player, whatever device this microphone belongs to.
    const QChannelInfo backChannelInfo(QLatin1String(LocalAudioDevice), QStringLiteral("audioback"), 0, -1);
    m_localPlayer.reset();
    IfObjectManager* objects = m_app->objects();
    Q_VERIFY(objects && objects->object(backChannelInfo.name(), m_localPlayer.out()) && m_localPlayer);

    // Handlers first: the first command or activity change may come as soon as the channel is bound.
    QAudioChannelObserver* proxy = m_audioChannelProxy.get();
    Q_VERIFY(proxy->registerActivationHandler(this, &QAudioMicrophoneObject::onMicrophoneActivation));
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QAudioMicrophoneObject::GetDevices));
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QAudioMicrophoneObject::SetDevice));
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QAudioMicrophoneObject::GetDevice));
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QAudioMicrophoneObject::GetVolume));
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QAudioMicrophoneObject::SetVolume));
    // Talking through a back channel switches the operator-room microphone on: administrators only.
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QAudioMicrophoneObject::SetAudioChannel));
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QAudioMicrophoneObject::GetAudioChannel));
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QAudioMicrophoneObject::SetMicrophoneLocalPlayEnabled));
    Q_VERIFY(proxy->registerHandlerForAdmin(this, &QAudioMicrophoneObject::GetMicrophoneLocalPlayConfig));
    Q_VERIFY(proxy->connectEx(objects, m_device->channelObject(QLatin1String(ChannelType), m_channelNumber)));

    if (m_publishToDevice)
        publishToDevice(true);
    return true;
}

bool QAudioMicrophoneObject::load()
{
    if (!m_microphone)
        return false;
    IfSettingsManagerEx* manager = m_app ? m_app->settings() : nullptr;
    IfSettings* settings = manager ? manager->coreSettings() : nullptr;
    if (settings) {
        const QString device
            = settings->value(key("microphone.device.", m_deviceId), m_microphone->audioDevice()).toString();
        if (device != m_microphone->audioDevice())
            Q_VERIFY(m_microphone->setAudioDevice(device));
        m_microphone->setVolume(
            settings->value(key("microphone.volume.", m_deviceId), m_microphone->volume()).toInt());
        m_localPlay = settings->value(QStringLiteral("microphone.localPlay"), m_localPlay).toBool();
    }
    publishDeviceName();
    return true;
}

bool QAudioMicrophoneObject::store(IfCmdBase* command)
{
    if (!m_microphone)
        return true;
    IfSettingsManagerEx* manager = m_app ? m_app->settings() : nullptr;
    IfSettings* settings = manager ? manager->coreSettings() : nullptr;
    if (!settings)
        return true;
    settings->setValue(key("microphone.device.", m_deviceId), m_microphone->audioDevice());
    settings->setValue(key("microphone.volume.", m_deviceId), m_microphone->volume());
    settings->setValue(QStringLiteral("microphone.localPlay"), m_localPlay);
    if (settings->sync())
        return true;
    if (command)
        command->setError(
            IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The microphone settings"), settings));
    return false;
}

bool QAudioMicrophoneObject::stop()
{
    stopBackChannel();
    if (m_publishToDevice && m_audioChannelProxy)
        publishToDevice(false);
    if (m_audioChannelProxy) {
        m_audioChannelProxy->disconnect();
        m_audioChannelProxy.reset();
    }
    m_microphone.reset();
    if (m_callbacks) {
        m_callbacks->disconnectAll();
        m_callbacks.reset();
    }
    m_localPlayer.reset();
    return true;
}

bool QAudioMicrophoneObject::exit() { return true; }

void QAudioMicrophoneObject::onMicrophoneActivation(int, IfUnknownObject*, int)
{
    if (!m_audioChannelProxy || !m_microphone)
        return;
    if (m_audioChannelProxy->isActive()) {
        if (m_microphone->isActive())
            return;
        log(QStringLiteral("Microphone switched on for the listeners of %1")
                .arg(m_device ? m_device->channelObject(QLatin1String(ChannelType), m_channelNumber)
                              : QString()));
        m_microphone->activate();
    } else {
        m_microphone->deactivate();
    }
}

void QAudioMicrophoneObject::microphoneFrame(IfFrame* frame)
{
    if (!m_audioChannelProxy || !frame)
        return;
    if (IfFrameMeta* meta = frame->meta())
        meta->setDeviceChannel(m_channelNumber);
    m_audioChannelProxy->sendFrame(frame);
    if (m_mode >= 0) {
        if (m_mode == 0 && m_backChannel)
            if (const QIfPtr<IfAudioBackDataMsg> message = backData(frame, m_sessionId))
                m_backChannel->send(message.get());
        return;
    }
    if (m_localPlay && m_localPlayer)
        if (const QIfPtr<IfAudioBackDataMsg> message = backData(frame, QLatin1String(LocalSession)))
            m_localPlayer->send(message.get());
}

QIfPtr<IfAudioBackDataMsg> QAudioMicrophoneObject::backData(IfFrame* frame, const QString& sessionId) const
{
    IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    IfAudioBackDataMsg* created = nullptr;
    if (!meta || !messages || !messages->create(&created) || !created)
        return QIfPtr<IfAudioBackDataMsg>();
    QIfPtr<IfAudioBackDataMsg> message = QIfPtr<IfAudioBackDataMsg>::adopt(created);
    QAudioBackData& data = message->data();
    const int size = qMax(0, frame->size());
    data.codec = meta->codec();
    data.frequency = meta->sampleRate();
    data.maxBufferSize
        = int(qMin<qint64>(qint64(size) * m_backChannelBufferFrames, std::numeric_limits<int>::max()));
    data.sessionId = sessionId;
    if (size > 0 && frame->data())
        data.data = QByteArray(reinterpret_cast<const char*>(frame->data()), size);
    return message;
}

bool QAudioMicrophoneObject::setBackChannel(const QString& channelId, const QString& sessionId, int mode)
{
    stopBackChannel();
    if (channelId.isEmpty())
        return true;
    if (mode != 0 && mode != 1)
        return false;
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    QIfPtr<IfAudioBackChannel> channel;
    if (!objects || !m_callbacks || !objects->object(channelId, channel.out()) || !channel)
        return false;
    m_backChannel = channel;
    m_channelId = channelId;
    m_sessionId = sessionId;
    m_mode = mode;
    m_callbacks->connect(channel->messageNotify(), this, &QAudioMicrophoneObject::onBackChannelData);
    m_callbacks->connectEmpty(channel->sessionNotify(), this, &QAudioMicrophoneObject::onBackChannelState);
    if (m_mode == 0 && m_audioChannelProxy)
        m_audioChannelProxy->addRawRef();
    return true;
}

void QAudioMicrophoneObject::stopBackChannel()
{
    if (m_mode < 0)
        return;
    if (m_mode == 0 && m_audioChannelProxy)
        m_audioChannelProxy->releaseRawRef();
    m_mode = -1;
    m_backChannel.reset();
    m_channelId.clear();
    m_sessionId.clear();
    if (m_callbacks)
        m_callbacks->disconnectAll();
}

void QAudioMicrophoneObject::onBackChannelData(IfAudioBackDataMsg* message)
{
    if (!message || !m_localPlay || !m_localPlayer || !m_backChannel)
        return;
    // The local player's own channel: forwarding what it carries back into it would feed it itself.
    if (m_backChannel.get() == m_localPlayer.get())
        return;
    // A copy: the original belongs to the channel's other subscribers too.
    IfIoManager* messages = m_app ? m_app->ioManager() : nullptr;
    IfAudioBackDataMsg* created = nullptr;
    if (!messages || !messages->create(&created) || !created)
        return;
    const QIfPtr<IfAudioBackDataMsg> copy = QIfPtr<IfAudioBackDataMsg>::adopt(created);
    copy->data() = message->data();
    if (copy->data().maxBufferSize == 0)
        copy->data().maxBufferSize = 2 * copy->data().frequency;
    m_localPlayer->send(copy.get());
}

void QAudioMicrophoneObject::onBackChannelState()
{
    if (m_mode == 1 && !m_sessionId.isEmpty() && m_backChannel && !m_backChannel->hasSessions())
        stopBackChannel();
}

void QAudioMicrophoneObject::GetDevices(int, IfAudioGetDevices* command)
{
    if (!m_microphone) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    m_microphone->refreshDevices();
    command->res().devices = m_microphone->devices();
    command->setResult(true);
}

void QAudioMicrophoneObject::SetDevice(int, IfAudioSetDevice* command)
{
    const QString before = m_microphone ? m_microphone->audioDevice() : QString();
    if (!m_microphone || !m_microphone->setAudioDevice(command->req().device)) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    // A choice the file cannot keep is undone: the next start would find the old one.
    if (!store(command)) {
        m_microphone->setAudioDevice(before);
        save();
        return;
    }
    publishDeviceName();
    command->setResult(true);
}

void QAudioMicrophoneObject::GetDevice(int, IfAudioGetDevice* command)
{
    if (!m_microphone) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    command->res().device = m_microphone->audioDevice();
    command->setResult(true);
}

void QAudioMicrophoneObject::GetVolume(int, IfAudioGetVolume* command)
{
    if (!m_microphone) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    command->res().volume = m_microphone->volume();
    command->setResult(true);
}

void QAudioMicrophoneObject::SetVolume(int, IfAudioSetVolume* command)
{
    if (!m_microphone) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    const int before = m_microphone->volume();
    m_microphone->setVolume(command->req().volume);
    if (!store(command)) {
        m_microphone->setVolume(before);
        save();
        return;
    }
    command->setResult(true);
}

void QAudioMicrophoneObject::SetAudioChannel(int, IfAudioSetAudioChannel* command)
{
    const QAudioSetAudioChannelReq& request = command->req();
    if (!setBackChannel(request.channelId, request.sessionId, request.mode)) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    if (m_mode == 0)
        log(QStringLiteral("Microphone switched on for the back channel %1 by %2")
                .arg(m_channelId, senderName(command)));
    command->setResult(true);
}

void QAudioMicrophoneObject::GetAudioChannel(int, IfAudioGetAudioChannel* command)
{
    command->res().channelId = m_channelId;
    command->setResult(true);
}

void QAudioMicrophoneObject::SetMicrophoneLocalPlayEnabled(int, IfAudioMicrophoneSetLocalPlayEnabled* command)
{
    if (!m_localPlayer) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    const bool before = m_localPlay;
    m_localPlay = command->req().enabled;
    if (!store(command)) {
        m_localPlay = before;
        save();
        return;
    }
    command->setResult(true);
}

void QAudioMicrophoneObject::GetMicrophoneLocalPlayConfig(int, IfAudioMicrophoneGetLocalPlayConfig* command)
{
    if (!m_localPlayer) {
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    command->res().enabled = m_localPlay;
    command->setResult(true);
}

void QAudioMicrophoneObject::publishDeviceName()
{
    if (m_publishToDevice && m_device && m_microphone)
        m_device->setItemName(QLatin1String(ChannelType), m_channelNumber, m_microphone->audioDevice());
}

void QAudioMicrophoneObject::publishToDevice(bool on)
{
    if (!m_device)
        return;
    const QString type = QLatin1String(ChannelType);
    if (on) {
        m_device->setMaskBit(type, m_channelNumber, true, 3, -1);
        m_device->addItemProperty(type, m_channelNumber, QStringLiteral("mic"));
        m_device->setOnline(true);
        m_device->setItemName(type, m_channelNumber, m_microphone ? m_microphone->audioDevice() : QString());
    } else {
        m_device->setMaskBit(type, m_channelNumber, false, 3, -1);
        m_device->setItemName(type, m_channelNumber, QString());
        m_device->removeItemProperty(type, m_channelNumber, QStringLiteral("mic"));
    }
}
