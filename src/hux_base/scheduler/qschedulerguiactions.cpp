#include "scheduler/qschedulerguiactions.h"

#include "interfaces/audioplayerinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/ifconnectionmanager.h"
#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifschedulerevent.h"
#include "interfaces/ifsettings.h"
#include "interfaces/messagecenterinterface.h"
#include "platform/winhelpers/qwinhelpers.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "tasks/qcoretask.h"
#include "scheduler/qguischeduleritems.h"
#include "qnotifyparamstatus.h"
#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtXml/QDomDocument>

namespace {

const char* const Context = "QHux";
const QString MonitorKey = QStringLiteral("monitor");
const QString DurationKey = QStringLiteral("duration");
const QString AudioKey = QStringLiteral("audio");
const QString MessageKey = QStringLiteral("message");
const QString ActionKey = QStringLiteral("action");
const QString MediaSourceKey = QStringLiteral("mediaSource");
// Every device, live and archive channels alike.
constexpr int AllChannelKinds = 3;

QString tr(const char* text) { return QCoreApplication::translate(Context, text); }

QString readString(IfSettings* settings, const QString& key)
{
    return settings ? settings->value(key, QString()).toString() : QString();
}

QSchedulerPlaySoundAction::Player& soundPlayer()
{
    static QSchedulerPlaySoundAction::Player player
        = [](const QString& path) { return QWinHelpers::playSoundFile(path); };
    return player;
}

} // namespace

template <class F> auto QGuiSchedulerAction::withOwner(F f) const
{
    if (!m_guard)
        return f(m_owner);
    return m_guard->withRoot([&](QHux* root) { return f(root ? m_owner : nullptr); });
}

QGuiSchedulerAction::QGuiSchedulerAction(
    HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard, IfSettings* settings, const QString& itemId)
    : m_owner(owner)
    , m_guard(std::move(guard))
    , m_settings(settings)
    , m_id(itemId)
    , m_callback(new QCoreCallback(owner ? owner->guiThread() : nullptr))
{
    if (m_settings)
        m_settings->addRef();
}

QGuiSchedulerAction::~QGuiSchedulerAction()
{
    // Waits for a show step running on the GUI thread; what is still queued then does nothing.
    m_callback->disconnectAll();
    if (m_settings)
        m_settings->release();
}

bool QGuiSchedulerAction::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

void QGuiSchedulerAction::post(IfUnknownObject* parameter)
{
    // The root's task queue goes with the root: posting happens under the guard's lock.
    withOwner([&](HuxInterface* owner) {
        if (owner)
            m_notify.notify(parameter, 0);
        return 0;
    });
}

bool QGuiSchedulerAction::sessionOpen() const
{
    // Tasks fire while the GUI is disconnected only when an automatic logout left the engine's
    // profile loaded.
    ConnectionManagerInterface* connection = m_owner ? m_owner->connection() : nullptr;
    IfApp* core = m_owner ? m_owner->core() : nullptr;
    IfConnectionManager* engine = core ? core->connectionManager() : nullptr;
    return !connection || connection->isConnected() || !engine || !engine->isConnected();
}

bool QGuiSchedulerAction::store(const QVariantHash& values, IfCmdBase* command)
{
    // As the engine's items: a Set the file cannot keep leaves the action as the next start finds it.
    return schedulerStore(m_settings, values, command);
}

// --- show a view ---

QSchedulerShowViewAction::QSchedulerShowViewAction(HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard,
    IfSettings* settings, const QString& itemId, const QString& viewKey)
    : QGuiSchedulerAction(owner, std::move(guard), settings, itemId)
    , m_viewKey(viewKey)
    , m_restore(new QCoreTask(owner ? owner->guiThread() : nullptr))
{
    m_config.monitor = readString(m_settings, MonitorKey);
    m_config.view = readString(m_settings, m_viewKey);
    if (m_settings)
        m_config.durationMsec = m_settings->value(DurationKey, 0).toLongLong();
    m_callback->connectEmpty(&m_notify, this, &QSchedulerShowViewAction::show);
}

QSchedulerShowViewAction::~QSchedulerShowViewAction()
{
    m_callback->disconnectAll();
    m_restore->cancel();
}

QSchedulerShowViewAction::Config QSchedulerShowViewAction::config() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_config;
}

bool QSchedulerShowViewAction::setConfig(
    const QString& monitor, const QString& view, int seconds, IfCmdBase* command)
{
    const qint64 msec = schedulerSecondsToMsec(seconds);
    if (!store({ { MonitorKey, monitor }, { m_viewKey, view }, { DurationKey, msec } }, command))
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    m_config.monitor = monitor;
    m_config.view = view;
    m_config.durationMsec = msec;
    return true;
}

QString QSchedulerShowViewAction::windowTitle(const QString& monitor) const
{
    return withOwner([&](HuxInterface* owner) {
        WindowManagerInterface* windows = owner ? owner->windows() : nullptr;
        const QString title = windows ? windows->text(monitor) : QString();
        // A window without a title of its own is named by its id, as an unregistered one is.
        return title.isEmpty() ? monitor : title;
    });
}

void QSchedulerShowViewAction::execute(IfSchedulerEvent*, const QEventParameters&, bool) { post(nullptr); }

void QSchedulerShowViewAction::show()
{
    if (!sessionOpen())
        return;
    m_restore->cancel();
    const Config current = config();
    if (current.view.isEmpty())
        return;
    WindowManagerInterface* windows = m_owner ? m_owner->windows() : nullptr;
    WindowStateInterface* state = windows ? windows->windowState(current.monitor) : nullptr;
    if (!state)
        return;
    const QString before = state->view();
    state->setView(current.view);
    if (current.durationMsec <= 0)
        return;
    // A firing while this view is still shown keeps the view from before the first firing.
    if (m_previousView.isEmpty() || before != current.view)
        m_previousView = before;
    m_restore->set(this, &QSchedulerShowViewAction::restore);
    m_restore->schedule(current.durationMsec);
}

void QSchedulerShowViewAction::restore()
{
    if (m_previousView.isEmpty())
        return;
    const QString view = m_previousView;
    m_previousView.clear();
    WindowManagerInterface* windows = m_owner ? m_owner->windows() : nullptr;
    if (WindowStateInterface* state = windows ? windows->windowState(config().monitor) : nullptr)
        state->setView(view);
}

QSchedulerShowLayoutAction::QSchedulerShowLayoutAction(
    HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard, IfSettings* settings, const QString& itemId)
    : QSchedulerShowViewAction(owner, std::move(guard), settings, itemId, QStringLiteral("layout"))
{
}

QString QSchedulerShowLayoutAction::description() const
{
    const Config current = config();
    if (current.view.isEmpty())
        return tr("Show layout (item not configured)");
    const QString layoutText = withOwner([&](HuxInterface* owner) {
        GridLayoutManagerInterface* layouts = owner ? owner->layouts() : nullptr;
        return layouts ? layouts->text(current.view) : QString();
    });
    return tr("Show layout: %1 on %2").arg(layoutText).arg(windowTitle(current.monitor));
}

void QSchedulerShowLayoutAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetLayoutAction> set
        = schedulerCommandAs<IfSchedulerSetLayoutAction>(command)) {
        if (setConfig(set->req().monitor, set->req().layout, set->req().duration, set.get()))
            set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetLayoutAction> get
        = schedulerCommandAs<IfSchedulerGetLayoutAction>(command)) {
        const Config current = config();
        get->res().monitor = current.monitor;
        get->res().layout = current.view;
        get->res().duration = schedulerMsecToSeconds(current.durationMsec);
        get->setResult(true);
    }
}

QSchedulerShowCameraAction::QSchedulerShowCameraAction(
    HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard, IfSettings* settings, const QString& itemId)
    : QSchedulerShowViewAction(owner, std::move(guard), settings, itemId, QStringLiteral("camera"))
{
}

QString QSchedulerShowCameraAction::description() const
{
    const Config current = config();
    if (current.view.isEmpty())
        return tr("Show camera (item not configured)");
    const QString title = withOwner([&](HuxInterface* owner) {
        return owner ? schedulerChannelTitle(owner->core(), current.view) : QString();
    });
    // One call, so that a camera title holding "%2" stays as it is.
    return tr("Show %1 on %2").arg(title, windowTitle(current.monitor));
}

void QSchedulerShowCameraAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetCameraAction> set
        = schedulerCommandAs<IfSchedulerSetCameraAction>(command)) {
        if (setConfig(set->req().monitor, set->req().camera, set->req().duration, set.get()))
            set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetCameraAction> get
        = schedulerCommandAs<IfSchedulerGetCameraAction>(command)) {
        const Config current = config();
        get->res().monitor = current.monitor;
        get->res().camera = current.view;
        get->res().duration = schedulerMsecToSeconds(current.durationMsec);
        get->setResult(true);
    }
}

// --- audio channels ---

QSchedulerAudioAction::QSchedulerAudioAction(
    HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard, IfSettings* settings, const QString& itemId)
    : QGuiSchedulerAction(owner, std::move(guard), settings, itemId)
    , m_channels(readString(m_settings, AudioKey).split(QLatin1Char(';'), Qt::SkipEmptyParts))
{
    m_callback->connectEmpty(&m_notify, this, &QSchedulerAudioAction::play);
}

QSchedulerAudioAction::~QSchedulerAudioAction() { m_callback->disconnectAll(); }

QStringList QSchedulerAudioAction::channels() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_channels;
}

QString QSchedulerAudioAction::description() const
{
    const QStringList names = channels();
    const QStringList titles = withOwner([&](HuxInterface* owner) {
        QStringList found;
        IfApp* core = owner ? owner->core() : nullptr;
        IfObjectManager* objects = core ? core->objects() : nullptr;
        for (const QString& name : names) {
            IfAudioChannel* channel = nullptr;
            if (!objects || !objects->object(name, &channel) || !channel)
                continue;
            channel->release();
            const QString title = schedulerChannelTitle(core, name);
            found << (title.isEmpty() ? name : title);
        }
        return found;
    });
    if (titles.isEmpty())
        return tr("Set audio channels (item not configured)");
    return tr("Set audio channels to: %1").arg(titles.join(QStringLiteral(", ")));
}

void QSchedulerAudioAction::execute(IfSchedulerEvent*, const QEventParameters&, bool) { post(nullptr); }

void QSchedulerAudioAction::play()
{
    if (!sessionOpen())
        return;
    const QStringList list = channels();
    if (list.isEmpty())
        return;
    if (AudioPlayerInterface* audio = m_owner ? m_owner->audio() : nullptr)
        audio->setChannels(list);
}

void QSchedulerAudioAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetAudioAction> set
        = schedulerCommandAs<IfSchedulerSetAudioAction>(command)) {
        const QStringList list = set->req().audio;
        if (!store({ { AudioKey, list.join(QLatin1Char(';')) } }, set.get()))
            return;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_channels = list;
        }
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetAudioAction> get
        = schedulerCommandAs<IfSchedulerGetAudioAction>(command)) {
        QDomDocument document;
        QDomElement root = document.createElement(QStringLiteral("item"));
        root.setAttribute(QStringLiteral("text"), tr("Audio channels"));
        withOwner([&](HuxInterface* owner) {
            IfApp* core = owner ? owner->core() : nullptr;
            if (core && core->devices())
                core->devices()->objectTree(QString(), QStringLiteral("audio"), root, AllChannelKinds);
            return 0;
        });
        get->res().channels = schedulerXmlText(root);
        get->res().audio = channels();
        get->setResult(true);
    }
}

// --- message ---

QSchedulerShowMessageAction::QSchedulerShowMessageAction(
    HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard, IfSettings* settings, const QString& itemId)
    : QGuiSchedulerAction(owner, std::move(guard), settings, itemId)
    , m_message(readString(m_settings, MessageKey))
    , m_action(readString(m_settings, ActionKey))
{
    m_callback->connect(&m_notify, this, &QSchedulerShowMessageAction::showMessage);
}

QSchedulerShowMessageAction::~QSchedulerShowMessageAction() { m_callback->disconnectAll(); }

QString QSchedulerShowMessageAction::description() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_message.isEmpty() ? tr("Show message (item not configured)") : tr("Show message");
}

void QSchedulerShowMessageAction::execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool)
{
    QEventParameters copy = parameters;
    if (event)
        copy.insert(QStringLiteral("EventName"), event->description());
    const QIfPtr<QNotifyParamStatus> notification(new QNotifyParamStatus(0, 0, QString(), copy));
    post(notification.get());
}

void QSchedulerShowMessageAction::showMessage(IfNotifyParamStatus* parameters)
{
    if (!sessionOpen())
        return;
    QString message;
    QString action;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        message = m_message;
        action = m_action;
    }
    if (message.isEmpty() && action.isEmpty())
        return;
    if (parameters) {
        // The message centre shows rich text; values from the event's source are shown as they are.
        QEventParameters values = parameters->params();
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it.value().isValid())
                it.value() = it.value().toString().toHtmlEscaped();
        }
        message = substituteEventParameters(message, values);
    }
    if (MessageCenterInterface* center = m_owner ? m_owner->message() : nullptr)
        center->show(message, action, false);
}

void QSchedulerShowMessageAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetMessageAction> set
        = schedulerCommandAs<IfSchedulerSetMessageAction>(command)) {
        if (!store({ { MessageKey, set->req().message }, { ActionKey, set->req().action } }, set.get()))
            return;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_message = set->req().message;
            m_action = set->req().action;
        }
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetMessageAction> get
        = schedulerCommandAs<IfSchedulerGetMessageAction>(command)) {
        std::lock_guard<std::mutex> lock(m_lock);
        get->res().message = m_message;
        get->res().action = m_action;
        get->setResult(true);
    }
}

// --- sound ---

QSchedulerPlaySoundAction::QSchedulerPlaySoundAction(
    HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard, IfSettings* settings, const QString& itemId)
    : QGuiSchedulerAction(owner, std::move(guard), settings, itemId)
    , m_mediaSource(readString(m_settings, MediaSourceKey))
{
    m_callback->connectEmpty(&m_notify, this, &QSchedulerPlaySoundAction::playSound);
}

QSchedulerPlaySoundAction::~QSchedulerPlaySoundAction() { m_callback->disconnectAll(); }

QString QSchedulerPlaySoundAction::mediaSource() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mediaSource;
}

QString QSchedulerPlaySoundAction::description() const
{
    const QString path = mediaSource();
    if (path.isEmpty())
        return tr("Play sound (item not configured)");
    return tr("Play sound: %1").arg(path);
}

void QSchedulerPlaySoundAction::execute(IfSchedulerEvent*, const QEventParameters&, bool) { post(nullptr); }

void QSchedulerPlaySoundAction::playSound()
{
    if (!sessionOpen())
        return;
    const QString path = mediaSource();
    // Only a regular file: a device or a pipe named here would be read by the player.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    soundPlayer()(path);
}

QSchedulerPlaySoundAction::Player QSchedulerPlaySoundAction::setPlayer(Player player)
{
    Player old = soundPlayer();
    soundPlayer() = std::move(player);
    return old;
}

void QSchedulerPlaySoundAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetPlaySoundAction> set
        = schedulerCommandAs<IfSchedulerSetPlaySoundAction>(command)) {
        if (!store({ { MediaSourceKey, set->req().mediaSource } }, set.get()))
            return;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_mediaSource = set->req().mediaSource;
        }
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetPlaySoundAction> get
        = schedulerCommandAs<IfSchedulerGetPlaySoundAction>(command)) {
        get->res().mediaSource = mediaSource();
        get->setResult(true);
    }
}
