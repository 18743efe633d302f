#pragma once

#include "interfaces/ifpluginmanager.h"

// An engine without plugins: every lookup fails and the stages do nothing.
class NoPlugins : public IfPluginManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfPluginManager, IfUnknownInterface>(this, iid, out);
    }
    QStringList names() const override { return {}; }
    bool object(const QGuid&, void**) override { return false; }
    bool object(const QString&, const QGuid&, void**) override { return false; }
    IfPlugin* plugin(const QString&) override { return nullptr; }
    void init(const QString&) override { }
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override { }
};
