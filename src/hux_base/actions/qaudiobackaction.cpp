#include "actions/qaudiobackaction.h"

#include "interfaces/apploginterface.h"
#include "interfaces/audiomicrophoneinterface.h"
#include "interfaces/currentiteminterface.h"
#include "general/qgeneralmessages.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "ifmsg.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"
#include "services/qaudiomicrophonemanager.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QMenu>

namespace {

qint64 monotonicNow()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    // Never 0, so that a voice heard at once is not taken for "no voice yet".
    return clock.elapsed() + 1;
}

IfIoManager* messagesOf(HuxInterface* app) { return app && app->core() ? app->core()->ioManager() : nullptr; }

template <class Cmd> Cmd* createCmd(HuxInterface* app)
{
    IfIoManager* io = messagesOf(app);
    Cmd* cmd = nullptr;
    if (!io || !io->create(&cmd))
        return nullptr;
    return cmd;
}

} // namespace

QAudioBackAction::QAudioBackAction(HuxInterface* app, const QString& name, const QContextData& parameters,
                                   QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_clock(monotonicNow)
{
    m_followCurrent = name == QLatin1String("audioback") || name.isEmpty();
    m_autoHide = parameters.value(QStringLiteral("autohide")).toBool() || m_followCurrent;
    m_timer.setInterval(TalkInterval);
    Q_VERIFYL(connect(&m_timer, SIGNAL(timeout()), SLOT(onTimer())));
    Q_VERIFYL(connect(this, SIGNAL(triggered()), SLOT(onTriggered())));
    if (auto* microphone = dynamic_cast<QObject*>(app ? app->microphone() : nullptr))
        Q_VERIFYL(connect(microphone, SIGNAL(backChannelChanged()), this, SLOT(currentChannelChanged())));
    if (!m_followCurrent)
        bind(name);
    if (!m_menu) {
        m_menu = new QMenu;
        setMenu(m_menu);
    }
    currentChannelChanged();
    onConnectionChanged();
}

QAudioBackAction::~QAudioBackAction()
{
    unbind();
    m_timer.stop();
}

void QAudioBackAction::unbind()
{
    m_callbacks->disconnectAll();
    dropSoundRequest();
    setMenu(nullptr);
    delete m_menu;
    m_menu = nullptr;
    if (m_channel) {
        m_channel->release();
        m_channel = nullptr;
    }
}

void QAudioBackAction::bind(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    unbind();
    IfObjectManager* objects = m_app && m_app->core() ? m_app->core()->objects() : nullptr;
    IfAudioBackChannel* found = nullptr;
    if (!name.isEmpty() && objects && objects->object(name, IfAudioBackChannel::IID, reinterpret_cast<void**>(&found))
        && found) {
        m_channel = found;
        m_callbacks->connectEmpty(m_channel->connectionNotify(), this, &QAudioBackAction::onConnectionChanged);
        if (IfNotify* sessions = m_channel->sessionNotify())
            m_callbacks->connectEmpty(sessions, this, &QAudioBackAction::onSessionChanged);
        requestSounds();
    }
    onConnectionChanged();
}

void QAudioBackAction::dropSoundRequest()
{
    if (!m_soundRequest)
        return;
    m_callbacks->disconnect(m_soundRequest->notifier());
    m_soundRequest->cancel();
    m_soundRequest->release();
    m_soundRequest = nullptr;
}

void QAudioBackAction::requestSounds()
{
    dropSoundRequest();
    m_soundsAskedServed = isChannelConnected();
    if (IfAudioBackGetSounds* request = createCmd<IfAudioBackGetSounds>(m_app)) {
        m_soundRequest = request;
        m_callbacks->connectEmpty(request->notifier(), this, &QAudioBackAction::onSounds);
        m_channel->send(request);
    }
}

void QAudioBackAction::onConnectionChanged()
{
    const bool on = isChannelConnected();
    // Asked while nobody served the channel (an action made before its camera connected, or across
    // a reconnection), the clips were answered as none: the served channel is asked again.
    if (!on)
        m_soundsAskedServed = false;
    else if (!m_soundsAskedServed)
        requestSounds();
    // A hidden QAction cannot be enabled, so the visibility goes first.
    if (m_autoHide)
        setVisible(on);
    setEnabled(on);
    refreshIcon();
    refreshText();
}

void QAudioBackAction::onSessionChanged()
{
    if (!isEnabled())
        return;
    refreshIcon();
    refreshText();
}

void QAudioBackAction::onSounds()
{
    if (!m_soundRequest || !m_soundRequest->isFinished())
        return;
    setMenu(nullptr);
    delete m_menu;
    m_menu = new QMenu;
    m_callbacks->disconnect(m_soundRequest->notifier());
    // A failed reply counts as no clips, as an empty one does.
    const QStringList sounds = m_soundRequest->res().sounds;
    if (sounds.isEmpty()) {
        QAction* none = m_menu->addAction(QCoreApplication::translate("QAudioBackAction", "No predefined sound clips"));
        none->setEnabled(false);
    }
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    for (const QString& clip : sounds) {
        auto* entry = new QAction(clip, m_menu);
        entry->setProperty("sound", clip);
        if (icons)
            entry->setIcon(icons->icon(QStringLiteral("play_music"), 0, 0));
        connect(entry, &QAction::triggered, this, &QAudioBackAction::playSound);
        m_menu->addAction(entry);
    }
    setMenu(m_menu);
    m_soundRequest->release();
    m_soundRequest = nullptr;
}

void QAudioBackAction::currentChannelChanged()
{
    if (m_followCurrent)
        bind(currentBackChannel());
    if (!isEnabled()) {
        // Nothing to blink for an unbound or unserved channel; the timer would only repaint (0, 1).
        m_timer.stop();
        return;
    }
    m_phase = false;
    if (!m_name.isEmpty() && currentBackChannel() == m_name) {
        m_ticks = 0;
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

void QAudioBackAction::onTriggered()
{
    if (!isEnabled())
        return;
    // The microphone follows the current back channel and opens or closes its own session.
    setCurrentBackChannel(currentBackChannel() == m_name ? QString() : m_name);
}

void QAudioBackAction::onTimer()
{
    ++m_ticks;
    AudioMicrophoneInterface* microphone = m_app ? m_app->microphone() : nullptr;
    const qint64 now = m_clock();
    if (microphone && microphone->audioLevel() > VoiceLevel)
        m_lastVoice = now;
    int n = m_ticks;
    if (now - m_lastVoice >= SilenceMsec)
        n /= 4;
    m_phase = n % 2 == 1;
    refreshIcon();
}

void QAudioBackAction::playSound()
{
    const QString clip = sender() ? sender()->property("sound").toString() : QString();
    if (clip.isEmpty() || !m_channel)
        return;
    if (IfAudioBackPlaySound* play = createCmd<IfAudioBackPlaySound>(m_app)) {
        play->req().name = clip;
        m_channel->send(play);
        play->release();
        if (AppLogInterface* log = m_app->log())
            log->write(QStringLiteral("Playing sound `%1` on backchannel `%2`").arg(clip, m_name),
                       QStringLiteral("AudioBackAction"));
    }
    if (currentBackChannel() == m_name)
        return;
    // Talking elsewhere stops; the microphone then carries the clip's session on this channel.
    setCurrentBackChannel(QString());
    auto* manager = dynamic_cast<QAudioMicrophoneManager*>(m_app->microphone());
    IfAudioChannel* microphone = nullptr;
    if (!manager || !manager->microphoneObject(&microphone) || !microphone)
        return;
    if (IfAudioSetAudioChannel* route = createCmd<IfAudioSetAudioChannel>(m_app)) {
        route->req().channelId = m_name;
        route->req().sessionId = QString::fromLatin1(ClipSessionId);
        route->req().mode = 1;
        microphone->send(route);
        route->release();
    }
    microphone->release();
}

bool QAudioBackAction::isChannelConnected() const { return m_channel && m_channel->isConnected(); }

QString QAudioBackAction::currentBackChannel() const
{
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    return current ? current->backChannel() : QString();
}

void QAudioBackAction::setCurrentBackChannel(const QString& name)
{
    if (CurrentItemInterface* current = m_app ? m_app->current() : nullptr)
        current->setBackChannel(name);
}

bool QAudioBackAction::isMicrophoneSessionOpen() const
{
    AudioMicrophoneInterface* microphone = m_app ? m_app->microphone() : nullptr;
    return microphone && microphone->isBackChannelActive();
}

int QAudioBackAction::badge() const
{
    if (!m_channel)
        return 0;
    const QStringList sessions = m_channel->sessionData().sessions;
    const int others = sessions.contains(QLatin1String(ClipSessionId)) ? 7 : 6;
    switch (m_channel->sessionState()) {
    case 0:
        return m_channel->hasSessions() ? 5 : 0;
    case 1:
        // While our own session is open it does not count as another user.
        return sessions.size() < (isMicrophoneSessionOpen() ? 2 : 1) ? 0 : others;
    case 2:
        return 5;
    case 3:
        return 4;
    default:
        return 0;
    }
}

void QAudioBackAction::refreshIcon()
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (!icons)
        return;
    int state = 0;
    int mark = 1;
    if (isChannelConnected()) {
        AudioMicrophoneInterface* microphone = m_app->microphone();
        mark = badge();
        if (microphone && microphone->backChannel() == m_name)
            state = m_channel->sessionState() == 1 && m_phase ? 1 : 2;
    }
    setIcon(icons->icon(m_name, state, mark));
}

void QAudioBackAction::refreshText()
{
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    QString text = devices && !m_name.isEmpty() ? devices->channelName(m_name) : QString();
    if (isChannelConnected()) {
        QStringList users = m_channel->sessionData().users;
        users.removeAll(QString());
        if (!users.isEmpty())
            text += QStringLiteral(" - ") + users.join(QLatin1Char(','));
        if (isMicrophoneSessionOpen()) {
            static const char* const states[] = { QT_TRANSLATE_NOOP("QAudioBackAction", "Not connected"),
                QT_TRANSLATE_NOOP("QAudioBackAction", "Connected"),
                QT_TRANSLATE_NOOP("QAudioBackAction", "Connecting ..."),
                QT_TRANSLATE_NOOP("QAudioBackAction", "Error !") };
            const int s = m_channel->sessionState();
            if (s >= 0 && s < 4)
                text += QStringLiteral(" - ") + QCoreApplication::translate("QAudioBackAction", states[s]);
        }
    }
    setText(text);
}
