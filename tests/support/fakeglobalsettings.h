#pragma once

#include "interfaces/settingsinterface.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QVariant>

// A GUI global settings group over a store the test keeps, with the real group's contract: an
// object grants the write lock only after it was read (setValid), writes need the lock, and a
// commit withdraws the lock from every other object of the group until it reads again. Subgroups
// and persistent objects are not kept.
class FakeGlobalSettings : public QObject, public GlobalSettingsInterface
{
public:
    struct Store
    {
        QHash<QString, QVariant> values;
        bool refuseLock = false;
        int commits = 0;
        int validations = 0; // setValid calls
        int generation = 0; // commits that a reader must have read past
    };
    explicit FakeGlobalSettings(Store* store)
        : m_store(store)
    {
    }
    void setParent(QObject* parent) override { QObject::setParent(parent); }
    void removeGroup(const QString&) override
    {
        if (m_locked)
            m_store->values.clear();
    }
    void setValue(const QString& key, const QVariant& value) override
    {
        if (m_locked)
            m_store->values.insert(key, value);
    }
    QVariant value(const QString& key, const QVariant& d) override { return m_store->values.value(key, d); }
    void setValues(const QHash<QString, QVariant>& values) override
    {
        if (m_locked)
            m_store->values = values;
    }
    QHash<QString, QVariant> values() override { return m_store->values; }
    void setObject(PersistentObjectInterface*) override { }
    GlobalSettingsInterface* subgroup(const QString&) override { return nullptr; }
    bool save() override { return m_locked; }
    void load() override { }
    bool setModified() override { return lockForWrite(); }
    void setValid() override
    {
        ++m_store->validations;
        m_readGeneration = m_store->generation;
    }
    bool hasPendingChanges() override { return m_locked; }
    bool isDeleted() override { return false; }
    bool lockForWrite() override { return m_locked = canLockForWrite(); }
    bool commit() override
    {
        if (!m_locked)
            return false;
        ++m_store->commits;
        m_readGeneration = ++m_store->generation;
        m_locked = false;
        return true;
    }
    bool canLockForWrite() override { return m_readGeneration == m_store->generation && !m_store->refuseLock; }
    bool isLockedForWrite() override { return m_locked; }
    QStringList allKeys() override { return m_store->values.keys(); }

private:
    Store* m_store;
    int m_readGeneration = -1;
    bool m_locked = false;
};

// A settings manager whose every global group is a FakeGlobalSettings over one store; it keeps the
// names of the groups asked for. No local settings.
class FakeGlobalSettingsManager : public SettingsManagerInterface
{
public:
    LocalSettingsInterface* localSettings(const QString&) override { return nullptr; }
    GlobalSettingsInterface* globalSettings(const QString& group) override
    {
        groups << group;
        return new FakeGlobalSettings(&store);
    }
    FakeGlobalSettings::Store store;
    QStringList groups;
};
