#include "interfaces/ifframe.h"
#include "qaudiobackmixer.h"

#include <QtCore/QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Reads fixed-size values off the front of the input; zero once it runs out.
class Input
{
public:
    Input(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool atEnd() const { return m_pos >= m_size; }
    template <class T> T take()
    {
        T value {};
        const size_t n = qMin(sizeof(T), m_size - qMin(m_pos, m_size));
        std::memcpy(&value, m_data + m_pos, n);
        m_pos += sizeof(T);
        return value;
    }
    QByteArray bytes(size_t n)
    {
        const size_t start = qMin(m_pos, m_size);
        const size_t count = qMin(n, m_size - start);
        m_pos = start + count;
        return QByteArray(reinterpret_cast<const char*>(m_data + start), int(count));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

const int kCodecs[] = { IfFrame::RawAudio, 0, IfFrame::AudioG711U, IfFrame::AudioAAC, 5, -1 };

} // namespace

// Talkers' blocks and device reads of any size, rate and codec: the mixer answers each call and never
// holds more than its bounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    qint64 now = 0;
    QAudioBackMixer mixer(nullptr);
    mixer.setClock([&now] { return now; });
    while (!in.atEnd()) {
        const uint8_t op = in.take<uint8_t>();
        const QString session = QString::number(in.take<uint8_t>() % 4);
        const int codec = kCodecs[in.take<uint8_t>() % (sizeof(kCodecs) / sizeof(kCodecs[0]))];
        const int rate = in.take<int32_t>();
        switch (op % 5) {
        case 0: {
            const int maxBytes = in.take<int32_t>();
            const QByteArray block = in.bytes(in.take<uint16_t>() % 4096);
            mixer.addSource(session, QString(), QString());
            mixer.push(session, codec, rate, block, maxBytes);
            if (QAudioBackBuffer* buffer = mixer.findSource(session)) {
                const qint64 bound
                    = qMax<qint64>(qMax<qint64>(block.size(), qint64(buffer->sampleRate()) * 2),
                        qint64(buffer->sampleRate()) * buffer->bufferTime() / 1000 + 1);
                if (buffer->bufferedSamples() > bound)
                    __builtin_trap();
            }
            break;
        }
        case 1: {
            QByteArray out;
            const int samples = in.take<int32_t>() % 200000;
            if (mixer.read(codec, rate, samples, &out) && codec == IfFrame::RawAudio
                && out.size() != samples * 2)
                __builtin_trap();
            break;
        }
        case 2:
            mixer.setBufferTime(in.take<int32_t>() % 20000);
            break;
        case 3:
            now += in.take<uint16_t>();
            mixer.removeIdleSources(2000);
            break;
        default:
            mixer.removeSource(session);
            break;
        }
    }
    return 0;
}
