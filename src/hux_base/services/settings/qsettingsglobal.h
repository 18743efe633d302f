#pragma once

#include "interfaces/settingsinterface.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QObject>

class QNotifyObject;
class QSettingsGroup;

// A client's handle on a group of the connection's settings. Writes need the group's write lock;
// setModified takes it and saves after a delay through the attached persistent object, whose
// commit releases the lock and makes every other reader of the group reload on the next pass of
// the event loop. A deleted object (a dropped connection, a removed group) still reads, never writes.
class QSettingsGlobal : public QObject, public GlobalSettingsInterface
{
    Q_OBJECT
    Q_INTERFACES(SettingsInterface GlobalSettingsInterface)

public:
    static constexpr int DefaultSaveDelay = 3000;

    QSettingsGlobal(QSettingsGroup* group, bool deleted);
    ~QSettingsGlobal() override;

    // The delay between a modification and its save (tests shorten it); process-wide.
    static void setSaveDelay(int ms);
    static int saveDelay();

    void setParent(QObject* parent) override;
    void removeGroup(const QString& name) override;
    void setValue(const QString& key, const QVariant& value) override;
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) override;
    void setValues(const QHash<QString, QVariant>& values) override;
    QHash<QString, QVariant> values() override;

    void setObject(PersistentObjectInterface* object) override;
    GlobalSettingsInterface* subgroup(const QString& name) override;
    bool save() override;
    void load() override;
    bool setModified() override;
    void setValid() override;
    bool hasPendingChanges() override;
    bool isDeleted() override { return m_deleted; }
    bool lockForWrite() override;
    bool commit() override;
    bool canLockForWrite() override;
    bool isLockedForWrite() override;
    QStringList allKeys() override;

    virtual void invalidate();
    virtual void markDeleted();

    bool isValid() const { return m_valid; }
    QSettingsGroup* group() const { return m_group; }
    QString groupName() const;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool checkWrite();
    void logWarning(const QString& text) const;

    bool m_valid = false;
    bool m_deleted = false;
    QSettingsGroup* m_group = nullptr;
    QBasicTimer m_saveTimer;
    QNotifyObject* m_notifier = nullptr;
    PersistentObjectInterface* m_object = nullptr;
};
