#include "fakepersonsobject.h"

#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifuserex.h"
#include "qbinio.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

FakePersonsObject::FakePersonsObject(IfApp* app, IfTaskQueue* queue, const QString& device)
    : m_app(app)
    , m_name(QConfigItemInfo(QStringLiteral("object.persons"), device).name())
    , m_observer(queue, device)
{
    m_observer.registerHandler<IfGetPersons>(this, &FakePersonsObject::onGetPersons);
    m_observer.registerHandler<IfSetPerson>(this, &FakePersonsObject::onSetPerson);
    m_observer.registerHandler<IfDelPerson>(this, &FakePersonsObject::onDelPerson);
    m_observer.registerHandler<IfAddNotAcceptedPerson>(this, &FakePersonsObject::onAddReport);
    m_observer.registerHandler<IfGetPersonImagesPath>(this, &FakePersonsObject::onGetPath);
    m_observer.registerHandler<IfSetPersonImagesPath>(this, &FakePersonsObject::onSetPath);
    m_observer.registerHandler<IfGetNotAcceptedPersons>(this, &FakePersonsObject::onGetNotAccepted);
    m_observer.registerHandler<IfAcceptPerson>(this, &FakePersonsObject::onAccept);
    m_observer.registerHandler<IfGetPersonsSyncConfig>(this, &FakePersonsObject::onGetSyncConfig);
    m_observer.registerHandler<IfSetPersonsSyncConfig>(this, &FakePersonsObject::onSetSyncConfig);
    m_observer.registerHandler<IfClearLastSyncTime>(this, &FakePersonsObject::onClearSyncTime);
    m_observer.registerHandler<IfSynchronizePersonsOnDvr>(this, &FakePersonsObject::onSynchronize);
    m_hour.h = -1;
    m_hour.m = -1;
}

FakePersonsObject::~FakePersonsObject()
{
    unbind();
    completeHeld();
}

void FakePersonsObject::holdList(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdList = on;
}

void FakePersonsObject::holdPictures(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdPictures = on;
}

void FakePersonsObject::setPictureFailure(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pictureFailure = status == 0 || status == 1 ? 0 : status;
}

int FakePersonsObject::completeHeld()
{
    QList<IfGetPersons*> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held.swap(m_held);
        for (IfGetPersons* cmd : held) {
            if (cmd->req().ids.isEmpty())
                answerList(cmd);
            else
                answerIds(cmd);
        }
    }
    for (IfGetPersons* cmd : held)
        cmd->release();
    return held.size();
}

bool FakePersonsObject::bind()
{
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    if (!objects || !m_observer.connectEx(objects, m_name))
        return false;
    IfObjectProxyService* service = nullptr;
    if (!m_service && objects->object(m_name, &service) && service)
        m_service = service;
    return true;
}

void FakePersonsObject::unbind()
{
    m_observer.disconnect();
    if (m_service)
        m_service->release();
    m_service = nullptr;
}

bool FakePersonsObject::postListChanged()
{
    IfPersonListChangedNotify* changed = nullptr;
    if (!m_service || !m_app->ioManager()->create(&changed) || !changed)
        return false;
    m_service->post(changed);
    changed->release();
    return true;
}

qint64 FakePersonsObject::addPerson(const QPersonData& person)
{
    qint64 id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QPersonData stored = person;
        if (stored.dbId == 0)
            stored.dbId = m_nextId++;
        m_nextId = qMax(m_nextId, stored.dbId + 1);
        m_persons.insert(stored.dbId, stored);
        id = stored.dbId;
    }
    postListChanged();
    return id;
}

void FakePersonsObject::changePerson(const QPersonData& person)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_persons.insert(person.dbId, person);
    }
    postListChanged();
}

QList<QPersonData> FakePersonsObject::persons() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_persons.values();
}

QPersonData FakePersonsObject::person(qint64 id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_persons.value(id);
}

QList<QNotAcceptedPersonReport> FakePersonsObject::reports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reports;
}

QString FakePersonsObject::imagesPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

void FakePersonsObject::setEditable(bool editable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_editable = editable;
}

void FakePersonsObject::setNotAcceptedPersons(bool flag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notAccepted = flag;
}

void FakePersonsObject::setFailure(const QString& command, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (status == 0 || status == 1)
        m_failures.remove(command);
    else
        m_failures.insert(command, status);
}

void FakePersonsObject::setRawListAnswer(const QByteArray& payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rawList = payload;
    m_useRawList = true;
}

QStringList FakePersonsObject::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

int FakePersonsObject::calls(const QString& command) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const QString& line : m_received)
        n += line.startsWith(command + QLatin1Char(' ')) ? 1 : 0;
    return n;
}

QString FakePersonsObject::loginOf(IfCmd* cmd)
{
    IfUserEx* user = nullptr;
    IfUnknownObject* sender = cmd ? cmd->user() : nullptr;
    if (sender)
        sender->queryInterface(IfUserEx::IID, reinterpret_cast<void**>(&user));
    const QString login = user ? user->login() : QString();
    if (user)
        user->release();
    return login;
}

// Under the lock: records the command with its user and answers a refusal or a planned failure.
// False: completed.
bool FakePersonsObject::begin(IfCmd* cmd)
{
    const QString login = loginOf(cmd);
    const QString name = QString::fromLatin1(cmd->name());
    m_received << name + QLatin1Char(' ') + login;
    if (login.isEmpty()) {
        cmd->setError(4);
        return false;
    }
    const auto failure = m_failures.constFind(name);
    if (failure != m_failures.constEnd()) {
        cmd->setError(failure.value());
        return false;
    }
    return true;
}

void FakePersonsObject::onGetPersons(int, IfGetPersons* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    if (cmd->req().ids.isEmpty() && m_useRawList) {
        // The answer's record as the bytes say, read by this side's own reader first: what reaches
        // the client is what those bytes decode to, re-encoded by the server's writer.
        QBinIoReader reader(m_rawList);
        if (!cmd->readResponse(reader)) {
            cmd->setError(IfCmdBase::Failed);
            return;
        }
        cmd->setResult(true);
        return;
    }
    if (cmd->req().ids.isEmpty()) {
        if (m_holdList) {
            cmd->addRef();
            m_held << cmd;
            return;
        }
        answerList(cmd);
        return;
    }
    if (cmd->req().images && m_pictureFailure != 0) {
        cmd->setError(m_pictureFailure);
        return;
    }
    if (cmd->req().images && m_holdPictures) {
        cmd->addRef();
        m_held << cmd;
        return;
    }
    answerIds(cmd);
}

// Under the lock: the asked persons, with their pictures when asked.
void FakePersonsObject::answerIds(IfGetPersons* cmd)
{
    for (qint64 id : cmd->req().ids) {
        if (!m_persons.contains(id))
            continue;
        QPersonData p = m_persons.value(id);
        if (!cmd->req().images)
            p.image.clear();
        cmd->res().persons << p;
    }
    cmd->res().editable = m_editable;
    cmd->res().notAcceptedPersons = m_notAccepted;
    cmd->setResult(true);
}

// Under the lock: the whole list without pictures.
void FakePersonsObject::answerList(IfGetPersons* cmd)
{
    for (QPersonData p : m_persons) {
        p.image.clear();
        cmd->res().persons << p;
    }
    cmd->res().editable = m_editable;
    cmd->res().notAcceptedPersons = m_notAccepted;
    cmd->setResult(true);
}

void FakePersonsObject::onSetPerson(int, IfSetPerson* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!begin(cmd))
            return;
        QPersonData stored = cmd->req().person;
        if (stored.dbId == 0)
            stored.dbId = m_nextId++;
        m_persons.insert(stored.dbId, stored);
        cmd->res().personId = stored.dbId;
        cmd->setResult(true);
    }
    postListChanged();
}

void FakePersonsObject::onDelPerson(int, IfDelPerson* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!begin(cmd))
            return;
        if (!m_persons.remove(cmd->req().personId)) {
            cmd->setError(IfCmdBase::Failed);
            return;
        }
        cmd->setResult(true);
    }
    postListChanged();
}

void FakePersonsObject::onAddReport(int, IfAddNotAcceptedPerson* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_reports << cmd->req().report;
    // Filed as a report that waits for a decision.
    QNotAcceptedPersonItem item;
    item.report = cmd->req().report;
    item.report.dbId = m_nextReportId++;
    m_reportItems << item;
    cmd->setResult(true);
}

void FakePersonsObject::onGetPath(int, IfGetPersonImagesPath* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().path = m_path;
    cmd->setResult(true);
}

void FakePersonsObject::onSetPath(int, IfSetPersonImagesPath* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_path = cmd->req().path;
    cmd->setResult(true);
}

// ---- Reports pending approval ----

qint64 FakePersonsObject::now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

void FakePersonsObject::setClock(std::function<qint64()> clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

qint64 FakePersonsObject::addNotAccepted(const QNotAcceptedPersonItem& item)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QNotAcceptedPersonItem stored = item;
    if (stored.report.dbId == 0)
        stored.report.dbId = m_nextReportId++;
    m_nextReportId = qMax(m_nextReportId, stored.report.dbId + 1);
    m_reportItems << stored;
    return stored.report.dbId;
}

QList<QNotAcceptedPersonItem> FakePersonsObject::notAccepted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reportItems;
}

QNotAcceptedPersonItem FakePersonsObject::notAccepted(qint64 id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const QNotAcceptedPersonItem& item : m_reportItems)
        if (item.report.dbId == id)
            return item;
    return QNotAcceptedPersonItem();
}

void FakePersonsObject::setRawNotAcceptedAnswer(const QByteArray& payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rawNotAccepted = payload;
    m_useRawNotAccepted = true;
}

QList<QGetNotAcceptedPersonsReq> FakePersonsObject::searches() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_searches;
}

QList<QAcceptPersonReq> FakePersonsObject::decisions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decisions;
}

namespace {

// The number pattern as the server's SQL LIKE reads it, without case.
bool likeMatches(const QString& pattern, const QString& text)
{
    QString expression;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('%'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(expression),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(text).hasMatch();
}

} // namespace

void FakePersonsObject::onGetNotAccepted(int, IfGetNotAcceptedPersons* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const QGetNotAcceptedPersonsReq req = cmd->req();
    m_searches << req;
    if (req.dbId == 0 && m_useRawNotAccepted) {
        // As the list's raw answer: what the bytes decode to on this side, or a failure.
        QBinIoReader reader(m_rawNotAccepted);
        if (!cmd->readResponse(reader)) {
            cmd->setError(IfCmdBase::Failed);
            return;
        }
        cmd->setResult(true);
        return;
    }
    QList<QNotAcceptedPersonItem> found;
    for (const QNotAcceptedPersonItem& item : qAsConst(m_reportItems)) {
        if (req.dbId != 0) {
            if (item.report.dbId == req.dbId)
                found << item;
            continue;
        }
        if (req.decision != -1 && item.decision != req.decision)
            continue;
        if ((req.time1 != 0 || req.time2 != 0) && (item.report.time < req.time1 || item.report.time > req.time2))
            continue;
        if (!req.number.isEmpty() && !likeMatches(req.number, item.report.number))
            continue;
        found << item;
    }
    std::stable_sort(found.begin(), found.end(),
        [](const QNotAcceptedPersonItem& a, const QNotAcceptedPersonItem& b) { return a.report.time > b.report.time; });
    if (req.limit > 0 && found.size() > req.limit)
        found = found.mid(0, req.limit);
    if (!req.images)
        for (QNotAcceptedPersonItem& item : found)
            item.report.photo.clear();
    cmd->res().items = found;
    cmd->setResult(true);
}

void FakePersonsObject::onAccept(int, IfAcceptPerson* cmd)
{
    bool accepted = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!begin(cmd))
            return;
        const QAcceptPersonReq req = cmd->req();
        m_decisions << req;
        QNotAcceptedPersonItem* target = nullptr;
        for (QNotAcceptedPersonItem& item : m_reportItems)
            if (item.report.dbId == req.id)
                target = &item;
        if (!target || target->decision != 0) {
            cmd->setError(IfCmdBase::Failed);
            return;
        }
        target->decision = req.accept ? 1 : 2;
        target->decisionTime = now();
        if (req.update) {
            target->report.number = req.updatedNumber;
            target->report.reason = req.updatedReason;
            target->report.description = req.updatedDescription;
        }
        accepted = req.accept;
        cmd->setResult(true);
    }
    if (accepted)
        postListChanged();
}

// ---- Synchronisation ----

QPersonSyncHour FakePersonsObject::syncHour() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hour;
}

void FakePersonsObject::setSyncHour(qint32 h, qint32 m)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hour.h = h;
    m_hour.m = m;
}

QList<QPersonSyncTime> FakePersonsObject::lastSyncTimes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_syncTimes;
}

void FakePersonsObject::setLastSyncTimes(const QList<QPersonSyncTime>& times)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_syncTimes = times;
}

void FakePersonsObject::setServers(const QStringList& ids)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_servers = ids;
}

QStringList FakePersonsObject::syncRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_syncRequests;
}

QStringList FakePersonsObject::clearRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clearRequests;
}

bool FakePersonsObject::postSyncFinished()
{
    IfPersonSyncFinishedNotify* finished = nullptr;
    if (!m_service || !m_app->ioManager()->create(&finished) || !finished)
        return false;
    m_service->post(finished);
    finished->release();
    return true;
}

void FakePersonsObject::onGetSyncConfig(int, IfGetPersonsSyncConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().hour = m_hour;
    cmd->res().lastSyncTimes = m_syncTimes;
    cmd->setResult(true);
}

void FakePersonsObject::onSetSyncConfig(int, IfSetPersonsSyncConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_hour = cmd->req().hour;
    cmd->setResult(true);
}

void FakePersonsObject::onClearSyncTime(int, IfClearLastSyncTime* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const QString id = cmd->req().dvrId;
    m_clearRequests << id;
    for (int i = m_syncTimes.size() - 1; i >= 0; --i)
        if (m_syncTimes.at(i).dvrId == id)
            m_syncTimes.removeAt(i);
    cmd->setResult(true);
}

void FakePersonsObject::onSynchronize(int, IfSynchronizePersonsOnDvr* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!begin(cmd))
            return;
        const QString id = cmd->req().dvrId;
        m_syncRequests << id;
        const QStringList ids = id.isEmpty() ? m_servers : QStringList { id };
        const qint64 at = now();
        for (const QString& server : ids) {
            for (int i = m_syncTimes.size() - 1; i >= 0; --i)
                if (m_syncTimes.at(i).dvrId == server)
                    m_syncTimes.removeAt(i);
            QPersonSyncTime time;
            time.dvrId = server;
            time.lastSyncTime = at;
            m_syncTimes << time;
        }
        cmd->setResult(true);
    }
    // Answered first: the finished notification follows the reply, as a server's would.
    postSyncFinished();
}
