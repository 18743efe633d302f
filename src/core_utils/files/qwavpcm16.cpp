#include "files/qwavpcm16.h"

#include <QtCore/QtEndian>

#include <climits>
#include <cstring>

namespace {
// Every offset is checked against the file before it is read; sizes are 64-bit so that a hostile
// 32-bit chunk size cannot wrap around.
class QRiffReader
{
public:
    explicit QRiffReader(const QByteArray& data)
        : m_data(data)
    {
    }

    qint64 remaining() const { return m_data.size() - m_pos; }
    qint64 pos() const { return m_pos; }
    bool skip(qint64 n)
    {
        if (n < 0 || n > remaining())
            return false;
        m_pos += n;
        return true;
    }
    bool tag(char out[4])
    {
        if (remaining() < 4)
            return false;
        std::memcpy(out, m_data.constData() + m_pos, 4);
        m_pos += 4;
        return true;
    }
    bool u16(quint16* out)
    {
        if (remaining() < 2)
            return false;
        *out = qFromLittleEndian<quint16>(m_data.constData() + m_pos);
        m_pos += 2;
        return true;
    }
    bool u32(quint32* out)
    {
        if (remaining() < 4)
            return false;
        *out = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return true;
    }

private:
    const QByteArray& m_data;
    qint64 m_pos = 0;
};

constexpr int formatChunkMinimum = 16;
constexpr quint16 formatPcm = 1;
constexpr quint16 bitsPerSample = 16;
} // namespace

bool readWavPcm16(const QByteArray& file, QByteArray* samples, int* rate)
{
    if (!samples)
        return false;
    QRiffReader in(file);
    char tag[4];
    quint32 riffSize = 0;
    if (!in.tag(tag) || std::memcmp(tag, "RIFF", 4) != 0 || !in.u32(&riffSize))
        return false;
    if (!in.tag(tag) || std::memcmp(tag, "WAVE", 4) != 0)
        return false;

    quint32 formatSize = 0;
    if (!in.tag(tag) || std::memcmp(tag, "fmt", 3) != 0 || !in.u32(&formatSize))
        return false;
    if (formatSize < formatChunkMinimum)
        return false;
    const qint64 formatEnd = in.pos() + formatSize + (formatSize & 1);
    quint16 format = 0, channels = 0, blockAlign = 0, bits = 0;
    quint32 sampleRate = 0, byteRate = 0;
    if (!in.u16(&format) || !in.u16(&channels) || !in.u32(&sampleRate) || !in.u32(&byteRate)
        || !in.u16(&blockAlign) || !in.u16(&bits))
        return false;
    if (format != formatPcm || bits != bitsPerSample || (channels != 1 && channels != 2))
        return false;
    if (sampleRate == 0 || sampleRate > quint32(INT_MAX))
        return false;
    if (!in.skip(formatEnd - in.pos()))
        return false;

    // Chunks such as "LIST" or "fact" may stand before the samples.
    quint32 dataSize = 0;
    for (;;) {
        if (!in.tag(tag) || !in.u32(&dataSize))
            return false;
        if (std::memcmp(tag, "data", 4) == 0)
            break;
        if (!in.skip(qint64(dataSize) + (dataSize & 1)))
            return false;
    }

    const int frameBytes = 2 * channels;
    qint64 present = qMin<qint64>(dataSize, in.remaining());
    present -= present % frameBytes;
    const char* data = file.constData() + in.pos();

    QByteArray out;
    if (channels == 1) {
        out = QByteArray(data, int(present));
    } else {
        out.resize(int(present / 2));
        char* target = out.data();
        for (qint64 i = 0; i < present; i += 4, target += 2) {
            const qint16 left = qFromLittleEndian<qint16>(data + i);
            const qint16 right = qFromLittleEndian<qint16>(data + i + 2);
            qToLittleEndian<qint16>(qint16((int(left) + int(right)) / 2), target);
        }
    }
    *samples = out;
    if (rate)
        *rate = int(sampleRate);
    return true;
}
