#pragma once

#include "qaudioresamplersimple.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>

class IfApp;
class IfFrame;
class IfMediaObjectEx;
struct QAudioBackData;

// The sound of one talker of an audio back channel: incoming blocks decoded to 16-bit mono PCM and
// kept, bounded, at the talker's rate; read out again resampled to the reader's rate. No lock: the
// back channel serialises every call.
class QAudioBackBuffer
{
public:
    // Told after every accepted block.
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void onPushed(QAudioBackBuffer* buffer) = 0;
    };
    // Milliseconds since 1970.
    using Clock = std::function<qint64()>;

    // Seconds of sound a talker may have waiting beyond one clip or one read block.
    static constexpr int MaxBufferedSeconds = 2;

    QAudioBackBuffer(IfApp* app, const QString& sessionId, Observer* observer = nullptr);
    ~QAudioBackBuffer();
    QAudioBackBuffer(const QAudioBackBuffer&) = delete;
    QAudioBackBuffer& operator=(const QAudioBackBuffer&) = delete;

    // Decodes the block and keeps the newest sound: at least one read block (the buffer time), up to
    // the talker's maxBufferBytes, never more than the larger of this block and about two seconds.
    // False (nothing kept) for a block that does not decode to whole samples or a rate outside 4000
    // to 96000 Hz.
    bool push(int codec, int sampleRate, const char* data, int size, int maxBufferBytes);
    bool push(const QAudioBackData& data);
    bool push(IfFrame* frame, int maxBufferBytes);

    // `samples` samples of 16-bit PCM at `sampleRate`, silence where the talker sent too little.
    QByteArray read(int samples, int sampleRate);
    // The same encoded with an audio codec; false for a bad rate, count or codec, or no encoder.
    bool readEncoded(int codec, int sampleRate, int samples, QByteArray* output);

    bool isEmpty() const { return m_buffer.isEmpty(); }
    int bufferedSamples() const { return m_buffer.size() / 2; }
    int sampleRate() const { return m_sampleRate; }
    QString sessionId() const { return m_sessionId; }
    void setBufferTime(int msec) { m_bufferTime = qMax(0, msec); }
    int bufferTime() const { return m_bufferTime; }
    QString user() const { return m_user; }
    void setUser(const QString& user) { m_user = user; }
    QString address() const { return m_address; }
    void setAddress(const QString& address) { m_address = address; }
    // When the last block was accepted; 0 before the first.
    qint64 lastPushTime() const { return m_lastPush; }
    void setClock(Clock clock);

    // Whether a read of `samples` at `sampleRate` is one the buffers take.
    static bool isValidRead(int sampleRate, int samples);

private:
    bool decode(int codec, int sampleRate, const char* data, int size, QByteArray* pcm);
    void endDecoder();
    void endEncoder();

    IfApp* const m_app;
    const QString m_sessionId;
    Observer* const m_observer;
    QString m_user;
    QString m_address;
    int m_sampleRate = 0;
    QByteArray m_buffer;
    QByteArray m_scratch;
    IfMediaObjectEx* m_decoder = nullptr;
    int m_decoderCodec;
    IfMediaObjectEx* m_encoder = nullptr;
    int m_encoderCodec;
    QAudioResamplerSimple m_resampler;
    qint64 m_lastPush = 0;
    int m_bufferTime = 0;
    Clock m_clock;
};

// Encodes 16-bit PCM with an encoder; false without one. Shared by the buffers and the mixer.
bool qAudioBackConvert(IfMediaObjectEx* encoder, const QByteArray& pcm, QByteArray* output);
