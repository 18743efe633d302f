#include "services/qaudiomicrophonemanager.h"

#include "interfaces/apploginterface.h"
#include "interfaces/currentiteminterface.h"
#include "general/qaudiomessages.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifframe.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qcoreutils.h"

// The warning texts name the members of the checks as the log has always shown them.
#define MIC_CHECK(cond, text) ::qAssertL(static_cast<bool>(cond), text " failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__), __FILE__, __LINE__)

namespace {

QString microphoneName()
{
    return QChannelInfo(QStringLiteral("localAudio"), QStringLiteral("audio"), 0, -1).name();
}

} // namespace

QAudioMicrophoneManager::QAudioMicrophoneManager(HuxInterface* app, QObject* connectionManager)
    : m_app(app)
    , m_sessionId(createUniqueName(QStringLiteral("mic_")))
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfAudioChannel* microphone = nullptr;
    if (MIC_CHECK(core && core->objects() && core->objects()->object(microphoneName(), &microphone) && microphone,
                  "Q_VERIFYL(app->core()->objects()->object(app->core()->devices()->channelObject(backChannelInfo), "
                  "&m_microphone))"))
        m_microphone = microphone;
    MIC_CHECK(isLocalMicrophoneAvailable(), "Q_LOG(isLocalMicrophoneAvailable())");
    if (m_microphone) {
        m_callback.reset(new QCoreCallback(m_app->guiThread()));
        m_callback->connect(m_microphone->rawNotify(), this, &QAudioMicrophoneManager::onFrame);
    }
    if (auto* current = m_app ? dynamic_cast<QObject*>(m_app->current()) : nullptr)
        connect(current, SIGNAL(backChannelChanged()), this, SLOT(currentBackChannelChanged()));
    if (connectionManager)
        connect(connectionManager, SIGNAL(connectionStateChanged(bool)), this, SLOT(onConnectionStateChanged(bool)));
    currentBackChannelChanged();
}

QAudioMicrophoneManager::~QAudioMicrophoneManager()
{
    if (m_levelMonitoring && m_microphone)
        m_microphone->rawRelease();
    if (m_callback)
        m_callback->disconnectAll();
    if (m_backChannel)
        m_backChannel->release();
    if (m_microphone)
        m_microphone->release();
}

bool QAudioMicrophoneManager::isLocalMicrophoneAvailable()
{
    return m_microphone && m_microphone->isConnected();
}

template <class Cmd, class Fill, class Read> bool QAudioMicrophoneManager::run(Fill fill, Read read)
{
    if (!m_microphone || !m_app->core()->ioManager())
        return false;
    Cmd* cmd = nullptr;
    if (!Q_VERIFYL(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return false;
    fill(cmd->req());
    m_microphone->send(cmd);
    const bool ok = executeCmd(cmd, nullptr, m_app->log());
    if (ok)
        read(cmd->res());
    cmd->release();
    return ok;
}

void QAudioMicrophoneManager::setVolume(int volume)
{
    if (!m_microphone)
        return;
    IfAudioSetVolume* cmd = nullptr;
    if (!Q_VERIFYL(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    cmd->req().volume = volume;
    m_microphone->send(cmd);
    cmd->release();
}

int QAudioMicrophoneManager::volume()
{
    int volume = 0;
    run<IfAudioGetVolume>([](auto&) {}, [&](auto& r) { volume = r.volume; });
    return volume;
}

QStringList QAudioMicrophoneManager::devices()
{
    QStringList list;
    run<IfAudioGetDevices>([](auto&) {}, [&](auto& r) { list = r.devices; });
    return list;
}

bool QAudioMicrophoneManager::setDevice(const QString& name)
{
    return run<IfAudioSetDevice>([&](auto& r) { r.device = name; }, [](auto&) {});
}

QString QAudioMicrophoneManager::device()
{
    QString name;
    run<IfAudioGetDevice>([](auto&) {}, [&](auto& r) { name = r.device; });
    return name;
}

bool QAudioMicrophoneManager::setLocalPlayEnabled(bool enabled)
{
    return run<IfAudioMicrophoneSetLocalPlayEnabled>([&](auto& r) { r.enabled = enabled; }, [](auto&) {});
}

bool QAudioMicrophoneManager::isLocalPlayEnabled()
{
    bool enabled = false;
    run<IfAudioMicrophoneGetLocalPlayConfig>([](auto&) {}, [&](auto& r) { enabled = r.enabled; });
    return enabled;
}

bool QAudioMicrophoneManager::microphoneObject(IfAudioChannel** out)
{
    if (!out)
        return false;
    *out = m_microphone;
    if (m_microphone)
        m_microphone->addRef();
    return true;
}

bool QAudioMicrophoneManager::isBackChannelActive()
{
    return m_backChannel && m_backChannel->hasSession(m_sessionId);
}

void QAudioMicrophoneManager::setBackChannel(const QString& id)
{
    if (!isLocalMicrophoneAvailable() || id == m_backChannelId)
        return;
    if (m_backChannel) {
        m_backChannel->release();
        m_backChannel = nullptr;
    }
    IfAudioSetAudioChannel* setChannel = nullptr;
    if (MIC_CHECK(m_app->core()->ioManager()->create(&setChannel) && setChannel,
                  "Q_VERIFYL(m_app->core()->ioManager()->create(&setChannel))")) {
        setChannel->req().channelId = id;
        if (!id.isEmpty())
            setChannel->req().sessionId = m_sessionId;
        m_microphone->send(setChannel);
        if (executeCmd(setChannel, nullptr, m_app->log())) {
            m_backChannelId = id;
            if (!id.isEmpty()) {
                IfAudioBackChannel* back = nullptr;
                if (MIC_CHECK(m_app->core()->objects()->object(m_backChannelId, &back) && back,
                              "Q_VERIFYL(m_app->core()->objects()->object(m_backChannelId, &m_backChannel))"))
                    m_backChannel = back;
                setLevelMonitoring(false);
            }
        }
        setChannel->release();
    }
    emit backChannelChanged();
}

void QAudioMicrophoneManager::stopTalking(const QString& reason)
{
    if (m_backChannelId.isEmpty() && !m_backChannel)
        return;
    const QString was = m_backChannelId;
    if (isLocalMicrophoneAvailable()) {
        setBackChannel(QString());
    } else if (m_backChannel) {
        m_backChannel->release();
        m_backChannel = nullptr;
    }
    // Whatever the engine answered, this GUI no longer talks to that camera.
    m_backChannelId.clear();
    if (m_app && m_app->current() && !m_app->current()->backChannel().isEmpty())
        m_app->current()->setBackChannel(QString());
    if (m_app && m_app->log())
        m_app->log()->write(QStringLiteral("Talk-back to %1 stopped: %2").arg(was, reason));
}

void QAudioMicrophoneManager::closing() { stopTalking(QStringLiteral("the GUI closes")); }

void QAudioMicrophoneManager::onConnectionStateChanged(bool connected)
{
    if (!connected)
        stopTalking(QStringLiteral("the connection went down"));
}

void QAudioMicrophoneManager::currentBackChannelChanged()
{
    const QString current = m_app && m_app->current() ? m_app->current()->backChannel() : QString();
    if (current != m_backChannelId)
        setBackChannel(current);
}

void QAudioMicrophoneManager::setLevelMonitoring(bool on)
{
    if (!m_microphone || on == m_levelMonitoring)
        return;
    m_levelMonitoring = on;
    if (on) {
        m_microphone->rawActivate();
        if (m_app && m_app->current())
            m_app->current()->setBackChannel(QString());
        setBackChannel(QString());
    } else {
        m_microphone->rawRelease();
    }
}

int QAudioMicrophoneManager::levelOf(const unsigned char* data, int size)
{
    if (!data)
        return 0;
    const int count = size / 2;
    int peak = 0;
    for (int i = 0; i < count; ++i) {
        const qint16 s = qint16(quint16(data[2 * i]) | (quint16(data[2 * i + 1]) << 8));
        if (s == -32768)
            continue;
        peak = qMax(peak, s < 0 ? -int(s) : int(s));
    }
    peak = qMin(peak, 32767);
    return int(peak / 32767.0 * 100);
}

void QAudioMicrophoneManager::onFrame(IfFrame* frame)
{
    if (!frame)
        return;
    m_audioLevel = levelOf(frame->data(), frame->size());
    emit audioLevelChanged(m_audioLevel);
}
