#pragma once

// Test pieces the ONVIF camera tests share: a recording RTSP service and a plugin list that holds it.

#include "ifnetworkrtsp.h"
#include "interfaces/ifpluginmanager.h"

#include <QtCore/QList>

// Records every session the stream manager opens and closes; numbers from 0 up, as the plugin does.
class RecordingRtsp : public IfNetworkRtsp
{
public:
    struct Call
    {
        bool create = false;
        int id = -1;
        QRtspSessionOptions options;
    };

    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfNetworkRtsp, IfUnknownInterface>(this, iid, out);
    }
    int createSession(const QRtspSessionOptions& options) override
    {
        const int id = m_refuse ? -1 : m_next++;
        m_calls.append({ true, id, options });
        if (id >= 0)
            m_open.append(id);
        return id;
    }
    bool closeSession(int id) override
    {
        m_calls.append({ false, id, {} });
        return m_open.removeOne(id);
    }
    QRtspSessionOptions sessionOptions(int) override { return {}; }
    int sessionState(int id) override { return m_open.contains(id) ? Created : Closed; }
    bool isSessionCreated(int id) override { return m_open.contains(id); }
    IfNotify* notifier() override { return nullptr; }

    QList<Call> m_calls;
    QList<int> m_open;
    int m_next = 0;
    bool m_refuse = false;
};

// Answers "NetworkRtsp" with the given service and nothing else.
class RtspPluginList : public IfPluginManager
{
public:
    explicit RtspPluginList(IfNetworkRtsp* rtsp)
        : m_rtsp(rtsp)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfPluginManager, IfUnknownInterface>(this, iid, out);
    }
    QStringList names() const override { return { QStringLiteral("NetworkRtsp") }; }
    bool object(const QGuid& iid, void** out) override { return m_rtsp && m_rtsp->queryInterface(iid, out); }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        return name == QLatin1String("NetworkRtsp") && object(iid, out);
    }
    IfPlugin* plugin(const QString&) override { return nullptr; }
    void init(const QString&) override { }
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override { }

private:
    IfNetworkRtsp* m_rtsp;
};
