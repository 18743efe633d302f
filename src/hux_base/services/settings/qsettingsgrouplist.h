#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

class AppLogInterface;
class QSettingsGroup;

// The groups of one level of the global settings tree: the root groups of a connection (no owner)
// or the subgroups of a group. Groups are made on first lookup and deleted once nothing uses them.
class QSettingsGroupList
{
public:
    QSettingsGroupList(QSettingsGroup* owner, AppLogInterface* log);
    ~QSettingsGroupList();
    QSettingsGroupList(const QSettingsGroupList&) = delete;
    QSettingsGroupList& operator=(const QSettingsGroupList&) = delete;

    // The group of the key, made on (owner, filePath, key) when there is none yet. An empty key
    // and file give the list's invalid group.
    QSettingsGroup* group(const QString& filePath, const QString& key);
    QSettingsGroup* invalidGroup() { return group(QString(), QString()); }
    // Deletes the group when it is unused; false when it was kept.
    bool remove(QSettingsGroup* group);
    // Deletes every unused group; what is left is still used.
    void removeUnused();

    bool empty() const { return m_groupList.isEmpty(); }
    QList<QSettingsGroup*> groups() const;
    AppLogInterface* log() const { return m_log; }

private:
    QSettingsGroup* m_owner = nullptr;
    AppLogInterface* m_log = nullptr;
    QHash<QString, QSettingsGroup*> m_groupList;
};
