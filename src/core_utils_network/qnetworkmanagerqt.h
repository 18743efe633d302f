#pragma once

#include "ifnetworkplugin.h"
#include "qnetworktlsqt.h"

#include <QtCore/QList>
#include <QtCore/QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class IfApp;
class QCoreFunction;
class QCoreTaskScheduler2;
class QNetworkServerFactoryQt;
class QNetworkSocketFactoryQt;

// The Qt network thread "networkManagerQt": a Qt event loop for network plugins that use Qt's network
// classes. Its scheduler, factories and function runner are made on the thread. Plugins are added and
// removed only while the thread does not run; start, stop, connectPlugins and disconnectPlugins are
// called from one controlling thread (the plugin stages) and block until the thread has done the work
// (disconnectPlugins for at most its wait).
class QNetworkManagerQt : public QThread, public IfNetworkManager
{
    Q_OBJECT
    Q_INTERFACES(IfNetworkManager)

public:
    enum State { StateConnected = 0, StateDisconnected = 1 };
    // How long disconnectPlugins waits for the thread, which may be held by a plugin's long task.
    static constexpr int DisconnectWaitMsec = 5000;
    // How long stop waits for the thread to end.
    static constexpr int StopWaitMsec = 5000;

    explicit QNetworkManagerQt(IfApp* app, QObject* parent = nullptr);
    ~QNetworkManagerQt() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    // Both are ignored while the thread runs.
    void addPlugin(IfNetworkPlugin* plugin) override;
    void removePlugin(IfNetworkPlugin* plugin) override;

    // The TLS material handed to the factories the next time the thread starts.
    void setTls(const QNetworkTlsQt& tls);
    // Returns once the thread has made its scheduler and factories and initialised every plugin.
    void start();
    // Ends the event loop (pending tasks are dropped unrun) and waits for the plugins to exit, for
    // at most the stop wait: false then, with a warning naming the plugins not exited yet, and the
    // thread is left running (isLeft); its owner keeps the manager rather than deleting it.
    bool stop();
    void setStopWait(int msec) { m_stopWaitMsec = msec; }
    bool isLeft() const { return m_left.load(); }
    bool connectPlugins();
    // False, with a warning naming the plugins not disconnected yet, when the thread has not done
    // it within the wait: the work stays queued there (a later connectPlugins runs after it), and
    // what is still connected at the thread's end is disconnected there before the plugins exit.
    bool disconnectPlugins();
    void setDisconnectWait(int msec) { m_disconnectWaitMsec = msec; }

    int state() const { return m_state.load(); }
    bool isThreadRunning() const { return m_running.load(); }
    // The thread's scheduler while it runs, else null.
    IfTaskScheduler* scheduler() const;

protected:
    void run() override;

private:
    bool connectAll();
    bool disconnectAll();
    QList<IfNetworkPlugin*> plugins() const;
    void info(const QString& text, const QString& source = QString());
    void warning(const QString& text);

    IfApp* m_app;
    mutable std::mutex m_mutex;
    QList<IfNetworkPlugin*> m_plugins;
    QNetworkTlsQt m_tls;
    QSslConfiguration m_clientTls;
    QSslConfiguration m_serverTls;
    QCoreTaskScheduler2* m_scheduler = nullptr;
    std::unique_ptr<QCoreFunction> m_function;
    std::unique_ptr<QNetworkSocketFactoryQt> m_socketFactory;
    std::unique_ptr<QNetworkServerFactoryQt> m_serverFactory;
    std::atomic<bool> m_running { false };
    std::atomic<int> m_state { StateDisconnected };
    int m_disconnectWaitMsec = DisconnectWaitMsec;
    int m_stopWaitMsec = StopWaitMsec;
    // Plugins exited so far at the thread's end (from the list's start), and whether stop gave up.
    std::atomic<int> m_exited { 0 };
    std::atomic<bool> m_left { false };
    // Plugins disconnected so far by the running disconnectAll (from the list's end).
    std::atomic<int> m_disconnected { 0 };
    std::atomic<bool> m_disconnectLate { false };
    std::condition_variable m_readyCondition;
    bool m_ready = false;
};
