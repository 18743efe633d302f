#include "services/qaudioplayermanager.h"

#include "interfaces/currentiteminterface.h"
#include "general/qaudiomessages.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifframe.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "callbacks/qcorecallbackqueued.h"
#include "interfaces/settingsinterface.h"

#define PLAYER_CHECK(cond, text)                                                                              \
    ::qAssertL(static_cast<bool>(cond), text " failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__), __FILE__, __LINE__)

namespace {

const int RawPcm = IfFrame::RawAudio;

QString playerName()
{
    return QChannelInfo(QStringLiteral("localAudio"), QStringLiteral("audioback"), 0, -1).name();
}

// Parses an audio channel name; false (with the warning) for any other.
bool audioInfo(const QString& name, QChannelInfo* info)
{
    info->parse(name);
    if (!Q_ASSERTL(info->isValid()))
        return false;
    return Q_ASSERTL(info->type == QLatin1String("audio"));
}

} // namespace

QAudioPlayerManager::QAudioPlayerManager(HuxInterface* app, QObject* connectionManager)
    : m_app(app)
{
    m_callback.reset(new QCoreCallback(m_app ? m_app->guiThread() : nullptr));
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfAudioBackChannel* player = nullptr;
    if (PLAYER_CHECK(core && core->objects() && core->objects()->object(playerName(), &player) && player,
                     "Q_VERIFYL(app->core()->objects()->object(app->core()->devices()->channelObject("
                     "backChannelInfo), &m_audioPlayer))"))
        m_audioPlayer = player;
    PLAYER_CHECK(isLocalPlayerAvailable(), "Q_LOG(isLocalPlayerAvailable())");
    if (m_audioPlayer)
        m_callback->connect(m_audioPlayer->messageNotify(), this, &QAudioPlayerManager::onNotify);
    if (auto* current = m_app ? dynamic_cast<QObject*>(m_app->current()) : nullptr)
        connect(current, SIGNAL(videoChannelChanged()), this, SLOT(onCurrentVideoChannelChanged()));
    if (connectionManager)
        connect(connectionManager, SIGNAL(connectionStateChanged(bool)), this, SLOT(onConnectionStateChanged(bool)));
}

QAudioPlayerManager::~QAudioPlayerManager()
{
    m_settings.reset();
    m_callback->disconnectAll();
    if (m_audioPlayer)
        m_audioPlayer->release();
}

bool QAudioPlayerManager::isLocalPlayerAvailable()
{
    return m_audioPlayer && m_audioPlayer->isConnected();
}

template <class Cmd, class Fill, class Read> bool QAudioPlayerManager::run(Fill fill, Read read, bool needConnected)
{
    if (!m_audioPlayer || (needConnected && !isLocalPlayerAvailable()) || !m_app->core()->ioManager())
        return false;
    Cmd* cmd = nullptr;
    if (!Q_VERIFYL(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return false;
    fill(cmd->req());
    m_audioPlayer->send(cmd);
    const bool ok = executeCmd(cmd, nullptr, m_app->log());
    if (ok)
        read(cmd->res());
    cmd->release();
    return ok;
}

void QAudioPlayerManager::setVolume(int volume)
{
    if (!isLocalPlayerAvailable())
        return;
    IfAudioSetVolume* cmd = nullptr;
    if (!Q_VERIFYL(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    cmd->req().volume = volume;
    m_audioPlayer->send(cmd);
    cmd->release();
}

int QAudioPlayerManager::volume()
{
    int volume = 0;
    run<IfAudioGetVolume>([](auto&) {}, [&](auto& r) { volume = r.volume; }, true);
    return volume;
}

QStringList QAudioPlayerManager::devices()
{
    QStringList list;
    run<IfAudioGetDevices>([](auto&) {}, [&](auto& r) { list = r.devices; }, false);
    return list;
}

bool QAudioPlayerManager::setDevice(const QString& name)
{
    return run<IfAudioSetDevice>([&](auto& r) { r.device = name; }, [](auto&) {}, false);
}

QString QAudioPlayerManager::device()
{
    QString name;
    run<IfAudioGetDevice>([](auto&) {}, [&](auto& r) { name = r.device; }, false);
    return name;
}

void QAudioPlayerManager::playBeep()
{
    run<IfAudioBackPlayBeep>([](auto&) {}, [](auto&) {}, false);
}

QStringList QAudioPlayerManager::toEngine(const QStringList& names) const
{
    QStringList out;
    for (const QString& name : names) {
        QChannelInfo info;
        if (!audioInfo(name, &info))
            continue;
        info.archive = m_archiveMode;
        info.archiveIndex = m_archiveNumber;
        out << info.name();
    }
    return out;
}

QStringList QAudioPlayerManager::fromEngine(const QStringList& names) const
{
    QStringList out;
    for (const QString& name : names) {
        QChannelInfo info;
        if (!audioInfo(name, &info))
            continue;
        info.archive = false;
        info.archiveIndex = 0;
        out << info.name();
    }
    return out;
}

void QAudioPlayerManager::play(const QString& channel)
{
    setChannels(channel.isEmpty() ? QStringList() : QStringList { channel });
}

void QAudioPlayerManager::setChannels(const QStringList& channels)
{
    if (!isLocalPlayerAvailable())
        return;
    const QStringList names = toEngine(channels);
    run<IfAudioSetPlayedChannels>([&](auto& r) { r.channelIds = names; }, [](auto&) {}, true);
    refresh();
}

void QAudioPlayerManager::enableChannel(const QString& channel, bool enable)
{
    if (!isLocalPlayerAvailable())
        return;
    const QStringList names = toEngine({ channel });
    run<IfAudioEnablePlayedChannels>(
        [&](auto& r) {
            r.channelIds = names;
            r.enabled = enable;
        },
        [](auto&) {}, true);
    refresh();
}

void QAudioPlayerManager::setMuted(bool muted)
{
    if (muted == m_muted || !isLocalPlayerAvailable())
        return;
    run<IfAudioSetMuted>([&](auto& r) { r.muted = muted; }, [](auto&) {}, true);
    refresh();
}

void QAudioPlayerManager::setAutoPlayback(bool on)
{
    if (on == m_autoPlayback)
        return;
    m_autoPlayback = on;
    if (m_settings)
        m_settings->setValue(QStringLiteral("autoPlayback"), on);
}

void QAudioPlayerManager::refresh()
{
    if (!isLocalPlayerAvailable())
        return;
    QStringList names;
    bool muted = false;
    if (run<IfAudioGetPlayedChannels>([](auto&) {},
                                      [&](auto& r) {
                                          names = r.channelIds;
                                          muted = r.muted;
                                      },
                                      true))
        apply(names, muted);
}

void QAudioPlayerManager::apply(const QStringList& engineNames, bool muted)
{
    const QStringList live = fromEngine(engineNames);
    if (live == m_channels && muted == m_muted)
        return;
    m_channels = live;
    m_muted = muted;
    emit audioChannelsChanged();
}

void QAudioPlayerManager::onNotify(IfAudioPlayedChannelsNotify* notify)
{
    if (notify)
        apply(notify->data().channelIds, notify->data().muted);
}

bool QAudioPlayerManager::sendAudio(int codec, int frequency, const char* data, int size)
{
    return sendAudio(codec, frequency, QByteArray(data, qMax(size, 0)));
}

bool QAudioPlayerManager::sendAudio(int codec, int frequency, const QByteArray& data)
{
    if (!isLocalPlayerAvailable())
        return false;
    IfAudioBackDataMsg* msg = nullptr;
    if (!Q_VERIFYL(m_app->core()->ioManager()->create(&msg)) || !msg)
        return false;
    msg->data().maxBufferSize = 2 * data.size();
    msg->data().frequency = frequency;
    msg->data().codec = codec;
    msg->data().sessionId = QStringLiteral("local");
    msg->data().data = data;
    // Handed to the player (its mixer takes the buffer): a published notification would reach
    // only the player's subscribers.
    m_audioPlayer->send(msg);
    msg->release();
    return true;
}

bool QAudioPlayerManager::sendAudio(int frequency, const char* data, int size)
{
    return sendAudio(RawPcm, frequency, data, size);
}

bool QAudioPlayerManager::sendAudio(int frequency, const QByteArray& data)
{
    return sendAudio(RawPcm, frequency, data);
}

bool QAudioPlayerManager::sendAudio(IfFrame* frame)
{
    if (!frame || !frame->meta())
        return false;
    int rate = 0;
    // The sample rate is in the frame's metadata when it has one.
    rate = frame->meta()->sampleRate();
    return sendAudio(frame->meta()->codec(), rate, reinterpret_cast<const char*>(frame->data()), frame->size());
}

QStringList QAudioPlayerManager::audioChannelsOf(const QString& videoChannel)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (videoChannel.isEmpty() || !core || !core->objects())
        return {};
    IfVideoChannel* video = nullptr;
    if (!core->objects()->object(videoChannel, &video) || !video)
        return {};
    const QIfPtr<IfVideoChannel> held = QIfPtr<IfVideoChannel>::adopt(video);
    IfAudioPlaybackSettings* settings = nullptr;
    if (!video->data(&settings) || !settings)
        return {}; // nothing configured for this camera
    const QIfPtr<IfAudioPlaybackSettings> keep = QIfPtr<IfAudioPlaybackSettings>::adopt(settings);
    const QChannelInfo info(videoChannel);
    QStringList out;
    if (!settings->data().audioChannels.isEmpty()) {
        for (qint32 n : settings->data().audioChannels)
            out << QChannelInfo(info.device, QStringLiteral("audio"), n, -1).name();
    } else if (settings->data().enabled) {
        out << QChannelInfo(info.device, QStringLiteral("audio"), info.number, -1).name();
    }
    return out;
}

bool QAudioPlayerManager::followArchive(const QString& videoChannel)
{
    QChannelInfo info;
    if (!info.parse(videoChannel) || !info.isValid())
        return false;
    if (info.archive == m_archiveMode && info.archiveIndex == m_archiveNumber)
        return false;
    m_archiveMode = info.archive;
    m_archiveNumber = info.archiveIndex;
    return true;
}

void QAudioPlayerManager::onCurrentVideoChannelChanged()
{
    const QString video = m_app && m_app->current() ? m_app->current()->videoChannel() : QString();
    if (followArchive(video)) {
        emit archiveModeChanged();
        if (!m_autoPlayback)
            setChannels(m_channels);
    }
    if (m_autoPlayback)
        setChannels(audioChannelsOf(video));
}

void QAudioPlayerManager::onConnectionStateChanged(bool connected)
{
    m_archiveMode = false;
    m_archiveNumber = 0;
    m_muted = false;
    m_autoPlayback = true;
    m_channels.clear();
    if (connected) {
        if (m_app && m_app->settings())
            m_settings.reset(m_app->settings()->localSettings(QStringLiteral("AudioPlayerManager")));
        if (m_settings)
            m_autoPlayback = m_settings->value(QStringLiteral("autoPlayback"), true).toBool();
        refresh();
        onCurrentVideoChannelChanged();
        setChannels(m_channels);
    } else {
        m_settings.reset();
    }
}
