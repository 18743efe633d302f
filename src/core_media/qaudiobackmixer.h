#pragma once

#include "interfaces/ifaudiobackmixer.h"
#include "qaudiobackbuffer.h"

#include <QtCore/QVector>

#include <memory>
#include <vector>

class IfApp;

// The talkers of one audio back channel joined into one stream: a QAudioBackBuffer per session,
// read at the reader's rate, added sample by sample, clipped to 16 bits (never wrapped) and encoded
// into the reader's codec. No lock: the back channel serialises every call.
class QAudioBackMixer final : public IfAudioBackMixer
{
public:
    explicit QAudioBackMixer(IfApp* app, QAudioBackBuffer::Observer* observer = nullptr);
    ~QAudioBackMixer() override;
    QAudioBackMixer(const QAudioBackMixer&) = delete;
    QAudioBackMixer& operator=(const QAudioBackMixer&) = delete;

    // The session's buffer, made on first use with the mixer's observer, clock and buffer time.
    QAudioBackBuffer* source(const QString& sessionId);
    // Null for an unknown session.
    QAudioBackBuffer* findSource(const QString& sessionId) const;

    int indexOf(const QString& sessionId) const override;
    int count() const override { return int(m_sources.size()); }
    QStringList sessionIds() const override;
    QStringList users() const override;
    void addSource(const QString& sessionId, const QString& user, const QString& address) override;
    QString user(const QString& sessionId) const override;
    QString address(const QString& sessionId) const override;
    void removeSource(const QString& sessionId) override;
    QStringList removeIdleSources(qint64 msec) override;
    void clear() override;
    bool push(const QString& sessionId, int codec, int frequency, const QByteArray& data,
        int maxBufferBytes) override;
    bool pushFrame(const QString& sessionId, IfFrame* frame, int maxBufferBytes) override;
    int bufferTime() const override { return m_bufferTime; }
    void setBufferTime(int msec) override;

    // IfAudioSource
    void setState(int state) override { m_state = state; }
    bool read(int codec, int sampleRate, int samples, QByteArray* output) override;

    int state() const { return m_state; }
    // The clock of the idle check and of every buffer (tests move it); null restores the wall clock.
    void setClock(QAudioBackBuffer::Clock clock);

private:
    void endEncoder();

    IfApp* const m_app;
    std::vector<std::unique_ptr<QAudioBackBuffer>> m_sources;
    int m_encoderCodec;
    IfMediaObjectEx* m_encoder = nullptr;
    QVector<int> m_accumulator;
    QByteArray m_pcm;
    QAudioBackBuffer::Observer* const m_observer;
    int m_state = 0;
    int m_bufferTime = 0;
    QAudioBackBuffer::Clock m_clock;
};
