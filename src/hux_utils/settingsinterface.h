#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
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

// Hands out settings groups to the GUI. The caller owns every object it is given.
class SettingsManagerInterface
{
public:
    virtual ~SettingsManagerInterface() = default;
    // rootGroup must match [a-zA-Z{}][a-zA-Z0-9_\-{}]*; another name is reported and the object is
    // made all the same.
    virtual LocalSettingsInterface* localSettings(const QString& rootGroup) = 0;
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
};

#define SettingsManagerInterface_iid "com.vesko.Hux.SettingsManagerInterface/1.0"
Q_DECLARE_INTERFACE(SettingsManagerInterface, SettingsManagerInterface_iid)
