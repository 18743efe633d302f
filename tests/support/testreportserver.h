#pragma once

// The crash-report service for tests: the shared command server on 127.0.0.1 that also answers
// "DvrCrashReport". The real service lies outside the system and takes reports from stations that do
// not log in, so a report is served on any connection, and the frame limit our server keeps before a
// login (reports carry up to three 10 MiB files) is lifted; every other command keeps the command
// server's rules (refused before a login). Link core_utils_network and core_messages to use it.

#include "dvrevents/qdvreventsmessages.h"
#include "ifnetworkplugin.h"
#include "qcmdsocket.h"
#include "qmsgframe.h"
#include "qmsgsocket.h"
#include "testcmdserver.h"

#include <QtCore/QList>

#include <mutex>

class TestReportServer : public TestCmdServer
{
public:
    // Answers, one per report in order; after the script every report succeeds.
    static constexpr int Never = -1; // held until answerHeld (or never answered)

    struct Request
    {
        QString objectName;
        QString remoteAddress;
        QDvrCrashReportReq req;
    };

    using TestCmdServer::TestCmdServer;

    void init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory* servers) override
    {
        m_servers.inner = servers;
        TestCmdServer::init(scheduler, sockets, &m_servers);
    }

    void commandReceived(quint32 socketId, const QString& objectName, IfCmd* cmd) override
    {
        IfDvrCrashReport* report = nullptr;
        if (!cmd || !cmd->query(&report) || !report) {
            TestCmdServer::commandReceived(socketId, objectName, cmd);
            return;
        }
        const QIfPtr<IfDvrCrashReport> held = QIfPtr<IfDvrCrashReport>::adopt(report);
        int answer = IfCmdBase::Success;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.append({ objectName, cmd->address(), held->req() });
            if (!m_script.isEmpty())
                answer = m_script.takeFirst();
            if (answer == Never) {
                m_held.append(held);
                return;
            }
        }
        if (answer == IfCmdBase::Success)
            held->setResult(true);
        else
            held->setError(answer);
    }

    void script(const QList<int>& answers)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script = answers;
    }
    QList<Request> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    // Answers the reports held so far with success: a late answer.
    void answerHeld()
    {
        QList<QIfPtr<IfDvrCrashReport>> held;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            held.swap(m_held);
        }
        for (const QIfPtr<IfDvrCrashReport>& cmd : held)
            cmd->setResult(true);
    }

private:
    // Hands each accepted connection on, then lifts its frame limit to the protocol's own.
    class OpenConnections : public IfCmdServerObserver
    {
    public:
        IfCmdServerObserver* inner = nullptr;
        void newConnection(quint32 serverId, IfCmdSocket* socket) override
        {
            inner->newConnection(serverId, socket);
            auto* cmd = dynamic_cast<QCmdSocket*>(socket);
            if (auto* msg = cmd ? dynamic_cast<QMsgSocket*>(cmd->messageSocket()) : nullptr)
                msg->setMaxFrameSize(QMsgFrame::MaxSize);
        }
        void stateChanged(quint32 serverId, int state) override { inner->stateChanged(serverId, state); }
    };
    class OpenServers : public IfNetworkServerFactory
    {
    public:
        IfNetworkServerFactory* inner = nullptr;
        bool create(quint32 serverId, IfCmdServerObserver* serverObserver, IfCmdSocketObserver* socketObserver,
            IfNetworkServer** out, bool tls) override
        {
            m_observer.inner = serverObserver;
            return inner->create(serverId, &m_observer, socketObserver, out, tls);
        }
        bool create(quint32 serverId, IfMsgServerObserver* serverObserver, IfMsgSocketObserver* socketObserver,
            IfNetworkServer** out, bool tls) override
        {
            return inner->create(serverId, serverObserver, socketObserver, out, tls);
        }

    private:
        OpenConnections m_observer;
    };

    OpenServers m_servers;
    mutable std::mutex m_mutex;
    QList<int> m_script;
    QList<Request> m_requests;
    QList<QIfPtr<IfDvrCrashReport>> m_held;
};
