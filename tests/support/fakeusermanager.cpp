#include "fakeusermanager.h"

bool FakeUserManager::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (iid == IfUserManager::IID)
        *out = static_cast<IfUserManager*>(this);
    else if (iid == IfPlugin::IID || iid == IfUnknownDeleteable::IID || iid == IfUnknownInterface::IID)
        *out = static_cast<IfPlugin*>(this);
    return *out != nullptr;
}

bool FakeUserManager::authenticate(const QString& login, const QString& password, IfUnknownObject** user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_checks;
    if (!user || *user)
        return false;
    const auto it = m_accounts.constFind(login);
    if (it == m_accounts.constEnd() || it->first != password || !it->second)
        return false;
    it->second->addRef();
    *user = it->second.get();
    return true;
}

void FakeUserManager::addAccount(
    const QString& login, const QString& password, const QIfPtr<FakeAccountUser>& user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accounts.insert(login, qMakePair(password, user));
}

int FakeUserManager::checks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_checks;
}
