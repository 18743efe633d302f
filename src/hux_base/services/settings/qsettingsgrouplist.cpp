#include "services/settings/qsettingsgrouplist.h"

#include "qassert.h"
#include "services/settings/qsettingsgroup.h"

QSettingsGroupList::QSettingsGroupList(QSettingsGroup* owner, AppLogInterface* log)
    : m_owner(owner)
    , m_log(log)
{
}

QSettingsGroupList::~QSettingsGroupList()
{
    // Only unused groups go; a group still in use is reported by the manager and left alone.
    removeUnused();
}

QSettingsGroup* QSettingsGroupList::group(const QString& filePath, const QString& key)
{
    QSettingsGroup*& result = m_groupList[key];
    if (!result)
        result = new QSettingsGroup(m_owner, filePath, key, m_log);
    Q_ASSERTL(result->filePath() == filePath);
    return result;
}

bool QSettingsGroupList::remove(QSettingsGroup* group)
{
    if (!group || !group->isUnused())
        return false;
    const QString key = group->name();
    if (!Q_ASSERTL(group == m_groupList[key])) {
        if (!m_groupList.value(key))
            m_groupList.remove(key);
        return false;
    }
    m_groupList.remove(key);
    delete group;
    return true;
}

void QSettingsGroupList::removeUnused()
{
    for (QSettingsGroup* group : groups())
        remove(group);
}

QList<QSettingsGroup*> QSettingsGroupList::groups() const
{
    QList<QSettingsGroup*> result;
    QStringList keys = m_groupList.keys();
    keys.sort();
    for (const QString& key : keys)
        result << m_groupList.value(key);
    return result;
}
