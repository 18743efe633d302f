#pragma once

#include "ifmsgsocket.h"
#include "qkolslogin.h"

#include <QtCore/QString>

class QByteArray;
class QKolsArchive;

// What the connections of an archive set share on their socket to the recording server: the socket
// made on the set's factory, connected to the archive port or the live port, the login there with the
// set's user (the archive login, or the stream login on the live port) and the login's records. The
// socket exists from openSocket to dropSocket; the connection's own states and records stay its own.
class QKolsArchiveSocket : public IfMsgSocketObserver
{
public:
    enum class Port {
        // The archive port: one past the live port, or through a relay the relay's port.
        Archive,
        Live,
    };

    QKolsArchiveSocket(const QKolsArchiveSocket&) = delete;
    QKolsArchiveSocket& operator=(const QKolsArchiveSocket&) = delete;

    // Keeps the state's text (for Error the socket's error text) as the status, logs in once
    // connected, and hands the state on to socketStateChanged.
    void stateChanged(quint32 socketId, int state) final;
    // Takes the login's records (its result, or a challenge it answers) and hands on the others.
    void dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size) final;

    bool hasSocket() const { return m_socket != nullptr; }
    // The text of the socket's last state, or what the connection said since.
    QString statusText() const { return m_statusText; }

protected:
    QKolsArchiveSocket(QKolsArchive* archive, Port port);
    ~QKolsArchiveSocket() override = default;

    // text: the state's own text (empty for a state the socket does not have).
    virtual void socketStateChanged(int state, const QString& text) = 0;
    // The status of a login result (0: logged in).
    virtual void loginResult(int status) = 0;
    // A record that is not the login's.
    virtual void recordReceived(quint32 kind, const char* data, quint32 size) = 0;

    // Makes the socket and connects it; none when the factory makes none.
    void openSocket();
    void send(quint32 kind, const QByteArray& record);

    // No more callbacks from the socket; abort: the connection is dropped as well.
    void detachSocket(bool abort);
    // The login lets go of the socket.
    void resetLogin();
    // Our reference to the socket goes.
    void releaseSocket();
    // All three: the socket aborted and gone.
    void dropSocket();

    QKolsArchive* const m_archive;
    QKolsLogin m_login;
    IfMsgSocket* m_socket = nullptr;
    QString m_statusText;

private:
    const Port m_port;
};
