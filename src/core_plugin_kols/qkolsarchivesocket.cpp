#include "qkolsarchivesocket.h"

#include "auth/qrelayaddress.h"
#include "ifapp.h"
#include "ifnetworkplugin.h"
#include "qkolsarchive.h"
#include "qkolsconnectiontexts.h"
#include "qkolsrecorderrecords.h"
#include "texts/qportnumber.h"

#include <QtCore/QByteArray>
#include <QtCore/QtEndian>

#include <utility>

QKolsArchiveSocket::QKolsArchiveSocket(QKolsArchive* archive, Port port)
    : m_archive(archive)
    , m_port(port)
{
}

void QKolsArchiveSocket::openSocket()
{
    IfNetworkSocketFactory* factory = m_archive->factory();
    IfMsgSocket* socket = nullptr;
    if (!factory || !factory->create(0, this, &socket, false) || !socket)
        return;
    m_socket = socket;
    const QString address = m_archive->address();
    const bool relay = isRelayAddress(address);
    const qint64 port = qint64(m_archive->port()) + (relay || m_port == Port::Live ? 0 : 1);
    // A port out of the rule reaches no server (0) instead of another one cut to 16 bits.
    socket->connectToHost(
        (relay ? relayHost(address) : address).toLocal8Bit(), QPortNumber::socketPort(port));
}

void QKolsArchiveSocket::send(quint32 kind, const QByteArray& record)
{
    if (m_socket)
        m_socket->send(kind, record.constData(), quint32(record.size()));
}

void QKolsArchiveSocket::stateChanged(quint32, int state)
{
    const QString text = kolsSocketStateText(state, m_socket);
    if (state >= IfMsgSocket::Unconnected && state <= IfMsgSocket::Error)
        m_statusText = text;
    if (state == IfMsgSocket::Connected && m_socket) {
        IfApp* app = m_archive->app();
        const bool live = m_port == Port::Live;
        m_login.setup(m_socket, m_archive->address(), m_archive->login(), m_archive->password(),
            live ? kols::liveLoginCode : 0, app ? app->cmdLine() : nullptr);
        if (live)
            m_login.sendStreamLogin();
        else
            m_login.sendLogin();
    }
    socketStateChanged(state, text);
}

void QKolsArchiveSocket::dataReceived(quint32, quint32 kind, const char* data, quint32 size)
{
    const bool live = m_port == Port::Live;
    if (kind == (live ? QKolsLogin::StreamLoginResultKind : QKolsLogin::LoginResultKind)) {
        // The status is the int32 at byte 28.
        if (data && size >= 32)
            loginResult(qFromLittleEndian<qint32>(data + 28));
    } else if (kind == (live ? QKolsLogin::StreamChallengeKind : QKolsLogin::ChallengeKind)) {
        if (live)
            m_login.answerStreamChallenge(data, size);
        else
            m_login.answerChallenge(data, size);
    } else {
        recordReceived(kind, data, size);
    }
}

void QKolsArchiveSocket::detachSocket(bool abort)
{
    if (!m_socket)
        return;
    m_socket->setObserver(nullptr, 0);
    if (abort)
        m_socket->abort();
}

void QKolsArchiveSocket::resetLogin()
{
    m_login.setup(static_cast<IfMsgSocket*>(nullptr), QString(), QString(), QString(), 0, nullptr);
}

void QKolsArchiveSocket::releaseSocket()
{
    if (IfMsgSocket* socket = std::exchange(m_socket, nullptr))
        socket->release();
}

void QKolsArchiveSocket::dropSocket()
{
    detachSocket(true);
    releaseSocket();
    resetLogin();
}
