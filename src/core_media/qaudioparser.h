#pragma once

#include <QtCore/QtGlobal>

class IfFrameAllocator;
class QAudioParserObserver;

// Wraps each received audio block (raw 16-bit PCM or G.711) into one frame for its observer.
class QAudioParser
{
public:
    QAudioParser(QAudioParserObserver* observer, IfFrameAllocator* allocator, int deviceChannel, int codec);

    // time in milliseconds since 1970; 0 stands for now.
    void parse(const unsigned char* data, int size, int sampleRate, qint64 time);

private:
    QAudioParserObserver* m_observer;
    IfFrameAllocator* m_allocator;
    int m_deviceChannel;
    int m_codec;
};
