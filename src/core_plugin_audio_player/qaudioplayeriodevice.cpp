#include "qaudioplayeriodevice.h"

#include "interfaces/ifaudiosource.h"
#include "interfaces/ifframe.h"
#include "qassert.h"

#include <cstring>
#include <limits>

QAudioPlayerIODevice::QAudioPlayerIODevice(QObject* parent, IfAudioSource* source)
    : QIODevice(parent)
    , m_source(source)
{
    Q_VERIFY(open(QIODevice::ReadOnly | QIODevice::Unbuffered));
}

void QAudioPlayerIODevice::close()
{
    m_source = nullptr;
    QIODevice::close();
}

qint64 QAudioPlayerIODevice::readData(char* data, qint64 maxlen)
{
    if (!m_source || maxlen <= 0)
        return 0;
    if (m_firstRead) {
        m_firstRead = false;
        std::memset(data, 0, size_t(maxlen));
        return maxlen;
    }
    // The source refuses more than 10 s of samples at once; an output never asks for that much.
    const qint64 samples = maxlen / 2;
    if (samples <= 0 || samples > std::numeric_limits<int>::max())
        return 0;
    QByteArray bytes;
    if (!m_source->read(IfFrame::RawAudio, m_sampleRate, int(samples), &bytes))
        return 0;
    const qint64 count = qMin<qint64>(bytes.size(), maxlen);
    std::memcpy(data, bytes.constData(), size_t(count));
    return count;
}
