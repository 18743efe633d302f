#pragma once

#include "qcmdserver.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QString>

// The monitor side of the video wall: a command server whose clients count as logged in from the
// moment they connect, as the controllers expect. Because nothing checks who connects, everything
// it receives carries the peer user "videoWall", and it delivers only gui_messages commands
// addressed to "object.api" of the local device; any other command is answered with status 4 and
// any notification is dropped. Off until its settings switch it on; frames are capped at 1 MiB.
// Clients are limited in number, must send a frame soon after connecting and then keep sending (the
// limits above). A client's second command of a kind on and on is logged as a poll is: its
// successes leave no line, so that nobody without a login fills the log.
class QVideoWallCmdServer : public QCmdServer
{
public:
    static const int DefaultPort = 54321;
    static const quint32 FrameLimit = 1 << 20;
    // Nothing checks who connects, so nothing may hold the server with idle connections: at most
    // this many clients, each closed when it sends no frame within the first-frame time.
    static const int MaxClients = 64;
    static const int FirstFrameMs = 5000;
    // A client that sends nothing for this long is closed too: a controller polls every 500 ms.
    static const int IdleMs = 20000;

    QVideoWallCmdServer(IfApp* app, const QString& deviceId);
    ~QVideoWallCmdServer() override;

    // "object.network.videoWallServer..<device>"; adds the device's "Video wall monitor" item.
    static QString objectNameFor(IfApp* app, const QString& deviceId);
    // Whether the command is one of the gui_messages family.
    static bool isRemoteGuiCommand(const IfCmd* cmd);

    const char* name() const override { return "VideoWallCmdServer"; }
    bool authorize(
        quint32 socketId, const QAuthCredentials& credentials, IfUserEx** user, QNetLoginStatusData* data) override;
    void clientConnected(quint32 socketId) override;
    void clientDisconnected(quint32 socketId) override;
    void listening(const QString& networkInterface, int port) override;
    void commandReceived(quint32 socketId, const QString& objectName, IfCmd* cmd) override;
    void messageReceived(quint32 socketId, const QString& objectName, IfMsg* msg) override;

protected:
    bool defaultEnabled() const override { return false; }
    int defaultPort() const override { return DefaultPort; }

private:
    const QString m_apiObject;
    QIfPtr<IfUserEx> m_user;
    QMutex m_seenMutex;
    // The kinds of command each client has sent.
    QHash<quint32, QSet<QGuid>> m_seen;
};
