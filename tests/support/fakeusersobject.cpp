#include "fakeusersobject.h"

#include "interfaces/ifobjectmanager.h"

FakeUsersObject::FakeUsersObject(IfTaskQueue* queue, const QString& device)
    : m_observer(queue, device)
{
    m_observer.registerHandlerForAdmin<IfUserGetUserList>(this, &FakeUsersObject::onGetUserList);
    m_observer.registerHandlerForAdmin<IfUserGetUser>(this, &FakeUsersObject::onGetUser);
    m_observer.registerHandlerForAdmin<IfUserSetUser>(this, &FakeUsersObject::onSetUser);
    m_observer.registerHandlerForAdmin<IfUserDelUser>(this, &FakeUsersObject::onDelUser);
    m_observer.registerHandlerForAdmin<IfUserGetGroupList>(this, &FakeUsersObject::onGetGroupList);
    m_observer.registerHandlerForAdmin<IfUserGetGroup>(this, &FakeUsersObject::onGetGroup);
    m_observer.registerHandlerForAdmin<IfUserSetGroup>(this, &FakeUsersObject::onSetGroup);
    m_observer.registerHandlerForAdmin<IfUserDelGroup>(this, &FakeUsersObject::onDelGroup);
    m_observer.registerHandlerForAdmin<IfUserGetDefaultRights>(this, &FakeUsersObject::onGetDefaultRights);
    m_observer.registerHandlerForAdmin<IfUserSetRescuePassword>(this, &FakeUsersObject::onSetRescuePassword);
    m_observer.registerHandlerForAdmin<IfUserGetDomainUser>(this, &FakeUsersObject::onGetDomainUser);
    m_observer.registerHandlerForAdmin<IfUserGetDomainGroup>(this, &FakeUsersObject::onGetDomainGroup);
    m_observer.registerHandlerForAdmin<IfUserGetDomainUserList>(this, &FakeUsersObject::onGetDomainUserList);
    m_observer.registerHandlerForAdmin<IfUserGetDomainGroupList>(this, &FakeUsersObject::onGetDomainGroupList);
    m_observer.registerHandlerForAdmin<IfUserGetDeviceList>(this, &FakeUsersObject::onGetDeviceList);
    m_observer.registerHandlerForAdmin<IfUserGetDeviceSchema>(this, &FakeUsersObject::onGetDeviceSchema);
    m_observer.registerHandlerForAdmin<IfUserAddTemporaryAccount>(this, &FakeUsersObject::onAddTemporaryAccount);
    m_observer.registerHandlerForAdmin<IfUserGetDvrCredentials>(this, &FakeUsersObject::onGetDvrCredentials);
    m_observer.registerHandlerForAdmin<IfUserGetDvrAccountData>(this, &FakeUsersObject::onGetDvrAccountData);
    m_observer.registerHandlerForAdmin<IfUserGetUsersWithRight>(this, &FakeUsersObject::onGetUsersWithRight);
}

FakeUsersObject::~FakeUsersObject() { unbind(); }

bool FakeUsersObject::bind(IfObjectManager* objects, const QString& name) { return m_observer.connectEx(objects, name); }

void FakeUsersObject::unbind() { m_observer.disconnect(); }

void FakeUsersObject::setUser(const QUserData& user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_users.insert(user.login, user);
}

void FakeUsersObject::setGroup(const QUserGroupData& group)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_groups.insert(group.id, group);
}

QMap<QString, QUserData> FakeUsersObject::users() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_users;
}

QMap<qint64, QUserGroupData> FakeUsersObject::groups() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_groups;
}

QString FakeUsersObject::rescuePassword() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rescuePassword;
}

bool FakeUsersObject::hasRescuePassword() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hasRescuePassword;
}

void FakeUsersObject::setDefaultRights(const QStringList& rights, const QStringList& descriptions)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rights = rights;
    m_descriptions = descriptions;
}

void FakeUsersObject::setDomain(
    const QList<QDomainUserData>& users, const QList<QDomainGroupData>& groups, const QString& resultMessage)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_domainUsers = users;
    m_domainGroups = groups;
    m_domainMessage = resultMessage;
}

void FakeUsersObject::setDeviceSchema(const QString& deviceId, const QString& schema)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_schemas.insert(deviceId, schema);
}

void FakeUsersObject::failCommand(const QString& name, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

QStringList FakeUsersObject::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

// Under the lock: records the command and answers a planned failure. False: already completed.
template <class If> bool FakeUsersObject::begin(If* cmd)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received.append(name);
    const auto failure = m_failures.constFind(name);
    if (failure == m_failures.constEnd())
        return true;
    cmd->setError(failure.value());
    return false;
}

void FakeUsersObject::onGetUserList(int, IfUserGetUserList* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    for (const QUserData& user : m_users)
        cmd->res().users.append(QUserListItem { user.login, user.description, user.authType, user.domain, user.groupId });
    cmd->setResult(true);
}

void FakeUsersObject::onGetUser(int, IfUserGetUser* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const auto it = m_users.constFind(cmd->req().login);
    if (it == m_users.constEnd()) {
        cmd->setError(IfCmdBase::Failed);
        return;
    }
    cmd->res().user = it.value();
    cmd->setResult(true);
}

void FakeUsersObject::onSetUser(int, IfUserSetUser* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const QUserData& user = cmd->req().user;
    if (user.login.isEmpty() || !m_groups.contains(user.groupId)) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    m_users.insert(user.login, user);
    cmd->setResult(true);
}

void FakeUsersObject::onDelUser(int, IfUserDelUser* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    if (m_users.remove(cmd->req().login) == 0) {
        cmd->setError(IfCmdBase::Failed);
        return;
    }
    cmd->setResult(true);
}

void FakeUsersObject::onGetGroupList(int, IfUserGetGroupList* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    for (const QUserGroupData& g : m_groups)
        cmd->res().groups.append(
            QUserGroupListItem { g.id, g.name, g.description, g.domain, g.domainGroupSid, g.domainAuth });
    cmd->setResult(true);
}

void FakeUsersObject::onGetGroup(int, IfUserGetGroup* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const auto it = m_groups.constFind(cmd->req().id);
    if (it == m_groups.constEnd()) {
        cmd->setError(IfCmdBase::Failed);
        return;
    }
    cmd->res().group = it.value();
    cmd->setResult(true);
}

void FakeUsersObject::onSetGroup(int, IfUserSetGroup* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_groups.insert(cmd->req().group.id, cmd->req().group);
    cmd->setResult(true);
}

void FakeUsersObject::onDelGroup(int, IfUserDelGroup* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const qint64 id = cmd->req().id;
    if (m_groups.remove(id) == 0) {
        cmd->setError(IfCmdBase::Failed);
        return;
    }
    for (auto it = m_users.begin(); it != m_users.end();)
        it = it->groupId == id ? m_users.erase(it) : std::next(it);
    cmd->setResult(true);
}

void FakeUsersObject::onGetDefaultRights(int, IfUserGetDefaultRights* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().defaultRights = m_rights;
    cmd->res().descriptions = m_descriptions;
    cmd->setResult(true);
}

void FakeUsersObject::onSetRescuePassword(int, IfUserSetRescuePassword* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_rescuePassword = cmd->req().password;
    m_hasRescuePassword = !m_rescuePassword.isEmpty();
    cmd->setResult(true);
}

void FakeUsersObject::onGetDomainUser(int, IfUserGetDomainUser* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    for (const QDomainUserData& user : m_domainUsers) {
        if (user.login.compare(cmd->req().name, Qt::CaseInsensitive) == 0) {
            cmd->res().user = user;
            cmd->setResult(true);
            return;
        }
    }
    cmd->setError(IfCmdBase::Failed);
}

void FakeUsersObject::onGetDomainGroup(int, IfUserGetDomainGroup* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    for (const QDomainGroupData& group : m_domainGroups) {
        if (group.name.compare(cmd->req().name, Qt::CaseInsensitive) == 0) {
            cmd->res().group = group;
            cmd->setResult(true);
            return;
        }
    }
    cmd->setError(IfCmdBase::Failed);
}

void FakeUsersObject::onGetDomainUserList(int, IfUserGetDomainUserList* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().userList = m_domainUsers;
    cmd->res().resultMessage = m_domainMessage;
    cmd->setResult(true);
}

void FakeUsersObject::onGetDomainGroupList(int, IfUserGetDomainGroupList* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().groupList = m_domainGroups;
    cmd->res().resultMessage = m_domainMessage;
    cmd->setResult(true);
}

void FakeUsersObject::onGetDeviceList(int, IfUserGetDeviceList* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    for (auto it = m_schemas.cbegin(); it != m_schemas.cend(); ++it) {
        cmd->res().ids.append(it.key());
        cmd->res().names.append(it.key());
    }
    cmd->setResult(true);
}

void FakeUsersObject::onGetDeviceSchema(int, IfUserGetDeviceSchema* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const auto it = m_schemas.constFind(cmd->req().deviceId);
    if (it == m_schemas.constEnd()) {
        cmd->setError(IfCmdBase::Failed);
        return;
    }
    cmd->res().schema = it.value();
    cmd->setResult(true);
}

void FakeUsersObject::onAddTemporaryAccount(int, IfUserAddTemporaryAccount* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->setError(IfCmdBase::NotSupported);
}

void FakeUsersObject::onGetDvrCredentials(int, IfUserGetDvrCredentials* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->setError(IfCmdBase::NotSupported);
}

void FakeUsersObject::onGetDvrAccountData(int, IfUserGetDvrAccountData* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->setError(IfCmdBase::NotSupported);
}

void FakeUsersObject::onGetUsersWithRight(int, IfUserGetUsersWithRight* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const QString& device = cmd->req().deviceId;
    const QString& right = cmd->req().right;
    const int item = cmd->req().item;
    for (const QUserData& user : m_users) {
        const QUserGroupData group = m_groups.value(user.groupId);
        bool holds = false;
        for (const QUserDeviceData& entry : group.devices) {
            if (entry.device != device)
                continue;
            if (entry.admin || (entry.defaultRights && group.defaultRights.contains(right))) {
                holds = true;
                break;
            }
            for (const QUserTypeRights& rights : entry.types) {
                if (rights.type != right)
                    continue;
                for (int i = 0; i < rights.mask.size(); ++i)
                    holds = holds || (rights.mask.at(i) && (item < 0 || item == i || rights.mask.size() == 1));
            }
        }
        if (holds)
            cmd->res().users.append(user.login);
    }
    cmd->setResult(true);
}
