#include "qkolsarchiveconnection1.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifarchive.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "qassert.h"
#include "qkolsarchive.h"
#include "qkolsarchiverecords.h"
#include "qkolsconnectiontexts.h"
#include "qkolsarchivestreambase.h"
#include "qkolsarchivestreamaudio.h"
#include "qkolsarchivestreamvideo.h"
#include "callbacks/qobjectproxyobserver.h"
#include "auth/qrelayaddress.h"
#include "texts/qtimestamp.h"

using namespace kols;

QString QKolsArchiveConnection1::commandObjectName(
    const QString& deviceId, int archiveNum, int channel, int streamNumber)
{
    return QStringLiteral("object.kolsArchiveReader.%1.%2.%3.%4").arg(deviceId).arg(archiveNum).arg(channel).arg(streamNumber);
}

QKolsArchiveConnection1::QKolsArchiveConnection1(
    QKolsArchive* archive, int channel, int streamNumber, const QString& deviceId, int archiveNum)
    : QKolsArchiveSocket(archive, Port::Archive)
    , m_channel(channel)
    , m_streamNumber(streamNumber)
    , m_archiveNum(archiveNum)
    , m_deviceId(deviceId)
    , m_commandObject(commandObjectName(deviceId, archiveNum, channel, streamNumber))
    , m_task(archive->queue())
    , m_converter(archive->app() ? archive->app()->frameAllocator() : nullptr)
{
    IfApp* application = app();
    IfObjectManager* objects = application ? application->objects() : nullptr;
    m_converter.setTextCodec(kolsTextCodec(application ? application->cmdLine() : nullptr));

    m_commands = std::make_unique<QObjectProxyObserver>(archive->queue());
    m_commands->registerHandler<IfKolsArchiveReaderCmd>(this, &QKolsArchiveConnection1::readerCommand);
    Q_VERIFYL(m_commands->connectEx(objects, m_commandObject));

    m_reader = std::make_unique<QKolsArchiveReader>(application, m_channel, m_commandObject);

    if (IfDeviceInfo* device = archive->device())
        m_channelObject = device->channelObject(isAudio() ? QStringLiteral("audio") : QStringLiteral("video"),
            isAudio() ? 0 : m_channel, m_archiveNum);
    if (!isAudio()) {
        // The playback stream decodes what it hands the channel itself.
        if (Q_VERIFYL(objects
                && objects->object(m_channelObject, IfVideoChannelService::IID, reinterpret_cast<void**>(&m_videoChannel))
                && m_videoChannel))
            m_videoChannel->setDecoding(false);
        else
            m_videoChannel = nullptr;
    }
    if (archive->env().makeStream)
        m_stream = archive->env().makeStream(this);
    else if (!isAudio())
        m_stream = std::make_unique<QKolsArchiveStreamVideo>(application, archive->queue(), m_reader.get(), m_deviceId,
            m_channel, m_streamNumber, m_archiveNum, m_channelObject, archive->env().timing.archiveDeactivateMs);
    else {
        std::array<QString, QKolsArchiveStreamAudio::Inputs> inputs;
        // Only the inputs the server records; the others have no playback channel.
        for (int i = 0; i < QKolsArchiveStreamAudio::Inputs; ++i)
            if (IfDeviceInfo* device = archive->device(); device && archive->audioChannel(i))
                inputs[size_t(i)] = device->channelObject(QStringLiteral("audio"), i, m_archiveNum);
        m_stream = std::make_unique<QKolsArchiveStreamAudio>(application, archive->queue(), m_reader.get(), m_deviceId,
            inputs, archive->env().timing.archiveDeactivateMs);
    }
    // The audio stream joins the player's audio, the video streams its video.
    if (m_stream && archive->archiveReader())
        m_streamRegistered = Q_VERIFYL(isAudio() ? archive->archiveReader()->registerAudioStream(m_stream.get())
                                                 : archive->archiveReader()->registerVideoStream(m_stream.get()));
}

QKolsArchiveConnection1::~QKolsArchiveConnection1()
{
    if (m_streamRegistered && m_archive->archiveReader()) {
        if (isAudio())
            m_archive->archiveReader()->unregisterAudioStream(m_stream.get());
        else
            m_archive->archiveReader()->unregisterVideoStream(m_stream.get());
    }
    m_task.cancel();
    m_stream.reset();
    // The stream opened it; nothing else will close it now. Its close still finds the command
    // object bound, and the queued command dies with the observer.
    if (m_reader && m_reader->isOpen())
        m_reader->close();
    m_commands.reset();
    m_reader.reset();
    m_loggedIn = false;
    dropSocket();
    if (m_videoChannel)
        m_videoChannel->release();
}

IfApp* QKolsArchiveConnection1::app() const { return m_archive->app(); }

bool QKolsArchiveConnection1::isAudio() const { return m_channel == ArchiveAudioChannel; }

QString QKolsArchiveConnection1::logSource() const
{
    return QStringLiteral("KolsArchiveConnection%1").arg(m_streamNumber);
}

void QKolsArchiveConnection1::readerCommand(int, IfKolsArchiveReaderCmd* cmd)
{
    if (!cmd)
        return;
    const QKolsArchiveReaderCmdData& c = cmd->data();
    switch (c.command) {
    case QKolsArchiveReaderCmdData::CmdOpen:
        armConnect(qint64(m_archive->random() % qMax<quint32>(1, m_archive->env().timing.archiveConnectSpreadMs)));
        break;
    case QKolsArchiveReaderCmdData::CmdClose:
        m_task.cancel();
        m_connectPending = false;
        m_loggedIn = false;
        // The login keeps its socket until the next login.
        detachSocket(true);
        releaseSocket();
        break;
    case QKolsArchiveReaderCmdData::CmdSeek:
        if (!m_socket)
            break;
        {
            const qint64 now = m_archive->now();
            if (m_lastKeepAlive < 0 || now - m_lastKeepAlive > m_archive->env().timing.archiveKeepAliveMs) {
                send(KeepAliveKind, keepAliveRecord());
                m_lastKeepAlive = now;
            }
        }
        send(SeekKind,
            seekRecord(QTimestamp::toWindowsTime(c.time), isAudio() ? 0u : 1u << (m_channel & 31),
                archiveSeekFlags(isAudio(), c.flags), c.id));
        break;
    case QKolsArchiveReaderCmdData::CmdRequest:
        send(ReadRequestKind, readRequestRecord(c.count, c.id));
        break;
    case QKolsArchiveReaderCmdData::CmdPause:
        send(ReadRequestKind, readRequestRecord(1, c.id));
        break;
    case QKolsArchiveReaderCmdData::CmdSize:
        send(PictureSizeKind, pictureSizeRecord(m_channel, c.id, c.count));
        break;
    default:
        break;
    }
}

void QKolsArchiveConnection1::armConnect(qint64 delay)
{
    m_task.cancel();
    m_task.set(this, &QKolsArchiveConnection1::connectRun);
    m_task.schedule(delay);
    m_connectPending = true;
}

void QKolsArchiveConnection1::connectRun()
{
    m_connectPending = false;
    if (!m_socket)
        openSocket();
}

void QKolsArchiveConnection1::socketStateChanged(int state, const QString&)
{
    switch (state) {
    case IfMsgSocket::Closed:
        // Closed by the server: no reconnect of our own; the reader's next open connects again.
        m_loggedIn = false;
        detachSocket(false);
        resetLogin();
        releaseSocket();
        break;
    case IfMsgSocket::Error:
        m_loggedIn = false;
        dropSocket();
        armConnect(m_archive->env().timing.archiveReconnectMs);
        break;
    default:
        publish(m_statusText);
        return;
    }
    publish(m_statusText);
    m_reader->onConnected(false);
}

void QKolsArchiveConnection1::recordReceived(quint32 kind, const char* data, quint32 size)
{
    switch (kind) {
    case ReadReplyKind:
        onFrame(data, size);
        break;
    case SeekReplyKind: {
        qint32 id = 0;
        if (readSeekReply(data, size, &id))
            m_reader->onSeekDone(id);
        break;
    }
    case TimeRangeKind: {
        qint64 begin = 0;
        qint64 end = 0;
        if (readTimeRange(data, size, &begin, &end) && m_stream)
            m_stream->setRange(QTimestamp::fromWindowsTime(begin), QTimestamp::fromWindowsTime(end));
        break;
    }
    default:
        break;
    }
}

void QKolsArchiveConnection1::loginResult(int status)
{
    // Status 0 shows the same "Connected" as the socket state.
    const QString text = status == 0 ? kolsSocketStateText(IfMsgSocket::Connected) : kolsLoginRefusedText(status);
    if (text.isEmpty())
        return;
    m_statusText = text;
    publish(m_statusText);
    if (status != 0)
        return;
    m_loggedIn = true;
    send(ArchiveStartKind, archiveStartRecord());
    send(KeepAliveKind, keepAliveRecord());
    m_reader->onConnected(true);
}

void QKolsArchiveConnection1::onFrame(const char* data, quint32 size)
{
    QKolsArchiveFrame f;
    switch (QKolsArchiveFrame::read(data, size, &f)) {
    case QKolsArchiveFrame::Ignored:
        return;
    case QKolsArchiveFrame::EndOfData:
        m_reader->onFrame(f.reply.requestId, nullptr);
        return;
    case QKolsArchiveFrame::Data:
        break;
    }
    const qint32 camera = f.reply.camera;
    IfFrame* frame = nullptr;
    if (((camera >= 0 && camera < QKolsArchive::Channels) || camera == ArchiveAudioChannel) && f.reply.time > 0
        && m_converter.frameFromReadReply(f.reply, f.payload, qint64(f.payloadLength), &frame) && frame) {
        m_reader->onFrame(f.reply.requestId, frame);
        frame->release();
        return;
    }
    m_reader->onReadError();
}

void QKolsArchiveConnection1::publish(const QString& text)
{
    IfApp* application = app();
    if (m_videoChannel) {
        IfFrameAllocator* allocator = application ? application->frameAllocator() : nullptr;
        IfFrame* frame = nullptr;
        if (allocator && allocator->allocateText(&frame, text) && frame) {
            m_videoChannel->sendFrame(m_streamNumber, frame, false);
            m_videoChannel->sendRawFrame(m_streamNumber, frame);
            frame->release();
        }
    }
    if (IfAppLog* appLog = application ? application->log() : nullptr)
        appLog->info(text, logSource(), relayTarget(m_archive->address()));
}
