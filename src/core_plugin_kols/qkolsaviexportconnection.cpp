#include "qkolsaviexportconnection.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifframe.h"
#include "ifiomanager.h"
#include "ifnetworkplugin.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "qaviframewriter.h"
#include "qkolsarchive.h"
#include "qkolsarchiverecords.h"
#include "qkolsconnectiontexts.h"
#include "qkolsutils.h"
#include "qmsgorigin.h"
#include "callbacks/qobjectproxyobserver.h"
#include "callbacks/qobjectproxyobserverhandler.h"
#include "auth/qrelayaddress.h"
#include "texts/qtimestamp.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>

using namespace kols;

QKolsAviExportConnection::QKolsAviExportConnection(QKolsArchive* archive, const QString& objectName)
    : m_archive(archive)
    , m_converter(archive->app() ? archive->app()->frameAllocator() : nullptr)
    , m_proxyName(objectName)
{
    IfApp* app = m_archive->app();
    m_converter.setTextCodec(kolsTextCodec(app ? app->cmdLine() : nullptr));
    m_proxy = std::make_unique<QObjectProxyObserver>(m_archive->queue());
    m_proxy->registerHandler<IfKolsExportAviStart>(this, &QKolsAviExportConnection::start);
    m_proxy->registerHandler<IfKolsExportAviProgress>(this, &QKolsAviExportConnection::progress);
    m_proxy->registerHandler<IfKolsExportAviCancel>(this, &QKolsAviExportConnection::cancel);
    Q_VERIFYL(m_proxy->connectEx(app ? app->objects() : nullptr, m_proxyName));
    m_writer = std::make_unique<QAviFrameWriter>(
        app ? app->log() : nullptr, app ? app->frameAllocator() : nullptr, app ? app->codecs() : nullptr);
}

QKolsAviExportConnection::~QKolsAviExportConnection()
{
    m_writer.reset();
    m_proxy.reset();
    releaseSocket();
}

QString QKolsAviExportConnection::remoteFolder() const
{
    IfApp* app = m_archive->app();
    IfCmdLine* options = app ? app->cmdLine() : nullptr;
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/share/hux/export");
    const QString value = options ? options->value(QStringLiteral("kolsExport.remoteFolder"), fallback).toString() : fallback;
    return value.isEmpty() ? fallback : value;
}

bool QKolsAviExportConnection::makeFolderUnder(const QString& root, const QString& path)
{
    if (root.isEmpty() || path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanPath != cleanRoot && !cleanPath.startsWith(cleanRoot + QLatin1Char('/')))
        return false;
    if (!QDir().mkpath(cleanRoot))
        return false;
    const QString realRoot = QFileInfo(cleanRoot).canonicalFilePath();
    // The deepest folder of the path that exists must resolve inside the root, so that no link leads
    // the folders made below it (or the file) elsewhere.
    QString existing = cleanPath;
    while (!QFileInfo::exists(existing) && existing.size() > cleanRoot.size())
        existing = QFileInfo(existing).path();
    const QString real = QFileInfo(existing).canonicalFilePath();
    if (realRoot.isEmpty() || real.isEmpty() || (real != realRoot && !real.startsWith(realRoot + QLatin1Char('/'))))
        return false;
    return QDir().mkpath(cleanPath);
}

bool QKolsAviExportConnection::canWriteTo(const QString& path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    QTemporaryFile probe(path + QStringLiteral("/test_if_can_write.tmp"));
    return probe.open();
}

void QKolsAviExportConnection::resetTimes()
{
    m_startTime = m_currentTime = m_endTime = 0;
    m_duration = -1;
}

void QKolsAviExportConnection::start(int, IfKolsExportAviStart* cmd)
{
    if (!cmd)
        return;
    if (m_running) {
        cmd->setError(IfCmdBase::ServerBusy);
        return;
    }
    const QKolsExportAviStartRequest& req = cmd->req();
    if (!qIsLocalMessage(cmd)) {
        const QString deviceId = m_archive->device() ? m_archive->device()->id() : QString();
        const bool allowed = qCheckSenderRights(
            cmd, [&](const IfUserEx& user) { return user.hasRight(deviceId, QStringLiteral("video"), req.camera); });
        if (!allowed || !makeFolderUnder(remoteFolder(), req.path)) {
            cmd->setError(IfCmdBase::PermissionDenied);
            return;
        }
    }
    // The range goes to the recorder as Windows file times: one they cannot hold is a bad request.
    if (!inFileTimeRange(req.startTime) || !inFileTimeRange(req.endTime)) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    m_camera = req.camera;
    m_startTime = m_currentTime = QTimestamp::toWindowsTime(req.startTime);
    m_endTime = QTimestamp::toWindowsTime(req.endTime);
    m_duration = double(m_endTime - m_startTime);
    if (!canWriteTo(req.path)) {
        resetTimes();
        cmd->setError(IfCmdBase::PermissionDenied);
        return;
    }
    if (!(m_duration > 0) || !m_writer->open(req.path, req.fileName)) {
        resetTimes();
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    m_writer->setFrameSize(QSize(req.cx, req.cy));
    m_writer->setOverlay(req.drawText, req.cameraName, req.textOptions);
    m_running = true;
    reconnect();
    cmd->setResult(true);
}

void QKolsAviExportConnection::progress(int, IfKolsExportAviProgress* cmd)
{
    if (!cmd)
        return;
    if (m_running && m_duration > 0)
        // The current time comes from the recorder's frames: any value, so no integer difference.
        cmd->res().progress = int(std::lround(
            std::clamp((double(m_currentTime) - double(m_startTime)) * 100.0 / m_duration, 0.0, 100.0)));
    cmd->setResult(true);
}

void QKolsAviExportConnection::cancel(int, IfKolsExportAviCancel*)
{
    if (m_running)
        finish(QObject::tr("Export canceled"));
}

void QKolsAviExportConnection::releaseSocket()
{
    if (IfMsgSocket* socket = std::exchange(m_socket, nullptr)) {
        socket->setObserver(nullptr, 0);
        socket->abort();
        socket->release();
    }
    m_login.setup(static_cast<IfMsgSocket*>(nullptr), QString(), QString(), QString(), 0, nullptr);
}

void QKolsAviExportConnection::reconnect()
{
    releaseSocket();
    IfNetworkSocketFactory* factory = m_archive->factory();
    IfMsgSocket* socket = nullptr;
    if (!factory || !factory->create(0, this, &socket, false) || !socket)
        return;
    m_socket = socket;
    const QString address = m_archive->address();
    if (isRelayAddress(address))
        socket->connectToHost(relayHost(address).toLocal8Bit(), quint16(m_archive->port()));
    else
        socket->connectToHost(address.toLocal8Bit(), quint16(m_archive->port() + 1));
}

void QKolsAviExportConnection::send(quint32 kind, const QByteArray& record)
{
    if (m_socket)
        m_socket->send(kind, record.constData(), quint32(record.size()));
}

void QKolsAviExportConnection::requestFrame()
{
    send(ReadRequestKind, readRequestRecord(1, m_requestId++));
}

void QKolsAviExportConnection::stateChanged(quint32, int state)
{
    QString text;
    switch (state) {
    case IfMsgSocket::Unconnected:
    case IfMsgSocket::Connecting:
        text = kolsSocketStateText(state);
        break;
    case IfMsgSocket::Connected:
        text = kolsSocketStateText(state);
        if (m_socket) {
            IfApp* app = m_archive->app();
            m_login.setup(m_socket, m_archive->address(), m_archive->login(), m_archive->password(), 0,
                app ? app->cmdLine() : nullptr);
            m_login.sendLogin();
        }
        break;
    case IfMsgSocket::Closed:
        text = kolsSocketStateText(state);
        break;
    case IfMsgSocket::Error:
        text = kolsSocketStateText(state, m_socket);
        log(text);
        if (m_running)
            finish(QObject::tr("KOLS connection error!"));
        else
            releaseSocket();
        return;
    default:
        break;
    }
    log(text);
}

void QKolsAviExportConnection::dataReceived(quint32, quint32 kind, const char* data, quint32 size)
{
    switch (kind) {
    case QKolsLogin::LoginResultKind:
        onLoginReply(data, size);
        break;
    case QKolsLogin::ChallengeKind:
        m_login.answerChallenge(data, size);
        break;
    case SeekReplyKind:
        onSeekReply(data, size);
        break;
    case ReadReplyKind:
        onFrameRecord(data, size);
        break;
    default:
        break;
    }
}

void QKolsAviExportConnection::onLoginReply(const char* data, quint32 size)
{
    if (!data || size < 32)
        return;
    const int status = qFromLittleEndian<qint32>(data + 28);
    if (status == 0) {
        log(kolsSocketStateText(IfMsgSocket::Connected));
        send(ArchiveStartKind, archiveStartRecord());
        send(SeekKind, seekRecord(m_startTime, 1u << (m_camera & 31), 0, m_requestId++));
        return;
    }
    const QString refused = kolsLoginRefusedText(status);
    if (!refused.isEmpty())
        log(refused);
    releaseSocket();
    m_writer->close();
    post(QStringLiteral("KOLS authorization error!"));
    resetTimes();
    m_running = false;
}

void QKolsAviExportConnection::onSeekReply(const char* data, quint32 size)
{
    if (!m_running)
        return;
    // The 64-bit result at byte 8; a reply too short to hold it has none.
    const qint64 result = data && size >= 16 ? qFromLittleEndian<qint64>(data + 8) : 0;
    if (result > 0)
        requestFrame();
    else
        finish(QObject::tr("Archive seek error!"));
}

void QKolsAviExportConnection::onFrameRecord(const char* data, quint32 size)
{
    if (!m_running)
        return;
    QKolsArchiveFrame f;
    IfFrame* frame = nullptr;
    const bool usable = QKolsArchiveFrame::read(data, size, &f) == QKolsArchiveFrame::Data && f.reply.time > 0
        && f.reply.camera == m_camera
        && m_converter.frameFromReadReply(f.reply, f.payload, qint64(f.payloadLength), &frame) && frame;
    if (!usable) {
        if (frame)
            frame->release();
        finish(QObject::tr("Archive read error!"));
        return;
    }
    const int written = m_writer->writeFrame(frame);
    frame->release();
    if (written == QAviFrameWriter::StartFailed) {
        finish(QObject::tr("Error creating the output file!"));
        return;
    }
    if (written == QAviFrameWriter::WriteFailed) {
        // The output failed (a full disk): not a success.
        finish(QObject::tr("Error writing the output file!"));
        return;
    }
    m_currentTime = qFromLittleEndian<qint64>(data + 32);
    if (m_currentTime <= m_endTime && m_currentTime != 0)
        requestFrame();
    else
        finish(QObject::tr("Export success"));
}

void QKolsAviExportConnection::finish(const QString& text)
{
    releaseSocket();
    const bool wroteFile = !m_writer->files().isEmpty();
    const bool closed = m_writer->close();
    // A file that could not be completed, or none at all (every frame refused), is no success.
    QString closing = text;
    if (text == QObject::tr("Export success") && !closed)
        closing = QObject::tr("Error writing the output file!");
    else if (text == QObject::tr("Export success") && !wroteFile)
        closing = QObject::tr("Error creating the output file!");
    post(closing);
    resetTimes();
    m_running = false;
}

void QKolsAviExportConnection::post(const QString& text)
{
    if (!m_running || !m_proxy)
        return;
    IfApp* app = m_archive->app();
    IfIoManager* io = app ? app->ioManager() : nullptr;
    IfKolsExportAviFinished* msg = nullptr;
    if (!io || !io->create(&msg) || !msg)
        return;
    QIfPtr<IfKolsExportAviFinished> held = QIfPtr<IfKolsExportAviFinished>::adopt(msg);
    msg->data().message = text;
    IfObjectManager* objects = app->objects();
    IfObjectProxy* proxy = nullptr;
    if (m_proxy->isConnected() && objects
        && objects->object(m_proxyName, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)) && proxy) {
        proxy->post(msg);
        proxy->release();
    } else {
        msg->cancel();
    }
}

void QKolsAviExportConnection::log(const QString& text)
{
    IfApp* app = m_archive->app();
    if (IfAppLog* appLog = app ? app->log() : nullptr)
        appLog->info(text, QStringLiteral("kols archive export"), QStringLiteral("Core"));
}
