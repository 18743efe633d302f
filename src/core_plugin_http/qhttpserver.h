#pragma once

#include "http/qhttpmessages.h"
#include "httphandler.h"

#include <QtCore/QThread>

#include <condition_variable>
#include <mutex>

class IfApp;
class QHttpServerState;

// The thread of one running HTTP server: its event loop runs the listener, every connection and every
// request handler.
class QHttpServer : public QThread
{
    Q_OBJECT

public:
    QHttpServer(IfApp* app, const QHttpConfigData& config, const QString& deviceId, QHttpServerState& state,
        HttpHandlerFactory factory);
    ~QHttpServer() override;

    // Before start().
    void setMaxConnections(int count) { m_maxConnections = count; }

    // Waits until the listener has tried to listen; true when it listens. False also when the thread
    // did not get that far within timeoutMs.
    bool waitUntilListening(int timeoutMs = 10000);
    // The port actually bound (useful with port 0); 0 while not listening.
    quint16 boundPort() const;

    // Quits the event loop and waits for the thread to end, for at most qthreadjoin's wait: false
    // then, with a warning, and the thread is left running (its owner keeps it and what it uses).
    bool stop();

protected:
    void run() override;

private:
    void log(const QString& text) const;

    IfApp* m_app;
    QHttpServerState& m_state;
    QHttpConfigData m_config;
    QString m_deviceId;
    HttpHandlerFactory m_factory;
    int m_maxConnections;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_tried = false;
    bool m_listening = false;
    quint16 m_boundPort = 0;
    std::mutex m_stopMutex;
    std::condition_variable m_stopCondition;
    bool m_quitSent = false;
};
