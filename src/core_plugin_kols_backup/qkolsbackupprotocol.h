#pragma once

// The recorder backup protocol's messages, as a backup task sends and reads them, and the task's
// time rules. Every integer is little-endian; fixed fields are padded with zero bytes.

#include "kolsbackup/qkolsbackuprecords.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace QKolsBackupProtocol {

enum MessageType : quint32 {
    RelayRequest = 0,
    ChannelList = 1,
    TimeRange = 2,
    FileListRequest = 4,
    FileListEntry = 5,
    FileRequest = 7,
    FileHeader = 9,
    FileData = 10,
    FileEnd = 11,
    FileSkipped = 15,
    BackupStart = 18,
    Challenge = 19,
    Login = 20,
    LoginAccepted = 21,
    LoginRefused = 22,
};

constexpr int ChallengeSize = 33;
constexpr int LoginSize = 600;
constexpr int ChannelRecordSize = 304;
constexpr int FileKeySize = 24;
constexpr int FileListEntrySize = 40;
constexpr int FileRequestSize = 32;
constexpr int FileHeaderSize = 308;

// The challenge text up to its terminator, read as Latin-1; false unless the payload has 33 bytes.
bool readChallenge(const QByteArray& payload, QString* text);
// The login: the name and the proof, each in a zero-terminated 300-byte field. A simple login name
// sends the password itself; any other the digest of the password and the challenge.
QByteArray loginPayload(const QString& login, const QString& password, const QString& challenge);
// Sent in place of the backup start when the address is a relay address.
QByteArray relayRequest(const QString& address, const QString& login, const QString& password);
// time1 and time2 (UTC ms) as Windows file times of their local wall-clock time.
QByteArray timeRangePayload(qint64 time1, qint64 time2);
QByteArray channelListPayload(const QList<qint32>& channels);

struct FileEntry
{
    QByteArray key;
    qint64 size = 0;
    qint64 more = 0; // > 0 more entries follow, 0 the last one, -1 the list is empty
};
bool readFileListEntry(const QByteArray& payload, FileEntry* entry);
QByteArray fileRequest(const QByteArray& key, qint64 received);

struct FileHeaderData
{
    QString name; // 8-bit, read as Latin-1
    quint32 sizeHint = 0;
};
bool readFileHeader(const QByteArray& payload, FileHeaderData* header);

// A name that stays inside the data folder: not empty, not "." or "..", no "/", "\" or NUL.
bool isPlainFileName(const QString& name);

// Turns a range given by type 1, 2 or 3 into time1..time2 at `now` (local) and sets type 0.
void resolveTimeRange(QKolsBackupTaskData& task, const QDateTime& now);
// Milliseconds to wait before connecting: the margin past time2, never less than the minimum; a
// range or margin too far out gives the longest wait rather than wrapping.
qint64 startDelay(qint64 time2, qint64 nowMs, qint64 marginMinutes, qint64 minimumMs = 2000);

} // namespace QKolsBackupProtocol
