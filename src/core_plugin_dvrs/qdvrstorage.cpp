#include "qdvrstorage.h"

#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "ifiomanager.h"
#include "interfaces/ifdevicemanager.h"
#include "ifnetworkcmddispatcher.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifuserex.h"
#include "qassert.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qmsgorigin.h"
#include "callbacks/qobjectproxyobserver.h"
#include "texts/qportnumber.h"
#include "texts/qstringhelpers.h"

#include <QtCore/QSet>

namespace {

const QString kObject = QStringLiteral("object.dvrs");
const QString kEvents = QStringLiteral("object.events");
const QString kConfirmRight = QStringLiteral("DvrConfirmAlarm");
const QString kClientObject = QStringLiteral("object.centralServer.client..kols");

constexpr int StatusOk = 1;
constexpr int StatusFailed = 2;
constexpr int StatusDenied = 4;
constexpr int StatusInvalid = 5;

// A server's or group's name is one line of the server list and ends in the tree, which is written
// whole at every edit, stored and served to every client: 256 characters is far past any real
// name, and a longer one (a peer's text of megabytes) is refused where the command is read.
constexpr int MaxNameChars = 256;
bool nameAcceptable(const QString& name) { return name.size() <= MaxNameChars; }

QString tooLong() { return QStringLiteral("The name is longer than %1 characters.").arg(MaxNameChars); }

// An id as a refusal names it: ids come from outside, of any length.
QString shown(const QString& id) { return QStringHelpers::boundedText(id, 100); }

// Why a server's ports cannot be used: the recorder's second socket is on the next port; a backup
// port of 0 is none (the central server's own entry has none).
QString portsRefusal(int port, int backupPort)
{
    QString why = QPortNumber::refusal(port, QString(), QPortNumber::MaxPair);
    if (why.isEmpty() && backupPort != 0)
        why = QPortNumber::refusal(backupPort, QStringLiteral("backup port"));
    return why.isEmpty() ? why : why + QLatin1Char('.');
}

// Why an item could not be added under parent: the tree has no such parent, or has the id already.
QString addProblem(const QDvrTree* tree, const QString& parentId, const QString& id)
{
    if (!tree)
        return QStringLiteral("The server list is not loaded.");
    if (tree->contains(id))
        return QStringLiteral("The list holds %1 already.").arg(shown(id));
    return QStringLiteral("No group %1 in the list.").arg(shown(parentId));
}

const QString kNotStored = QStringLiteral("The server list could not be stored.");

// Who reads: a message made in this process sees everything; any other sees through its user, and
// one whose user answers no rights sees nothing.
struct Reader
{
    bool local = false;
    QIfPtr<IfUserEx> user;
    IfUnknownObject* object = nullptr;

    explicit Reader(IfMsgBase* msg)
    {
        local = qIsLocalMessage(msg);
        object = msg->user();
        if (object)
            user = QIfPtr<IfUnknownObject>(object).query<IfUserEx>();
    }
    bool administers(const QString& device) const { return local || (user && user->isAdmin(device)); }
    bool reaches(const QString& device) const { return local || (user && user->hasAccess(device)); }
};

} // namespace

QDvrStorage::QDvrStorage(IfApp* app, const QString& name)
    : m_app(app)
    , m_name(name)
{
}

QDvrStorage::~QDvrStorage() { exit(); }

void QDvrStorage::init(IfTaskQueue* queue)
{
    if (!Q_ASSERTL(!m_proxy) || !Q_ASSERTL(queue) || !m_app)
        return;
    m_queue = queue;
    IfDeviceManager* devices = m_app->devices();
    IfDeviceInfo* device = nullptr;
    if (devices && devices->device(m_name, &device) && device)
        m_device = device;

    m_proxy.reset(new QObjectProxyObserver(queue, m_name, 0));
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QDvrStorage::addGroup));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QDvrStorage::delGroup));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QDvrStorage::setGroupName));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QDvrStorage::addDvr));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QDvrStorage::delDvr));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QDvrStorage::setDvr));
    Q_VERIFY(m_proxy->registerHandlerForUserWithRight(kConfirmRight, this, &QDvrStorage::confirmAlarm));
    Q_VERIFY(m_proxy->registerHandler(this, &QDvrStorage::getDvrTree));
    Q_VERIFY(m_proxy->registerHandler(this, &QDvrStorage::getDvrList));
    Q_VERIFY(m_proxy->registerHandler(this, &QDvrStorage::getDvr));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QDvrStorage::moveDvr));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QDvrStorage::configureDvr));
    // clang-format on

    IfObjectManager* objects = m_app->objects();
    const QString objectName = m_device ? m_device->configItemObject(kObject) : kObject + ".." + m_name;
    if (Q_VERIFY(m_proxy->connectEx(objects, objectName))) {
        IfObjectProxyService* service = nullptr;
        if (objects->object(objectName, &service) && service)
            m_service = service;
    }
    const QString eventsName = m_device ? m_device->configItemObject(kEvents) : kEvents + ".." + m_name;
    IfObjectProxy* events = nullptr;
    if (Q_VERIFY(objects && objects->object(eventsName, &events) && events)) {
        m_eventsProxy = events;
        m_eventsCallback.reset(new QCoreCallback(queue));
        Q_VERIFY(m_eventsCallback->connect(m_eventsProxy->messageNotify(), this, &QDvrStorage::onEvent));
    }

    m_tree.reset(new QDvrTree());
    m_tree->load(loadTree()); // an empty or broken stored text keeps the default tree
    postListChanged();
}

void QDvrStorage::exit()
{
    if (m_eventsCallback && m_eventsProxy)
        m_eventsCallback->disconnect(m_eventsProxy->messageNotify());
    m_eventsCallback.reset();
    m_tree.reset();
    m_proxy.reset();
    if (m_service)
        m_service->release();
    m_service = nullptr;
    if (m_eventsProxy)
        m_eventsProxy->release();
    m_eventsProxy = nullptr;
    if (m_device)
        m_device->release();
    m_device = nullptr;
}

// ---- Notifications ----

bool QDvrStorage::post(IfMsg* msg)
{
    return msg && m_service && m_proxy && m_proxy->isConnected() && m_service->post(msg);
}

bool QDvrStorage::sendEvent(IfMsg* msg)
{
    if (!msg || !m_eventsProxy || !m_eventsProxy->isConnected())
        return false;
    m_eventsProxy->send(msg);
    return true;
}

void QDvrStorage::postListChanged()
{
    IfDvrListChanged* msg = nullptr;
    if (m_app && m_app->ioManager() && m_app->ioManager()->create(&msg) && msg) {
        const QIfPtr<IfDvrListChanged> held = QIfPtr<IfDvrListChanged>::adopt(msg);
        post(held.get());
    }
}

void QDvrStorage::postChanged(const QString& dvrId)
{
    IfDvrChanged* msg = nullptr;
    if (m_app && m_app->ioManager() && m_app->ioManager()->create(&msg) && msg) {
        const QIfPtr<IfDvrChanged> held = QIfPtr<IfDvrChanged>::adopt(msg);
        held->data().dvrId = dvrId;
        post(held.get());
    }
}

QString QDvrStorage::notStored() const
{
    const QString why = notStoredReason();
    return why.isEmpty() ? kNotStored : why;
}

bool QDvrStorage::storeTree(const QString& before)
{
    if (m_tree && saveTree(m_tree->toString()))
        return true;
    // The stored tree is the one before: so is the one served.
    if (m_tree)
        m_tree->load(before);
    return false;
}

void QDvrStorage::finishTreeEdit(IfCmdBase* cmd, const QString& before)
{
    const bool stored = storeTree(before);
    if (stored)
        cmd->setError(StatusOk);
    else
        cmd->setError(StatusFailed, notStored());
    if (stored)
        postListChanged();
}

void QDvrStorage::onEvent(IfMsg* msg)
{
    IfDvrEventNotify* notify = nullptr;
    if (!msg || !msg->queryInterface(IfDvrEventNotify::IID, reinterpret_cast<void**>(&notify)) || !notify)
        return;
    const QIfPtr<IfDvrEventNotify> held = QIfPtr<IfDvrEventNotify>::adopt(notify);
    const QDvrEvent event = held->data().event;
    if (event.time1 > 0 && applyEvent(event))
        postChanged(event.dvrId);
}

// ---- Tree and list changes ----

void QDvrStorage::addGroup(int, IfDvrAddGroup* cmd)
{
    const QDvrAddGroupReq& r = cmd->req();
    if (!nameAcceptable(r.name)) {
        cmd->setError(StatusInvalid, tooLong());
        return;
    }
    const QString before = m_tree ? m_tree->toString() : QString();
    // An id the tree holds already would make every later command on it reach the first one.
    if (!m_tree || m_tree->contains(r.groupId) || !m_tree->addGroupItem(r.parentId, r.groupId, r.name)) {
        cmd->setError(StatusFailed, addProblem(m_tree.get(), r.parentId, r.groupId));
        return;
    }
    finishTreeEdit(cmd, before);
}

void QDvrStorage::delGroup(int, IfDvrDelGroup* cmd)
{
    const QString before = m_tree ? m_tree->toString() : QString();
    if (!m_tree || !m_tree->removeItem(cmd->req().groupId)) {
        cmd->setError(StatusFailed, QStringLiteral("No group %1 in the list.").arg(shown(cmd->req().groupId)));
        return;
    }
    finishTreeEdit(cmd, before);
}

void QDvrStorage::setGroupName(int, IfDvrSetGroupName* cmd)
{
    if (!nameAcceptable(cmd->req().name)) {
        cmd->setError(StatusInvalid, tooLong());
        return;
    }
    const QString before = m_tree ? m_tree->toString() : QString();
    if (!m_tree || !m_tree->setItemText(cmd->req().groupId, cmd->req().name)) {
        cmd->setError(StatusFailed, QStringLiteral("No group %1 in the list.").arg(shown(cmd->req().groupId)));
        return;
    }
    finishTreeEdit(cmd, before);
}

void QDvrStorage::addDvr(int, IfDvrAdd* cmd)
{
    const QDvrAddReq& r = cmd->req();
    if (!nameAcceptable(r.dvr.name)) {
        cmd->setError(StatusInvalid, tooLong());
        return;
    }
    const QString ports = portsRefusal(r.dvr.port, r.dvr.backupPort);
    if (!ports.isEmpty()) {
        cmd->setError(StatusInvalid, ports);
        return;
    }
    // A duplicate id is refused: the removal after a refused record would take the first item.
    if (!m_tree || m_tree->contains(r.dvr.dvrId) || !m_tree->addDvrItem(r.groupId, r.dvr.dvrId, r.dvr.name)) {
        cmd->setError(StatusFailed, addProblem(m_tree.get(), r.groupId, r.dvr.dvrId));
        return;
    }
    int status = insertDvr(r.dvr);
    // A server the stored tree does not hold is not kept in the list either.
    if (status == StatusOk && !saveTree(m_tree->toString())) {
        removeDvr(r.dvr.dvrId);
        status = StatusFailed;
    }
    if (status != StatusOk) {
        m_tree->removeItem(r.dvr.dvrId);
        const QString why = notStoredReason();
        cmd->setError(status,
            why.isEmpty() ? QStringLiteral("The server %1 could not be stored.").arg(shown(r.dvr.dvrId))
                          : why);
        return;
    }
    cmd->setError(status);
    postListChanged();
}

void QDvrStorage::delDvr(int, IfDvrDel* cmd)
{
    const QString dvrId = cmd->req().dvrId;
    const QString before = m_tree ? m_tree->toString() : QString();
    if (!m_tree || !m_tree->removeItem(dvrId)) {
        cmd->setError(StatusFailed, QStringLiteral("No server %1 in the list.").arg(shown(dvrId)));
        return;
    }
    // The tree goes first: a server the stored tree still holds would come back at the next start.
    if (!storeTree(before)) {
        cmd->setError(StatusFailed, notStored());
        return;
    }
    cmd->setError(StatusOk);
    removeDvr(dvrId);
    postListChanged();
}

void QDvrStorage::setDvr(int, IfDvrSet* cmd)
{
    const QDvrEditData data = cmd->req().data;
    if (!nameAcceptable(data.name)) {
        cmd->setError(StatusInvalid, tooLong());
        return;
    }
    // A change without ports (0, as a rename sends) leaves them to the entry's own rule.
    const QString ports = data.port == 0 ? QString() : portsRefusal(data.port, data.backupPort);
    if (!ports.isEmpty()) {
        cmd->setError(StatusInvalid, ports);
        return;
    }
    const int status = updateDvr(data);
    if (status != StatusOk) {
        const QString why = notStoredReason();
        cmd->setError(status,
            why.isEmpty() ? QStringLiteral("The server %1 could not be changed.").arg(shown(data.dvrId))
                          : why);
        return;
    }
    cmd->setError(status);
    // The entry is stored; a tree that cannot follow keeps its old text, stored and served.
    if (m_tree) {
        const QString before = m_tree->toString();
        m_tree->setItemText(data.dvrId, data.name);
        if (storeTree(before))
            postListChanged();
    }
    postChanged(data.dvrId);
}

void QDvrStorage::confirmAlarm(int, IfDvrConfirmAlarm* cmd)
{
    const QString dvrId = cmd->req().dvrId;
    const int status = resetLastAlarm(dvrId);
    if (status != StatusOk) {
        // A confirmation its file cannot take was undone (it would be back at the next start).
        const QString why = notStoredReason();
        cmd->setError(status,
            why.isEmpty() ? QStringLiteral("The alarm of %1 could not be confirmed.").arg(shown(dvrId)) : why);
        return;
    }
    cmd->setError(status);
    postChanged(dvrId);
}

void QDvrStorage::moveDvr(int, IfDvrMove* cmd)
{
    if (!m_tree) {
        cmd->setError(StatusFailed, QStringLiteral("The server list is not loaded."));
        return;
    }
    const QString before = m_tree->toString();
    if (!m_tree->moveItem(cmd->req().itemId, cmd->req().newParentId)) {
        cmd->setError(StatusInvalid,
            QStringLiteral("%1 cannot move into %2.").arg(shown(cmd->req().itemId), shown(cmd->req().newParentId)));
        return;
    }
    if (m_tree->toString() == before)
        cmd->setError(StatusOk);
    else
        finishTreeEdit(cmd, before);
}

void QDvrStorage::configureDvr(int, IfCsConfigureDvr* cmd)
{
    IfNetworkCmdDispatcher* dispatcher = m_app ? m_app->cmdDispatcher() : nullptr;
    if (!dispatcher) {
        cmd->setError(StatusFailed, QStringLiteral("No connection to the recording servers."));
        return;
    }
    const QCsConfigureDvrReq r = cmd->req();
    // The dispatcher completes the command with the recording server's answer or an error.
    dispatcher->post(kClientObject, cmd, r.address, r.port, r.login, r.password, ConfigureTimeoutMsec, 1, 0);
}

// ---- Reading ----

QString QDvrStorage::schemaFor(const QDvrInfo& info, IfUnknownObject* user) const
{
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    return devices ? devices->schemaForUser(info.dvrId, info.schema, user) : QString();
}

void QDvrStorage::hideAccounts(QDvrInfo& info, const IfUserEx* user) const
{
    if (info.type == IfDvrEvent::DvrActive) {
        info.adminLogin.clear();
        info.adminPassword.clear();
        info.userLogin.clear();
        info.userPassword.clear();
    } else if (!(user && user->isAdmin(info.dvrId))) {
        info.adminLogin = info.userLogin;
        info.adminPassword = info.userPassword;
    }
}

void QDvrStorage::getDvrTree(int, IfDvrGetTree* cmd)
{
    const Reader reader(cmd);
    if (m_tree)
        cmd->res().dvrTree = reader.administers(m_name) ? m_tree->toString() : m_tree->toString(reader.user.get());
    cmd->setError(StatusOk);
}

void QDvrStorage::getDvrList(int, IfDvrGetList* cmd)
{
    const Reader reader(cmd);
    QList<QDvrInfo> list = loadList();
    QList<QDvrLastAlarm> alarms = lastAlarms();
    if (!reader.local) {
        const bool ownAdmin = reader.administers(m_name);
        QList<QDvrInfo> shown;
        QSet<qint64> kept;
        for (QDvrInfo& info : list) {
            const bool access = reader.reaches(info.dvrId);
            if (!access && !ownAdmin)
                continue;
            hideAccounts(info, reader.user.get());
            info.schema = access ? schemaFor(info, reader.object) : QString();
            if (info.lastAlarmId != 0)
                kept.insert(info.lastAlarmId);
            shown.append(info);
        }
        list = shown;
        // The alarms of servers the user cannot see are not shown either.
        QList<QDvrLastAlarm> left;
        for (const QDvrLastAlarm& alarm : alarms)
            if (kept.contains(alarm.alarmId))
                left.append(alarm);
        alarms = left;
    }
    cmd->res().dvrList = list;
    cmd->res().alarmList = alarms;
    cmd->setError(StatusOk);
}

void QDvrStorage::getDvr(int, IfDvrGet* cmd)
{
    const Reader reader(cmd);
    const QString dvrId = cmd->req().dvrId;
    if (!reader.administers(m_name)) {
        // A server the user may not reach shows nothing of itself, its address and accounts least.
        if (!reader.reaches(dvrId)) {
            cmd->setError(StatusDenied, QStringLiteral("No access to %1.").arg(shown(dvrId)));
            return;
        }
    }
    QDvrInfo info = loadDvr(dvrId);
    if (!reader.administers(m_name)) {
        info.schema = schemaFor(info, reader.object);
        hideAccounts(info, reader.user.get());
    }
    cmd->res().dvr = info;
    cmd->res().alarm = lastAlarm(dvrId);
    cmd->setError(StatusOk);
}
