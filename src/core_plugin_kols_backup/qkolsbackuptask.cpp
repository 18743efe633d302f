#include "qkolsbackuptask.h"

#include "ifnetworkplugin.h"
#include "qkolsbackupfolder.h"
#include "qkolsbackupprotocol.h"
#include "auth/qrelayaddress.h"
#include "files/qwholefile.h"
#include "texts/qportnumber.h"
#include "texts/qtimestamp.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace P = QKolsBackupProtocol;

namespace {

// The scheduler takes delays up to this; longer waits are made of several steps.
constexpr qint64 MaxStepMs = 360000000;

} // namespace

QKolsBackupTask::QKolsBackupTask(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, int queue,
    const QKolsBackupTaskData& data, Environment env)
    : m_sockets(sockets)
    , m_queue(queue)
    , m_env(std::move(env))
    , m_startTask(scheduler)
{
    m_state.data = data;
    P::resolveTimeRange(m_state.data, QDateTime::fromMSecsSinceEpoch(now()));
}

QKolsBackupTask::~QKolsBackupTask()
{
    m_startTask.cancel();
    releaseSocket();
    dropPartial();
}

qint64 QKolsBackupTask::now() const
{
    return m_env.nowMs ? m_env.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

void QKolsBackupTask::start()
{
    const QString dataPath = QKolsBackupFolder::dataPath(m_state.data);
    if (!QDir().mkpath(dataPath) && m_env.log)
        m_env.log(QStringLiteral("Q_VERIFYL(dataDir.mkpath(dataPath())) ") + QLatin1String(__FILE__) + QLatin1Char(':')
            + QString::number(__LINE__));
    if (m_state.data.player && !m_env.playerSource.isEmpty()) {
        QString error;
        if (!QKolsBackupFolder::copyPlayer(m_env.playerSource, m_state.data, &error) && m_env.log)
            m_env.log(error);
    }
    if (m_env.log)
        m_env.log(QStringLiteral("Starting video backup `%1` <%2,%3> ...")
                      .arg(m_state.data.taskName, QTimestamp::toString(m_state.data.time1),
                          QTimestamp::toString(m_state.data.time2)));
    if (m_startDelay <= 0)
        m_startDelay = P::startDelay(m_state.data.time2, now(), m_env.startDelayMin, m_env.minimumDelayMs);
    const qint64 delay = m_startDelay;
    m_startDelay = 0;
    if (!QDir(dataPath).exists()) {
        setState(Failed, QStringLiteral("%1 does not exist!").arg(dataPath));
        return;
    }
    if (m_state.data.time2 < m_state.data.time1) {
        setState(Failed, QStringLiteral("Empty time range!"));
        return;
    }
    qint64 until = 0;
    if (__builtin_add_overflow(now(), delay, &until))
        until = std::numeric_limits<qint64>::max();
    setState(Waiting, QStringLiteral("Waiting till `%1` to start backup").arg(QTimestamp::toString(until)));
    m_waitLeft = delay;
    m_startTask.set(this, &QKolsBackupTask::waitStep);
    m_startTask.schedule(std::min(m_waitLeft, MaxStepMs));
}

void QKolsBackupTask::waitStep()
{
    m_waitLeft -= std::min(m_waitLeft, MaxStepMs);
    if (m_waitLeft > 0) {
        m_startTask.schedule(std::min(m_waitLeft, MaxStepMs));
        return;
    }
    connectStart();
}

void QKolsBackupTask::connectStart()
{
    const QKolsBackupConnection& c = m_state.data.connection;
    if (c.address.isEmpty()) {
        setState(Failed, QStringLiteral("Invalid address or backup server disabled on this device..."));
        return;
    }
    releaseSocket();
    if (!m_sockets || !m_sockets->create(1, this, &m_socket, false) || !m_socket) {
        m_socket = nullptr;
        if (m_env.log)
            m_env.log(QStringLiteral("Q_VERIFY(m_sockets->create(1, this, &m_socket)) ") + QLatin1String(__FILE__)
                + QLatin1Char(':') + QString::number(__LINE__));
        // Without a socket nothing can follow; the owner retries it as a connection error.
        setState(ConnectionFailed, QStringLiteral("Connection error!"));
        return;
    }
    // The state is set first: a socket may report a failure from inside connectToHost.
    setState(Running, QStringLiteral("Connecting to DVR ..."));
    m_socket->connectToHost(relayHost(c.address).toLocal8Bit(), QPortNumber::socketPort(c.port));
}

void QKolsBackupTask::send(quint32 kind, const QByteArray& payload)
{
    if (m_socket && m_state.state == Running)
        m_socket->send(kind, payload.constData(), quint32(payload.size()));
}

void QKolsBackupTask::releaseSocket()
{
    if (!m_socket)
        return;
    IfMsgSocket* socket = m_socket;
    m_socket = nullptr;
    socket->setObserver(nullptr, 0);
    socket->abort();
    socket->release();
}

void QKolsBackupTask::setState(int state, const QString& message)
{
    if (m_env.log)
        m_env.log(message);
    m_state.state = state;
    m_state.message = message;
    if (m_env.notify)
        m_env.notify(m_state);
    if (state == Finished || state == Failed || state == ConnectionFailed) {
        releaseSocket();
        dropPartial();
        if (m_env.ended)
            m_env.ended(this); // may delete this
    }
}

void QKolsBackupTask::stateChanged(quint32, int state)
{
    if (m_state.state != Running)
        return;
    if (state == IfMsgSocket::Connected) {
        const QKolsBackupConnection& c = m_state.data.connection;
        if (isRelayAddress(c.address))
            send(P::RelayRequest, P::relayRequest(c.address, c.login, c.password));
        else
            send(P::BackupStart, QByteArray());
    } else if (state == IfMsgSocket::Closed || state == IfMsgSocket::Error) {
        setState(ConnectionFailed, QStringLiteral("Connection error!"));
    }
}

void QKolsBackupTask::dataReceived(quint32, quint32 kind, const char* data, quint32 size)
{
    if (m_state.state != Running || !m_socket)
        return;
    switch (kind) {
    case P::Challenge: {
        QString challenge;
        if (!P::readChallenge(QByteArray::fromRawData(data, int(size)), &challenge)) {
            if (m_env.log)
                m_env.log(QStringLiteral("Q_ASSERTL(sizeof(partMsg) == size)"));
            setState(Failed, QStringLiteral("Protocol error!"));
            return;
        }
        const QKolsBackupConnection& c = m_state.data.connection;
        send(P::Login, P::loginPayload(c.login, c.password, challenge));
        setState(Running, QStringLiteral("Checking login and password..."));
        return;
    }
    case P::LoginRefused:
        setState(Failed, QStringLiteral("Login failed!"));
        return;
    case P::LoginAccepted:
        onLoginAccepted();
        return;
    case P::FileListEntry:
        onListEntry(data, size);
        return;
    case P::FileHeader:
        onHeader(data, size);
        return;
    case P::FileData:
        onData(data, size);
        return;
    case P::FileEnd:
        onFileEnd(true);
        return;
    case P::FileSkipped:
        onFileEnd(false);
        return;
    default:
        return;
    }
}

void QKolsBackupTask::onLoginAccepted()
{
    if (m_listComplete) {
        // A resumed backup: the current file again from its first byte, without the range and list.
        if (m_inFile) {
            dropPartial();
            m_currentReceived = 0;
            send(P::FileRequest, P::fileRequest(m_currentKey, 0));
        } else {
            requestNext();
        }
        return;
    }
    // A new backup, or one whose list was cut off: a partial list is never resumed.
    m_pending.clear();
    m_inFile = false;
    setState(Running, QStringLiteral("Configuring backup"));
    send(P::TimeRange, P::timeRangePayload(m_state.data.time1, m_state.data.time2));
    m_state.size = 0;
    m_state.files = 0;
    m_written.clear();
    send(P::ChannelList, P::channelListPayload(m_state.data.channels));
    setState(Running, QStringLiteral("Getting backup file list..."));
    send(P::FileListRequest, QByteArray());
}

void QKolsBackupTask::onListEntry(const char* data, quint32 size)
{
    if (m_listComplete)
        return;
    P::FileEntry entry;
    if (!P::readFileListEntry(QByteArray::fromRawData(data, int(size)), &entry)) {
        if (m_env.log)
            m_env.log(QStringLiteral("Q_ASSERTL(sizeof(fileInfo) == size)"));
        setState(Failed, QStringLiteral("Protocol error!"));
        return;
    }
    if (entry.more != -1) {
        m_pending.append(QByteArray(entry.key.constData(), entry.key.size()));
        // The sizes come from the peer: their sum saturates rather than wraps.
        const qint64 add = std::max<qint64>(0, entry.size);
        m_state.size = add > std::numeric_limits<qint64>::max() - m_state.size ? std::numeric_limits<qint64>::max()
                                                                               : m_state.size + add;
    }
    if (entry.more <= 0) {
        m_listComplete = true;
        m_received = 0;
        m_state.startTime = now();
        requestNext();
    }
}

void QKolsBackupTask::onHeader(const char* data, quint32 size)
{
    if (!m_inFile)
        return;
    P::FileHeaderData header;
    if (!P::readFileHeader(QByteArray::fromRawData(data, int(size)), &header)) {
        setState(Failed, QStringLiteral("Protocol error!"));
        return;
    }
    dropPartial();
    m_currentName = P::isPlainFileName(header.name) ? header.name : QString();
    if (!m_currentName.isEmpty()) {
        QString reason;
        m_partial = openPartial(QDir(QKolsBackupFolder::dataPath(m_state.data)).filePath(m_currentName), &reason);
        // No file (no inode or no right left, a folder of that name): it would be skipped in silence.
        if (!m_partial) {
            writeFailed(reason);
            return;
        }
    }
    setState(Running, QStringLiteral("Downloading file: %1...").arg(header.name));
}

void QKolsBackupTask::onData(const char* data, quint32 size)
{
    if (!m_inFile)
        return;
    if (m_partial && size > 0 && m_partial->write(data, qint64(size)) != qint64(size)) {
        // A full disk or a failing write: going on would end in "Backup finished" without the files.
        writeFailed(m_partial->reason());
        return;
    }
    m_currentReceived += size;
    send(P::FileRequest, P::fileRequest(m_currentKey, m_currentReceived));
    m_received += size;
    if (m_state.size > 0)
        m_state.progress = std::clamp<qint64>(qint64(double(m_received) * 100.0 / double(m_state.size)), 0, 100);
    if (m_received > 0) {
        // A peer's listed size can make the estimate absurd: it stays within the time range.
        const double delta = double(now() - m_state.startTime) * double(m_state.size) / double(m_received);
        const double room = double(std::numeric_limits<qint64>::max() - std::abs(m_state.startTime)) / 2;
        m_state.finnishTime = delta >= room ? std::numeric_limits<qint64>::max()
            : delta <= -room                ? m_state.startTime
                                            : m_state.startTime + qint64(delta);
    }
}

void QKolsBackupTask::onFileEnd(bool keep)
{
    if (!m_inFile)
        return;
    if (keep && m_partial) {
        // On the disk, then in one step over what the name held before (an earlier run, or a name
        // listed twice), so that no moment leaves neither file.
        if (!m_partial->commit()) {
            writeFailed(m_partial->reason());
            return;
        }
        m_partial.reset();
        m_written.insert(m_currentName);
        m_state.files = m_written.size();
    }
    dropPartial();
    m_inFile = false;
    requestNext();
}

void QKolsBackupTask::requestNext()
{
    if (m_pending.isEmpty()) {
        // The player needs the channel names: a backup without them is not finished.
        QString reason;
        if (m_env.locationIni
            && !QKolsBackupFolder::writeLocationIni(
                QKolsBackupFolder::dataPath(m_state.data), m_env.locationIni(m_state.data), &reason)) {
            m_currentName = QStringLiteral("location.ini");
            writeFailed(reason);
            return;
        }
        m_state.progress = 100;
        m_state.finnishTime = now();
        setState(Finished, QStringLiteral("Backup finished"));
        return;
    }
    dropPartial();
    m_currentKey = m_pending.takeFirst();
    m_currentReceived = 0;
    m_currentName.clear();
    m_inFile = true;
    send(P::FileRequest, P::fileRequest(m_currentKey, 0));
}

std::unique_ptr<QWholeFile> QKolsBackupTask::openPartial(const QString& target, QString* reason)
{
    // Unnamed until it is whole: a listed file called like a temporary, or one already in the
    // folder, is never opened over, and a kill leaves nothing behind.
    auto file = std::make_unique<QWholeFile>(target);
    if (file->open(QIODevice::WriteOnly))
        return file;
    *reason = file->reason();
    return nullptr;
}

void QKolsBackupTask::writeFailed(const QString& reason)
{
    setState(Failed, QStringLiteral("Error writing file %1!: %2").arg(m_currentName, reason));
}

void QKolsBackupTask::dropPartial()
{
    if (!m_partial)
        return;
    m_partial->cancel();
    m_partial.reset();
}
