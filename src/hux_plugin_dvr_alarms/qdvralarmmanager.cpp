#include "qdvralarmmanager.h"

#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "devices/qdevicechannelsettings.h"
#include "dialogs/qcmddialog.h"
#include "dvralarms/qdvralarmmessages.h"
#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifsettingsmanager.h"
#include "interfaces/windowmanagerinterface.h"
#include "qassert.h"
#include "qwinhelpers.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>
#include <QtCore/QTimer>

namespace {

const QString DefaultMessage = QStringLiteral("DEFAULT_MESSAGE");

bool isCleared(const QDvrEvent& e)
{
    return e.id == 0 && e.type == 0 && e.time1 == 0 && e.time2 == 0 && e.dvrId.isEmpty() && e.user.isEmpty()
        && e.sourceType.isEmpty() && e.source == -1;
}

} // namespace

QDvrAlarmManager::QDvrAlarmManager(HuxInterface* app, const QString& objectName, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_objectName(objectName)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_player(&QWinHelpers::playSoundFile)
{
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->objects()) {
        if (!Q_VERIFYL(m_app->core()->objects()->object(objectName, &m_proxy)))
            m_proxy = nullptr;
    }
    if (m_proxy) {
        m_callback->connect(m_proxy->messageNotify(), this, &QDvrAlarmManager::onDvrEvent);
        m_callback->connect(m_proxy->messageNotify(), this, &QDvrAlarmManager::onAlarmListChanged);
        m_callback->connect(m_proxy->messageNotify(), this, &QDvrAlarmManager::onUnhandledListChanged);
        m_callback->connectEmpty(m_proxy->connectionNotify(), this, &QDvrAlarmManager::onProxyStateChanged);
        // An object that is connected already announces no change: take it up once the caller is done.
        if (m_proxy->isConnected())
            QTimer::singleShot(0, this, &QDvrAlarmManager::onProxyStateChanged);
    }
    const QString root = core && core->settings() ? core->settings()->corePath() : QString();
    m_soundDir.setPath(QStringLiteral("%1/AlarmSounds").arg(root, 0, QLatin1Char(' ')));
}

QDvrAlarmManager::~QDvrAlarmManager()
{
    cancelPending();
    m_callback->disconnectAll();
    if (m_proxy)
        m_proxy->release();
}

template <class I> I* QDvrAlarmManager::create() const
{
    I* cmd = nullptr;
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!messages || !messages->create(&cmd))
        return nullptr;
    return cmd;
}

bool QDvrAlarmManager::run(IfCmd* cmd, QWidget* parent, const QString& message)
{
    // Nothing goes through a missing proxy.
    if (!m_proxy)
        return false;
    m_proxy->send(cmd);
    return executeCmd(cmd, parent, m_app->log(), message);
}

void QDvrAlarmManager::setState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void QDvrAlarmManager::cancelPending()
{
    if (m_unhandledCmd) {
        m_callback->disconnect(m_unhandledCmd->notifier());
        m_unhandledCmd->cancel();
        m_unhandledCmd->release();
        m_unhandledCmd = nullptr;
    }
    if (m_historyCmd) {
        m_callback->disconnect(m_historyCmd->notifier());
        m_historyCmd->cancel();
        m_historyCmd->release();
        m_historyCmd = nullptr;
    }
}

void QDvrAlarmManager::onProxyStateChanged()
{
    if (!m_proxy)
        return;
    if (m_proxy->isConnected()) {
        if (!m_soundDir.exists())
            m_soundDir.mkpath(QStringLiteral("."));
        reload();
        return;
    }
    cancelPending();
    clearCurrentAlarm();
    m_configurations.clear();
    m_unhandledAlarms.clear();
    setState(9);
}

void QDvrAlarmManager::reload()
{
    // An alarm object that is not bound answers nothing: the state stays 9.
    if (!m_proxy || !m_proxy->isConnected())
        return;
    loadConfigurations();
    loadStatusNames();
    refreshUnhandledAlarms();
}

void QDvrAlarmManager::loadConfigurations()
{
    if (m_loading) {
        // The wait dialog's loop brought a change in while this load waits: its older answer must
        // not be stored last, so one load follows when it returns.
        m_reloadPending = true;
        return;
    }
    m_loading = true;
    do {
        m_reloadPending = false;
        IfDvrAlarmGetConfigList* cmd = create<IfDvrAlarmGetConfigList>();
        if (!cmd)
            break;
        const QIfPtr<IfDvrAlarmGetConfigList> held = QIfPtr<IfDvrAlarmGetConfigList>::adopt(cmd);
        if (!m_proxy)
            break;
        if (run(cmd, nullptr, QString())) {
            m_configurations.clear();
            for (const QDvrAlarmConfiguration& c : cmd->res().configurations)
                m_configurations.insert(c.id, c);
            for (const QDvrAlarmConfiguration& c : cmd->res().configurations) {
                if (!hasSoundFile(c.data.sound))
                    downloadSoundFile(c.data.sound);
            }
        }
        const int status = cmd->state();
        setState(status == 1 ? 0 : status);
    } while (m_reloadPending);
    m_loading = false;
}

void QDvrAlarmManager::loadStatusNames()
{
    IfDvrAlarmGetStatusNames* cmd = create<IfDvrAlarmGetStatusNames>();
    if (!cmd)
        return;
    const QIfPtr<IfDvrAlarmGetStatusNames> held = QIfPtr<IfDvrAlarmGetStatusNames>::adopt(cmd);
    if (!run(cmd, nullptr, QString()))
        return;
    for (const QDvrAlarmStatusName& s : cmd->res().status)
        m_statusNames.insert(s.id, s.name);
    emit statusNamesChanged();
}

void QDvrAlarmManager::refreshUnhandledAlarms()
{
    if (m_unhandledCmd) {
        m_callback->disconnect(m_unhandledCmd->notifier());
        m_unhandledCmd->cancel();
        m_unhandledCmd->release();
        m_unhandledCmd = nullptr;
    }
    if (!m_proxy)
        return;
    m_unhandledCmd = create<IfDvrAlarmsGetUnhandledList>();
    if (!m_unhandledCmd)
        return;
    m_callback->connectEmpty(m_unhandledCmd->notifier(), this, &QDvrAlarmManager::onUnhandledAlarmsLoaded);
    m_proxy->send(m_unhandledCmd);
}

void QDvrAlarmManager::onUnhandledAlarmsLoaded()
{
    if (!m_unhandledCmd || !m_unhandledCmd->isFinished())
        return;
    m_callback->disconnect(m_unhandledCmd->notifier());
    m_unhandledAlarms.clear();
    if (m_unhandledCmd->isSuccess())
        m_unhandledAlarms = m_unhandledCmd->res().events;
    m_unhandledCmd->release();
    m_unhandledCmd = nullptr;
    emit unhandledAlarmListChanged();
}

void QDvrAlarmManager::loadCurrentAlarmHistory()
{
    if (m_historyCmd) {
        m_callback->disconnect(m_historyCmd->notifier());
        m_historyCmd->cancel();
        m_historyCmd->release();
        m_historyCmd = nullptr;
    }
    if (m_currentAlarm.type != 100 || !m_proxy)
        return;
    m_historyCmd = create<IfDvrAlarmModifiedBrowse>();
    if (!m_historyCmd)
        return;
    m_historyCmd->req().id = m_currentAlarm.id;
    m_callback->connectEmpty(m_historyCmd->notifier(), this, &QDvrAlarmManager::onHistoryLoaded);
    m_proxy->send(m_historyCmd);
}

void QDvrAlarmManager::onHistoryLoaded()
{
    if (!m_historyCmd || !m_historyCmd->isFinished())
        return;
    m_callback->disconnect(m_historyCmd->notifier());
    if (m_historyCmd->isSuccess()) {
        m_currentAlarmHistory = m_historyCmd->res().events;
        emit currentAlarmHistoryChanged();
    }
    m_historyCmd->release();
    m_historyCmd = nullptr;
}

void QDvrAlarmManager::onDvrEvent(IfDvrEventNotify* message)
{
    if (message)
        handleDvrEvent(message->data().event);
}

void QDvrAlarmManager::handleDvrEvent(const QDvrEvent& event)
{
    if (event.type == 100) {
        if (event.value == 0 && m_configurations.contains(event.data))
            playAlarmSound(m_configurations.value(event.data).data.sound);
        refreshUnhandledAlarms();
    } else if (event.type == 101) {
        if (m_currentAlarm.type == 100 && event.flags == m_currentAlarm.id) {
            m_currentAlarmHistory.prepend(event);
            emit currentAlarmHistoryChanged();
        }
    }
}

void QDvrAlarmManager::onAlarmListChanged(IfDvrAlarmListChanged* message)
{
    if (!message)
        return;
    loadConfigurations();
    loadStatusNames();
}

void QDvrAlarmManager::onUnhandledListChanged(IfDvrAlarmUnhandledListChanged* message)
{
    if (message)
        refreshUnhandledAlarms();
}

QDvrAlarmConfiguration QDvrAlarmManager::configuration(const QString& id) const
{
    return m_configurations.value(id, QDvrAlarmConfiguration());
}

void QDvrAlarmManager::setConfiguration(const QDvrAlarmConfiguration& configuration, QWidget* parent)
{
    IfDvrAlarmSet* cmd = create<IfDvrAlarmSet>();
    if (!cmd)
        return;
    const QIfPtr<IfDvrAlarmSet> held = QIfPtr<IfDvrAlarmSet>::adopt(cmd);
    cmd->req().alarm = configuration;
    if (run(cmd, parent, DefaultMessage))
        m_configurations.insert(configuration.id, configuration);
}

void QDvrAlarmManager::removeConfiguration(const QString& id, QWidget* parent)
{
    IfDvrAlarmRemove* cmd = create<IfDvrAlarmRemove>();
    if (!cmd)
        return;
    const QIfPtr<IfDvrAlarmRemove> held = QIfPtr<IfDvrAlarmRemove>::adopt(cmd);
    cmd->req().alarmId = id;
    if (run(cmd, parent, DefaultMessage))
        m_configurations.remove(id);
}

QMap<int, QString> QDvrAlarmManager::closableStatusNames() const
{
    QMap<int, QString> names = m_statusNames;
    for (int reserved : { 0, 1, 2 })
        names.remove(reserved);
    return names;
}

QString QDvrAlarmManager::statusName(int id) const
{
    const auto it = m_statusNames.constFind(id);
    return it == m_statusNames.constEnd() ? tr("Unknown") : *it;
}

void QDvrAlarmManager::setStatusNames(const QMap<int, QString>& names, QWidget* parent)
{
    IfDvrAlarmSetStatusNames* cmd = create<IfDvrAlarmSetStatusNames>();
    if (!cmd)
        return;
    const QIfPtr<IfDvrAlarmSetStatusNames> held = QIfPtr<IfDvrAlarmSetStatusNames>::adopt(cmd);
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        cmd->req().status << QDvrAlarmStatusName { it.key(), it.value() };
    if (run(cmd, parent, DefaultMessage))
        loadStatusNames();
}

QDvrEvent QDvrAlarmManager::unhandledAlarm(qint64 id) const
{
    for (const QDvrEvent& e : m_unhandledAlarms) {
        if (e.id == id)
            return e;
    }
    return QDvrEvent();
}

bool QDvrAlarmManager::setCurrentAlarm(const QDvrEvent& event)
{
    if (event.type != 100 && !isCleared(event))
        return false;
    if (event.id == m_currentAlarm.id)
        return false;
    m_currentAlarm = event;
    emit currentAlarmChanged();
    showCurrentAlarm();
    if (!m_currentAlarmHistory.isEmpty()) {
        m_currentAlarmHistory.clear();
        emit currentAlarmHistoryChanged();
    }
    if (m_currentAlarm.type == 100)
        loadCurrentAlarmHistory();
    return true;
}

void QDvrAlarmManager::clearCurrentAlarm() { setCurrentAlarm(QDvrEvent()); }

void QDvrAlarmManager::showCurrentAlarm()
{
    ArchiveInterface* archive = m_app->archive();
    ArchivePlayerInterface* player = archive && archive->playerCount() > 0 ? archive->player(0) : nullptr;
    if (player)
        player->removeEvents(this);
    CurrentItemInterface* current = m_app->current();
    if (m_currentAlarm.type != 100) {
        if (current)
            current->setAlarmChannel(QString());
        return;
    }
    // The start of handling: only for an alarm nobody took yet.
    if (m_currentAlarm.value == 0) {
        if (IfDvrAlarmStartHandle* cmd = create<IfDvrAlarmStartHandle>()) {
            const QIfPtr<IfDvrAlarmStartHandle> held = QIfPtr<IfDvrAlarmStartHandle>::adopt(cmd);
            cmd->req().eventId = m_currentAlarm.id;
            run(cmd, nullptr, DefaultMessage);
        }
    }
    const QString source
        = QChannelInfo(m_currentAlarm.dvrId, m_currentAlarm.sourceType, m_currentAlarm.source, -1).name();
    QDeviceSettingsChannelData settings;
    bool hasSettings = false;
    if (m_app->core() && !m_currentAlarm.dvrId.isEmpty()) {
        const QDeviceChannelSettings channel(m_app->core(), source);
        hasSettings = channel.hasSettings();
        if (hasSettings)
            settings = channel.channelData();
    }
    QString channelName;
    if (m_currentAlarm.sourceType == QLatin1String("video")) {
        channelName = source;
    } else if (hasSettings && !settings.camera.isEmpty()) {
        QChannelInfo camera(settings.camera);
        if (camera.device == QLatin1String("kols"))
            camera.device = m_currentAlarm.dvrId;
        channelName = camera.name();
    }
    if (current)
        current->setVideoChannel(channelName);
    if (player) {
        ArchivePlayerEvent mark;
        mark.owner = this;
        mark.startTime = m_currentAlarm.time1;
        mark.endTime = m_currentAlarm.time1;
        mark.text = m_currentAlarm.message;
        mark.channel = channelName;
        player->addEvents({ mark });
        player->seek(m_currentAlarm.time1);
    }
    WindowManagerInterface* windows = m_app->windows();
    if (!hasSettings || !windows)
        return;
    for (int i = 0; i < settings.layoutsForMontior.size(); ++i) {
        if (settings.layoutsForMontior[i].isEmpty())
            continue;
        if (WindowStateInterface* state = windows->windowState(QStringLiteral("window.n%1").arg(i)))
            state->setView(settings.layoutsForMontior[i]);
    }
}

bool QDvrAlarmManager::commentAlarm(qint64 eventId, const QString& comment, QWidget* parent)
{
    IfDvrAlarmComment* cmd = create<IfDvrAlarmComment>();
    if (!cmd)
        return false;
    const QIfPtr<IfDvrAlarmComment> held = QIfPtr<IfDvrAlarmComment>::adopt(cmd);
    cmd->req().eventId = eventId;
    cmd->req().comment = comment;
    return run(cmd, parent, DefaultMessage);
}

bool QDvrAlarmManager::checkAlarmAction(qint64 eventId, const QString& action, bool value, QWidget* parent)
{
    IfDvrAlarmActionCheck* cmd = create<IfDvrAlarmActionCheck>();
    if (!cmd)
        return false;
    const QIfPtr<IfDvrAlarmActionCheck> held = QIfPtr<IfDvrAlarmActionCheck>::adopt(cmd);
    cmd->req().eventId = eventId;
    cmd->req().action = action;
    cmd->req().value = value;
    return run(cmd, parent, DefaultMessage);
}

bool QDvrAlarmManager::handleAlarm(qint64 eventId, int alarmStatus, const QString& comment, QWidget* parent)
{
    IfDvrAlarmHandle* cmd = create<IfDvrAlarmHandle>();
    if (!cmd)
        return false;
    const QIfPtr<IfDvrAlarmHandle> held = QIfPtr<IfDvrAlarmHandle>::adopt(cmd);
    cmd->req().eventId = eventId;
    cmd->req().alarmStatus = alarmStatus;
    cmd->req().comment = comment;
    return run(cmd, parent, DefaultMessage);
}

QStringList QDvrAlarmManager::alarmHandlingUsers(QWidget* parent)
{
    // The user family belongs to the users plugin: the command is made by its name and filled and
    // read through its JSON form, so that nothing here depends on that family's headers. Without the
    // family no command can be made and nothing is sent.
    IfMsgBase* made = nullptr;
    IfIoManager* messages = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!messages || !messages->create("UserGetUsersWithRight", &made) || !made)
        return {};
    const QIfPtr<IfMsgBase> message = QIfPtr<IfMsgBase>::adopt(made);
    IfCmd* raw = nullptr;
    if (!message->queryInterface(IfCmd::IID, reinterpret_cast<void**>(&raw)) || !raw)
        return {};
    const QIfPtr<IfCmd> cmd = QIfPtr<IfCmd>::adopt(raw);
    const QJsonObject request { { QStringLiteral("deviceId"), QStringLiteral("centralServer") },
        { QStringLiteral("right"), QStringLiteral("AlarmHandling") }, { QStringLiteral("item"), -1 } };
    if (!cmd->requestFromJson(request))
        return {};
    const QString users
        = QConfigItemInfo(QStringLiteral("object.users.manager"), QStringLiteral("centralServer")).name();
    if (!executeObjectCmd(users, cmd.get(), parent, m_app, DefaultMessage))
        return {};
    QStringList names;
    for (const QJsonValue& name : cmd->responseToJson().toObject().value(QStringLiteral("users")).toArray())
        names << name.toString();
    return names;
}

QString QDvrAlarmManager::soundFileName(const QString& path)
{
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QChar(0)))
        return QString();
    return name;
}

bool QDvrAlarmManager::hasSoundFile(const QString& path) const
{
    if (path.isEmpty())
        return true;
    if (QFileInfo(path).isFile())
        return true;
    const QString name = soundFileName(path);
    return !name.isEmpty() && QFileInfo(m_soundDir.filePath(name)).isFile();
}

void QDvrAlarmManager::downloadSoundFile(const QString& path)
{
    const QString name = soundFileName(path);
    if (name.isEmpty()) {
        qWarning("Alarm sound path refused: no plain file name in it");
        return;
    }
    IfDvrAlarmGetSound* cmd = create<IfDvrAlarmGetSound>();
    if (!cmd)
        return;
    const QIfPtr<IfDvrAlarmGetSound> held = QIfPtr<IfDvrAlarmGetSound>::adopt(cmd);
    cmd->req().soundFilePath = path;
    if (!run(cmd, nullptr, DefaultMessage))
        return;
    // A failed write keeps the old file whole.
    QSaveFile file(m_soundDir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(cmd->res().soundFileData) != cmd->res().soundFileData.size())
        file.cancelWriting();
    file.commit();
}

void QDvrAlarmManager::playAlarmSound(const QString& path)
{
    if (path.isEmpty())
        return;
    QString file = path;
    if (!QFileInfo(file).isFile()) {
        const QString name = soundFileName(path);
        if (name.isEmpty())
            return;
        file = m_soundDir.filePath(name);
    }
    if (m_player)
        m_player(file);
}

void QDvrAlarmManager::setSoundPlayer(SoundPlayer player) { m_player = std::move(player); }
