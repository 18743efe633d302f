#pragma once

#include "ifnetworkplugin.h"
#include "tasks/qcorefunction.h"
#include "qnetworkscheduler.h"
#include "qnetworksocketfactory.h"

#include <QtCore/QList>
#include <QtCore/QThread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <QtCore/QStringList>

#include <atomic>
#include <mutex>

class IfApp;

// The engine's network thread: one I/O service for every message socket, command socket and server,
// and the network plugins that use them. Plugins are initialised, connected, disconnected and exited
// on this thread; callers elsewhere block until that work is done.
class QNetworkManager : public QThread, public IfNetworkManager
{
    Q_OBJECT
    Q_INTERFACES(IfNetworkManager)

public:
    enum State { StateConnected = 0, StateDisconnected = 1 };

    explicit QNetworkManager(IfApp* app, QObject* parent = nullptr);
    ~QNetworkManager() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    void addPlugin(IfNetworkPlugin* plugin) override;
    void removePlugin(IfNetworkPlugin* plugin) override;

    // Returns once the thread has initialised every plugin and entered its I/O loop.
    void start();
    // Drops pending tasks and lets the I/O loop end once no handler is left (plugins still connected
    // are disconnected on the thread first); the plugins then exit.
    // Waits for that at most the stop wait: false then, with a warning naming the plugins not exited
    // yet, and the thread is left running (isLeft); its owner keeps the manager rather than deleting it.
    bool stop();
    static constexpr int StopWaitMsec = 5000;
    void setStopWait(int msec) { m_stopWaitMsec = msec; }
    bool isLeft() const { return m_left.load(); }
    bool connectPlugins();
    bool disconnectPlugins();

    // The TLS material of the sockets and servers asked to speak TLS; set before start.
    void setTls(const QNetworkTls& tls);

    int state() const { return m_state; }
    QNetworkScheduler* scheduler() { return &m_scheduler; }
    boost::asio::io_context& ioContext() { return m_io; }

protected:
    void run() override;

private:
    bool isStartedCheck() { return true; }
    bool initPlugin(IfNetworkPlugin* plugin);
    bool exitPlugin(IfNetworkPlugin* plugin);
    bool connectAll();
    bool disconnectAll();
    void info(const QString& text, const QString& source);

    bool m_started = false;
    IfApp* m_app;
    std::recursive_mutex m_mutex;
    boost::asio::io_context m_io;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    QNetworkScheduler m_scheduler;
    QCoreFunction m_function;
    QCoreFunction m_pluginFunction;
    QList<IfNetworkPlugin*> m_plugins;
    QNetworkSocketFactory m_socketFactory;
    QNetworkServerFactory m_serverFactory;
    int m_state = StateDisconnected;
    int m_stopWaitMsec = StopWaitMsec;
    // The plugins' names as the thread started (the controlling thread's), how many exited at the
    // thread's end, and whether stop gave up on it.
    QStringList m_startedNames;
    std::atomic<int> m_exited { 0 };
    std::atomic<bool> m_left { false };
};
