#include "fakesettings.h"

FakeSettings::FakeSettings(const QString& groupPath, std::shared_ptr<Store> store)
    : m_path(groupPath)
    , m_store(std::move(store))
{
}

bool FakeSettings::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfSettings, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool FakeSettings::isValid() const
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    return m_store->valid;
}

QString FakeSettings::groupName() const { return isValid() ? m_path : QString(); }

QStringList FakeSettings::subgroups() const
{
    QStringList result;
    std::lock_guard<std::mutex> lock(m_store->mutex);
    if (!m_store->valid)
        return result;
    const QString prefix = m_path + QLatin1Char('.');
    for (auto it = m_store->sections.cbegin(); it != m_store->sections.cend(); ++it) {
        if (it.key().startsWith(prefix))
            result << it.key().mid(prefix.size());
    }
    return result;
}

bool FakeSettings::subgroup(const QString& name, IfSettings** out)
{
    if (name.isEmpty() || !isValid() || !out)
        return false;
    *out = new FakeSettings(m_path + QLatin1Char('.') + name, m_store);
    (*out)->addRef();
    return true;
}

void FakeSettings::removeTree(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    if (!m_store->valid)
        return;
    const QString below = path + QLatin1Char('.');
    for (auto it = m_store->sections.begin(); it != m_store->sections.end();) {
        if (it.key() == path || it.key().startsWith(below))
            it = m_store->sections.erase(it);
        else
            ++it;
    }
}

void FakeSettings::removeSubgroup(const QString& name) { removeTree(m_path + QLatin1Char('.') + name); }

void FakeSettings::removeAll() { removeTree(m_path); }

void FakeSettings::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    if (key.isEmpty() || !key[0].isLower())
        ++m_store->badKeys;
    if (m_store->valid)
        m_store->sections[m_path].insert(key, value);
}

QVariant FakeSettings::value(const QString& key, const QVariant& defaultValue) const
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    if (!m_store->valid)
        return defaultValue;
    return m_store->sections.value(m_path).value(key, defaultValue);
}

void FakeSettings::setValues(const QVariantHash& values)
{
    {
        std::lock_guard<std::mutex> lock(m_store->mutex);
        if (!m_store->valid)
            return;
        m_store->sections.remove(m_path);
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setValue(it.key(), it.value());
}

QVariantHash FakeSettings::values() const
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    return m_store->valid ? m_store->sections.value(m_path) : QVariantHash();
}

void FakeSettings::remove(const QString& key)
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    if (m_store->valid && m_store->sections.contains(m_path))
        m_store->sections[m_path].remove(key);
}

bool FakeSettings::sync()
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    ++m_store->syncs;
    return !m_store->unwritable;
}

void FakeSettings::setValid(bool valid)
{
    std::lock_guard<std::mutex> lock(m_store->mutex);
    m_store->valid = valid;
}
