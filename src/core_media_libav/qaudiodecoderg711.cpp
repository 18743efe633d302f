#include "qaudiodecoderg711.h"

#include "interfaces/ifframe.h"

#include <cstring>

QAudioDecoderG711::QAudioDecoderG711(int codec, IfFrameAllocator* allocator)
    : QAudioDecoderSimple(codec, allocator)
{
}

qint16 QAudioDecoderG711::alawToLinear(quint8 value)
{
    const int a = value ^ 0x55;
    int t = (a & 0x0F) << 4;
    const int segment = (a & 0x70) >> 4;
    if (segment == 0)
        t += 8;
    else
        t = (t + 0x108) << (segment - 1);
    return qint16((a & 0x80) ? t : -t);
}

qint16 QAudioDecoderG711::ulawToLinear(quint8 value)
{
    const int bias = 0x84;
    const int u = ~value & 0xFF;
    const int t = (((u & 0x0F) << 3) + bias) << ((u & 0x70) >> 4);
    return qint16((u & 0x80) ? bias - t : t - bias);
}

bool QAudioDecoderG711::transcode(const char* input, int inputBytes, char* output) const
{
    if (m_codec != IfFrame::AudioG711U && m_codec != IfFrame::AudioG711A)
        return false;
    const bool alaw = m_codec == IfFrame::AudioG711A;
    for (int i = 0; i < inputBytes; ++i) {
        const quint8 byte = quint8(input[i]);
        const qint16 sample = alaw ? alawToLinear(byte) : ulawToLinear(byte);
        std::memcpy(output + 2 * qint64(i), &sample, 2);
    }
    return true;
}
