#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>

// The GUI plugins and named GUI service objects by object name.
class PluginManagerInterface
{
public:
    virtual ~PluginManagerInterface() = default;
    virtual QStringList names() const = 0;
    // Under the object's own name.
    virtual bool add(QObject* object) = 0;
    // False, with an assertion text, for a null object, an empty or a taken name; the manager
    // becomes the object's parent and owns it.
    virtual bool add(const QString& name, QObject* object) = 0;
    // Deletes the object; false for an unknown name.
    virtual bool remove(const QString& name) = 0;
    virtual QObject* object(const QString& name) const = 0;
    virtual bool isRegistered(const QString& name) const = 0;
};

#define PluginManagerInterface_iid "com.vesko.Hux.PluginManagerInterface/1.0"
Q_DECLARE_INTERFACE(PluginManagerInterface, PluginManagerInterface_iid)
