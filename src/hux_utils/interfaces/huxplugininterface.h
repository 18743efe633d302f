#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class HuxInterface;

// The contract of every GUI plugin, built in or loaded from a library. The plugin object is a
// QObject whose object name, set in its constructor, is its unique key in the plugin manager.
class HuxPluginInterface
{
public:
    virtual ~HuxPluginInterface() = default;
    // Once, after registration; false: the plugin failed to start.
    virtual bool initialize(const QString& pluginFolder, HuxInterface* hux) = 0;
    // Once, before the plugin is deleted.
    virtual void exit() = 0;
};

#define HuxPluginInterface_iid "com.vesko.Hux.HuxPluginInterface/1.0"
Q_DECLARE_INTERFACE(HuxPluginInterface, HuxPluginInterface_iid)
