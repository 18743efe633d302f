#pragma once

// A recording server's central-server client object as its settings page reaches it: the four
// client commands answered from the configuration and id it keeps (passwords included, as the
// recorder keeps them), changed by the two sets; CsGenerateDvrReportMsg is counted. Every request
// is recorded, and any command may be made to fail. Handled on the given queue; header only.

#include "callbacks/qobjectproxyobserver.h"
#include "fakefailureswitch.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "servermanagerclient/qservermanagerclientmessages.h"

#include <QtCore/QStringList>

#include <mutex>

class FakeCsClientObject : public FakeFailureSwitch
{
public:
    FakeCsClientObject(IfApp* app, IfTaskQueue* queue, const QString& name)
        : m_app(app)
        , m_name(name)
        , observer(queue)
    {
        observer.registerHandler<IfCsGetClientConfig>(this, &FakeCsClientObject::onGetConfig);
        observer.registerHandler<IfCsSetClientConfig>(this, &FakeCsClientObject::onSetConfig);
        observer.registerHandler<IfCsGetClientDvrId>(this, &FakeCsClientObject::onGetId);
        observer.registerHandler<IfCsSetClientDvrId>(this, &FakeCsClientObject::onSetId);
        observer.registerHandler<IfCsGenerateDvrReportMsg>(this, &FakeCsClientObject::onReport);
    }
    ~FakeCsClientObject() { observer.disconnect(); }
    FakeCsClientObject(const FakeCsClientObject&) = delete;
    FakeCsClientObject& operator=(const FakeCsClientObject&) = delete;

    bool bind() { return observer.connectEx(m_app->objects(), m_name); }
    void unbind() { observer.disconnect(); }

    void setConfig(const QCsClientConfig& config, const QString& dvrId)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_config = config;
        m_dvrId = dvrId;
    }
    QCsClientConfig config() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_config;
    }
    QString dvrId() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_dvrId;
    }
    QStringList requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    QList<QCsClientConfig> configSets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sets;
    }
    int reports() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }

private:
    bool fails(IfCmd* cmd, const QString& name)
    {
        m_requests << name;
        return failsBySwitch(cmd, name);
    }
    void onGetConfig(int, IfCsGetClientConfig* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fails(cmd, QStringLiteral("CsGetClientConfig")))
            return;
        cmd->res() = m_config;
        cmd->setResult(true);
    }
    void onSetConfig(int, IfCsSetClientConfig* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sets << cmd->req();
        if (fails(cmd, QStringLiteral("CsSetClientConfig")))
            return;
        m_config = cmd->req();
        cmd->setResult(true);
    }
    void onGetId(int, IfCsGetClientDvrId* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fails(cmd, QStringLiteral("CsGetClientDvrId")))
            return;
        cmd->res().dvrId = m_dvrId;
        cmd->setResult(true);
    }
    void onSetId(int, IfCsSetClientDvrId* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fails(cmd, QStringLiteral("CsSetClientDvrId")))
            return;
        m_dvrId = cmd->req().dvrId;
        cmd->setResult(true);
    }
    void onReport(int, IfCsGenerateDvrReportMsg*)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests << QStringLiteral("CsGenerateDvrReportMsg");
        ++m_reports;
    }

    IfApp* m_app;
    QString m_name;
    QCsClientConfig m_config;
    QString m_dvrId;
    QStringList m_requests;
    QList<QCsClientConfig> m_sets;
    int m_reports = 0;

public:
    QObjectProxyObserver observer;
};
