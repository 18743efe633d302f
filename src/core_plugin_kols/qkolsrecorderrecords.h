#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QtEndian>

#include <array>
#include <cstring>

class QTextCodec;

// The recorder's own binary records, carried on the message sockets as frames whose kind is the
// record kind. All integers are little-endian, records are packed. A received record is read from a
// zero-filled buffer of the record's size: missing bytes read as zero, extra bytes are ignored.

namespace kols {

enum RecordKind : quint32 {
    ServerTextKind = 1,
    LoginReplyKind = 4,
    ChannelSelectKind = 5,
    CameraStatusKind = 6,
    IoStatesKind = 7,
    InputNameKind = 8,
    OutputNameKind = 9,
    EventKind = 10,
    SendVideoKind = 11,
    StreamMaskKind = 13,
    FrameKind = 14,
    ConnectReplyKind = 21,
    OutputSetKind = 22,
    DomeKind = 24,
    QualityKind = 25,
    AudioNameKind = 30,
    StreamChallengeKind = 32,
    EventStartKind = 36,
    AudioKind = 37,
    AudioMaskKind = 39,
    EventStart2Kind = 41,
    CodecKind = 42,
    StateReplyKind = 42,
    ChannelStatesKind = 43,
    StreamSizeKind = 44,
    FrameRateKind = 45,
    ChallengeKind = 45,
    UserPresenceKind = 50,
    CameraStreamKind = 60,
    PtzListKind = 62,
    EventHelloKind = 1020,
};

// The connection code of the logins on the recorder's live port (the last byte of the stream login
// record): the live streams, the map connection and the panorama capture.
constexpr quint32 liveLoginCode = 192;

// Fixed-size byte image of a record with little-endian accessors.
template <int N> class QKolsBytes
{
public:
    static constexpr int Size = N;

    QKolsBytes() { m_bytes.fill(0); }
    // Copies at most N bytes of the payload; the rest stays zero.
    QKolsBytes(const char* data, qint64 size)
    {
        m_bytes.fill(0);
        if (data && size > 0)
            std::memcpy(m_bytes.data(), data, size_t(size < N ? size : N));
    }

    template <class T> T get(int offset) const
    {
        static_assert(sizeof(T) <= N, "field wider than the record");
        return qFromLittleEndian<T>(m_bytes.data() + offset);
    }
    template <class T> void put(int offset, T value) { qToLittleEndian<T>(value, m_bytes.data() + offset); }
    double getDouble(int offset) const
    {
        const quint64 bits = get<quint64>(offset);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void putDouble(int offset, double value)
    {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        put<quint64>(offset, bits);
    }
    // An 8-bit text field of width bytes; its last byte counts as zero.
    QByteArray text8(int offset, int width) const
    {
        const char* p = reinterpret_cast<const char*>(m_bytes.data()) + offset;
        int n = 0;
        while (n < width - 1 && p[n])
            ++n;
        return QByteArray(p, n);
    }
    // A UTF-16 field of units code units; its last unit counts as zero.
    QString text16(int offset, int units) const
    {
        QString text;
        for (int k = 0; k < units - 1; ++k) {
            const quint16 u = get<quint16>(offset + 2 * k);
            if (!u)
                break;
            text.append(QChar(u));
        }
        return text;
    }
    QByteArray toByteArray() const { return QByteArray(reinterpret_cast<const char*>(m_bytes.data()), N); }
    const unsigned char* data() const { return m_bytes.data(); }

private:
    std::array<unsigned char, N> m_bytes;
};

// ---- Records the workstation sends ----------------------------------------------------------------

// Kind 5: channel type (1 camera, 2 input, 3 output, 4 after the login reply, 5 audio) and number.
QByteArray channelSelectRecord(int type, int number);
// A record of one int32 followed by extraZeros int32 zeros (kinds 11, 13, 36, 41 on the event socket,
// 1020 with one zero).
QByteArray int32Record(qint32 value, int extraZeros = 0);
// Kind 22.
QByteArray outputSetRecord(int output, int state);

struct QKolsDomeCommand
{
    static constexpr int Size = 52;
    quint16 camera = 0;
    quint16 code = 0;
    double params[6] = { 0, 0, 0, 0, 0, 0 };

    QByteArray toBytes() const;
    static QKolsDomeCommand read(const char* data, qint64 size);
};

// Kind 25.
QByteArray qualityRecord(int camera, int keyQuality, int deltaQuality, int frameRate3);
// Kind 39.
QByteArray audioMaskRecord(quint32 mask);
// Kind 42 sent: camera and an engine codec value.
QByteArray codecRecord(int camera, int codec);
// Kind 44.
QByteArray streamSizeRecord(int camera, int width, int height);
// Kind 50 sent: the time is cut to its low 32 bits.
QByteArray userPresenceRecord(int state, qint64 time);
// Kind 60: the two records sent per listed camera.
QByteArray cameraStreamRecord(qint32 first, int camera);

// ---- Records the server sends ---------------------------------------------------------------------

// Kind 1: taken only at exactly 276 bytes.
struct QKolsServerText
{
    static constexpr int Size = 276;
    QString text;
    static bool read(const char* data, qint64 size, QKolsServerText& out);
};

// Kind 4 (login reply) and kind 21 (connect reply).
struct QKolsLoginReply
{
    static constexpr int Size = 80;
    quint32 audioArchiveMask = 0;
    qint32 protocolVersion = 0;
    quint32 cameraMask = 0;
    quint32 archiveMask = 0;
    quint32 inputMask = 0;
    quint32 outputMask = 0;
    qint32 subProtocol = 0;
    qint32 result = 0;
    quint32 audioMask = 0;
    QByteArray serverName;

    static QKolsLoginReply read(const char* data, qint64 size);
    QByteArray toBytes() const;
};

// Kind 6.
struct QKolsCameraStatus
{
    static constexpr int Size = 40;
    enum Flags {
        State1 = 0x01,
        Autopan = 0x02,
        State2 = 0x04,
        ArchivePresent = 0x20,
        Archive2 = 0x40,
        Capability0 = 0x80,
    };
    int camera = 0;
    int flags = 0;
    QByteArray name;

    static QKolsCameraStatus read(const char* data, qint64 size);
};

// Kind 7.
struct QKolsIoStates
{
    static constexpr int Size = 8;
    quint32 inputs = 0;
    quint32 outputs = 0;
    static QKolsIoStates read(const char* data, qint64 size);
};

// Kinds 8 and 9 (32 bytes, number as uint8) and kind 30 (40 bytes, number as int32).
struct QKolsChannelName
{
    int number = 0;
    QByteArray name;
    static QKolsChannelName readIo(const char* data, qint64 size);
    static QKolsChannelName readAudio(const char* data, qint64 size);
};

// Kind 10.
struct QKolsEvent
{
    static constexpr int Size = 8;
    qint32 code = 0;
    qint32 number = 0;
    static QKolsEvent read(const char* data, qint64 size);
};

// Kind 43.
struct QKolsChannelStates
{
    static constexpr int Size = 12;
    quint32 motion = 0;
    quint32 signal = 0;
    static QKolsChannelStates read(const char* data, qint64 size);
};

// Kind 50 received: taken only at exactly 20 bytes.
struct QKolsUserPresence
{
    static constexpr int Size = 20;
    qint32 state = 0;
    quint32 time = 0;
    static bool read(const char* data, qint64 size, QKolsUserPresence& out);
};

// One 80-byte entry of kind 62.
struct QKolsPtzEntry
{
    static constexpr int Size = 80;
    qint32 camera = 0;
    qint32 type = 0;
    bool adminOnly = false;
    QString name;
    static QKolsPtzEntry read(const char* data, qint64 size);
};

// The 21-byte header of a camera frame record (kind 14), also the form a read reply is brought to.
struct QKolsFrameHeader
{
    static constexpr int Size = 21;
    enum Flags { Key = 0x01, Delta = 0x02, Text = 0x04, Mark = 0x40 };
    qint64 time = 0;
    qint16 reserved = 0;
    qint32 metaSize = 0;
    quint8 camera = 0;
    quint8 flags = 0;
    qint32 total = 0;

    static QKolsFrameHeader read(const char* data, qint64 size);
    QByteArray toBytes() const;
};

// The 64-byte head of an archive read reply.
struct QKolsReadReply
{
    static constexpr int Size = 64;
    static constexpr qint32 AudioCamera = 5000;
    qint32 camera = 0;
    qint64 time = 0;
    qint32 requestId = 0;
    qint32 dwMetaSize = 0;
    qint32 reserved = 0;
    qint32 frameType = 0;
    qint32 dataSize = 0;

    static QKolsReadReply read(const char* data, qint64 size);
    QByteArray toBytes() const;
};

// The 272-byte head of an audio block.
struct QKolsAudioBlockHeader
{
    static constexpr int Size = 272;
    static constexpr int Channels = 32;
    qint64 time = 0;
    quint32 channelMask = 0;
    quint16 count = 0;
    quint16 rate[Channels] = {};
    quint16 samples[Channels] = {};
    quint16 entrySize[Channels] = {};
    quint16 entryChannel[Channels] = {};

    static QKolsAudioBlockHeader read(const char* data, qint64 size);
    QByteArray toBytes() const;
};

} // namespace kols
