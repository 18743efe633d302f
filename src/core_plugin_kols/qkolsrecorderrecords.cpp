#include "qkolsrecorderrecords.h"

namespace kols {

QByteArray channelSelectRecord(int type, int number)
{
    QKolsBytes<2> r;
    r.put<quint8>(0, quint8(type));
    r.put<quint8>(1, quint8(number));
    return r.toByteArray();
}

QByteArray int32Record(qint32 value, int extraZeros)
{
    QByteArray r(4 * (1 + qMax(0, extraZeros)), '\0');
    qToLittleEndian<qint32>(value, r.data());
    return r;
}

QByteArray outputSetRecord(int output, int state)
{
    QKolsBytes<2> r;
    r.put<quint8>(0, quint8(output));
    r.put<quint8>(1, quint8(state));
    return r.toByteArray();
}

QByteArray QKolsDomeCommand::toBytes() const
{
    QKolsBytes<Size> r;
    r.put<quint16>(0, camera);
    r.put<quint16>(2, code);
    for (int k = 0; k < 6; ++k)
        r.putDouble(4 + 8 * k, params[k]);
    return r.toByteArray();
}

QKolsDomeCommand QKolsDomeCommand::read(const char* data, qint64 size)
{
    const QKolsBytes<Size> r(data, size);
    QKolsDomeCommand c;
    c.camera = r.get<quint16>(0);
    c.code = r.get<quint16>(2);
    for (int k = 0; k < 6; ++k)
        c.params[k] = r.getDouble(4 + 8 * k);
    return c;
}

QByteArray qualityRecord(int camera, int keyQuality, int deltaQuality, int frameRate3)
{
    QKolsBytes<16> r;
    r.put<qint32>(0, camera);
    r.put<qint32>(4, keyQuality);
    r.put<qint32>(8, deltaQuality);
    r.put<qint32>(12, frameRate3);
    return r.toByteArray();
}

QByteArray audioMaskRecord(quint32 mask)
{
    QKolsBytes<12> r;
    r.put<quint32>(0, mask);
    return r.toByteArray();
}

QByteArray codecRecord(int camera, int codec)
{
    QKolsBytes<16> r;
    r.put<qint32>(0, camera);
    r.put<qint32>(4, codec);
    return r.toByteArray();
}

QByteArray streamSizeRecord(int camera, int width, int height)
{
    QKolsBytes<44> r;
    r.put<qint32>(0, camera);
    r.put<qint32>(4, width);
    r.put<qint32>(8, height);
    return r.toByteArray();
}

QByteArray userPresenceRecord(int state, qint64 time)
{
    QKolsBytes<20> r;
    r.put<qint32>(0, state);
    r.put<quint32>(8, quint32(quint64(time) & 0xffffffffu));
    return r.toByteArray();
}

QByteArray cameraStreamRecord(qint32 first, int camera)
{
    QKolsBytes<16> r;
    r.put<qint32>(0, first);
    r.put<qint32>(4, camera);
    return r.toByteArray();
}

bool QKolsServerText::read(const char* data, qint64 size, QKolsServerText& out)
{
    if (size != Size)
        return false;
    const QKolsBytes<Size> r(data, size);
    out.text = r.text16(0, 128);
    return true;
}

QKolsLoginReply QKolsLoginReply::read(const char* data, qint64 size)
{
    const QKolsBytes<Size> r(data, size);
    QKolsLoginReply l;
    l.audioArchiveMask = r.get<quint32>(0);
    l.protocolVersion = r.get<qint32>(4);
    l.cameraMask = r.get<quint32>(8);
    l.archiveMask = r.get<quint32>(12);
    l.inputMask = r.get<quint32>(16);
    l.outputMask = r.get<quint32>(20);
    l.subProtocol = r.get<qint32>(24);
    l.result = r.get<qint32>(28);
    l.audioMask = r.get<quint32>(32);
    l.serverName = r.text8(36, 30);
    return l;
}

QByteArray QKolsLoginReply::toBytes() const
{
    QKolsBytes<Size> r;
    r.put<quint32>(0, audioArchiveMask);
    r.put<qint32>(4, protocolVersion);
    r.put<quint32>(8, cameraMask);
    r.put<quint32>(12, archiveMask);
    r.put<quint32>(16, inputMask);
    r.put<quint32>(20, outputMask);
    r.put<qint32>(24, subProtocol);
    r.put<qint32>(28, result);
    r.put<quint32>(32, audioMask);
    QByteArray bytes = r.toByteArray();
    const QByteArray name = serverName.left(29);
    std::memcpy(bytes.data() + 36, name.constData(), size_t(name.size()));
    return bytes;
}

QKolsCameraStatus QKolsCameraStatus::read(const char* data, qint64 size)
{
    const QKolsBytes<Size> r(data, size);
    QKolsCameraStatus s;
    s.camera = r.get<quint8>(0);
    s.flags = r.get<quint8>(1);
    s.name = r.text8(5, 30);
    return s;
}

QKolsIoStates QKolsIoStates::read(const char* data, qint64 size)
{
    const QKolsBytes<Size> r(data, size);
    return { r.get<quint32>(0), r.get<quint32>(4) };
}

QKolsChannelName QKolsChannelName::readIo(const char* data, qint64 size)
{
    const QKolsBytes<32> r(data, size);
    return { r.get<quint8>(0), r.text8(1, 30) };
}

QKolsChannelName QKolsChannelName::readAudio(const char* data, qint64 size)
{
    const QKolsBytes<40> r(data, size);
    return { r.get<qint32>(0), r.text8(4, 32) };
}

QKolsEvent QKolsEvent::read(const char* data, qint64 size)
{
    const QKolsBytes<Size> r(data, size);
    return { r.get<qint32>(0), r.get<qint32>(4) };
}

QKolsChannelStates QKolsChannelStates::read(const char* data, qint64 size)
{
    const QKolsBytes<Size> r(data, size);
    return { r.get<quint32>(0), r.get<quint32>(8) };
}

bool QKolsUserPresence::read(const char* data, qint64 size, QKolsUserPresence& out)
{
    if (size != Size)
        return false;
    const QKolsBytes<Size> r(data, size);
    out.state = r.get<qint32>(0);
    out.time = r.get<quint32>(4);
    return true;
}

QKolsPtzEntry QKolsPtzEntry::read(const char* data, qint64 size)
{
    const QKolsBytes<Size> r(data, size);
    QKolsPtzEntry e;
    e.camera = r.get<qint32>(0);
    e.type = r.get<qint32>(4);
    e.adminOnly = r.get<qint32>(8) != 0;
    e.name = r.text16(16, 32);
    return e;
}

QKolsFrameHeader QKolsFrameHeader::read(const char* data, qint64 size)
{
    const QKolsBytes<Size> r(data, size);
    QKolsFrameHeader h;
    h.time = r.get<qint64>(0);
    h.reserved = r.get<qint16>(8);
    h.metaSize = r.get<qint32>(10);
    h.camera = r.get<quint8>(14);
    h.flags = r.get<quint8>(15);
    h.total = r.get<qint32>(17);
    return h;
}

QByteArray QKolsFrameHeader::toBytes() const
{
    QKolsBytes<Size> r;
    r.put<qint64>(0, time);
    r.put<qint16>(8, reserved);
    r.put<qint32>(10, metaSize);
    r.put<quint8>(14, camera);
    r.put<quint8>(15, flags);
    r.put<qint32>(17, total);
    return r.toByteArray();
}

QKolsReadReply QKolsReadReply::read(const char* data, qint64 size)
{
    const QKolsBytes<Size> r(data, size);
    QKolsReadReply h;
    h.camera = r.get<qint32>(0);
    h.time = r.get<qint64>(16);
    h.dwMetaSize = r.get<qint32>(40);
    h.requestId = r.get<qint32>(44);
    h.reserved = r.get<qint32>(48);
    h.frameType = r.get<qint32>(52);
    h.dataSize = r.get<qint32>(56);
    return h;
}

QByteArray QKolsReadReply::toBytes() const
{
    QKolsBytes<Size> r;
    r.put<qint32>(0, camera);
    r.put<qint64>(16, time);
    r.put<qint32>(40, dwMetaSize);
    r.put<qint32>(44, requestId);
    r.put<qint32>(48, reserved);
    r.put<qint32>(52, frameType);
    r.put<qint32>(56, dataSize);
    return r.toByteArray();
}

QKolsAudioBlockHeader QKolsAudioBlockHeader::read(const char* data, qint64 size)
{
    const QKolsBytes<Size> r(data, size);
    QKolsAudioBlockHeader h;
    h.time = r.get<qint64>(0);
    h.channelMask = r.get<quint32>(8);
    h.count = r.get<quint16>(12);
    for (int k = 0; k < Channels; ++k) {
        h.rate[k] = r.get<quint16>(14 + 2 * k);
        h.samples[k] = r.get<quint16>(78 + 2 * k);
        h.entrySize[k] = r.get<quint16>(142 + 2 * k);
        h.entryChannel[k] = r.get<quint16>(206 + 2 * k);
    }
    return h;
}

QByteArray QKolsAudioBlockHeader::toBytes() const
{
    QKolsBytes<Size> r;
    r.put<qint64>(0, time);
    r.put<quint32>(8, channelMask);
    r.put<quint16>(12, count);
    for (int k = 0; k < Channels; ++k) {
        r.put<quint16>(14 + 2 * k, rate[k]);
        r.put<quint16>(78 + 2 * k, samples[k]);
        r.put<quint16>(142 + 2 * k, entrySize[k]);
        r.put<quint16>(206 + 2 * k, entryChannel[k]);
    }
    return r.toByteArray();
}

} // namespace kols
