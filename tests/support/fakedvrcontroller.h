#pragma once

#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifpluginmanager.h"
#include "qnotify.h"

#include <QtCore/QHash>

// A server controller that answers what the test put in: a source, a tree text and servers.
class FakeDvrController : public IfDvrController
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfDvrController, IfUnknownInterface>(this, iid, out);
    }
    void connectToLocal() override { connectToSource(QStringLiteral("hux")); }
    void connectToSource(const QString& sourceId) override { connectToSource(sourceId, {}, {}, {}, 0); }
    void connectToSource(const QString& sourceId, const QString&, const QString&, const QString&, int) override
    {
        m_sourceId = sourceId;
    }
    bool isLocalSource() override { return m_sourceId != QLatin1String("centralServer"); }
    void disconnectSource() override { m_sourceId.clear(); }
    bool isConnected() override { return !m_sourceId.isEmpty(); }
    QString sourceId() override { return m_sourceId; }
    QString tree(int flags) override
    {
        m_flags = flags;
        return m_tree;
    }
    QStringList serverIds() override { return m_order; }
    bool hasServer(const QString& dvrId) override { return m_servers.contains(dvrId); }
    QDvrInfo server(const QString& dvrId) override { return m_servers.value(dvrId); }
    QString schema(const QString& id) override { return m_servers.value(id).schema; }
    QKolsServerAddress connectionInfo(const QString& dvrId, int) override
    {
        QKolsServerAddress address;
        address.port = 0;
        if (m_servers.contains(dvrId)) {
            address.address = m_servers.value(dvrId).address;
            address.port = m_servers.value(dvrId).port;
        }
        return address;
    }
    QDvrLastAlarm alarm(qint64) override { return QDvrLastAlarm(); }
    IfNotify* serverNotifier() override { return &m_serverNotify; }
    IfNotify* listNotifier() override { return &m_listNotify; }
    bool sendCmd(IfCmdBase*) override { return false; }

    void addServer(const QDvrInfo& info)
    {
        if (!m_servers.contains(info.dvrId))
            m_order << info.dvrId;
        m_servers.insert(info.dvrId, info);
    }

    QString m_sourceId;
    QString m_tree;
    int m_flags = 0;
    QStringList m_order;
    QHash<QString, QDvrInfo> m_servers;
    QNotify m_serverNotify;
    QNotify m_listNotify;
};

// A plugin manager whose one plugin is the "DvrController" it is given (not owned): the fake below,
// or the real controller of a road.
class DvrControllerPlugins : public IfPluginManager
{
public:
    explicit DvrControllerPlugins(IfDvrController* controller)
        : m_controller(controller)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfPluginManager, IfUnknownInterface>(static_cast<IfPluginManager*>(this), iid, out);
    }
    QStringList names() const override { return { QStringLiteral("DvrController") }; }
    bool object(const QGuid&, void**) override { return false; }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (name != QLatin1String("DvrController") || iid != IfDvrController::IID || !out)
            return false;
        *out = m_controller;
        return true;
    }
    IfPlugin* plugin(const QString&) override { return nullptr; }
    void init(const QString&) override { }
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override { }

private:
    IfDvrController* m_controller;
};

// The fake server controller offered as the plugin "DvrController".
class FakeDvrControllerPlugins : public DvrControllerPlugins, public FakeDvrController
{
public:
    FakeDvrControllerPlugins()
        : DvrControllerPlugins(static_cast<IfDvrController*>(this))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override { return DvrControllerPlugins::queryInterface(iid, out); }
};
