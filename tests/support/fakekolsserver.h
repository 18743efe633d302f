#pragma once

#include "childprocess.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include "kols/qkolsrecords.h"
#include "qguid.h"

#include <functional>

// Drives the fake Kols recording server (fakekols/fakekolsserver.py) under Debian's python: it
// listens on 127.0.0.1 at port() (main) and port() + 1 (event), takes commands and reports every
// frame it receives. Events are read while a wait runs; the spin function given to a wait runs the
// test's own loops (network thread, Qt events) between reads.
class FakeKolsServer
{
public:
    struct Frame
    {
        int socket;
        quint32 kind;
        QByteArray data;
    };

    FakeKolsServer();
    ~FakeKolsServer();
    FakeKolsServer(const FakeKolsServer&) = delete;
    FakeKolsServer& operator=(const FakeKolsServer&) = delete;

    // Starts the server and waits until it listens; false when python or the script is missing.
    bool start();
    void stop();
    quint16 port() const { return m_port; }
    // Where a client finds this server, with the login it is configured for.
    QKolsServerAddress address(const QString& login = QStringLiteral("operator"),
        const QString& password = QStringLiteral("secret")) const
    {
        QKolsServerAddress a;
        a.address = QStringLiteral("127.0.0.1");
        a.port = m_port;
        a.login = login;
        a.password = password;
        return a;
    }

    // Sends one command; "config", "reply", "map", "recording" and "snapshot" return once the server
    // took them.
    void command(const QJsonObject& command);
    void configure(const QString& user, const QString& password, int result,
        const QJsonObject& reply = QJsonObject());
    // Every later request of that interface is answered with the status and the response body (a
    // serialized response without its 20-byte frame header); `hold` keeps such requests unanswered.
    void reply(const QGuid& iid, int status, const QByteArray& body = QByteArray());
    void hold(const QGuid& iid);
    // Logins are checked but left unanswered until releaseLogins, which answers them as checked: a
    // recorder that is slow to log in.
    void holdLogins() { command({ { "cmd", "config" }, { "hold_logins", true } }); }
    void releaseLogins() { command({ { "cmd", "release_logins" } }); }
    // The server's objects: from now on a request of a known interface to any other object is answered
    // with status 10 (destination object does not exist). Before, every object is taken as present;
    // a request of an interface without a reply always gets 7 (unrecognised command).
    void objects(const QStringList& names);
    void send(int socket, quint32 kind, const QByteArray& payload);
    // A frame header that claims size bytes, followed by payload whatever its length.
    void sendHeader(int socket, quint32 kind, quint32 size, const QByteArray& payload = QByteArray());
    // The recorder's presence question on that (main) socket: the 20-byte record of kind 50 with
    // int32 1, the seconds to answer and three int32 0.
    void sendUserPresence(int socket, qint32 seconds);
    // The kind-50 records received, bytes as they came, in order.
    QVector<QByteArray> userPresenceRecords() const;

    // One command of a camera's own PTZ command list, as the server lists it.
    struct PtzCommand
    {
        int type;
        bool admin;
        QString name;
    };
    // Makes camera a dome named name with its own PTZ command list and auto-pan state, told now to
    // every logged-in socket and to each one that logs in later, as a recorder tells its clients (the
    // status with the PTZ and auto-pan flags on the main socket, the list on the event socket). An
    // auto-pan on or off dome record for the camera then switches the state and is answered with the
    // recorder's auto-pan event (the fake's event "autopan" reports it).
    void ptz(int camera, const QString& name, const QVector<PtzCommand>& commands, bool autopan = false);
    void drop(int socket);
    // The recorder killed and started again: down closes both ports and every connection (the
    // configuration, the stores and the socket numbering stay); up listens on the same ports again.
    // True once the fake reported it.
    bool down();
    bool up();
    // Hands the command protocol of that (event) socket to the engine command server at
    // 127.0.0.1:port, as a recorder hosting an engine does: the fake logs in there with `login` (the
    // engine's own serialized login notification), then frames 1501-1504 pass both ways. True once
    // the fake reached the engine.
    bool bridge(int socket, quint16 port, const QByteArray& login);
    // Every camera answers KolsGetVideoChannelInfo with the capability record of these fields (the
    // others at their defaults) and keeps its channel settings (from the record's defaults changed by
    // `settings`): KolsSetVideoChannelSettings stores them, the next KolsGetVideoChannelSettings
    // reads them (fakekols/families/kolschannels.py).
    void channels(const QJsonObject& info, const QJsonObject& settings = QJsonObject());

    // Reads whatever the server reported so far.
    void poll();
    // Polls (and spins) until the condition holds; false after the deadline.
    bool waitFor(const std::function<bool()>& condition, int deadlineMsec = 10000);
    // Reads the reports for msec while the program goes on, so that what it did meanwhile is in them.
    void settle(int msec) { waitFor([] { return false; }, msec); }
    void setSpin(const std::function<void()>& spin) { m_spin = spin; }

    const QVector<QJsonObject>& events() const { return m_events; }
    QVector<QJsonObject> events(const QString& name) const;
    // Frames received by the server, optionally of one kind and one socket (0: any).
    QVector<Frame> frames(qint64 kind = -1, int socket = 0) const;
    // What a socket asked for as one camera stream's live video, by the records a recorder's client
    // sends on it after its login: the send-video record (kind 11, 1), the stream mask (kind 13,
    // whose lowest bit is the camera) and the frame rate (kind 45, the camera's own stream; the
    // server's main socket sends none), then for the camera's second stream its record (kind 41: the
    // camera, then 1), which a recorder switches the socket's video to. camera and stream (0 or 1)
    // are set when true; false while the socket asked for no camera stream.
    bool liveStream(int socket, int* camera, int* stream) const;
    // Sockets the server accepted on its main or event port, in order.
    QVector<int> sockets(const QString& port = QString()) const;
    QVector<int> closedSockets() const;
    // The socket accepted last on that port; 0 before any.
    int lastSocket(const QString& port) const
    {
        const QVector<int> all = sockets(port);
        return all.isEmpty() ? 0 : all.last();
    }

    static QString scriptPath();
    // The recorder's packed format code of a codec and a picture size in 16-pixel units, as its
    // "recording" and "frames" commands take it.
    static quint32 formatCode(int codec, int cx, int cy);

    // The schema (IfNetSchemaMsg text, sent by the test on the event socket) of a server with its
    // integrations: the POS terminal and its picture store, plate recognition and video analytics (events and counters) as
    // configuration objects, and as channels zones 0-1 of its alarm panel, sensors 0-1 (0 measures
    // temperature), doors 0-3 and cameras 0-2,
    // of which camera 2 reads plates ("lpr"). The mirror of each channel is "<type>..live..0..kols..n"
    // at the server.
    static QString integrationSchema();

private:
    ChildProcess m_process;
    QByteArray m_buffer;
    QVector<QJsonObject> m_events;
    quint16 m_port = 0;
    std::function<void()> m_spin;
};
