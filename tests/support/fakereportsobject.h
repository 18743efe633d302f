#pragma once

// A device's reports object ("object.reports..<device>") as the GUI reaches it: report types with
// their daily update time, one configuration per report type, the recorders with an optional tree,
// query cells per report type, processing status entries (answered from the request's `from` on,
// failures only when asked), ReportSetInfo applied and kept, ReportUpdateData counted. Any command
// can be made to fail with a status, or be left unanswered (held until released). Every request is
// counted by command name. Bound on the central server's registry (after
// FakeCentralServer::addDeviceObject("object.reports")) or, without a network, on the
// workstation's. Handled on the given queue; header only.

#include "callbacks/qobjectproxyobserver.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "report/qreportmessages.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>

#include <mutex>

class FakeReportsObject
{
public:
    static QString objectName(const QString& device) { return QStringLiteral("object.reports..") + device; }

    FakeReportsObject(IfApp* app, IfTaskQueue* queue, const QString& device)
        : m_app(app)
        , m_name(objectName(device))
        , observer(queue)
    {
        observer.registerHandler<IfReportCreate>(this, &FakeReportsObject::onCreate);
        observer.registerHandler<IfReportQuery>(this, &FakeReportsObject::onQuery);
        observer.registerHandler<IfReportGetInfo>(this, &FakeReportsObject::onGetInfo);
        observer.registerHandler<IfReportSetInfo>(this, &FakeReportsObject::onSetInfo);
        observer.registerHandler<IfReportGetStatus>(this, &FakeReportsObject::onGetStatus);
        observer.registerHandler<IfReportGetConfig>(this, &FakeReportsObject::onGetConfig);
        observer.registerHandler<IfReportGetDvrNames>(this, &FakeReportsObject::onGetDvrNames);
        observer.registerHandler<IfReportUpdateData>(this, &FakeReportsObject::onUpdate);
    }
    ~FakeReportsObject()
    {
        releaseHeld();
        observer.disconnect();
    }
    FakeReportsObject(const FakeReportsObject&) = delete;
    FakeReportsObject& operator=(const FakeReportsObject&) = delete;

    bool bind() { return observer.connectEx(m_app->objects(), m_name); }
    void unbind() { observer.disconnect(); }

    void setInfos(const QList<QReportInfo>& infos, const QString& hour = QStringLiteral("03:00:00"))
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_infos = infos;
        m_hour = hour;
    }
    void setConfig(qint32 reportId, const QReportGetConfigRes& config)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_configs.insert(reportId, config);
    }
    void setDvrs(const QList<QReportDvr>& dvrs, const QString& tree = QString())
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dvrs = dvrs;
        m_tree = tree;
    }
    // The cells every query of the report type is answered with.
    void setCells(qint32 reportId, const QList<QReportCell>& cells)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cells.insert(reportId, cells);
    }
    void setStatus(const QList<QReportStatus>& entries)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = entries;
    }
    // A status above 1 makes the named command fail with it; 0 clears it.
    void setFailure(const QString& command, int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (status > 1)
            m_failures.insert(command, status);
        else
            m_failures.remove(command);
    }
    // The named command is kept unanswered until releaseHeld().
    void setSilent(const QString& command, bool silent)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (silent)
            m_silent << command;
        else
            m_silent.removeAll(command);
    }
    // Completes the held commands as the server would have; returns how many.
    int releaseHeld()
    {
        QList<IfCmd*> held;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            held.swap(m_held);
        }
        for (IfCmd* cmd : held) {
            cmd->setError(IfCmdBase::Timeout);
            cmd->release();
        }
        return held.size();
    }
    int heldCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held.size();
    }
    int requests(const QString& command) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests.value(command);
    }
    int totalRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int total = 0;
        for (int n : m_requests)
            total += n;
        return total;
    }
    QList<QReportQueryReq> queries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queries;
    }
    QList<QReportSetInfoReq> setInfoRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sets;
    }
    QList<QReportGetStatusReq> statusRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statusRequests;
    }
    QList<qint32> configRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_configRequests;
    }
    QList<QReportInfo> infos() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_infos;
    }
    QString hour() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hour;
    }

private:
    // Under the lock: counts the request; true when the command is answered here and now.
    bool take(IfCmd* cmd, const char* name)
    {
        const QString command = QString::fromLatin1(name);
        ++m_requests[command];
        if (m_silent.contains(command)) {
            cmd->addRef();
            m_held << cmd;
            return false;
        }
        const int failure = m_failures.value(command);
        if (failure > 1) {
            cmd->setError(failure);
            return false;
        }
        return true;
    }
    void onCreate(int, IfReportCreate* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (take(cmd, "ReportCreate"))
            cmd->setResult(true);
    }
    void onQuery(int, IfReportQuery* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queries << cmd->req();
        if (!take(cmd, "ReportQuery"))
            return;
        cmd->res().cells = m_cells.value(cmd->req().reportId);
        cmd->setResult(true);
    }
    void onGetInfo(int, IfReportGetInfo* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!take(cmd, "ReportGetInfo"))
            return;
        cmd->res().info = m_infos;
        cmd->res().hour = m_hour;
        cmd->setResult(true);
    }
    void onSetInfo(int, IfReportSetInfo* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sets << cmd->req();
        if (!take(cmd, "ReportSetInfo"))
            return;
        m_hour = cmd->req().hour;
        for (const QReportActivation& a : cmd->req().active)
            for (QReportInfo& info : m_infos)
                if (info.id == a.id)
                    info.active = a.active;
        cmd->setResult(true);
    }
    void onGetStatus(int, IfReportGetStatus* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_statusRequests << cmd->req();
        if (!take(cmd, "ReportGetStatus"))
            return;
        for (const QReportStatus& entry : m_status)
            if (entry.date >= cmd->req().from && (!cmd->req().errorsOnly || !entry.status))
                cmd->res().status << entry;
        cmd->setResult(true);
    }
    void onGetConfig(int, IfReportGetConfig* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_configRequests << cmd->req().reportId;
        if (!take(cmd, "ReportGetConfig"))
            return;
        // An unknown report type: the server has nothing to say about it.
        const auto it = m_configs.constFind(cmd->req().reportId);
        if (it == m_configs.constEnd()) {
            cmd->setError(IfCmdBase::Failed);
            return;
        }
        cmd->res() = *it;
        cmd->setResult(true);
    }
    void onGetDvrNames(int, IfReportGetDvrNames* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!take(cmd, "ReportGetDvrNames"))
            return;
        cmd->res().dvrs = m_dvrs;
        cmd->res().dvrTree = m_tree;
        cmd->setResult(true);
    }
    void onUpdate(int, IfReportUpdateData* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (take(cmd, "ReportUpdateData"))
            cmd->setResult(true);
    }

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QList<QReportInfo> m_infos;
    QString m_hour = QStringLiteral("03:00:00");
    QMap<qint32, QReportGetConfigRes> m_configs;
    QList<QReportDvr> m_dvrs;
    QString m_tree;
    QHash<qint32, QList<QReportCell>> m_cells;
    QList<QReportStatus> m_status;
    QHash<QString, int> m_failures;
    QStringList m_silent;
    QList<IfCmd*> m_held;
    QHash<QString, int> m_requests;
    QList<QReportQueryReq> m_queries;
    QList<QReportSetInfoReq> m_sets;
    QList<QReportGetStatusReq> m_statusRequests;
    QList<qint32> m_configRequests;

public:
    QObjectProxyObserver observer;
};
