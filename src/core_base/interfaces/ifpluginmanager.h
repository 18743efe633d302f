#pragma once

#include "ifunknown.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class IfPlugin;

// The engine plugins by name (plugins() of the engine root). Lookups only read and may be made from
// any thread between init and exit; the stages run on "mainThread".
class IfPluginManager : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{A7C35E90-2F1B-4D8E-B6A4-51E0D93C7F28}")

    // In ascending order.
    virtual QStringList names() const = 0;
    // The first plugin, in the order of addition, that answers the interface.
    virtual bool object(const QGuid& iid, void** out) = 0;
    // The plugin of that name asked for the interface; false when there is none of that name.
    virtual bool object(const QString& name, const QGuid& iid, void** out) = 0;
    virtual IfPlugin* plugin(const QString& name) = 0;

    virtual void init(const QString& pluginPath) = 0;
    virtual void start() = 0;
    virtual void load() = 0;
    virtual void save() = 0;
    virtual void stop() = 0;
    // Exits, destroys every plugin and unloads every library; the manager accepts additions again.
    virtual void exit() = 0;

    template <class I> bool object(I** out) { return object(I::IID, reinterpret_cast<void**>(out)); }
    template <class I> bool object(const QString& name, I** out)
    {
        return object(name, I::IID, reinterpret_cast<void**>(out));
    }
};
