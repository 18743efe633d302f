#include "fakepersonsobject.h"

#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifuserex.h"
#include "qbinio.h"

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

int FakePersonsObject::completeHeld()
{
    QList<IfGetPersons*> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held.swap(m_held);
        for (IfGetPersons* cmd : held)
            answerList(cmd);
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

// Under the lock: records the command with its user and answers a refusal or a planned failure.
// False: completed.
bool FakePersonsObject::begin(IfCmd* cmd)
{
    IfUserEx* user = nullptr;
    IfUnknownObject* sender = cmd->user();
    if (sender)
        sender->queryInterface(IfUserEx::IID, reinterpret_cast<void**>(&user));
    const QString login = user ? user->login() : QString();
    if (user)
        user->release();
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
    {
        for (qint64 id : cmd->req().ids) {
            if (!m_persons.contains(id))
                continue;
            QPersonData p = m_persons.value(id);
            if (!cmd->req().images)
                p.image.clear();
            cmd->res().persons << p;
        }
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
