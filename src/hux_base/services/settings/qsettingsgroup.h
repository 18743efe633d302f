#pragma once

#include "services/settings/qsettingsgrouplist.h"

#include <QtCore/QObject>
#include <QtCore/QSettings>

#include <list>

class AppLogInterface;
class QSettingsGlobal;

// One group of the global settings tree: a root group R is the section R of R.ini, its subgroup S
// the section R.S of the same file. It holds the group's write lock (one settings object at a time)
// and knows every settings object open on it, so that a commit can make the others reload.
class QSettingsGroup : public QObject
{
    Q_OBJECT

public:
    QSettingsGroup(QSettingsGroup* parent, const QString& filePath, const QString& key, AppLogInterface* log);
    ~QSettingsGroup() override;

    static bool isNameValid(const QString& name);

    virtual bool unlock(QSettingsGlobal* owner);
    virtual bool isLockedForWrite(QSettingsGlobal* owner) const;
    virtual bool canLockForWrite(QSettingsGlobal* owner) const;
    bool lockForWrite(QSettingsGlobal* owner);

    QString name() const { return m_name; }
    QString filePath() const { return m_filePath; }
    QSettings& settings() { return m_settings; }
    QSettingsGroup* parentGroup() const { return m_parentGroup; }
    AppLogInterface* log() const { return m_log; }
    QSettingsGroupList& subgroups() { return m_subgroupList; }
    const std::list<QSettingsGlobal*>& settingsObjects() const { return m_settingsObjects; }
    bool isUnused() const { return m_settingsObjects.empty() && m_subgroupList.empty(); }

    void attach(QSettingsGlobal* settings);
    // May delete this group and unused groups above it: the caller must not touch it afterwards.
    void detach(QSettingsGlobal* settings);

    QSettingsGroup* subgroup(const QString& name);

    void invalidateAll(bool recursive);
    void markAllDeleted();
    void saveAll();
    // Removes the group's sections from its file (the whole file for a root group).
    void eraseData();
    // Removes this group and the unused groups above it; the caller must not touch it afterwards.
    void removeIfUnused();
    // Lines describing what is still open, for the manager's report at exit.
    void describe(QStringList& lines) const;

private:
    QString m_name;
    QString m_filePath;
    QSettings m_settings;
    QSettingsGroup* m_parentGroup = nullptr;
    AppLogInterface* m_log = nullptr;
    QSettingsGroupList m_subgroupList;
    QSettingsGlobal* m_writeSettings = nullptr;
    std::list<QSettingsGlobal*> m_settingsObjects;
};
