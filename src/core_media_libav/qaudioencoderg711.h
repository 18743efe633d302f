#pragma once

#include "qaudioencodersimple.h"

#include <QtCore/QtGlobal>

// G.711 µ-law (IfFrame::AudioG711U) and A-law (IfFrame::AudioG711A): one byte per 16-bit sample; an odd
// last byte is ignored.
class QAudioEncoderG711 : public QAudioEncoderSimple
{
public:
    QAudioEncoderG711(int codec, IfFrameAllocator* allocator);

    int outputCount(int inputBytes) const override { return inputBytes > 0 ? inputBytes / 2 : 0; }
    bool transcode(const char* input, int inputBytes, char* output) const override;

    static quint8 linearToAlaw(qint16 sample);
    static quint8 linearToUlaw(qint16 sample);
};
