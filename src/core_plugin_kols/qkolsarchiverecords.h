#pragma once

#include "qkolsrecorderrecords.h"

// The recorder's records of the archive port (the server's port plus 1), used by the archive
// connections and the AVI export. Times are the recorder's local-time FILETIME values.

namespace kols {

enum ArchiveRecordKind : quint32 {
    KeepAliveKind = 26,
    TimeRangeKind = 27,
    ArchiveStartKind = 1000,
    SeekKind = 1001,
    SeekReplyKind = 1002,
    ReadRequestKind = 1003,
    ReadReplyKind = 1004,
    PictureSizeKind = 1021,
};

// The channel of an archive connection that carries the server's audio.
constexpr int ArchiveAudioChannel = 5000;

// ---- Sent ---------------------------------------------------------------------------------------

// Kind 1000: int32 1, int32 0.
QByteArray archiveStartRecord();
// Kind 26: int32 0.
QByteArray keepAliveRecord();
// Kind 1001: time, channel mask, flags, request id, 0.
QByteArray seekRecord(qint64 recorderTime, quint32 channelMask, qint32 flags, qint32 requestId);
// Kind 1003: frame count, 0, request id.
QByteArray readRequestRecord(qint32 count, qint32 requestId);
// Kind 1021: channel, 0, cx, cy and 16 zero bytes.
QByteArray pictureSizeRecord(qint32 channel, qint32 cx, qint32 cy);
// The seek flags of kind 1001: 64 for video, 2 for audio, plus the reader's bits 1, 0x20, 8 and 0x10.
qint32 archiveSeekFlags(bool audio, qint32 readerFlags);

// ---- Received -----------------------------------------------------------------------------------

// Kind 1002: the request id at byte 32; false under 36 bytes.
bool readSeekReply(const char* data, qint64 size, qint32* requestId);
// Kind 27: begin at byte 4 and end at byte 12; false under 20 bytes.
bool readTimeRange(const char* data, qint64 size, qint64* begin, qint64* end);

// Kind 1004: a 64-byte read-reply head (payload length as uint32 at 56) and its payload.
struct QKolsArchiveFrame
{
    enum Result {
        Ignored = 0, // shorter than the head plus its payload length
        EndOfData = 1, // payload length 0
        Data = 2,
    };
    QKolsReadReply reply;
    quint32 payloadLength = 0;
    const char* payload = nullptr;

    // Lengths are compared in 64 bits, so no payload length can wrap past the message.
    static Result read(const char* data, qint64 size, QKolsArchiveFrame* out);
};

} // namespace kols
