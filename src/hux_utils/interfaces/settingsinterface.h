#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

// One settings group. The slot order is shared with the server-synchronised settings.
class SettingsInterface
{
public:
    virtual void setParent(QObject* parent) = 0;
    // The group itself (empty name) or its child group, with every group below it.
    virtual void removeGroup(const QString& name) = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) = 0;
    virtual void setValues(const QHash<QString, QVariant>& values) = 0;
    virtual QHash<QString, QVariant> values() = 0;
    virtual ~SettingsInterface() = default;
};

// A group of the local settings file (hux.ini of the GUI settings folder); a child group is the
// top-level section parent + "." + child.
class LocalSettingsInterface : public SettingsInterface
{
public:
    // The caller owns the result.
    virtual LocalSettingsInterface* subgroup(const QString& name) = 0;
};

class GlobalSettingsInterface;

// What keeps its state in a global settings group: a view, the message dialog, the icon map.
class PersistentObjectInterface
{
public:
    virtual ~PersistentObjectInterface() = default;
    // Writes the state into the group and commits it.
    virtual bool save(GlobalSettingsInterface* settings) = 0;
    // Reads the state from the group, applies it and calls setValid.
    virtual void load(GlobalSettingsInterface* settings) = 0;
};

// A group of the settings of the current connection. Writes need the group's write lock
// (lockForWrite or setModified); a commit makes every other reader of the group reload.
class GlobalSettingsInterface : public SettingsInterface
{
public:
    virtual void setObject(PersistentObjectInterface* object) = 0;
    // The caller owns the result.
    virtual GlobalSettingsInterface* subgroup(const QString& name) = 0;
    virtual bool save() = 0;
    virtual void load() = 0;
    // The state changed: takes the lock and saves after a delay.
    virtual bool setModified() = 0;
    virtual void setValid() = 0;
    virtual bool hasPendingChanges() = 0;
    virtual bool isDeleted() = 0;
    virtual bool lockForWrite() = 0;
    virtual bool commit() = 0;
    virtual bool canLockForWrite() = 0;
    virtual bool isLockedForWrite() = 0;
    virtual QStringList allKeys() = 0;
};

// One file of a connection's settings folder as it travels to and from the central server: the
// file name (root group + ".ini") and its content packed by qCompress.
struct SettingsFileItem
{
    QString name;
    QByteArray data;
};

// Hands out settings groups to the GUI. The caller owns every object it is given.
class SettingsManagerInterface
{
public:
    virtual ~SettingsManagerInterface() = default;
    // rootGroup must match [a-zA-Z{}][a-zA-Z0-9_\-{}]*; another name is reported and the object is
    // made all the same.
    virtual LocalSettingsInterface* localSettings(const QString& rootGroup) = 0;
    // While not connected, or for a bad name, the object reads but refuses every write.
    virtual GlobalSettingsInterface* globalSettings(const QString& rootGroup) = 0;
};

// The per-connection side of the settings manager.
class SettingsManagerInterfaceEx
{
public:
    virtual ~SettingsManagerInterfaceEx() = default;
    // The id must match the root-group pattern, else nothing happens.
    virtual void connect(const QString& id) = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
    // Replaces the files of the connection folder with the items (only while connected).
    virtual bool importAll(const QList<SettingsFileItem>& items) = 0;
    // The non-empty files of the connection folder (only while connected).
    virtual bool exportAll(QList<SettingsFileItem>& items) = 0;
};

#define SettingsInterface_iid "com.vesko.Hux.SettingsInterface/1.0"
Q_DECLARE_INTERFACE(SettingsInterface, SettingsInterface_iid)
#define GlobalSettingsInterface_iid "com.vesko.Hux.GlobalSettingsInterface/1.0"
Q_DECLARE_INTERFACE(GlobalSettingsInterface, GlobalSettingsInterface_iid)
#define PersistentObjectInterface_iid "com.vesko.Hux.PersistentObjectInterface/1.0"
Q_DECLARE_INTERFACE(PersistentObjectInterface, PersistentObjectInterface_iid)
#define SettingsManagerInterface_iid "com.vesko.Hux.SettingsManagerInterface/1.0"
Q_DECLARE_INTERFACE(SettingsManagerInterface, SettingsManagerInterface_iid)
#define SettingsManagerInterfaceEx_iid "com.vesko.Hux.SettingsManagerInterfaceEx/1.0"
Q_DECLARE_INTERFACE(SettingsManagerInterfaceEx, SettingsManagerInterfaceEx_iid)
