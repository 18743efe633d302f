#include "qkolsvideodirectstream.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifframe.h"
#include "ifnetworkplugin.h"
#include "qkolsconnectiontexts.h"
#include "qkolsrecorderrecords.h"
#include "auth/qrelayaddress.h"
#include "channels/qvideochannelobserver.h"
#include "texts/qportnumber.h"

#include <QtCore/QtEndian>

using namespace kols;

namespace {

QByteArray channelRecord(int channel, int value)
{
    QByteArray r(16, '\0');
    qToLittleEndian<qint32>(channel, r.data());
    qToLittleEndian<qint32>(value, r.data() + 4);
    return r;
}

} // namespace

QKolsVideoDirectStream::QKolsVideoDirectStream(IfApp* app, IfTaskScheduler* queue,
    IfNetworkSocketFactory* factory, const QKolsServerAddress* server, int channel,
    QVideoChannelObserver1* video, int streamNumber, const QKolsTiming& timing)
    : m_app(app)
    , m_factory(factory)
    , m_server(server)
    , m_channel(channel)
    , m_streamNumber(streamNumber)
    , m_video(video)
    , m_timing(timing)
    , m_closeTask(queue)
    , m_watchdogTask(queue)
    , m_converter(app ? app->frameAllocator() : nullptr)
{
    IfCmdLine* options = app ? app->cmdLine() : nullptr;
    if (options)
        m_closeDelay = qint64(options->value(QStringLiteral("streamCloseDelay"), 10).toInt()) * 1000;
    m_converter.setTextCodec(kolsTextCodec(options));
}

QKolsVideoDirectStream::~QKolsVideoDirectStream()
{
    m_closeTask.cancel();
    m_watchdogTask.cancel();
    m_closePending = false;
    if (m_socket) {
        m_socket->setObserver(nullptr, 0);
        m_socket->abort();
    }
    m_login.setup(static_cast<IfMsgSocket*>(nullptr), QString(), QString(), QString(), 0, nullptr);
    releaseSocket();
}

QString QKolsVideoDirectStream::logSource() const
{
    return QStringLiteral("Video channel %1: stream %2").arg(m_channel + 1, 2).arg(m_streamNumber + 1);
}

int QKolsVideoDirectStream::frameRateValue(int code)
{
    switch (code) {
    case 0:
        return 99;
    case 1:
        return 12;
    case 2:
        return 6;
    case 3:
        return 3;
    default:
        return 0;
    }
}

QString QKolsVideoDirectStream::loginStatusText(int status)
{
    if (status == 0)
        return QStringLiteral("Logging success");
    const QString refused = kolsLoginRefusedText(status);
    return refused.isEmpty() ? QStringLiteral("Unknown login status") : refused;
}

void QKolsVideoDirectStream::activate()
{
    if (m_active)
        return;
    m_active = true;
    m_watchdogTask.set(this, &QKolsVideoDirectStream::watchdogRun);
    m_watchdogTask.schedule(m_timing.streamWatchdogMs);
    if (m_closePending) {
        m_closeTask.cancel();
        m_closePending = false;
        if (m_socket)
            send(SendVideoKind, int32Record(1));
        return;
    }
    openSocket();
}

void QKolsVideoDirectStream::deactivate()
{
    if (!m_active)
        return;
    m_active = false;
    m_watchdogTask.cancel();
    if (m_closePending)
        return;
    m_closeTask.set(this, &QKolsVideoDirectStream::closeTaskRun);
    m_closeTask.schedule(m_closeDelay);
    m_closePending = true;
    if (m_socket)
        send(SendVideoKind, int32Record(0));
}

void QKolsVideoDirectStream::setFrameRate(int code)
{
    m_frameRateCode = code;
    if (m_socket)
        sendFrameRate();
}

void QKolsVideoDirectStream::sendFrameRate()
{
    send(FrameRateKind, channelRecord(m_channel, frameRateValue(m_frameRateCode)));
}

void QKolsVideoDirectStream::send(quint32 kind, const QByteArray& record)
{
    if (m_socket)
        m_socket->send(kind, record.constData(), quint32(record.size()));
}

void QKolsVideoDirectStream::releaseSocket()
{
    if (IfMsgSocket* socket = std::exchange(m_socket, nullptr))
        socket->release();
}

void QKolsVideoDirectStream::openSocket()
{
    releaseSocket();
    IfMsgSocket* socket = nullptr;
    if (!m_factory || !m_factory->create(quint32(m_channel), this, &socket, false) || !socket)
        return;
    m_socket = socket;
    m_loginAnswered = false;
    m_unansweredMs = 0;
    const QString address = m_server ? m_server->address : QString();
    const QString host = isRelayAddress(address) ? relayHost(address) : address;
    const quint16 port = m_server ? QPortNumber::socketPort(m_server->port) : 0;
    socket->connectToHost(host.toLocal8Bit(), port);
}

void QKolsVideoDirectStream::stateChanged(quint32, int state)
{
    switch (state) {
    case IfMsgSocket::Unconnected:
    case IfMsgSocket::Connecting:
        m_statusText = kolsSocketStateText(state);
        break;
    case IfMsgSocket::Connected:
        if (m_socket && m_server) {
            m_login.setup(m_socket, m_server->address, m_server->login, m_server->password, liveLoginCode,
                m_app ? m_app->cmdLine() : nullptr);
            m_login.sendStreamLogin();
        }
        m_statusText = kolsSocketStateText(state);
        break;
    case IfMsgSocket::Closed:
    case IfMsgSocket::Error:
        m_statusText = kolsSocketStateText(state, m_socket);
        break;
    default:
        break;
    }
    publish(m_statusText);
}

void QKolsVideoDirectStream::dataReceived(quint32, quint32 kind, const char* data, quint32 size)
{
    switch (kind) {
    case LoginReplyKind:
        onLoginReply(data, size);
        break;
    case FrameKind:
        onFrame(data, size);
        break;
    case StreamChallengeKind:
        m_login.answerStreamChallenge(data, size);
        break;
    default:
        break;
    }
}

void QKolsVideoDirectStream::onLoginReply(const char* data, quint32 size)
{
    // The status is the int32 at byte 28.
    if (!data || size < 32)
        return;
    const int status = qFromLittleEndian<qint32>(data + 28);
    m_loginAnswered = true;
    m_statusText = loginStatusText(status);
    publish(m_statusText);
    if (!m_socket)
        return;
    if (status != 0) {
        m_socket->disconnectFromHost();
        return;
    }
    send(SendVideoKind, int32Record(1));
    send(StreamMaskKind, int32Record(qint32(1u << (m_channel & 31))));
    sendFrameRate();
    if (m_streamNumber == 1)
        send(EventStart2Kind, channelRecord(m_channel, 1));
}

void QKolsVideoDirectStream::onFrame(const char* data, quint32 size)
{
    if (!data || size < quint32(QKolsFrameHeader::Size))
        return;
    const QKolsFrameHeader header = QKolsFrameHeader::read(data, size);
    if (header.total < 0 || qint64(size) < qint64(QKolsFrameHeader::Size) + header.total || header.camera >= 32)
        return;
    IfFrame* frame = nullptr;
    if (!m_converter.frameFromHeader(header, data + QKolsFrameHeader::Size, qint64(size) - QKolsFrameHeader::Size, &frame))
        return;
    if (m_video)
        m_video->sendFrame(m_streamNumber, frame, false);
    frame->release();
}

void QKolsVideoDirectStream::publish(const QString& text)
{
    if (m_video)
        m_video->sendData(m_streamNumber, text);
    log(text);
}

void QKolsVideoDirectStream::log(const QString& text)
{
    if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
        appLog->info(text, logSource(), relayTarget(m_server ? m_server->address : QString()));
}

void QKolsVideoDirectStream::closeTaskRun()
{
    m_closeTask.cancel();
    m_closePending = false;
    if (m_socket) {
        m_socket->abort();
        m_socket->setObserver(nullptr, 0);
    }
    releaseSocket();
}

void QKolsVideoDirectStream::watchdogRun()
{
    if (!m_active)
        return;
    const bool broken
        = !m_socket || m_socket->state() == IfMsgSocket::Closed || m_socket->state() == IfMsgSocket::Error;
    // A socket whose connect or login is never answered is neither closed nor failed: without this
    // bound the stream would wait on it for good, its tiles black.
    bool unanswered = false;
    if (!broken && !m_loginAnswered) {
        m_unansweredMs += m_timing.streamWatchdogMs;
        unanswered = m_unansweredMs >= m_timing.streamLoginMs;
    }
    if (broken || unanswered) {
        if (unanswered)
            publish(QStringLiteral("Login not answered"));
        log(QStringLiteral("Reconnecting stream ..."));
        m_closeTask.cancel();
        m_closePending = false;
        if (m_socket) {
            m_socket->setObserver(nullptr, 0);
            m_socket->abort();
        }
        releaseSocket();
        openSocket();
    }
    m_watchdogTask.set(this, &QKolsVideoDirectStream::watchdogRun);
    m_watchdogTask.schedule(m_timing.streamWatchdogMs);
}
