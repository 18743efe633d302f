#pragma once

#include "ifmsgsocket.h"
#include "kols/qkolsrecords.h"
#include "tasks/qcoretask.h"
#include "qkolsconnectionutils.h"
#include "qkolslogin.h"
#include "qkolstiming.h"

#include <QtCore/QString>

class IfApp;
class IfNetworkSocketFactory;
class IfTaskScheduler;
class QVideoChannelObserver1;

// The live video of one camera stream of a recording server, on a message socket of its own. It is
// connected only while the stream has viewers: deactivation pauses the server's video and keeps the
// socket for the close delay ("streamCloseDelay" seconds), so that a viewer who comes back gets
// pictures at once. While active, a watchdog replaces a missing or broken socket. Received frame
// records go to the channel object's stream still encoded; status texts are published and logged.
// Runs on the connection's task queue, which is also the sockets' thread; no locks.
class QKolsVideoDirectStream : public IfMsgSocketObserver
{
public:
    // Nothing is owned; the server entry, the channel observer, the factory and the queue outlive
    // the stream. streamNumber is 0 or 1.
    QKolsVideoDirectStream(IfApp* app, IfTaskScheduler* queue, IfNetworkSocketFactory* factory,
        const QKolsServerAddress* server, int channel, QVideoChannelObserver1* video, int streamNumber,
        const QKolsTiming& timing = QKolsTiming());
    ~QKolsVideoDirectStream() override;
    QKolsVideoDirectStream(const QKolsVideoDirectStream&) = delete;
    QKolsVideoDirectStream& operator=(const QKolsVideoDirectStream&) = delete;

    void activate();
    void deactivate();
    // Code 0 to 3 (99, 12, 6 and 3 pictures a second); sent at once when a socket exists, else after
    // the next login.
    void setFrameRate(int code);

    void dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size) override;
    void stateChanged(quint32 socketId, int state) override;

    bool isActive() const { return m_active; }
    bool isClosePending() const { return m_closePending; }
    bool hasSocket() const { return m_socket != nullptr; }
    QString statusText() const { return m_statusText; }
    int channel() const { return m_channel; }
    int streamNumber() const { return m_streamNumber; }
    qint64 closeDelay() const { return m_closeDelay; }
    // "Video channel %1: stream %2", both counted from 1, the channel right-aligned in two places.
    QString logSource() const;

    // The frame-rate value sent for a code.
    static int frameRateValue(int code);
    // The status text of a login reply status.
    static QString loginStatusText(int status);

private:
    void openSocket();
    void releaseSocket();
    void send(quint32 kind, const QByteArray& record);
    void sendFrameRate();
    void publish(const QString& text);
    void log(const QString& text);
    void onLoginReply(const char* data, quint32 size);
    void onFrame(const char* data, quint32 size);
    void closeTaskRun();
    void watchdogRun();

    IfApp* const m_app;
    IfNetworkSocketFactory* const m_factory;
    const QKolsServerAddress* const m_server;
    const int m_channel;
    const int m_streamNumber;
    QVideoChannelObserver1* const m_video;
    const QKolsTiming m_timing;
    qint64 m_closeDelay = 10000;
    int m_frameRateCode = 0;
    bool m_active = false;
    bool m_closePending = false;
    // Whether the server answered this socket's login, and how long the watchdog has seen it wait.
    bool m_loginAnswered = false;
    qint64 m_unansweredMs = 0;
    QKolsLogin m_login;
    IfMsgSocket* m_socket = nullptr;
    QString m_statusText;
    QCoreTask m_closeTask;
    QCoreTask m_watchdogTask;
    QKolsFrameConverter m_converter;
};
