#include "qkolsaviexportconnection.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifframe.h"
#include "ifiomanager.h"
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
#include "callbacks/qcorecallbackqueued.h"
#include "callbacks/qobjectproxyobserver.h"
#include "callbacks/qobjectproxyobserverhandler.h"
#include "texts/qtimestamp.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using namespace kols;

QKolsAviExportConnection::QKolsAviExportConnection(QKolsArchive* archive, const QString& objectName)
    : QKolsArchiveSocket(archive, Port::Archive)
    , m_converter(archive->app() ? archive->app()->frameAllocator() : nullptr)
    , m_proxyName(objectName)
{
    IfApp* app = m_archive->app();
    m_converter.setTextCodec(kolsTextCodec(app ? app->cmdLine() : nullptr));
    m_proxy = std::make_unique<QObjectProxyObserver>(m_archive->queue());
    m_startWatch = std::make_unique<QCoreCallback>(m_archive->queue());
    m_proxy->registerHandler<IfKolsExportAviStart>(this, &QKolsAviExportConnection::start);
    m_proxy->registerHandler<IfKolsExportAviProgress>(this, &QKolsAviExportConnection::progress);
    m_proxy->registerHandler<IfKolsExportAviCancel>(this, &QKolsAviExportConnection::cancel);
    Q_VERIFYL(m_proxy->connectEx(app ? app->objects() : nullptr, m_proxyName));
    m_writer = std::make_unique<QAviFrameWriter>(
        app ? app->log() : nullptr, app ? app->frameAllocator() : nullptr, app ? app->codecs() : nullptr);
}

QKolsAviExportConnection::~QKolsAviExportConnection()
{
    m_startWatch->disconnectAll();
    // Its caller is not left waiting for an export that goes with the archive set.
    if (m_start && !m_start->isFinished())
        m_start->cancel();
    m_start.reset();
    releaseKept();
    m_writer.reset();
    m_proxy.reset();
    dropSocket();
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
    m_startUtc = m_endUtc = 0;
    m_duration = -1;
    m_secondPass = false;
    m_lastFrameUtc = std::numeric_limits<qint64>::min();
    m_wroteInRange = false;
    m_needsFirstPass = false;
    m_provingFirstPass = false;
    m_passUnclear = false;
    releaseKept();
}

void QKolsAviExportConnection::releaseKept()
{
    for (IfFrame* frame : std::exchange(m_kept, {}))
        frame->release();
}

namespace {
// The texts of an export that writes nothing because the range holds nothing, and of one the
// recorder's local times cannot place.
QString emptyRangeText() { return QObject::tr("No recording in this time range!"); }
QString repeatedHourText()
{
    return QObject::tr("The recorder's times cannot tell this hour from the hour before the clock was put back!");
}
// A range's frames before its start are kept from its key picture on; a stream without key pictures
// that long is not kept at all.
constexpr int maxKeptFrames = 1024;
} // namespace

qint64 QKolsAviExportConnection::engineTime(qint64 recorderTime) const
{
    return QTimestamp::fromWindowsTime(
        recorderTime, m_secondPass ? QTimestamp::RepeatedHour::Later : QTimestamp::RepeatedHour::Earlier);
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
    resetTimes();
    m_startUtc = req.startTime;
    m_endUtc = req.endTime;
    m_startTime = m_currentTime = QTimestamp::toWindowsTime(req.startTime);
    m_endTime = QTimestamp::toWindowsTime(req.endTime);
    // In engine time: across a change back the recorder's end may read before its start.
    m_duration = double(m_endUtc - m_startUtc);
    if (!canWriteTo(req.path)) {
        resetTimes();
        cmd->setError(IfCmdBase::PermissionDenied);
        return;
    }
    // A start in the second pass of a repeated hour has the local time of the first pass, where the
    // recorder's seek lands: the reading goes on through the first pass until the pictures' times
    // go back, and only a recording that never shows it is answered as unclear.
    const qint64 startWall = QTimestamp::windowsTimeToLocal(m_startTime);
    const qint64 endWall = QTimestamp::windowsTimeToLocal(m_endTime);
    m_needsFirstPass = QTimestamp::isRepeatedLocalTime(startWall) && QTimestamp::isRepeatedLocalTime(endWall)
        && QTimestamp::localToUtc(endWall, QTimestamp::RepeatedHour::Earlier) == req.endTime;
    if (!(m_duration > 0) || !m_writer->open(req.path, req.fileName)) {
        resetTimes();
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    m_writer->setFrameSize(QSize(req.cx, req.cy));
    m_writer->setOverlay(req.drawText, req.cameraName, req.textOptions);
    m_running = true;
    m_start = QIfPtr<IfKolsExportAviStart>(cmd);
    m_startWatch->connectEmpty(cmd->notifier(), this, &QKolsAviExportConnection::startCompleted);
    reconnect();
}

void QKolsAviExportConnection::progress(int, IfKolsExportAviProgress* cmd)
{
    if (!cmd)
        return;
    if (m_running && m_duration > 0)
        // The current time comes from the recorder's frames: any value, so no integer difference.
        cmd->res().progress = int(std::lround(std::clamp(
            (double(engineTime(m_currentTime)) - double(m_startUtc)) * 100.0 / m_duration, 0.0, 100.0)));
    cmd->setResult(true);
}

void QKolsAviExportConnection::cancel(int, IfKolsExportAviCancel*)
{
    if (m_running)
        finish(QObject::tr("Export canceled"));
}

void QKolsAviExportConnection::reconnect()
{
    dropSocket();
    openSocket();
}

void QKolsAviExportConnection::requestFrame()
{
    send(ReadRequestKind, readRequestRecord(1, m_requestId++));
}

void QKolsAviExportConnection::socketStateChanged(int state, const QString& text)
{
    log(text);
    if (state != IfMsgSocket::Error)
        return;
    if (m_running)
        finish(QObject::tr("KOLS connection error!"));
    else
        dropSocket();
}

void QKolsAviExportConnection::recordReceived(quint32 kind, const char* data, quint32 size)
{
    if (kind == SeekReplyKind)
        onSeekReply(data, size);
    else if (kind == ReadReplyKind)
        onFrameRecord(data, size);
}

void QKolsAviExportConnection::loginResult(int status)
{
    if (status == 0) {
        log(kolsSocketStateText(IfMsgSocket::Connected));
        send(ArchiveStartKind, archiveStartRecord());
        send(SeekKind, seekRecord(m_startTime, 1u << (m_camera & 31), 0, m_requestId++));
        return;
    }
    const QString refused = kolsLoginRefusedText(status);
    if (!refused.isEmpty())
        log(refused);
    dropSocket();
    m_writer->discard();
    answerStart(QStringLiteral("KOLS authorization error!"));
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
    const QKolsArchiveFrame::Result kind = QKolsArchiveFrame::read(data, size, &f);
    if (kind == QKolsArchiveFrame::EndOfData) {
        // The recording ends: before the range begins, or inside it after its pictures; inside the
        // repeated hour before its pictures showed their pass, they may be of either.
        if (m_provingFirstPass)
            finishWithoutFile(repeatedHourText());
        else
            finish(m_wroteInRange ? QObject::tr("Export success") : nothingInRangeText());
        return;
    }
    IfFrame* frame = nullptr;
    const bool usable = kind == QKolsArchiveFrame::Data && f.reply.time > 0 && f.reply.camera == m_camera
        && m_converter.frameFromReadReply(f.reply, f.payload, qint64(f.payloadLength), &frame) && frame;
    if (!usable) {
        if (frame)
            frame->release();
        finish(QObject::tr("Archive read error!"));
        return;
    }
    // A repeated local time that reads as before the frame before it, but as after it on the second
    // pass, is the recording going on past the change back.
    const qint64 wall = QTimestamp::windowsTimeToLocal(f.reply.time);
    if (!m_secondPass && QTimestamp::isRepeatedLocalTime(wall)
        && QTimestamp::localToUtc(wall, QTimestamp::RepeatedHour::Earlier) < m_lastFrameUtc
        && QTimestamp::localToUtc(wall, QTimestamp::RepeatedHour::Later) >= m_lastFrameUtc)
        m_secondPass = true;
    const qint64 time = engineTime(f.reply.time);
    m_lastFrameUtc = time;
    if (!m_secondPass && QTimestamp::isRepeatedLocalTime(wall)) {
        const qint64 later = QTimestamp::localToUtc(wall, QTimestamp::RepeatedHour::Later);
        m_passUnclear |= later >= m_startUtc && later <= m_endUtc;
    }
    if (m_provingFirstPass) {
        // Read on past the end until the pictures show their pass: the clock put back (they were
        // of the first) or a time past the repeated hour without it (they were of the second).
        frame->release();
        if (m_secondPass)
            finish(QObject::tr("Export success"));
        else if (!QTimestamp::isRepeatedLocalTime(wall))
            finishWithoutFile(emptyRangeText());
        else
            requestFrame();
        return;
    }
    if (time > m_endUtc) {
        // No picture past the asked end.
        frame->release();
        if (m_wroteInRange)
            rangeWritten();
        else
            finish(nothingInRangeText());
        return;
    }
    if (time < m_startUtc) {
        if (m_wroteInRange)
            frame->release();
        else
            keepBeforeStart(frame, f.reply.frameType == 1);
        requestFrame();
        return;
    }
    // A key picture opens the range itself: the pictures kept before it are not needed.
    if (f.reply.frameType == 1)
        releaseKept();
    if (!writeInRange(frame))
        return;
    // A range of the first pass stands only once the recording shows its pass.
    if (!m_needsFirstPass)
        answerStart(QObject::tr("Export success"));
    m_currentTime = qFromLittleEndian<qint64>(data + 32);
    if (m_currentTime != 0 && engineTime(m_currentTime) <= m_endUtc)
        requestFrame();
    else
        rangeWritten();
}

void QKolsAviExportConnection::rangeWritten()
{
    // A range wholly in the first pass of a repeated hour has the local times of the second: the
    // pictures written are known to be of the first only once the recording shows its pass.
    if (m_needsFirstPass && !m_secondPass) {
        m_provingFirstPass = true;
        requestFrame();
        return;
    }
    finish(QObject::tr("Export success"));
}

QString QKolsAviExportConnection::nothingInRangeText() const
{
    // Pictures that may have been the range's on the second pass, in a recording that never showed
    // the clock put back: the range cannot be told from the hour before.
    return m_passUnclear && !m_secondPass ? repeatedHourText() : emptyRangeText();
}

void QKolsAviExportConnection::finishWithoutFile(const QString& text)
{
    m_writer->discard();
    finish(text);
}

void QKolsAviExportConnection::keepBeforeStart(IfFrame* frame, bool key)
{
    // Only what decodes into the range: the key picture before it and the pictures after that one.
    if (key)
        releaseKept();
    if ((key || !m_kept.isEmpty()) && m_kept.size() < maxKeptFrames) {
        m_kept.append(frame);
        return;
    }
    frame->release();
    releaseKept();
}

bool QKolsAviExportConnection::writeInRange(IfFrame* frame)
{
    QList<IfFrame*> frames = std::exchange(m_kept, {});
    frames.append(frame);
    m_wroteInRange = true;
    bool going = true;
    for (IfFrame* f : frames) {
        if (going)
            going = writeOne(f);
        f->release();
    }
    return going;
}

bool QKolsAviExportConnection::writeOne(IfFrame* frame)
{
    const int written = m_writer->writeFrame(frame);
    if (written == QAviFrameWriter::StartFailed) {
        finish(QObject::tr("Error creating the output file!"));
        return false;
    }
    if (written == QAviFrameWriter::WriteFailed) {
        // The output failed (a full disk): not a success.
        finish(QObject::tr("Error writing the output file!"));
        return false;
    }
    return true;
}

void QKolsAviExportConnection::finish(const QString& text)
{
    dropSocket();
    const bool success = text == QObject::tr("Export success");
    const bool wroteFile = !m_writer->files().isEmpty();
    // Only a range written to its end is kept: a cancel or a failure leaves no cut file.
    const bool closed = success ? m_writer->close() : (m_writer->discard(), false);
    // A file that could not be completed, or none at all (every frame refused), is no success.
    QString closing = text;
    if (success && !closed)
        closing = QObject::tr("Error writing the output file!");
    else if (success && !wroteFile)
        closing = QObject::tr("Error creating the output file!");
    // The system's reason of a failed output (a full disk, a folder that refuses files).
    const QString reason = m_writer->failure();
    if (!reason.isEmpty()
        && (closing == QObject::tr("Error writing the output file!")
            || closing == QObject::tr("Error creating the output file!")))
        closing += QLatin1Char('\n') + reason;
    answerStart(closing);
    post(closing);
    resetTimes();
    m_running = false;
}

void QKolsAviExportConnection::answerStart(const QString& closing)
{
    const QIfPtr<IfKolsExportAviStart> start = std::exchange(m_start, {});
    if (!start)
        return;
    m_startWatch->disconnect(start->notifier());
    if (start->isFinished())
        return;
    if (closing == QObject::tr("Export success")) {
        start->setResult(true);
        return;
    }
    log(closing);
    start->setError(IfCmdBase::Failed, closing);
}

void QKolsAviExportConnection::startCompleted()
{
    if (m_running && m_start && m_start->isFinished())
        finishWithoutFile(QObject::tr("Export canceled"));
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
