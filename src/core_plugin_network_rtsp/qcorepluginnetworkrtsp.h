#pragma once

#include "ifnetworkrtsp.h"
#include "interfaces/ifplugin.h"
#include "qrtspsessionmanager.h"

#include <QtCore/QVector>

#include <atomic>
#include <memory>

class QCoreCallback;
class QRtspThread;

// The engine plugin "NetworkRtsp": the RTSP client service. Sessions live on RTSP threads, one per
// block of eight consecutive session numbers, made when the block's first session is created and
// ended when its last one has closed.
class QCorePluginNetworkRtsp : public IfPlugin, public IfNetworkRtsp
{
public:
    static constexpr int SessionsPerThread = 8;

    QCorePluginNetworkRtsp();
    ~QCorePluginNetworkRtsp() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    // IfPlugin
    QString name() const override { return QStringLiteral("NetworkRtsp"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override;
    void load() override { }
    void save() override { }
    // Blocks until every thread has closed its sessions, each for at most its stop wait: a thread
    // still held then is named in a warning and left running with its sessions (never deleted).
    void stop() override;
    void exit() override;

    // IfNetworkRtsp
    int createSession(const QRtspSessionOptions& options) override;
    bool closeSession(int sessionId) override;
    QRtspSessionOptions sessionOptions(int sessionId) override;
    int sessionState(int sessionId) override;
    bool isSessionCreated(int sessionId) override;
    IfNotify* notifier() override;

    // The wait of each thread's stop (QRtspThread::stopWait when negative); set before start.
    void setStopWait(int msec) { m_stopWaitMsec = msec; }

    // Threads that run now; for the main thread (and tests driving it).
    int threadCount() const;
    QRtspThread* thread(int threadId) const;

private:
    void onSessionState(IfNetworkRtspSessionStateNotify* param, int value);
    void stopThread(int threadId);

    IfApp* m_app = nullptr;
    std::atomic<bool> m_started { false };
    int m_stopWaitMsec = -1;
    std::unique_ptr<QCoreCallback> m_callback;
    QRtspSessionManager m_manager;
    QVector<QRtspThread*> m_sessionThreads;
    // Threads a stop left running: they use the session table and the engine's log to the end.
    QVector<QRtspThread*> m_leftThreads;
};
