#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

class IfApp;

// An engine plugin, owned by the plugin manager, which destroys it after exit. Stages run one at a
// time on "mainThread": init and start in the order of addition, load and save once per connection,
// stop and exit in the reverse order.
class IfPlugin : public IfUnknownDeleteable
{
public:
    Q_INTERFACE_ID("{398207CA-47B6-40C2-B145-B0D0405EA152}")

    // Unique; the key under which the manager keeps the plugin.
    virtual QString name() const = 0;
    // The plugin takes what it needs from app and registers its handlers and objects.
    virtual bool init(IfApp* app, const QString& pluginPath) = 0;
    virtual void start() = 0;
    // After a connection has been opened: the plugin connects to its configuration.
    virtual void load() = 0;
    // Before the connection closes: the plugin lets go of its configuration.
    virtual void save() = 0;
    virtual void stop() = 0;
    // Releases what the plugin holds, before it is destroyed.
    virtual void exit() = 0;
};

// The entry every plugin library exports: extern "C" IfPlugin* pluginObject();
using QPluginObjectFunction = IfPlugin* (*)();

#define Q_PLUGIN_OBJECT_EXPORT extern "C" __attribute__((visibility("default")))
