#include "qkolsarchiveconnectionmap.h"

#include "bookmark/qbookmarkmessages.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifarchive.h"
#include "interfaces/ifarchivemap.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qkolsarchive.h"
#include "qkolsconnectiontexts.h"
#include "qkolsconnectionutils.h"
#include "qkolsrecorderrecords.h"
#include "auth/qrelayaddress.h"
#include "texts/qtimestamp.h"

#include <QtCore/QHash>
#include <QtCore/QtEndian>

using namespace kols;

namespace {

constexpr quint32 MapStartKind = 15;
constexpr quint32 MapSessionKind = 1000;
constexpr quint32 MapRequestKind = 16;
constexpr quint32 MapReplyKind = 17;
constexpr int MapHeaderSize = 56;

} // namespace

QKolsArchiveConnectionMap::QKolsArchiveConnectionMap(QKolsArchive* archive, const QString& bookmarksObject)
    : QKolsArchiveSocket(archive, Port::Live)
    , m_reconnectTask(archive->queue())
    , m_bookmarkTask(archive->queue())
    , m_callbacks(archive->queue())
{
    IfApp* app = m_archive->app();
    IfObjectManager* objects = app ? app->objects() : nullptr;
    if (!Q_VERIFYL(objects
            && objects->object(bookmarksObject, IfObjectProxy::IID, reinterpret_cast<void**>(&m_bookmarkProxy))
            && m_bookmarkProxy))
        m_bookmarkProxy = nullptr;
    if (m_bookmarkProxy)
        m_callbacks.connect(m_bookmarkProxy->messageNotify(), this, &QKolsArchiveConnectionMap::onListChanged);
    if (IfArchiveReader* reader = m_archive->archiveReader())
        m_callbacks.connectEmpty(reader->rangeNotifier(), this, &QKolsArchiveConnectionMap::windowChanged);
    windowChanged();
}

QKolsArchiveConnectionMap::~QKolsArchiveConnectionMap()
{
    m_callbacks.disconnectAll();
    m_reconnectTask.cancel();
    m_bookmarkTask.cancel();
    disconnectSocket();
    if (m_bookmarkProxy)
        m_bookmarkProxy->release();
}

quint32 QKolsArchiveConnectionMap::colour(
    int channel, int slot, const QVector<qint32>& map, const QVector<qint32>& err, const QVector<qint32>& wrn)
{
    const quint32 bit = 1u << (channel & 31);
    auto has = [&](const QVector<qint32>& values) { return slot < values.size() && (quint32(values[slot]) & bit); };
    if (has(err))
        return Error;
    if (has(wrn))
        return Warning;
    if (has(map))
        return Recorded;
    return Empty;
}

void QKolsArchiveConnectionMap::windowChanged()
{
    IfArchiveReader* reader = m_archive->archiveReader();
    const qint64 begin = reader ? reader->rangeBegin() : 0;
    const qint64 end = reader ? reader->rangeEnd() : 0;
    if (begin == 0 && end == 0) {
        m_reconnectTask.cancel();
        m_bookmarkTask.cancel();
        disconnectSocket();
    } else if (!m_socket) {
        connectSocket();
    } else if (m_loggedIn) {
        sendMapRequest();
        armBookmarks();
    }
}

void QKolsArchiveConnectionMap::connectSocket()
{
    m_reconnectTask.cancel();
    if (!m_socket)
        openSocket();
}

void QKolsArchiveConnectionMap::disconnectSocket()
{
    dropQuery();
    m_loggedIn = false;
    dropSocket();
}

void QKolsArchiveConnectionMap::dropQuery()
{
    if (m_query) {
        m_callbacks.disconnect(m_query->notifier());
        m_query.reset();
    }
}

void QKolsArchiveConnectionMap::socketStateChanged(int state, const QString&)
{
    log(m_statusText);
    if (state != IfMsgSocket::Closed && state != IfMsgSocket::Error)
        return;
    disconnectSocket();
    // Closed by the server, the map would go stale on a dead socket: it is replaced after the
    // reconnect interval while the player still has a window. After an error the socket is made again.
    if (state == IfMsgSocket::Closed)
        m_reconnectTask.set(this, &QKolsArchiveConnectionMap::windowChanged);
    else
        m_reconnectTask.set(this, &QKolsArchiveConnectionMap::connectSocket);
    m_reconnectTask.schedule(m_archive->env().timing.reconnectMs);
}

void QKolsArchiveConnectionMap::recordReceived(quint32 kind, const char* data, quint32 size)
{
    if (kind == MapReplyKind)
        onMapReply(data, size);
}

void QKolsArchiveConnectionMap::loginResult(int status)
{
    if (status == 0) {
        m_loggedIn = true;
        send(MapStartKind, QByteArray(1, '\1'));
        send(MapSessionKind, int32Record(1, 1));
        sendMapRequest();
        requestBookmarks();
        return;
    }
    const QString refused = kolsLoginRefusedText(status);
    if (!refused.isEmpty())
        m_statusText = refused;
    log(m_statusText);
}

void QKolsArchiveConnectionMap::sendMapRequest()
{
    if (!m_socket)
        return;
    IfArchiveReader* reader = m_archive->archiveReader();
    QByteArray r(20, '\0');
    qToLittleEndian<quint32>(0x800005DCu, r.data());
    qToLittleEndian<qint64>(QTimestamp::toWindowsTime(reader ? reader->rangeBegin() : 0), r.data() + 4);
    qToLittleEndian<qint64>(QTimestamp::toWindowsTime(reader ? reader->rangeEnd() : 0), r.data() + 12);
    send(MapRequestKind, r);
}

bool QKolsMapReply::read(const char* data, qint64 size, QKolsMapReply* out, int maxSlots)
{
    if (!data || !out || size < MapHeaderSize)
        return false;
    const quint32 flags = qFromLittleEndian<quint32>(data + 48);
    const qint64 payload = qFromLittleEndian<qint32>(data + 44);
    const qint64 counts[3] = { qFromLittleEndian<qint32>(data + 32), qFromLittleEndian<qint32>(data + 36),
        qFromLittleEndian<qint32>(data + 40) };
    // Lengths and counts from the peer, compared in 64 bits.
    if (!(flags & 0x80000000u) || payload < 0 || size < MapHeaderSize + payload)
        return false;
    qint64 words = 0;
    for (qint64 c : counts) {
        if (c < 0)
            return false;
        words += c;
    }
    if (words * 4 > payload)
        return false;
    QVector<qint32>* arrays[3] = { &out->map, &out->err, &out->wrn };
    const char* at = data + MapHeaderSize;
    for (int a = 0; a < 3; ++a) {
        QVector<qint32> runs(static_cast<int>(counts[a]));
        for (int k = 0; k < runs.size(); ++k, at += 4)
            runs[k] = qFromLittleEndian<qint32>(at);
        arrays[a]->clear();
        if (!expandRuns(runs, *arrays[a], maxSlots))
            return false;
    }
    for (int k = 0; k < 4; ++k)
        out->times[k] = QTimestamp::fromWindowsTime(qFromLittleEndian<qint64>(data + 8 * k));
    return true;
}

void QKolsArchiveConnectionMap::onMapReply(const char* data, quint32 size)
{
    QKolsMapReply reply;
    if (!QKolsMapReply::read(data, size, &reply, MaxSlots))
        return; // not valid, or longer than any window needs
    const QVector<qint32>& map = reply.map;
    const QVector<qint32>& err = reply.err;
    const QVector<qint32>& wrn = reply.wrn;
    Q_ASSERTL(map.size() == wrn.size());
    Q_ASSERTL(map.size() == err.size());
    QVector<quint32> colours(map.size());
    for (int channel = 0; channel < QKolsArchive::Channels; ++channel) {
        QIfPtr<IfArchiveMapEx> target = m_archive->mapObject(channel);
        if (!target)
            continue;
        for (int slot = 0; slot < map.size(); ++slot)
            colours[slot] = colour(channel, slot, map, err, wrn);
        target->setData(reply.times[0], reply.times[1], reply.times[2], reply.times[3], colours.constData(),
            colours.size());
    }
}

void QKolsArchiveConnectionMap::armBookmarks()
{
    m_bookmarkTask.cancel();
    m_bookmarkTask.set(this, &QKolsArchiveConnectionMap::requestBookmarks);
    m_bookmarkTask.schedule(BookmarkDelayMs);
}

void QKolsArchiveConnectionMap::onListChanged(IfBookmarkListChangedMsg*)
{
    armBookmarks();
}

void QKolsArchiveConnectionMap::requestBookmarks()
{
    dropQuery();
    IfApp* app = m_archive->app();
    IfIoManager* io = app ? app->ioManager() : nullptr;
    if (!io || !m_bookmarkProxy)
        return;
    IfBookmarkQuery* created = nullptr;
    if (!io->create(&created) || !created)
        return;
    m_query = QIfPtr<IfBookmarkQuery>::adopt(created);
    IfArchiveReader* reader = m_archive->archiveReader();
    m_query->req().from = reader ? reader->rangeBegin() : 0;
    m_query->req().to = reader ? reader->rangeEnd() : 0;
    m_callbacks.connectEmpty(m_query->notifier(), this, &QKolsArchiveConnectionMap::onQueryDone);
    m_bookmarkProxy->send(m_query.get());
}

void QKolsArchiveConnectionMap::onQueryDone()
{
    if (!m_query || !m_query->isFinished())
        return;
    if (m_query->isSuccess()) {
        QHash<int, QList<QArchiveMapRecord>> byChannel;
        for (const QBookmark& b : m_query->res().bookmarks) {
            QArchiveMapRecord r;
            r.time = b.time;
            r.value = b.camera;
            r.text1 = b.description;
            r.text2 = b.user;
            r.text3 = b.data;
            byChannel[b.camera] << r;
        }
        for (int channel = 0; channel < QKolsArchive::Channels; ++channel)
            if (QIfPtr<IfArchiveMapEx> target = m_archive->mapObject(channel))
                target->setRecordedInfo(0, 0, byChannel.value(channel));
    }
    dropQuery();
}

void QKolsArchiveConnectionMap::log(const QString& text)
{
    IfApp* app = m_archive->app();
    if (IfAppLog* appLog = app ? app->log() : nullptr)
        appLog->info(text, QStringLiteral("KolsArchiveConnectionMap"), relayTarget(m_archive->address()));
}
